// Preparing a summary table's PDF: the cache, the seed folder, and downloads that arrive
// whole, cut short, too small or as something else than a PDF.
#include "materials/canned_server.h"
#include "materials/core/catalog_paths.h"
#include "materials/core/valuable_pdf_service.h"
#include "materials/sample_pdfs.h"
#include "notes/core/content_cloud_service.h"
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

// The service gets replacements for everything outside it: addresses, folders, saved notes and the
// clock. Downloads still run through streamToFile against the local server. Each callback records
// what it was given, so a test can also check what the service did not ask for.
class ValuablePdfTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QNetworkAccessManager nam;
  CannedServer server{CannedServer::answer(QByteArray())};
  std::vector<QString> askedPaths;
  std::vector<std::pair<qint64, qint64>> progress;
  // While set, this is thrown for every address request. The tests use the flag after the message
  // for a refusal and the last one for a note that is missing.
  std::optional<hz::notes::NoteAccessException> urlFailure;
  struct SavedNote {
    QString book, chapter, node, ravel, markdown;
  };
  std::vector<SavedNote> notes;
  std::unique_ptr<ValuablePdfService> service;

  QString seedDir() const { return dir.filePath(QStringLiteral("seed")); }

  void SetUp() override { make(); }
  // With withSeed false the service is built without a seed folder, which leaves the cache and the
  // download as sources.
  void make(bool withSeed = true) {
    ValuablePdfService::Deps d;
    d.supportDir = dir.filePath(QStringLiteral("support"));
    d.seedDir = withSeed ? seedDir() : QString();
    d.noteUrl = [this](QString collection, QString rel) -> hz::base::Task<QString> {
      // Recorded before the failure is thrown, so refused requests show up in askedPaths too.
      askedPaths.push_back(collection + '/' + rel);
      if (urlFailure) throw *urlFailure;
      co_return server.url();
    };
    d.download = [this](QString url, QString file, ByteProgress p) {
      return streamToFile(nam, url, file, p, DownloadLimits{5000, 5000});
    };
    d.createFolder = [](QString) -> hz::base::Task<bool> { co_return true; };
    d.saveNote = [this](QString b, QString c, QString n, QString r, QString m) -> hz::base::Task<> {
      notes.push_back({b, c, n, r, m});
      co_return;
    };
    // A fixed clock keeps the generated root id predictable.
    d.nowMs = [] { return qint64(1700000000000); };
    service = std::make_unique<ValuablePdfService>(std::move(d));
  }
  // The result is empty when no file could be had; a refusal arrives as an exception instead.
  // Progress gathers over calls until a test clears it.
  std::optional<QString> prepare(const ValuablePdfItem& item, bool force = false) {
    return awaitTask(service->preparePdfFile(item, force, [this](qint64 r, qint64 t) { progress.emplace_back(r, t); }));
  }
  const ValuablePdfItem& table() const { return valuablePdfCatalog()[0]; }
};

}  // namespace

// The order of the subjects is compared as well as their number, so moving a table within the
// catalog can break this test.
TEST(ValuableCatalog, FourteenTablesInEightSubjects) {
  ASSERT_EQ(valuablePdfCatalog().size(), 14u);
  EXPECT_EQ(valuableSubjects(), (QStringList{"中医学", "药理学", "医学影像学", "医学微生物学", "医学寄生虫学", "病理学", "精神病学", "核医学"}));
  EXPECT_EQ(valuableItemsOf(QStringLiteral("中医学")).size(), 4u);
  const ValuablePdfItem& first = valuablePdfCatalog()[0];
  EXPECT_EQ(first.id, QStringLiteral("zy_zhongyao"));
  EXPECT_EQ(first.fileName, QStringLiteral("中药.pdf"));
  // Every field that the comparison looks at has to survive the trip through JSON.
  EXPECT_EQ(ValuablePdfItem::fromJson(first.toJson()), first);
  for (const ValuablePdfItem& item : valuablePdfCatalog()) EXPECT_TRUE(item.isCloudAvailable) << item.id.toStdString();
}

