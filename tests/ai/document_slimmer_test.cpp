// Slimming an office package before upload: pictures and embedded objects go, text stays.
#include "ai/core/document_slimmer.h"

#include "base/lanes.h"
#include "support/await_task.h"
#include "support/held_lane.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace hz::ai {
namespace {

// The seed is fixed, so each run gets the same bytes. They hardly compress, so a zip entry made
// from them stays about n bytes long, which the size checks below rely on.
QByteArray noise(qsizetype n) {
  QByteArray bytes(n, '\0');
  QRandomGenerator gen(7);
  for (qsizetype i = 0; i < n; ++i) bytes[i] = static_cast<char>(gen.generate() & 0xFF);
  return bytes;
}

TEST(DocumentSlimmer, NamesThatCount) {
  struct Case {
    const char* name;
    bool heavy;
    bool image;
  };
  const Case cases[] = {
      {"ppt/media/image1.png", true, true},
      {"PPT/Media/Photo.JPEG", true, true},
      {"word/media/chart.emf", true, true},
      {"xl/media/scan.tif", true, true},
      {"ppt/media/clip.mp4", true, false},
      {"word/embeddings/oleObject1.bin", true, false},
      {"xl/embeddings/Microsoft_Excel_Worksheet.xlsx", true, false},
      {"ppt/slides/slide1.xml", false, false},
      {"docProps/thumbnail.jpeg", false, true},  // outside the media folders: kept
      {"customXml/media/a.png", false, true},
      {"word/mediafile.png", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DocumentSlimmer::isHeavyPart(QString::fromUtf8(c.name)), c.heavy);
    EXPECT_EQ(DocumentSlimmer::isImageEntry(QString::fromUtf8(c.name)), c.image);
  }
  EXPECT_TRUE(DocumentSlimmer::isOfficeZip("课件.PPTX"));
  EXPECT_TRUE(DocumentSlimmer::isOfficeZip("a.docx"));
  EXPECT_TRUE(DocumentSlimmer::isOfficeZip("a.xlsx"));
  EXPECT_FALSE(DocumentSlimmer::isOfficeZip("a.ppt"));
  EXPECT_TRUE(DocumentSlimmer::isPdf("A.PDF"));
  // The last extension decides, so a.pdf.txt is not a PDF.
  EXPECT_FALSE(DocumentSlimmer::isPdf("a.pdf.txt"));
  // The stand-in picture is a whole, valid one-pixel PNG.
  EXPECT_EQ(DocumentSlimmer::placeholderPng().size(), 67);
  EXPECT_TRUE(DocumentSlimmer::placeholderPng().startsWith("\x89PNG\r\n\x1a\n"));
  EXPECT_TRUE(DocumentSlimmer::placeholderPng().endsWith("IEND\xae\x42\x60\x82"));
}

// Nine entries go in and seven come out. The two folder entries vanish without being counted; the
// four heavy parts keep their names and places but lose their content, pictures becoming the
// placeholder PNG and the others empty. The names have to stay because other parts of an Office
// package refer to them by name.
TEST(DocumentSlimmer, MediaGoneTextKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray slide = "<p:sld><a:t>心肌梗死的诊断标准</a:t></p:sld>";
  const QByteArray types = "<Types><Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
  const Entries original = {
      {"[Content_Types].xml", types},
      {"ppt/", {}},
      {"ppt/slides/slide1.xml", slide},
      {"ppt/media/", {}},
      {"ppt/media/image1.png", noise(3'000'000)},
      {"ppt/media/Image2.JPG", noise(1'000'000)},
      {"ppt/media/voice.m4a", noise(500'000)},
      {"ppt/embeddings/oleObject1.bin", noise(700'000)},
      {"docProps/thumbnail.jpeg", "thumb"},
  };
  const QString source = dir.filePath("讲义.pptx");
  writeZip(source, original);
  const QString temp = dir.filePath("tmp/nested");  // created on demand

  std::vector<std::pair<qint64, qint64>> seen;
  const DocumentSlimmer::Result r =
      DocumentSlimmer::stripSync(source, temp, [&](qint64 done, qint64 total) { seen.emplace_back(done, total); });

  EXPECT_EQ(r.removed, 4);
  EXPECT_EQ(r.before, QFileInfo(source).size());
  EXPECT_EQ(r.after, QFileInfo(r.path).size());
  // About 5.2 million bytes of noise went in, so this bound holds only if that content is gone
  // rather than packed tighter.
  EXPECT_LT(r.after, 20'000);
  EXPECT_EQ(QFileInfo(r.path).absolutePath(), QDir(temp).absolutePath());
  // The copy's name is slim_, then a middle part the test leaves open, then the source's full
  // name.
  EXPECT_TRUE(QFileInfo(r.path).fileName().startsWith("slim_"));
  EXPECT_TRUE(QFileInfo(r.path).fileName().endsWith("_讲义.pptx"));

  const Entries want = {
      {"[Content_Types].xml", types},
      {"ppt/slides/slide1.xml", slide},
      {"ppt/media/image1.png", DocumentSlimmer::placeholderPng()},
      {"ppt/media/Image2.JPG", DocumentSlimmer::placeholderPng()},
      {"ppt/media/voice.m4a", {}},
      {"ppt/embeddings/oleObject1.bin", {}},
      {"docProps/thumbnail.jpeg", "thumb"},
  };
  const Entries got = readZip(r.path);
  // Fatal on a mismatch, since the loop below indexes got by want's size.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].first.constData());
    EXPECT_EQ(got[i].first, want[i].first);
    EXPECT_EQ(got[i].second, want[i].second);
  }
  // The source is left as it was.
  EXPECT_EQ(readZip(source).size(), original.size());

  // Byte progress: one total, forward only, ending at all of it.
  ASSERT_FALSE(seen.empty());
  const qint64 total = seen.front().second;
  EXPECT_GT(total, 0);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].second, total);
    if (i > 0) {
      // Strictly greater, so reporting the same byte count twice would fail too.
      EXPECT_GT(seen[i].first, seen[i - 1].first);
    }
  }
  EXPECT_EQ(seen.back().first, total);
}

// Each row is unusable in a different way and must end in SlimError with no slim_ file left
// behind. The rows share one tmp folder, so a leftover would also show up in the rows after it.
TEST(DocumentSlimmer, UnreadablePackageFailsAndLeavesNoCopy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"plain.docx", "this is not an archive"},
      {"empty.xlsx", ""},
      {"cut.pptx", {}},      // filled below: a real archive cut in half
      {"folders.docx", {}},  // filled below: an archive of folders only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    if (QByteArray(c.name) == "cut.pptx") {
      // A zip keeps its central directory at the end. With two entries of 10,000 noise bytes, half
      // the file is roughly the first entry, so the cut leaves real data but no directory to find
      // it by.
      writeZip(path, {{"ppt/slides/slide1.xml", noise(10'000)}, {"ppt/media/a.png", noise(10'000)}});
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.resize(f.size() / 2));
    } else if (QByteArray(c.name) == "folders.docx") {
      // This is a well-formed archive, but folder entries are not carried over, so the copy would
      // have nothing in it.
      writeZip(path, {{"word/", {}}, {"word/media/", {}}});
    } else {
      // f closes at the end of this branch, which writes the bytes out before stripSync reads the
      // path.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    const QString temp = dir.filePath("tmp");
    EXPECT_THROW(DocumentSlimmer::stripSync(path, temp, {}), SlimError);
    EXPECT_TRUE(QDir(temp).entryList({"slim_*"}, QDir::Files).isEmpty());
  }
}

