// The handwritten and featured catalogs: strict reading, the derived texts, which notes
// have a local copy, preparing a note's file, and the featured catalog's content update.
#include "materials/canned_server.h"
#include "materials/core/catalog_paths.h"
#include "materials/core/notes_catalog_service.h"
#include "materials/sample_pdfs.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::materials;
using hz::test::awaitTask;
using hz::test::CannedServer;
using hz::test::readFile;
using hz::test::writeFile;

namespace {

// The tests lean on details of this text. It holds two categories with three subjects in all. The
// first subject has two files whose sizes add up, the second has a null file list, and the third
// has one file with neither title nor fileName and a colon in its relPath. Changing an entry means
// changing the counts, totals and ids expected below.
const char* kHandwritten = R"({"categories":[
  {"id":"basic","name":"基础医学","subjects":[
    {"name":"生理学","rawFolder":"生理学","files":[
      {"title":"细胞","fileName":"细胞.pdf","relPath":"生理学/细胞.pdf","sizeBytes":0,"sizeMB":1.24},
      {"title":"循环","fileName":"循环.pdf","relPath":"生理学/循环.pdf","sizeMB":2.5}]},
    {"name":"生化","files":null}]},
  {"id":"clinical","name":"临床医学","subjects":[{"name":"诊断学","files":[{"relPath":"a/b:c.pdf","sizeMB":3}]}]}]})";

}  // namespace

TEST(NotesCatalog, ReadsTheCatalogWithItsDefaults) {
  const auto c = parseNotesCatalog(kHandwritten, true);
  ASSERT_EQ(c.size(), 2u);
  ASSERT_EQ(allSubjects(c).size(), 3u);
  const NoteSubjectGroup& physiology = c[0].subjects[0];
  EXPECT_EQ(physiology.files[1].categoryName, QStringLiteral("基础医学"));
  // The total is summed from sizeMB: 1.24 + 2.5 = 3.74, which prints as 3.7 with one decimal.
  EXPECT_EQ(QString::number(physiology.totalSizeMB(), 'f', 1), QStringLiteral("3.7"));
  // A null file list reads as an empty one; it does not fail the load as a wrong type would.
  EXPECT_TRUE(c[0].subjects[1].files.empty());
  const NoteFileItem& odd = c[1].subjects[0].files[0];
  EXPECT_EQ(odd.title, QString());
  // A whole number still shows one decimal, while a size with two decimals keeps both: 3 gives
  // "3.0 MB", 12.46 is not shortened to 12.5.
  EXPECT_EQ(noteSizeText(odd.sizeMB), QStringLiteral("3.0 MB"));
  EXPECT_EQ(noteSizeText(12.46), QStringLiteral("12.46 MB"));
  // The id comes from relPath, with the slash and the colon each turned into an underscore:
  // a/b:c.pdf becomes hw_a_b_c.pdf.
  EXPECT_EQ(noteDocumentId(NotesCollection::handwritten, odd), QStringLiteral("hw_a_b_c.pdf"));
  const ValuablePdfItem item = noteEditorItem(NotesCollection::handwritten, physiology.files[0]);
  EXPECT_EQ(item.id, QStringLiteral("hw_生理学_细胞.pdf"));
  EXPECT_EQ(item.description, QStringLiteral("基础医学 · 生理学"));
  EXPECT_FALSE(item.isCloudAvailable);
  NoteFileItem featured = physiology.files[0];
  featured.subjectName = QStringLiteral("内科学");
  // A featured note's description opens with a fixed label, so the category name still held by
  // this copy (基础医学) must not show up in it.
  EXPECT_EQ(noteEditorItem(NotesCollection::featured, featured).description, QStringLiteral("精选笔记 · 内科学"));
  featured.fileName = QStringLiteral("心血管大表格.pdf");
  // Only the file name differs between this check and the next, so the name alone decides what
  // counts as a large table.
  EXPECT_TRUE(isLargeTable(featured));
  featured.fileName = QStringLiteral("心血管.pdf");
  EXPECT_FALSE(isLargeTable(featured));
}

// Missing and null fields are tolerated, as the test above shows, but a value of the wrong type
// must throw even when it sits deep inside one file entry. Each text breaks a single thing: a
// fraction where sizeBytes needs a whole number, for example, or a quoted number for sizeMB.
TEST(NotesCatalog, AWrongTypeAnywhereFailsTheWholeLoad) {
  const char* wrong[] = {
      R"([])",
      R"({"categories":{}})",
      R"({"categories":[1]})",
      R"({"categories":[{"id":3}]})",
      R"({"categories":[{"subjects":[{"name":"a","rawFolder":1}]}]})",
      R"({"categories":[{"subjects":[{"files":["x"]}]}]})",
      R"({"categories":[{"subjects":[{"files":[{"sizeBytes":1.5}]}]}]})",
      R"({"categories":[{"subjects":[{"files":[{"sizeMB":"1"}]}]}]})",
      R"(not json)",
  };
  for (const char* text : wrong) EXPECT_ANY_THROW(parseNotesCatalog(text, true)) << text;
}