TEST_F(ValuablePdfTest, DownloadedBodiesAreCheckedBeforeTheyReplaceAnything) {
  const QByteArray pdf = hz::test::samplePdf(QStringLiteral("中药"));
  // The accepted case needs a sample above the size threshold, or it would be refused for its
  // length.
  ASSERT_GT(pdf.size(), 1024);
  // Each refused body fails for one reason. The cut one announces its full length but sends half;
  // the HTML one has 3006 bytes, so only its head gives it away; the last has the right head but
  // only 9 + 500 = 509 bytes.
  const struct {
    const char* name;
    QByteArray answer;
    bool accepted;
  } cases[] = {
      {"whole PDF", CannedServer::answer(pdf), true},
      {"cut short", CannedServer::answer(pdf.left(pdf.size() / 2), pdf.size()), false},
      {"not a PDF", CannedServer::answer(QByteArray("<html>") + QByteArray(3000, 'x')), false},
      {"too small", CannedServer::answer(QByteArray("%PDF-1.4\n") + QByteArray(500, ' ')), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the copy accepted in the first case would be served from the cache, and the
    // later answers would never be fetched.
    service->deleteDownloadedCopy(table());
    server.setAnswer(c.answer);
    progress.clear();
    const auto file = prepare(table());
    const QString target = service->localFile(table());
    // The temporary file must be gone after success and failure alike.
    EXPECT_FALSE(QFileInfo::exists(target + ".download"));
    if (c.accepted) {
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(*file, target);
      EXPECT_EQ(readFile(target), pdf);
      ASSERT_FALSE(progress.empty());
      EXPECT_EQ(progress.back(), std::make_pair(qint64(pdf.size()), qint64(pdf.size())));
    } else {
      EXPECT_FALSE(file.has_value());
      EXPECT_FALSE(QFileInfo::exists(target));
    }
  }
  // The address is asked for by the item's id, zy_zhongyao, and not by its file name 中药.pdf.
  EXPECT_EQ(askedPaths.front(), QStringLiteral("valuable/zy_zhongyao.pdf"));
}

TEST_F(ValuablePdfTest, ARetryAfterACutDownloadStartsOverAndKeepsTheWholeFile) {
  const QByteArray pdf = hz::test::samplePdf(QStringLiteral("方剂"), QSizeF(595, 842), 3);
  // Only 1500 bytes arrive although the full length is announced, so the first attempt yields no
  // file.
  server.setAnswer(CannedServer::answer(pdf.left(1500), pdf.size()));
  EXPECT_FALSE(prepare(table()).has_value());
  server.setAnswer(CannedServer::answer(pdf));
  progress.clear();
  const auto file = prepare(table());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(readFile(*file), pdf);
  // The second attempt counts its own bytes from the start.
  ASSERT_FALSE(progress.empty());
  EXPECT_LE(progress.front().first, pdf.size());
  // The received count may stand still but never drop within one attempt.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
  // One request for each call: the service does not retry a cut download by itself.
  EXPECT_EQ(server.requests(), 2);
}

// The same bounds as for notes: 4 + 1020 = 1024 bytes are too few, 4 + 1021 = 1025 are enough. The
// request count stays at 1 after the second call, which shows that the cached file was used
// without asking the server.
TEST_F(ValuablePdfTest, CacheSizesAroundTheThreshold) {
  const QString target = service->localFile(table());
  server.setAnswer(CannedServer::answer(hz::test::samplePdf(QStringLiteral("下载"))));
  writeFile(target, QByteArray("%PDF") + QByteArray(1020, 'a'));  // exactly 1024: replaced
  auto file = prepare(table());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(server.requests(), 1);
  writeFile(target, QByteArray("%PDF") + QByteArray(1021, 'a'));  // 1025: used as it is
  file = prepare(table());
  EXPECT_EQ(readFile(*file).size(), 1025);
  EXPECT_EQ(server.requests(), 1);
}

TEST_F(ValuablePdfTest, SeedFilesAreFoundInThreePlacesAndCopiedEvenWhenForced) {
  const QByteArray seed = hz::test::samplePdf(QStringLiteral("种子"));
  const ValuablePdfItem& item = valuablePdfCatalog()[4];  // 药理学 / 抗菌药表格.pdf
  const struct {
    const char* name;
    QString path;
  } places[] = {{"subject folder", seedDir() + "/药理学/抗菌药表格.pdf"},
                {"seed root", seedDir() + "/抗菌药表格.pdf"},
                {"anywhere below", seedDir() + "/深/层/抗菌药表格.pdf"}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    // Clears the seed of the round before, so that each round has its file in one place only. The
    // local copy from that round stays.
    QDir(seedDir()).removeRecursively();
    writeFile(place.path, seed);
    ASSERT_EQ(service->findSeedFile(item), place.path);
    progress.clear();
    // Forced, because from the second round on a valid local copy exists and could otherwise be
    // returned without touching the seed.
    const auto file = prepare(item, true);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, service->localFile(item));
    EXPECT_EQ(readFile(*file), seed);
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{100, 100}}));
  }
  // A seed settles even a forced preparation, so no address is ever requested.
  EXPECT_TRUE(askedPaths.empty());
}