TEST(DocumentSlimmer, RunsOnItsLaneAndReportsProgressOnTheCallersLoop) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = dir.filePath("a.docx");
  writeZip(source, {{"word/document.xml", "<w:t>肝</w:t>"}, {"word/media/p.png", noise(200'000)}});
  QObject context;
  const Qt::HANDLE loopThread = QThread::currentThreadId();
  qint64 last = -1;
  qint64 total = 0;
  bool onLoop = true;
  base::Lane lane(QStringLiteral("io"), 1);
  std::optional<DocumentSlimmer::Result> r;
  // Declared after lane, r and the counters, so it is destroyed before them; the spawned task
  // refers to them.
  base::AsyncScope scope;
  {
    test::HeldLane held(lane);
    // The lambda captures nothing and takes everything as parameters. Parameters are kept in the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement. Only out is a reference, and r outlives the scope.
    scope.spawn([](QString path, QString temp, QObject* ctx, DocumentSlimmer::Progress progress, base::Lane* l,
                   std::optional<DocumentSlimmer::Result>& out) -> base::Task<> {
      base::Task<DocumentSlimmer::Result> slimming =
          DocumentSlimmer::stripOfficeMedia(std::move(path), std::move(temp), ctx, std::move(progress), l);
      out = co_await std::move(slimming);
    }(source, dir.filePath("tmp"), &context,
                [&](qint64 done, qint64 all) {
                  // One report from another thread turns onLoop false for good, as later reports
                  // cannot set it back.
                  onLoop = onLoop && QThread::currentThreadId() == loopThread;
                  last = done;
                  total = all;
                },
                &lane, r));
    // Held on its lane: the window's thread goes on and nothing is written yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(r);
    EXPECT_EQ(total, 0);
  }
  ASSERT_TRUE(test::waitUntil([&] { return r.has_value(); }));
  EXPECT_EQ(r->removed, 1);
  // The result and the last report may arrive at different moments, hence a second wait. Checking
  // onLoop after it covers the late reports as well.
  ASSERT_TRUE(test::waitUntil([&] { return total > 0 && last == total; }));
  EXPECT_TRUE(onLoop);

  // An unreadable file fails through the task, with the slimmer's own error, on a lane or not.
  QFile bad(dir.filePath("bad.pptx"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("nope");
  bad.close();
  // The cast gives both items the type base::Lane*; with a bare nullptr the list's type could not
  // be deduced.
  for (base::Lane* l : {&lane, static_cast<base::Lane*>(nullptr)}) {
    EXPECT_THROW(test::awaitTask(DocumentSlimmer::stripOfficeMedia(bad.fileName(), dir.filePath("tmp"), &context, {}, l)),
                 SlimError);
  }
}

}  // namespace
}  // namespace hz::ai
