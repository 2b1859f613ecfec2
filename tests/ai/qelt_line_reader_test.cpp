// The study-field stream's line reader: long lines parsed on a lane keep their place in the
// order of the lines.
#include "ai/core/qelt_stream.h"

#include "base/lanes.h"
#include "support/await_task.h"
#include "support/held_lane.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace hz::ai::test {
namespace {

using base::Json;

// Takes the bytes by value so that the coroutine keeps its own copy across every wait; the reader
// is only pointed to and must outlive the task. The piece size must be above zero or the loop
// never ends. Empty input goes straight to finishAsync.
base::Task<> feedInPieces(QeltLineReader* reader, QByteArray bytes, qsizetype piece) {
  for (qsizetype at = 0; at < bytes.size(); at += piece) co_await reader->feedAsync(bytes.mid(at, piece));
  co_await reader->finishAsync();
}

TEST(QeltLineReader, LongLinesKeepTheirPlaceInTheOrder) {
  const std::string longText(QeltLineReader::kWorkerLine + 10, 'x');
  const std::vector<Json> lines = {
      Json{{"type", "start"}, {"total", 2}},
      Json{{"type", "partial"}, {"result", Json{{"a", Json{{"vok", longText}}}}}, {"done", 1}, {"total", 2}},
      Json{{"type", "stage"}, {"done", 2}, {"total", 2}, {"label", "末"}},
      Json{{"type", "final"}, {"result", Json{{"a", Json{{"vok", longText}}}, {"b", Json::object()}}}}};
  QByteArray stream;
  // CR LF ends the lines here, a bare LF in the next test.
  for (const Json& line : lines) stream += base::dumpJson(line) + "\r\n";
  base::Lane lane(QStringLiteral("io"), 2);
  // Without the cast the braced list would hold two different types and the loop would not
  // compile.
  for (base::Lane* on : {&lane, static_cast<base::Lane*>(nullptr)}) {
    SCOPED_TRACE(on ? "on a lane" : "on this thread");
    QStringList calls;
    // Records the length of the text, not the text itself, so a failed comparison stays readable.
    QeltLineReader reader([&](const Json& p, int done, int) { calls << QStringLiteral("partial %1 %2").arg(done).arg(p["a"]["vok"].get<std::string>().size()); },
                          [&](int done, int, const QString& label) { calls << QStringLiteral("stage %1 %2").arg(done).arg(label); },
                          [&](int total) { calls << QStringLiteral("start %1").arg(total); }, on);
    hz::test::awaitTask(feedInPieces(&reader, stream, 1000));
    // Four lines give three calls: the final line calls nothing and is read from finalResult()
    // instead.
    EXPECT_EQ(calls, (QStringList{"start 2", QStringLiteral("partial 1 %1").arg(longText.size()), "stage 2 末"}));
    ASSERT_TRUE(reader.finalResult());
    EXPECT_EQ(reader.finalResult()->size(), 2u);
    EXPECT_EQ((*reader.finalResult())["a"]["vok"], longText);
  }
}

TEST(QeltLineReader, ALongLineWaitsForItsLaneAndTheLinesAfterItWaitWithIt) {
  const std::string longText(QeltLineReader::kWorkerLine, 'y');
  QByteArray stream = base::dumpJson(Json{{"type", "start"}, {"total", 1}}) + "\n";
  stream += base::dumpJson(Json{{"type", "partial"}, {"result", Json{{"a", longText}}}, {"done", 1}, {"total", 1}}) + "\n";
  stream += base::dumpJson(Json{{"type", "stage"}, {"done", 1}, {"total", 1}, {"label", "末"}}) + "\n";
  base::Lane lane(QStringLiteral("io"), 1);
  QStringList calls;
  QeltLineReader reader([&](const Json&, int done, int) { calls << QStringLiteral("partial %1").arg(done); },
                        [&](int done, int, const QString&) { calls << QStringLiteral("stage %1").arg(done); },
                        [&](int total) { calls << QStringLiteral("start %1").arg(total); }, &lane);
  bool done = false;
  // Declared after the reader, the calls and the flag its task uses, so it is destroyed before
  // them.
  base::AsyncScope scope;
  {
    hz::test::HeldLane held(lane);
    // The lambda captures nothing because it is a temporary: a coroutine's parameters live in its
    // frame, while captures would be gone once this statement ends.
    scope.spawn([](QeltLineReader* r, QByteArray bytes, bool& finished) -> base::Task<> {
      // Read before the move below, which may leave the array empty. With the whole size as the
      // piece, the loop feeds once.
      const qsizetype whole = bytes.size();
      base::Task<> feeding = feedInPieces(r, std::move(bytes), whole);
      co_await std::move(feeding);
      finished = true;
    }(&reader, stream, done));
    QCoreApplication::processEvents();
    // The short line before it is read at once; the long one and what follows wait.
    EXPECT_EQ(calls, QStringList{"start 1"});
    EXPECT_FALSE(done);
  }
  // The lane is free again only after the block above, so waiting inside it would never see the
  // flag set.
  ASSERT_TRUE(hz::test::waitUntil([&] { return done; }));
  EXPECT_EQ(calls, (QStringList{"start 1", "partial 1", "stage 1"}));
}

TEST(QeltLineReader, AFinalErrorEndsTheReading) {
  QeltLineReader reader({}, {}, {});
  // Pieces of 7 bytes cut the error line in many places; the exception may come from any feed or
  // from the finish.
  EXPECT_THROW(hz::test::awaitTask(feedInPieces(&reader, R"({"type":"final","error":{"code":1}})" "\n", 7)),
               std::runtime_error);
  QeltLineReader counts({}, {}, {});
  EXPECT_THROW(counts.feed(R"({"type":"start","total":"five"})" "\n"), std::runtime_error);
}

}  // namespace
}  // namespace hz::ai::test