TEST_F(ValuablePdfTest, SeedImportSkipsPresentCopiesAndAbsentSeeds) {
  const ValuablePdfItem& a = valuablePdfCatalog()[0];
  const ValuablePdfItem& b = valuablePdfCatalog()[1];
  writeFile(seedDir() + "/" + a.fileName, hz::test::samplePdf(QStringLiteral("a")));
  writeFile(seedDir() + "/" + b.fileName, hz::test::samplePdf(QStringLiteral("b")));
  // Preloading looks only at whether a copy is present, unlike a preparation, which also checks
  // size and head. The 7 bytes therefore stay, though a valid seed lies ready.
  writeFile(service->localFile(b), "damaged");  // any length above 0 counts as present
  service->preloadAvailableSeedFiles();
  EXPECT_TRUE(isValidPdfFile(service->localFile(a)));
  EXPECT_EQ(readFile(service->localFile(b)), QByteArray("damaged"));
  // The third table has no seed, so it is passed over without an error or an empty file.
  EXPECT_FALSE(service->hasDownloadedCopy(valuablePdfCatalog()[2]));
}

TEST_F(ValuablePdfTest, RefusedAddressStopsWhileAFailedOneFallsBack) {
  // The true flag marks a refusal, which must reach the caller as PreparationRefused with its
  // message unchanged.
  urlFailure.emplace(QStringLiteral("请先登录后再下载该笔记"), true);
  try {
    prepare(table());
    // FAIL() returns from the test body and throws nothing, so the catch below cannot swallow it.
    FAIL() << "a refused address must stop the preparation";
  } catch (const PreparationRefused& e) {
    EXPECT_EQ(e.message(), QStringLiteral("请先登录后再下载该笔记"));
  }
  // A forced download whose address cannot be had keeps the previous copy.
  urlFailure.emplace(QStringLiteral("网络连接失败，请检查网络后重试"), false);
  writeFile(service->localFile(table()), QByteArray("%PDF") + QByteArray(2000, 'k'));
  EXPECT_EQ(prepare(table(), true), service->localFile(table()));
  // An item that cannot be downloaded asks nobody.
  ValuablePdfItem local = table();
  // The new file name keeps the item from matching a file left by the steps above; with downloads
  // ruled out as well, the result is empty.
  local.isCloudAvailable = false;
  local.fileName = QStringLiteral("无.pdf");
  askedPaths.clear();
  EXPECT_FALSE(prepare(local).has_value());
  EXPECT_TRUE(askedPaths.empty());
}

// A table the content service does not have is said to be missing, unless a copy is here.
TEST_F(ValuablePdfTest, AMissingTableIsToldAsMissingUnlessACopyIsHere) {
  // Not a refusal by the first flag, but marked as missing by the second; that too must throw, so
  // the student gets a reason and not just an empty result.
  urlFailure.emplace(hz::notes::kNoteMissingMessage, false, true);
  try {
    prepare(table());
    FAIL() << "nothing to open: the student is told why";
  } catch (const PreparationRefused& e) {
    EXPECT_EQ(e.message(), hz::notes::kNoteMissingMessage);
  }
  // The failure is still set, so only the seed can satisfy this call. Its 2004 bytes and %PDF head
  // are enough to pass the check.
  writeFile(seedDir() + QLatin1Char('/') + table().fileName, QByteArray("%PDF") + QByteArray(2000, 's'));
  EXPECT_EQ(prepare(table()), service->localFile(table()));
}

