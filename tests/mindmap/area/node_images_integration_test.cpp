// Node pictures and the starter map against the stand-in: pictures go to a private bucket
// and are read through signed addresses, only their owner deletes them, and the starter
// map comes from a pre-signed object-storage address.
#include "accounts/core/account_hooks.h"
#include "mindmap/area/mindmap_area.h"
#include "mindmap/images/node_image_service.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/starter/starter_mind_map.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "net/http_transport.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using base::Json;

// Tests encode the same colour again to get the bytes they expect back, so the size and format
// here must stay the same for both calls.
QByteArray pngBytes(Qt::GlobalColor colour) {
  QImage image(12, 9, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Users in these tests have separate local folders and sessions but talk to one running server, so
// what one uploads another can try to read or delete.
class StandInPictures : public ::testing::Test {
 protected:
  // Started once for the suite, so accounts and objects outlive a single test. User reads its
  // config while being constructed, so no User may be made before SetUpTestSuite has run.
  static inline std::unique_ptr<hz::test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<hz::test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  // One user's window: the fixture and an image service over its own picture folder.
  struct User {
    explicit User(const QString& apiBase) {
      // The source and the service are built in the constructor body because they need the engine
      // and client of f, which is a member and therefore already complete.
      pictures = std::make_unique<NodePictureSource>(f.dir.filePath(QStringLiteral("mind_map_images")),
                                                     &f.engine().get<net::HttpTransport>());
      MindMapImageService::Deps d;
      // The service gets a raw pointer; the source stays owned by User.
      d.pictures = pictures.get();
      d.http = &f.engine().get<net::HttpTransport>();
      d.client = &f.client();
      // Only the picture API follows this argument. The client keeps the server's own config, so a
      // test can make the API unreachable and still sign in and use storage.
      d.apiBase = apiBase;
      images = std::make_unique<MindMapImageService>(std::move(d));
    }
    QString picture(const QString& name, Qt::GlobalColor colour) {
      const QString path = QDir(images->getPersistentImagesDirPath()).filePath(name);
      QFile out(path);
      // EXPECT rather than ASSERT, as an ASSERT cannot return from a function with a result. The
      // file is flushed when out goes out of scope, before the caller uses the path.
      EXPECT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(pngBytes(colour));
      return path;
    }
    // Members are destroyed in reverse order: the service first, then the picture source it points
    // to, then the fixture whose transport and client both use.
    hz::test::NotesFixture f{hz::test::NotesFixture::RealBackend{server->config()}};
    std::unique_ptr<NodePictureSource> pictures;
    std::unique_ptr<MindMapImageService> images;
  };

  static void signIn(User& u, const char* stem) {
    static int n = 0;
    // The server keeps its accounts between tests, so each call needs a new address. The counter
    // separates calls within the same second, such as owner and other in the first test.
    const QString email = QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
    net::OtpRequest request;
    request.email = email;
    hz::test::awaitTask(u.f.client().signInWithOtp(request));
    // The code is read from the server instead of a mailbox, so the request above has to finish
    // before lastCode is asked.
    hz::test::awaitTask(u.f.client().verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    ASSERT_FALSE(u.f.client().currentUserId().isEmpty());
  }
  static void deleteAndWait(User& u, const QString& url) {
    u.images->deleteImage(url);
    // deleteImage returns before the server has answered. The count also drops to 0 after a
    // refusal, so callers must check separately whether the picture is gone.
    ASSERT_TRUE(hz::test::waitUntil([&] { return u.images->pendingDeletes() == 0; }));
  }
};

TEST_F(StandInPictures, PrivateSignedPicturesDeletedByTheirOwnerOnly) {
  User owner(server->baseUrl());
  User other(server->baseUrl());
  signIn(owner, "owner");
  signIn(other, "other");
  // The user id is the first folder of the object's path, which the address check below relies on.
  const QString uid = owner.f.client().currentUserId();

  const QString path = owner.picture(QStringLiteral("local_1_aaaaaaaa.png"), Qt::red);
  const auto url = hz::test::awaitTask(owner.images->uploadImageFile(path));
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->contains(QStringLiteral("/storage/v1/object/sign/mindmap_images/") + uid + QStringLiteral("/mindmap_")))
      << url->toStdString();

  // Read through the signed address, by anyone, without a session; not public.
  EXPECT_EQ(server->get(*url).body, pngBytes(Qt::red));
  // path() drops the query with the token, and section() keeps what follows the bucket name,
  // leaving the user id and file name to try on the public route.
  const QString object = QUrl(*url).path().section(QStringLiteral("/mindmap_images/"), 1);
  EXPECT_NE(server->get(QStringLiteral("/storage/v1/object/public/mindmap_images/") + object).status, 200);
  // One extra character at the front of the token has to be enough to spoil the address.
  EXPECT_NE(server->get(QString(*url).replace(QStringLiteral("token="), QStringLiteral("token=x"))).status, 200);
  // This copy lands in the other user's folder, so it proves a download and not a hit on the
  // owner's local file.
  const auto fetched = hz::test::awaitTask(other.images->downloadAndCacheRemotely(*url));
  ASSERT_TRUE(fetched);
  QFile copy(*fetched);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), pngBytes(Qt::red));

  // Another user cannot delete it, neither through the service nor by asking directly.
  deleteAndWait(other, *url);
  EXPECT_EQ(server->get(*url).status, 200);
  // The service call alone could fail for a local reason, so the endpoint is also asked directly
  // with the other user's valid session: 403 for the wrong user, then 401 for no session.
  const QByteArray bearer = "Bearer " + other.f.client().currentSession()->accessToken.toUtf8();
  EXPECT_EQ(server->post(QStringLiteral("/api/pdf_annotation/delete_image"), base::dumpJson(Json{{"url", base::toStd(*url)}}),
                         {{"Content-Type", "application/json"}, {"Authorization", bearer}})
                .status,
            403);
  EXPECT_EQ(server->post(QStringLiteral("/api/pdf_annotation/delete_image"), base::dumpJson(Json{{"url", base::toStd(*url)}}),
                         {{"Content-Type", "application/json"}})
                .status,
            401);

  // The owner can; the local copies go with it.
  deleteAndWait(owner, *url);
  // The same address answered 200 a moment ago, so 404 means the object itself is gone.
  EXPECT_EQ(server->get(*url).status, 404);
  EXPECT_FALSE(QFile::exists(owner.pictures->cachePath(*url)));
}