namespace {

// The service runs on a temporary folder and a local server with one prepared answer. The address
// lookup is replaced, but downloads go through the real streamToFile. The service is declared
// after dir, nam and server, so it is destroyed before them; its callbacks use nam and server.
class NotesServiceTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QNetworkAccessManager nam;
  CannedServer server{CannedServer::answer(QByteArray())};
  std::unique_ptr<NotesCatalogService> service;
  std::vector<std::pair<qint64, qint64>> progress;

  QString seedDir() const { return dir.filePath(QStringLiteral("seed")); }
  // Calling this again in a test replaces the service but keeps the support folder, which is how a
  // restart is imitated.
  void make(NotesCollection collection, const QString& asset) {
    NotesCatalogService::Deps d;
    d.collection = collection;
    d.supportDir = dir.filePath(QStringLiteral("support"));
    d.seedDir = seedDir();
    d.assetPath = asset;
    // Both arguments are ignored, so every note resolves to the one server address. As a coroutine
    // lambda it reaches `this` through the closure object, which therefore has to live until the
    // task has finished.
    d.noteUrl = [this](QString, QString) -> hz::base::Task<QString> { co_return server.url(); };
    d.download = [this](QString url, QString file, ByteProgress p) {
      return streamToFile(nam, url, file, p, DownloadLimits{5000, 5000});
    };
    service = std::make_unique<NotesCatalogService>(std::move(d));
  }
  void SetUp() override {
    writeFile(dir.filePath("asset.json"), kHandwritten);
    make(NotesCollection::handwritten, dir.filePath("asset.json"));
  }
  // The relPath is that of the first file in kHandwritten and of the seed file written below, so
  // cache, seed and catalog all speak of the same note. A sizeBytes of 0 stands for an unknown
  // size.
  NoteFileItem note(qint64 sizeBytes = 0) {
    NoteFileItem n;
    n.title = QStringLiteral("细胞");
    n.relPath = QStringLiteral("生理学/细胞.pdf");
    n.sizeBytes = sizeBytes;
    return n;
  }
  // Blocks until the task is done. The progress pairs pile up over several calls, because nothing
  // here clears them.
  QString prepare(const NoteFileItem& n, bool force = false) {
    return awaitTask(service->prepareNoteFile(n, [this](qint64 r, qint64 t) { progress.emplace_back(r, t); }, force));
  }
};

}  // namespace

TEST_F(NotesServiceTest, CachedCopiesAreCheckedAgainstTheCatalogSize) {
  const QByteArray pdf = hz::test::samplePdf(QStringLiteral("细胞"));
  const QString cache = *service->cacheFile(note());
  server.setAnswer(CannedServer::answer(pdf));
  // The filler sets the cached length: 4 + 1100 = 1104 bytes pass when the head is %PDF, while 4 +
  // 1020 = 1024 do not, since a copy must be larger than 1024 bytes.
  const struct {
    const char* name;
    QByteArray cached;
    qint64 sizeBytes;
    bool downloads;
  } cases[] = {
      {"valid, size unknown", QByteArray("%PDF") + QByteArray(1100, 'a'), 0, false},
      {"exactly 1024 bytes", QByteArray("%PDF") + QByteArray(1020, 'a'), 0, true},
      {"size differs from the catalog", QByteArray("%PDF") + QByteArray(1100, 'a'), 9999, true},
      {"not a PDF", QByteArray("<htm") + QByteArray(1100, 'a'), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(cache, c.cached);
    const int before = server.requests();
    // 9999 is only a marker in the table. It is swapped for the real size of the served PDF, so
    // the cached 1104 bytes disagree with the catalog but the fresh download agrees with it.
    const qint64 expectedSize = c.sizeBytes == 9999 ? pdf.size() : c.sizeBytes;
    EXPECT_EQ(prepare(note(expectedSize)), cache);
    // The server counts over all cases, hence the difference from the count taken before this one.
    EXPECT_EQ(server.requests() - before, c.downloads ? 1 : 0);
    EXPECT_EQ(readFile(cache), c.downloads ? pdf : c.cached);
  }
}

TEST_F(NotesServiceTest, ShortAndCutDownloadsFailAndLeaveNoTemporaryFile) {
  const QByteArray pdf = hz::test::samplePdf(QStringLiteral("细胞"));
  const struct {
    const char* name;
    // The second case sends 1200 bytes but announces the full length, so the transfer ends early.
    QByteArray answer;
  } cases[] = {{"1024 bytes", CannedServer::answer(QByteArray(1024, 'x'))},
               {"cut short", CannedServer::answer(pdf.left(1200), pdf.size())}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.setAnswer(c.answer);
    EXPECT_ANY_THROW(prepare(note()));
    EXPECT_FALSE(QFileInfo::exists(*service->cacheFile(note()) + ".download_tmp"));
    EXPECT_FALSE(service->hasDownloadedCopy(note()));
  }
  server.setAnswer(CannedServer::answer(QByteArray(1024, 'x')));
  try {
    prepare(note());
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "下载临时文件校验失败或文件过小");
  }
}

