/*
 * Tests the store of past runs against real files in a temporary folder: what load() does with
 * damaged input, and what add() leaves in memory and on disk. add() changes the list at once,
 * hands the write to the store's lane and returns a future for it. The tests therefore read the
 * file after that future has finished or after the store has been destroyed, since closing waits
 * for a write under way. Records are compared through their JSON form.
 */
#include "automation/core/workflow_run_store.h"

#include "base/json.h"
#include "support/held_lane.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace hz::automation;
using hz::base::Json;

namespace {

// Gives each test its own folder, so no file is carried over from one test to the next.
class RunStoreFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath(QStringLiteral("automation_runs.json")); }
  std::unique_ptr<WorkflowRunStore> open(const QString& file = {}) {
    // The clock is fixed because the name of a file moved aside contains the time, and a test
    // looks for that exact name.
    return std::make_unique<WorkflowRunStore>(file.isEmpty() ? path() : file, [] { return qint64(1700000000000); });
  }
  // A guard, not a time limit: fifty-one durable writes in a row can take seconds on a busy disk.
  static bool settle(const QFuture<void>& f) {
    // Finished does not mean successful: a failed write finishes its future too, so tests that
    // care about success check that separately.
    return hz::test::waitUntil([&] { return f.isFinished(); }, 120000);
  }
  void writeFile(const QByteArray& text) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Gives null both for a file that cannot be opened and for text that does not parse, which is
  // why callers check for an array before they look inside.
  Json fileJson(const QString& file) const {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    return hz::base::parseJson(f.readAll()).value_or(Json());
  }
  static WorkflowRunStore::RecordPtr record(const QString& id) {
    auto r = std::make_shared<WorkflowExecutionRecord>();
    r->id = id;
    r->workflowId = QStringLiteral("official.automation.daily_review");
    r->executedAt = QDateTime::fromMSecsSinceEpoch(1700000000123);
    return r;
  }
  static QStringList ids(const WorkflowRunStore& store) {
    QStringList out;
    for (const auto& r : store.records()) out << r->id;
    return out;
  }
};

TEST_F(RunStoreFixture, ADamagedRecordIsKeptAsideAndTheOthersStay) {
  // All of this is valid JSON, but the task in record 2 has no kind, so that record cannot be read
  // while its neighbours can.
  writeFile(R"([{"id":"3"},{"id":"2","studyTasks":[{"id":"t","title":"卡"}]},{"id":"1"}])");
  auto store = open();
  ASSERT_TRUE(settle(store->load()));
  EXPECT_EQ(ids(*store), (QStringList{"3", "1"}));
  const Json aside = fileJson(store->asidePath());
  ASSERT_TRUE(aside.is_array() && aside.size() == 1u);
  EXPECT_EQ(aside[0]["id"], "2");

  const QFuture<void> added = store->add(record(QStringLiteral("4")));
  ASSERT_TRUE(settle(added));
  EXPECT_FALSE(added.isCanceled());
  const Json written = fileJson(path());
  ASSERT_TRUE(written.is_array());
  // The file is rewritten from the list in memory: 4, 3 and 1. Record 2 is no longer in it, so the
  // file set aside holds its only copy.
  EXPECT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0]["id"], "4");
  EXPECT_EQ(fileJson(store->asidePath()).size(), 1u);  // still there after the rewrite
}

TEST_F(RunStoreFixture, WritesRunOnTheStoresLaneAndClosingWaitsForTheOneUnderWay) {
  auto store = open();
  ASSERT_TRUE(settle(store->load()));
  // Keeps the lane busy so that the store's write has to queue. It sits in an optional so that the
  // test can let go of it at a chosen moment.
  std::optional<hz::test::HeldLane> held(std::in_place, store->lane());
  const QFuture<void> added = store->add(record(QStringLiteral("1")));
  EXPECT_EQ(ids(*store), QStringList{"1"});  // in the list at once
  // Gives a completion that might be waiting the chance to arrive; without this the check below
  // would prove little.
  QCoreApplication::processEvents();
  // Held behind the lane's job: the window's thread went on and nothing is written yet.
  EXPECT_FALSE(added.isFinished());
  EXPECT_FALSE(QFile::exists(path()));
  // Has to come before the store is closed: closing waits for the write, and the write waits
  // behind this job.
  held.reset();
  // Closed while its write may be under way: the write ends first, whole.
  store.reset();
  const Json written = fileJson(path());
  ASSERT_TRUE(written.is_array());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["id"], "1");
}