TEST_F(StandInPictures, WithoutTheApiThePictureGoesToThePrivateBucket) {
  User user(QStringLiteral("http://127.0.0.1:9"));  // nothing listens there
  signIn(user, "fallback");
  const QString path = user.picture(QStringLiteral("local_2_bbbbbbbb.png"), Qt::green);
  const auto url = hz::test::awaitTask(user.images->uploadImageFile(path));
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->contains(QStringLiteral("/object/sign/mindmap_images/") + user.f.client().currentUserId() +
                            QStringLiteral("/mindmap_")))
      << url->toStdString();
  EXPECT_EQ(server->get(*url).body, pngBytes(Qt::green));
  // A file that is no picture is refused by the bucket as well as by the client.
  const QString fake = user.picture(QStringLiteral("local_3_cccccccc.png"), Qt::green);
  // Reopening for writing empties the valid picture first, so the folder and the .png name are
  // right and only the content is wrong. close() flushes the text before the upload reads the
  // file.
  QFile out(fake);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("#!/bin/sh\necho not a picture\n");
  out.close();
  EXPECT_FALSE(hz::test::awaitTask(user.images->uploadImageFile(fake)));
}

// A signed address reads the picture without signing in: the log names the object only.
TEST_F(StandInPictures, TheLogNamesPicturesButNeverTheirSignedAddresses) {
  // The message handler is a plain function pointer, so its lambda can capture nothing and reaches
  // the list through this static pointer.
  static QStringList* lines = nullptr;
  QStringList captured;
  lines = &captured;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (lines) *lines << text;
  });
  QStringList urls;
  // The two bases cover both upload routes: through the API, and straight to the private bucket
  // when the API cannot be reached.
  for (const QString& apiBase : {server->baseUrl(), QStringLiteral("http://127.0.0.1:9")}) {
    User user(apiBase);
    signIn(user, "logs");
    RavelNode root(QStringLiteral("r"), QStringLiteral("root"));
    root.imageUrl = user.picture(QStringLiteral("local_4_dddddddd.png"), Qt::blue);
    std::vector<RavelNode> floating;
    // Returns the number of pictures uploaded and replaces the local path in root with the signed
    // address.
    EXPECT_EQ(hz::test::awaitTask(user.images->ensureNodeImagesUploaded(root, floating)), 1);
    ASSERT_TRUE(root.imageUrl && root.imageUrl->contains(QStringLiteral("token="))) << root.imageUrl->toStdString();
    urls << *root.imageUrl;
    // Deleting inside the capture puts the delete route's messages under the same check as the
    // upload's.
    deleteAndWait(user, *root.imageUrl);
  }
  // The handler goes before the pointer is cleared and before captured is destroyed, so no later
  // message can write to a dead list.
  qInstallMessageHandler(nullptr);
  lines = nullptr;
  const QString log = captured.join(QLatin1Char('\n'));
  for (const QString& url : urls) {
    const QString token = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("token"));
    ASSERT_FALSE(token.isEmpty());
    EXPECT_FALSE(log.contains(token)) << log.toStdString();
    // The path without its query must appear; otherwise a log that says nothing would pass the
    // token check.
    EXPECT_TRUE(log.contains(QUrl(url).path())) << log.toStdString();
  }
}