TEST_F(ValuablePdfTest, DeleteTakesTheCopyAndItsTemporaryFileOnly) {
  const QString target = service->localFile(table());
  // One byte already counts as a downloaded copy, because hasDownloadedCopy does not check that
  // the content is a PDF.
  writeFile(target, "x");
  writeFile(target + ".download", "y");
  EXPECT_TRUE(service->hasDownloadedCopy(table()));
  service->deleteDownloadedCopy(table());
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_FALSE(QFileInfo::exists(target + ".download"));
  EXPECT_FALSE(service->hasDownloadedCopy(table()));
}

TEST_F(ValuablePdfTest, AnItemFromElsewhereCannotNameAFileOutsideTheCache) {
  ValuablePdfItem odd = table();
  // The id, file name and subject each end up in a path or an address, so all three are given a
  // climbing value.
  odd.id = QStringLiteral("../../escape");
  odd.fileName = QStringLiteral("../../escape.pdf");
  odd.subject = QStringLiteral("..");
  const QString file = service->localFile(odd);
  // The file must sit directly in the cache folder, not in a subfolder and not above it.
  EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(service->cacheDir()).absolutePath());
  server.setAnswer(CannedServer::answer(hz::test::samplePdf(QStringLiteral("x"))));
  ASSERT_TRUE(prepare(odd).has_value());
  // Slashes become underscores, so ../../escape turns into the single name .._.._escape. The dots
  // may stay, as they no longer form a path step of their own.
  EXPECT_EQ(askedPaths.back(), QStringLiteral("valuable/.._.._escape.pdf"));
  EXPECT_TRUE(awaitTask(service->saveCopyAsSubjectFolderNote(odd)));
  // A subject of ".." would name the parent folder, so the folder becomes "_".
  EXPECT_TRUE(QFileInfo::exists(service->copiesDir() + "/_/.._.._escape.pdf"));
}

TEST_F(ValuablePdfTest, ACopyIntoTheSubjectFolderBecomesANote) {
  // Without a seed folder the copy has to come from the download.
  make(false);
  const ValuablePdfItem& item = valuablePdfCatalog()[1];
  server.setAnswer(CannedServer::answer(hz::test::samplePdf(QStringLiteral("方剂"))));
  ASSERT_TRUE(awaitTask(service->saveCopyAsSubjectFolderNote(item)));
  const QString copy = service->copiesDir() + "/中医学/方剂.pdf";
  EXPECT_TRUE(isValidPdfFile(copy));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].book, QStringLiteral("中医学"));
  EXPECT_EQ(notes[0].chapter, QStringLiteral("大表矩阵"));
  EXPECT_EQ(notes[0].node, QStringLiteral("【增值大表】方剂学核心矩阵"));
  const auto ravel = hz::base::parseJson(notes[0].ravel);
  ASSERT_TRUE(ravel);
  EXPECT_EQ((*ravel)["id"], "root_1700000000000");
  // Three children belong to every such note; the fourth is the archive line, added only when a
  // copy was really made.
  EXPECT_EQ((*ravel)["children"].size(), 4u);
  EXPECT_EQ((*ravel)["children"][3]["text"], "大表副本已归档至本地");
  EXPECT_TRUE(notes[0].markdown.endsWith(QStringLiteral("**本地副本路径**：`") + copy + "`\n"));

  // Without a file the note is still stored, without the archive line.
  server.setAnswer(CannedServer::answer("gone", 4));
  const ValuablePdfItem& other = valuablePdfCatalog()[2];
  ASSERT_TRUE(awaitTask(service->saveCopyAsSubjectFolderNote(other)));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(hz::base::parseJson(notes[1].ravel)->at("children").size(), 3u);
  EXPECT_TRUE(notes[1].markdown.endsWith(QStringLiteral("**本地副本路径**：``\n")));
  // A refused preparation stores nothing.
  urlFailure.emplace(QStringLiteral("请先登录后再下载该笔记"), true);
  EXPECT_FALSE(awaitTask(service->saveCopyAsSubjectFolderNote(valuablePdfCatalog()[3])));
  EXPECT_EQ(notes.size(), 2u);
}