TEST_F(RunStoreFixture, AFileThatDoesNotReadIsMovedAsideNotOverwritten) {
  writeFile("[{\"id\": \"1\"");
  auto store = open();
  // Added without calling load() first. The store has to look at the existing file by itself
  // before it writes, or the unreadable text would be lost.
  ASSERT_TRUE(settle(store->add(record(QStringLiteral("2")))));
  EXPECT_EQ(ids(*store), QStringList{"2"});
  QFile copy(path() + QStringLiteral(".unreadable-1700000000000"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("[{\"id\": \"1\""));
  EXPECT_EQ(fileJson(path()).size(), 1u);
}

TEST_F(RunStoreFixture, RecordsReadWithTheirDefaultsAndPendingRules) {
  struct Case {
    const char* name;
    const char* json;
    bool pending;
  };
  // A record is pending when its preparation did not finish or when a task is open. Unfinished
  // preparation is enough even with the one task done, and "yes", not being a boolean, reads as
  // the default of true.
  const std::vector<Case> cases = {
      {"bare id", R"({"id":123})", false},
      {"preparation not finished", R"({"preparationFinished":false,"studyTasks":[{"id":"a","title":"t","kind":"quiz","completed":true}]})", true},
      {"one task open", R"({"studyTasks":[{"id":"a","title":"t","kind":"quiz","completed":true},{"id":"b","title":"t","kind":"content"}]})", true},
      {"every task done", R"({"preparationFinished":"yes","studyTasks":[{"id":"a","title":"t","kind":"quiz","completed":true}]})", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkflowExecutionRecord::fromJson(Json::parse(c.json)).hasPendingStudy(), c.pending) << c.name;

  // A numeric id becomes text, and a fraction of a millisecond is cut off, not rounded: 1500.9
  // gives 1500.
  const WorkflowExecutionRecord r = WorkflowExecutionRecord::fromJson(Json::parse(R"({"id":123,"elapsedMs":1500.9})"));
  EXPECT_EQ(r.id, QStringLiteral("123"));
  EXPECT_TRUE(r.workflowId.isEmpty() && r.workflowName.isEmpty());
  EXPECT_EQ(r.executedAt.toMSecsSinceEpoch(), 0);
  EXPECT_FALSE(r.isSuccess);
  EXPECT_EQ(r.triggerLabel, QStringLiteral("手动运行"));
  EXPECT_FALSE(r.definition.has_value());
  EXPECT_EQ(r.nextActionIndex, 0);
  // A record without this key counts as fully prepared, so it is not taken for a run that was cut
  // off.
  EXPECT_TRUE(r.preparationFinished);
  EXPECT_EQ(r.elapsed.count(), 1500);
  // The type is right here but the number is too large, and it is refused like a wrong type. In
  // the next line one bad field deep inside fails the whole record.
  EXPECT_THROW(WorkflowExecutionRecord::fromJson(Json::parse(R"({"executedAt":9e15})")), WorkflowTypeError);
  EXPECT_THROW(WorkflowExecutionRecord::fromJson(Json::parse(R"({"actionResults":[{"message":1}]})")), WorkflowTypeError);
}

TEST_F(RunStoreFixture, ARecordRoundTripsThroughTheFile) {
  auto r = record(QStringLiteral("1700000000123456"));
  r->elapsed = std::chrono::milliseconds(2500);
  r->stepLogs = {QStringLiteral("✅ 闪卡复习")};
  r->outputs.push_back({QStringLiteral("病例"), QStringLiteral("# 题目")});
  auto task = std::make_shared<WorkflowStudyTask>();
  task->id = QStringLiteral("node_flashcard_cards");
  task->title = QStringLiteral("SM-2 闪卡复习");
  task->kind = QStringLiteral("flashcards");
  task->items.push_back(Json::parse(R"({"id":"c1","front":"问"})"));
  task->completedIds = {QStringLiteral("c1")};
  task->conversation.push_back({{QStringLiteral("q"), QStringLiteral("为什么")}});
  r->studyTasks.push_back(task);
  r->actionResults.push_back({true, QStringLiteral("【闪卡复习】1 张"), Json::parse(R"({"studyCards":[]})"), false,
                              WorkflowOutput{QStringLiteral("t"), QStringLiteral("c")}});
  r->definition = WorkflowDefinition::fromJson(Json::parse(R"({"nodes":[{"id":"a","x":1}]})"));
  r->nextActionIndex = 1;
  r->preparationFinished = false;
  {
    // Scoped so that the first store is closed before a second one opens the same file.
    auto store = open();
    ASSERT_TRUE(settle(store->add(r)));
  }
  const Json written = fileJson(path());
  // The time keeps its milliseconds, the final 123 included.
  EXPECT_EQ(written[0]["executedAt"], 1700000000123);
  EXPECT_EQ(written[0]["elapsedMs"], 2500);
  auto again = open();
  ASSERT_TRUE(settle(again->load()));
  ASSERT_EQ(again->records().size(), 1u);
  // Comparing the full dumps covers each field that toJson() writes, without a check for each one.
  EXPECT_EQ(hz::base::dumpJson(again->records()[0]->toJson()), hz::base::dumpJson(r->toJson()));
}

TEST_F(RunStoreFixture, KeepsFiftyNewestFirstAndReplacesInPlace) {
  auto store = open();
  QFuture<void> last;
  // Not waited for one by one: waiting for the last write is enough, as it holds the whole list.
  for (int i = 1; i <= 51; ++i) last = store->add(record(QString::number(i)));
  ASSERT_TRUE(settle(last));
  ASSERT_EQ(store->records().size(), 50u);
  EXPECT_EQ(store->records().front()->id, QStringLiteral("51"));
  // Of 51 records the oldest, 1, has dropped out, which leaves 51 down to 2.
  EXPECT_EQ(store->records().back()->id, QStringLiteral("2"));
  auto replaced = record(QStringLiteral("30"));
  replaced->summary = QStringLiteral("continued");
  ASSERT_TRUE(settle(store->add(replaced)));
  EXPECT_EQ(store->records().size(), 50u);
  // Newest first, so id 30 stands at 51 - 30 = 21. A record with a known id takes the old one's
  // place and does not move to the front.
  EXPECT_EQ(store->records()[21]->summary, QStringLiteral("continued"));
  // The file holds the list of the last call.
  const Json written = fileJson(path());
  ASSERT_EQ(written.size(), 50u);
  EXPECT_EQ(written[21]["summary"], "continued");
}

TEST_F(RunStoreFixture, AFailedWriteFailsItsCallAndTheNextWriteSavesEverything) {
  const QString folder = dir.filePath(QStringLiteral("later"));
  // The folder does not exist yet, so the first write has nowhere to go.
  auto store = open(folder + QStringLiteral("/automation_runs.json"));
  QFuture<void> first = store->add(record(QStringLiteral("1")));
  ASSERT_TRUE(settle(first));
  bool failed = false;
  try {
    // Rethrows the error kept in the future; settle() above returns true for a failed write as
    // well.
    first.waitForFinished();
  } catch (const std::exception&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  // The record stays in memory although its write failed. The next write saves the whole list, so
  // the file ends up with both records and no retry is needed.
  EXPECT_EQ(store->records().size(), 1u);
  ASSERT_TRUE(QDir().mkpath(folder));
  QFuture<void> second = store->add(record(QStringLiteral("2")));
  ASSERT_TRUE(settle(second));
  EXPECT_NO_THROW(second.waitForFinished());
  EXPECT_EQ(fileJson(folder + QStringLiteral("/automation_runs.json")).size(), 2u);
}

}  // namespace