TEST_F(StandInPictures, StarterMapComesFromItsPreSignedAddress) {
  const QString map = base::dumpJsonText(
      Json{{"format", "qmind"}, {"version", 1}, {"mindMap", {{"rootNode", {{"id", "r"}, {"text", "云端指南"}}}, {"layout", "right"}}}});
  // The first three bodies are the same valid map, so only the address decides their outcome; the
  // last has a good address and a bad body.
  const struct {
    const char* name;
    QString body;
    QString seconds;
    bool tamper;
    bool downloaded;
  } cases[] = {
      {"signed and valid", map, QStringLiteral("3600"), false, true},
      {"expired address", map, QStringLiteral("-60"), false, false},
      {"wrong signature", map, QStringLiteral("3600"), true, false},
      {"not a map", QStringLiteral("<Error>NoSuchBucket</Error>"), QStringLiteral("3600"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server stores the body and signs an address valid for the given seconds; −60 yields one
    // that has already expired.
    const auto reply = server->post(QStringLiteral("/test/starter_map?seconds=") + c.seconds, c.body.toUtf8());
    ASSERT_EQ(reply.status, 200);
    QString address = server->baseUrl() + base::jsonString(*reply.json(), "url");
    if (c.tamper) address.replace(QStringLiteral("Signature="), QStringLiteral("Signature=A"));
    // A new fixture for each case starts with empty preferences and notes, so a flag or cached map
    // from the case before cannot decide the result.
    hz::test::NotesFixture f{hz::test::NotesFixture::RealBackend{server->config()}};
    MindMapOverrides o;
    o.appDataDir = f.dir.filePath(QStringLiteral("data"));
    o.starterMapUrl = QUrl(address);
    registerCore(f.engine(), o);
    hz::test::awaitTask(f.engine().get<accounts::AccountHooks>().injectStarterMindMap(false));
    const auto stored = hz::test::awaitTask(
        f.store().loadContent(QString(), QString(), QString::fromUtf8(StarterMindMapService::kNoteTitle)));
    ASSERT_TRUE(stored);
    // A failed download still leaves a guide note, holding the built-in map. A successful one is
    // stored as the exact text received.
    EXPECT_EQ(base::toQt((*stored)["ravel"].get<std::string>()),
              c.downloaded ? map : StarterMindMapService::buildStarterMindMapJson());
    // Only a downloaded map reaches the cache; the built-in fallback must not, or it would be
    // taken for a download later.
    EXPECT_EQ(f.prefs().getString(QString::fromLatin1(StarterMindMapService::kCacheKey)).has_value(), c.downloaded);
  }
}

}  // namespace
}  // namespace hz::mindmap