// A seed makes a note local but not downloaded; the two questions differ until the note is opened
// and the seed is copied into the cache.
TEST_F(NotesServiceTest, SeedOnlyNotesCountAsLocalAndAreImportedOnOpening) {
  writeFile(seedDir() + "/生理学/细胞.pdf", hz::test::samplePdf(QStringLiteral("种子")));
  const auto catalog = service->loadCatalog();
  EXPECT_EQ(cachedNoteRelPaths(catalog, service->cacheDir(), seedDir()), QSet<QString>{"生理学/细胞.pdf"});
  EXPECT_TRUE(service->isNoteCachedLocally(note()));
  EXPECT_FALSE(service->hasDownloadedCopy(note()));
  EXPECT_EQ(prepare(note()), *service->cacheFile(note()));
  // An import from the seed reports one 100-of-100 step instead of byte counts.
  EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{100, 100}}));
  EXPECT_EQ(server.requests(), 0);
  EXPECT_TRUE(service->hasDownloadedCopy(note()));
  service->deleteDownloadedCopy(note());
  EXPECT_FALSE(service->hasDownloadedCopy(note()));
  EXPECT_TRUE(service->isNoteCachedLocally(note()));  // the seed is still there
}

// The empty list must not be remembered: once the file exists, the same service has to find both
// categories.
TEST_F(NotesServiceTest, AnUnreadableCatalogGivesAnEmptyListAndIsReadAgain) {
  make(NotesCollection::handwritten, dir.filePath("missing.json"));
  EXPECT_TRUE(service->loadCatalog().empty());
  writeFile(dir.filePath("missing.json"), kHandwritten);
  EXPECT_EQ(service->loadCatalog().size(), 2u);
}

TEST_F(NotesServiceTest, AHotUpdateReplacesTheFeaturedCatalogThroughATemporaryFile) {
  writeFile(dir.filePath("featured.json"), R"({"subjects":[{"name":"内科学","files":[{"relPath":"a.pdf"}]}]})");
  make(NotesCollection::featured, dir.filePath("featured.json"));
  ASSERT_EQ(allSubjects(service->loadCatalog()).size(), 1u);
  // Of the three files, ../c.pdf climbs out of the folder and is dropped, so the update counts 2.
  hz::base::Json update = hz::base::Json::parse(
      R"({"subjects":[{"name":"外科学","files":[{"relPath":"b.pdf"},{"relPath":"../c.pdf"},{"relPath":"d.pdf"}]}],"urls":{"x":"y"}})");
  EXPECT_EQ(service->applyRemoteHotUpdateCatalog(update), 2);
  EXPECT_TRUE(update.contains("urls"));  // the caller's map is left alone
  const QString file = service->hotUpdateFile();
  EXPECT_FALSE(hz::base::parseJson(readFile(file))->contains("urls"));

  // The old file is replaced, not rewritten in place: a reader that holds it open still sees
  // the whole previous catalog, and a write cut short could never leave half of one.
  QFile held(file);
  ASSERT_TRUE(held.open(QIODevice::ReadOnly));
  const QByteArray before = readFile(file);
  // An update without subjects is still a valid one: it returns 0 and takes effect, and the
  // service does not go back to the asset's catalog.
  EXPECT_EQ(service->applyRemoteHotUpdateCatalog(hz::base::Json::parse(R"({"subjects":[]})")), 0);
  EXPECT_EQ(held.readAll(), before);
  EXPECT_TRUE(allSubjects(service->loadCatalog()).empty());

  // Read after a restart too.
  service->applyRemoteHotUpdateCatalog(update);
  // The new service shares only the folders with the old one, so finding 外科学 instead of the
  // asset's 内科学 shows that the stored update wins over the asset.
  make(NotesCollection::featured, dir.filePath("featured.json"));
  ASSERT_EQ(allSubjects(service->loadCatalog()).size(), 1u);
  EXPECT_EQ(allSubjects(service->loadCatalog())[0]->name, QStringLiteral("外科学"));
}
