// The extension centre against the stand-in: a review submission with the session's token,
// and the content hot update signed by the stand-in's release key.
#include "backend/standin_fixture.h"
#include "extensions/core/extension_api_client.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/hot_update_service.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace hz::extensions;
using hz::test::awaitTask;

namespace {

class ExtensionsFromStandIn : public hz::test::StandInTest {
 protected:
  QTemporaryDir folders;
  hz::net::QtHttpTransport transport;
  hz::test::Account user;

  void SetUp() override {
    StandInTest::SetUp();
    user = signUp(QStringLiteral("reviewer@example.com"));
  }
  void place(const QString& relPath, const QByteArray& bytes) {
    const QString path = server.dataPath() + "/official/" + relPath;
    // Opening a QFile for writing does not create missing folders, so they are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
};

}  // namespace

TEST_F(ExtensionsFromStandIn, AReviewSubmissionIsTakenOnlyWithAValidSession) {
  ExtensionItem skill;
  skill.id = QStringLiteral("user.skill.42");
  skill.name = QStringLiteral("儿科查房");
  skill.category = ExtensionCategory::skill;
  struct Case {
    const char* name;
    QString token;
    QString remark;
    bool accepted;
  };
  const Case cases[] = {
      {"signed in", QString::fromUtf8(user.token), QStringLiteral("好用"), true},
      {"signed out", QString(), QStringLiteral("好用"), true},
      {"a forged token", QStringLiteral("not-a-token"), QStringLiteral("好用"), false},
      {"the server fails", QString::fromUtf8(user.token), QStringLiteral("#STANDIN:500"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString token = c.token;
    // An empty token becomes nullopt, so the client sees "no session" and not a session with empty
    // text.
    ExtensionApiClient client(transport, server.baseUrl(), [token]() -> std::optional<QString> {
      if (token.isEmpty()) return std::nullopt;
      return token;
    });
    // The address given is not that of the signed-in account, and the submission is accepted all
    // the same.
    EXPECT_EQ(awaitTask(client.submitFeedbackForReview(QStringLiteral("someone-else@example.com"), skill, c.remark)), c.accepted);
  }
}

TEST_F(ExtensionsFromStandIn, TheHotUpdateIsAppliedOnlyWithTheReleaseSignature) {
  place("site/hot_update.json",
        R"({"version":"3.1.0","skills":[{"id":"hot.skill.ward","name":"查房技能","category":"skill"}],"plugins":[]})");
  hz::platform::PreferenceStore prefs(folders.filePath("p.sqlite"));
  ExtensionManager::Services s;
  s.nowMillis = [] { return qint64(1); };
  // The manager's cache file lies in the same folder that the hot update service is given below.
  s.hotUpdateCachePath = folders.filePath("hot_updates/hot_update_extensions.json");
  ExtensionManager manager(ExtensionStorageService(prefs, QStringLiteral("u1")), std::move(s));
  manager.init();
  HotUpdateService::Ports p;
  const QString base = server.baseUrl();
  // The path is taken by value because a coroutine may resume after the caller's argument is gone.
  // The captures live in the lambda object, not in the coroutine, so the port has to outlive a
  // running fetch.
  p.fetch = [this, base](QString path) -> hz::base::Task<HotUpdateService::Reply> {
    hz::net::HttpRequest r;
    r.url = QUrl(base + path);
    auto sending = transport.send(std::move(r));
    const hz::net::HttpResponse res = co_await sending;
    co_return HotUpdateService::Reply{res.status, res.body};
  };
  const auto key = call("GET", "/test/release_key", hz::base::Json(), anon()).json();
  ASSERT_TRUE(key);
  // The key is served as base64 text and must be decoded to raw bytes before it is used as the
  // trusted key.
  p.trustedKey = QByteArray::fromBase64(QByteArray::fromStdString(key->at("public_key").get<std::string>()));
  p.folder = folders.filePath("hot_updates");
  HotUpdateService hot(manager, p);

  // A signature that does not fit the manifest: nothing is applied.
  place("site/hot_update.json.sig", QByteArray(64, 'A').toBase64());
  EXPECT_FALSE(awaitTask(hot.checkAndApplyUpdates()).success);
  EXPECT_FALSE(manager.isInstalled(QStringLiteral("hot.skill.ward")));
  QFile::remove(server.dataPath() + "/official/site/hot_update.json.sig");

  // The same service is asked again, so a refused attempt must not leave anything behind that
  // blocks a later good one.
  const HotUpdateResult r = awaitTask(hot.checkAndApplyUpdates());
  EXPECT_TRUE(r.success) << r.message.toStdString();
  EXPECT_TRUE(manager.isInstalled(QStringLiteral("hot.skill.ward")));
  EXPECT_EQ(hot.currentVersion(), QStringLiteral("3.1.0"));
}
