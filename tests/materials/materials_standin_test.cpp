// Study-material PDFs from the stand-in, as a learner gets them: the signed address of the
// signed-in user, a streamed download with progress, a very tall table page, and an address
// that does not pass for another user.
#include "backend/standin_fixture.h"
#include "materials/core/catalog_paths.h"
#include "materials/core/notes_catalog_service.h"
#include "materials/core/valuable_pdf_service.h"
#include "materials/sample_pdfs.h"
#include "notes/core/content_cloud_service.h"
#include "support/await_task.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace hz::materials;
using hz::test::awaitTask;

namespace {

// Joins the real services to the backend that the base fixture runs: files are placed in its data
// folder, addresses are requested as a chosen user, and the bytes are streamed over HTTP.
class MaterialsStandIn : public hz::test::StandInTest {
 protected:
  QTemporaryDir dir;
  QNetworkAccessManager nam;
  hz::test::Account user;
  // Each address that was handed out, in order. Refused requests throw before they reach the list,
  // so its size counts the successful ones.
  std::vector<QString> urls;

  void SetUp() override {
    StandInTest::SetUp();
    user = signUp(QStringLiteral("student@example.com"));
  }
  // Files lie under official/, then the collection, then the relative path: the table below goes
  // to official/valuable/zy_zhongyao.pdf.
  void place(const QString& collection, const QString& relPath, const QByteArray& bytes) {
    hz::test::writeFile(server.dataPath() + "/official/" + collection + "/" + relPath, bytes);
  }
  // The signed address as the content service asks for it.
  std::function<hz::base::Task<QString>(QString, QString)> noteUrl(std::optional<hz::test::Account> who) {
    // who is captured by value, so the account lives in the callable; without one the request is
    // sent anonymously. The callable must outlive the tasks it starts, because a coroutine lambda
    // reads its captures from there.
    return [this, who](QString collection, QString rel) -> hz::base::Task<QString> {
      const auto reply = call("POST", "/api/content/note",
                              hz::base::Json{{"collection", collection.toStdString()}, {"relPath", rel.toStdString()}},
                              who ? as(*who) : anon());
      // The flag sets a missing sign-in apart from any other failure. This test comes first, so a
      // 401 is never reported as a service that is down.
      if (reply.status == 401) throw hz::notes::NoteAccessException(QStringLiteral("请先登录后再下载该笔记"), true);
      const auto json = reply.json();
      if (reply.status != 200 || !json) throw hz::notes::NoteAccessException(QStringLiteral("笔记服务暂时不可用，请稍后重试"), false);
      urls.push_back(QString::fromStdString(json->at("url").get<std::string>()));
      co_return urls.back();
    };
  }
  DownloadToFile download() {
    // All transfers share the fixture's network manager, which therefore has to outlive every task
    // returned here.
    return [this](QString url, QString file, ByteProgress p) { return streamToFile(nam, url, file, p, DownloadLimits{5000, 10000}); };
  }
};

}  // namespace

TEST_F(MaterialsStandIn, ATableIsDownloadedThroughTheUsersSignedAddress) {
  const QByteArray pdf = hz::test::samplePdf(QStringLiteral("中药大表速记"), QSizeF(842, 595), 2);
  // The file name must be the one the first catalog entry asks for, as that entry is what gets
  // prepared below.
  place("valuable", "zy_zhongyao.pdf", pdf);
  ValuablePdfService::Deps d;
  d.supportDir = dir.filePath("support");
  d.noteUrl = noteUrl(user);
  d.download = download();
  ValuablePdfService service(std::move(d));
  std::vector<std::pair<qint64, qint64>> progress;
  const auto file = awaitTask(service.preparePdfFile(valuablePdfCatalog()[0], false,
                                                     [&](qint64 r, qint64 t) { progress.emplace_back(r, t); }));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(hz::test::readFile(*file), pdf);
  ASSERT_FALSE(progress.empty());
  // The last report has received equal to total, and both equal the true size, so a bar driven by
  // it ends full.
  EXPECT_EQ(progress.back(), std::make_pair(qint64(pdf.size()), qint64(pdf.size())));

  // The address names its user; it does not pass for anyone else.
  ASSERT_EQ(urls.size(), 1u);
  QUrl url(urls[0]);
  QUrlQuery query(url);
  EXPECT_EQ(query.queryItemValue("u"), user.id);
  // Only the user is swapped and the rest of the query stays as issued, so a refusal can come from
  // nothing but the changed user.
  query.removeQueryItem("u");
  query.addQueryItem("u", QStringLiteral("another-user"));
  url.setQuery(query);
  QNetworkAccessManager probe;
  QFile sink(dir.filePath("probe.pdf"));
  EXPECT_ANY_THROW(awaitTask(streamToFile(probe, url.toString(), sink.fileName(), {}, DownloadLimits{5000, 5000})));

  // Signed out, nothing is handed out.
  ValuablePdfService::Deps anonymous;
  // A folder of its own: in the first service's folder the copy already downloaded could be found,
  // and no address would be requested at all.
  anonymous.supportDir = dir.filePath("other");
  anonymous.noteUrl = noteUrl(std::nullopt);
  anonymous.download = download();
  ValuablePdfService signedOut(std::move(anonymous));
  // The exception thrown while asking for the address reaches the caller as PreparationRefused,
  // not as an ordinary download error.
  EXPECT_THROW(awaitTask(signedOut.preparePdfFile(valuablePdfCatalog()[0])), PreparationRefused);
}

TEST_F(MaterialsStandIn, AFeaturedLargeTableWithOneVeryTallPageArrivesWhole) {
  const QString rel = QStringLiteral("内科学/心血管大表格.pdf");
  // One page 60 times as tall as it is wide. The test compares bytes and does not render it.
  const QByteArray tall = hz::test::samplePdf(QStringLiteral("心血管大表格"), QSizeF(1000, 60000));
  place("featured", rel, tall);
  hz::test::writeFile(dir.filePath("featured.json"),
                      QByteArray(R"({"subjects":[{"name":"内科学","files":[{"title":"教学示例 · 心血管大表格","fileName":"心血管大表格.pdf","relPath":")") +
                          rel.toUtf8() + R"(","sizeBytes":)" + QByteArray::number(tall.size()) + R"(,"sizeMB":0.1}]}]})");
  NotesCatalogService::Deps d;
  d.collection = NotesCollection::featured;
  d.supportDir = dir.filePath("support");
  d.assetPath = dir.filePath("featured.json");
  d.noteUrl = noteUrl(user);
  d.download = download();
  NotesCatalogService notes(std::move(d));
  const auto catalog = notes.loadCatalog();
  ASSERT_EQ(allSubjects(catalog).size(), 1u);
  // Copied out of the catalog. allSubjects returns pointers to subjects, so the catalog is kept in
  // a variable for as long as they are used.
  const NoteFileItem note = allSubjects(catalog)[0]->files[0];
  EXPECT_TRUE(isLargeTable(note));
  const QString file = awaitTask(notes.prepareNoteFile(note));
  EXPECT_EQ(hz::test::readFile(file), tall);
  EXPECT_TRUE(notes.isNoteCachedLocally(note));
  // Three views of the same download must agree: the bytes on disk, the check for this one note,
  // and the scan of the cache folder against the catalog.
  EXPECT_EQ(cachedNoteRelPaths(catalog, notes.cacheDir(), {}), QSet<QString>{rel});
}
