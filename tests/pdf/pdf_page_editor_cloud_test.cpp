// The single-page editor's annotation file between two computers of one account, against
// the stand-in: a save with its push reaches the cloud, the other computer takes the newer
// copy and writes it locally, a local copy as new or newer stays, and another account never
// sees it.
#include "base/json.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/notes_fixture.h"
#include "net/http_transport.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/core/pdf_page_editor_pictures.h"
#include "pdf/core/pdf_page_editor_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

using base::Json;

class TwoComputers : public ::testing::Test {
 protected:
  static inline std::unique_ptr<test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  struct Computer {
    test::NotesFixture f{test::NotesFixture::RealBackend{server->config()}};
    PdfPageEditorStore store{f.engine().executor().pdfTiles(), f.dir.filePath(QStringLiteral("valuable_annotations")), &f.cloud()};
  };

  static void signIn(Computer& c, const QString& email) {
    net::OtpRequest request;
    request.email = email;
    test::awaitTask(c.f.client().signInWithOtp(request));
    test::awaitTask(c.f.client().verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    ASSERT_FALSE(c.f.client().currentUserId().isEmpty());
  }
  static QString email(const char* stem) {
    static int n = 0;
    return QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
  }
  static PdfAnnotationSet strokes(int count, int page) {
    PdfAnnotationSet set;
    for (int i = 0; i < count; ++i) {
      auto s = std::make_shared<PdfDrawingStroke>();
      s->id = QStringLiteral("s%1").arg(i);
      s->pageNumber = page;
      s->points = {{10.0 * i, 20, 1, 0}, {10.0 * i + 5, 30, 1, 0}};
      set.strokes.push_back(s);
    }
    return set;
  }
};

TEST_F(TwoComputers, TheNewerCopyTravelsBothWaysAndAnOlderOneNeverWins) {
  const QString account = email("table");
  Computer home, library;
  signIn(home, account);
  signIn(library, account);
  const QString item = QStringLiteral("zy_zhongyao");
  home.store.now = [] { return base::Timestamp::fromLocal(2026, 3, 1, 9, 0, 0); };
  library.store.now = [] { return base::Timestamp::fromLocal(2026, 3, 1, 10, 0, 0); };

  // At home: two strokes saved and pushed (the explicit save waits for the push).
  PdfPageEditorDocument atHome(item, home.store);
  atHome.edit() = strokes(2, 1);
  atHome.commit();
  const auto saved = test::awaitTask(atHome.saveNow(true));
  ASSERT_TRUE(saved.saved);
  EXPECT_TRUE(saved.synced);
  EXPECT_EQ(saved.message, QStringLiteral("批注与遮挡已保存并同步至云端"));

  // In the library, with nothing saved there yet: the cloud copy comes down and is written.
  PdfPageEditorDocument inLibrary(item, library.store);
  inLibrary.load();
  EXPECT_TRUE(inLibrary.annotations().strokes.empty());
  EXPECT_TRUE(test::awaitTask(inLibrary.takeNewerCloudCopy()));
  EXPECT_EQ(inLibrary.annotations().strokes.size(), 2u);
  EXPECT_EQ(library.store.load(item)["strokes"].size(), 2u);
  EXPECT_EQ(library.store.load(item)["updatedAt"], "2026-03-01T09:00:00.000");

  // The library adds a third on page 2 at 10:00 and pushes; home takes it.
  inLibrary.edit() = strokes(3, 2);
  inLibrary.commit();
  ASSERT_TRUE(test::awaitTask(inLibrary.saveNow(true)).synced);
  EXPECT_TRUE(test::awaitTask(atHome.takeNewerCloudCopy()));
  EXPECT_EQ(atHome.annotations().strokes.size(), 3u);
  EXPECT_EQ(home.store.load(item)["updatedAt"], "2026-03-01T10:00:00.000");

  // Home, now as new as the cloud, keeps its copy; so does a computer with unsaved work.
  EXPECT_FALSE(test::awaitTask(atHome.takeNewerCloudCopy()));
  home.store.now = [] { return base::Timestamp::fromLocal(2026, 3, 1, 11, 0, 0); };
  atHome.edit() = strokes(1, 1);
  atHome.commit();
  ASSERT_TRUE(test::awaitTask(atHome.saveNow(false)).saved);  // local only, 11:00
  EXPECT_FALSE(test::awaitTask(atHome.takeNewerCloudCopy()));
  EXPECT_EQ(atHome.annotations().strokes.size(), 1u);
  inLibrary.edit() = strokes(5, 1);
  inLibrary.commit();  // unsaved
  EXPECT_FALSE(test::awaitTask(inLibrary.takeNewerCloudCopy()));
  EXPECT_EQ(inLibrary.annotations().strokes.size(), 5u);

  // The leaving flush pushes the saved local file that had not reached the cloud.
  EXPECT_TRUE(atHome.hasPendingCloudSync());
  atHome.flushOnExit();
  EXPECT_TRUE(test::waitUntil([&] {
    const auto cloud = test::awaitTask(library.f.cloud().loadContent(QString::fromLatin1(PdfPageEditorStore::kCloudBook), QString(), item));
    return cloud && (*cloud)["strokes"].size() == 1u;
  }));

  // Another account sees nothing of it.
  Computer other;
  signIn(other, email("other"));
  EXPECT_FALSE(test::awaitTask(other.store.pullNewerCloudCopy(item)).has_value());
}

TEST_F(TwoComputers, InsertedPicturesGetAPrivateSignedAddressOnlyWhenSignedIn) {
  Computer home;
  const QString png = home.f.dir.filePath(QStringLiteral("pic.png"));
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  PdfPageEditorPictures pictures(home.f.client(), home.f.engine().get<net::HttpTransport>(), server->baseUrl());
  // Signed out: nothing is sent, the picture stays local.
  EXPECT_FALSE(test::awaitTask(pictures.upload(png)).has_value());
  signIn(home, email("pictures"));
  const std::optional<QString> url = test::awaitTask(pictures.upload(png));
  ASSERT_TRUE(url.has_value());
  // A signed address of an object in the user's own folder of a private bucket, never a public one.
  EXPECT_TRUE(url->startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(url->contains(QStringLiteral("/storage/v1/object/sign/"))) << url->toStdString();
  EXPECT_FALSE(url->contains(QStringLiteral("/public/")));
  EXPECT_TRUE(url->contains(home.f.client().currentUserId())) << url->toStdString();
  EXPECT_FALSE(url->contains(QStringLiteral("avatars")));
  // The unsigned form of the same object is not served.
  QString unsigned_ = *url;
  unsigned_.replace(QStringLiteral("https://"), QStringLiteral("http://"));
  const QString publicForm = unsigned_.left(unsigned_.indexOf(u'?')).replace(QStringLiteral("/object/sign/"), QStringLiteral("/object/public/"));
  QNetworkAccessManager nam;
  std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(publicForm))));
  ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
  EXPECT_NE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

}  // namespace
}  // namespace hz::pdf
