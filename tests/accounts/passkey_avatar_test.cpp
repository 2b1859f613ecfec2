/*
 * Drives passkey quick login and the local avatar store against a scripted transport and a fake
 * biometric check. One fixture holds the preferences, client and passkey service; a test queues
 * answers in `script`, and each request takes the next one. The avatar fixture extends it with a
 * scoped database and an avatar service that share the same preferences, client and transport.
 * `signIn` has to run before a test queues its own answers, because it overwrites the script and
 * clears the recorded requests.
 */
#include "accounts/core/account_scope.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/biometrics.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/sign_in_service.h"
#include "net/fake_transport.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::accounts;

namespace {

// Tests flip `supported` and `passes` between calls to steer the service. `isDeviceSupported`
// stays false, so a registration that succeeds here does so on `canCheckBiometrics` alone.
class FakeBiometrics : public BiometricAuthenticator {
 public:
  bool supported = true;
  bool passes = true;
  QStringList prompts;
  hz::base::Task<bool> canCheckBiometrics() override { co_return supported; }
  hz::base::Task<bool> isDeviceSupported() override { co_return false; }
  hz::base::Task<bool> authenticate(QString reason) override {
    // Recorded before the result is returned, so a declined check leaves its prompt in the list
    // too.
    prompts << reason;
    co_return passes;
  }
};

// Builds a successful token answer. The lifetime is part of the access token, so 3600 gives
// "a3600" and a test can tell which answer a session came from. `expires_at` counts from the
// system clock, not from the fixture's shifted one. `userJson` is pasted in as it is and must be a
// complete JSON object.
net::HttpResponse sessionAnswer(const char* userJson, qint64 expiresIn) {
  return test::FakeTransport::json(
      200, QByteArray(R"({"access_token":"a)") + QByteArray::number(expiresIn) + R"(","refresh_token":"r","expires_in":)" +
               QByteArray::number(expiresIn) + R"(,"expires_at":)" + QByteArray::number(net::nowSeconds() + expiresIn) +
               R"(,"user":)" + userJson + "}");
}

// Members are initialised in the order of declaration, and the later ones take the earlier ones as
// arguments: `prefs` needs `dir`, `client` needs `transport`, and `passkeys` needs `prefs`,
// `client` and `bio`. Keep that order when adding a member.
struct PasskeyFixture : ::testing::Test {
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  QList<net::HttpResponse> script;
  // An empty script answers 500, so a request that a test did not plan for looks like a failing
  // service.
  test::FakeTransport transport{[this](const net::HttpRequest&) {
    return script.isEmpty() ? test::FakeTransport::json(500, R"({"msg":"Unexpected failure"})") : script.takeFirst();
  }};
  qint64 clockAhead = 0;  // seconds the client's clock runs ahead of the system's
  // The clock callback reads `clockAhead` on each call, so a test can move the client's time after
  // construction.
  net::BackendClient client{net::BackendConfig::fromEnvironment(), transport, std::make_shared<net::MemorySecretStore>(),
                            net::BackendClient::Options{false, nullptr, 5000, [this] { return net::nowSeconds() + clockAhead; }}};
  std::shared_ptr<FakeBiometrics> bio = std::make_shared<FakeBiometrics>();
  PasskeyService passkeys{prefs, client, bio};

  // Clearing the requests afterwards lets a test count from zero, without the sign-in itself. The
  // result is not checked here.
  void signIn(const char* userJson, qint64 expiresIn = 3600) {
    script = {sessionAnswer(userJson, expiresIn)};
    test::awaitTask(client.signInWithPassword(QStringLiteral("x@y.z"), QStringLiteral("secret1")));
    transport.requests.clear();
  }
};

}  // namespace

TEST_F(PasskeyFixture, EnablingIsCaseInsensitiveAndRemovesTheLegacyKey) {
  // The old key is in lower case while the account is registered in mixed case, so its removal
  // also shows that the address is normalised before the key is formed.
  prefs.setString(QStringLiteral("passkey_cred_user@example.com"), QStringLiteral("plain"));
  // No session: the metadata update fails, quick login is enabled all the same.
  EXPECT_TRUE(test::awaitTask(passkeys.registerPasskey(QStringLiteral("User@Example.com"))));
  // Comparing the whole list also proves that the user was prompted exactly once.
  EXPECT_EQ(bio->prompts, QStringList{QStringLiteral("请验证面容 / 指纹以添加本设备的通行密钥")});
  EXPECT_TRUE(passkeys.isPasskeyEnabled(QStringLiteral("user@example.com")));
  EXPECT_TRUE(passkeys.isPasskeyEnabled(QStringLiteral("USER@EXAMPLE.COM")));
  EXPECT_FALSE(passkeys.isPasskeyEnabled(QString()));
  EXPECT_EQ(passkeys.getLastPasskeyEmail(), QStringLiteral("user@example.com"));
  EXPECT_FALSE(prefs.containsKey(QStringLiteral("passkey_cred_user@example.com")));

  bio->passes = false;
  EXPECT_FALSE(test::awaitTask(passkeys.registerPasskey(QStringLiteral("other@example.com"))));
  EXPECT_FALSE(passkeys.isPasskeyEnabled(QStringLiteral("other@example.com")));
}

TEST_F(PasskeyFixture, WithoutBiometricsNothingIsPromptedOrEnabled) {
  bio->supported = false;
  EXPECT_FALSE(test::awaitTask(passkeys.isSupported()));
  EXPECT_FALSE(test::awaitTask(passkeys.registerPasskey(QStringLiteral("a@b.cn"))));
  // Registration has to stop at the support check, before any prompt appears.
  EXPECT_TRUE(bio->prompts.isEmpty());
  // The platform layer of this computer answers "not supported" as well.
  PasskeyService plain(prefs, client, std::make_shared<UnsupportedBiometrics>());
  EXPECT_FALSE(test::awaitTask(plain.isSupported()));
  EXPECT_FALSE(test::awaitTask(plain.authenticateWithPasskey()));
}

TEST_F(PasskeyFixture, LegacyPurgeCountsWhatItRemoved) {
  // The last key is the bare prefix with no account behind it, and it counts as well: three
  // removed on the first pass, none on the second.
  for (const char* k : {"passkey_cred_a", "passkey_cred_b@x.cn", "passkey_cred_"}) prefs.setString(QString::fromLatin1(k), QStringLiteral("pw"));
  prefs.setBool(QStringLiteral("passkey_enabled_a"), true);
  EXPECT_EQ(passkeys.purgeLegacyPlaintextCredentials(), 3);
  EXPECT_EQ(passkeys.purgeLegacyPlaintextCredentials(), 0);
  // The purge goes by the credential prefix; the flag that enables quick login must survive it.
  EXPECT_TRUE(prefs.containsKey(QStringLiteral("passkey_enabled_a")));
}

TEST_F(PasskeyFixture, StoredSessionUnlocksOnlyItsOwnAccount) {
  signIn(R"({"id":"u1","email":"alice@example.com","phone":""})");
  // A mismatch must not end the session, since the next call still restores it for its owner.
  EXPECT_FALSE(test::awaitTask(passkeys.restoreSession(QStringLiteral("bob@example.com"))));
  const auto own = test::awaitTask(passkeys.restoreSession(QStringLiteral(" Alice@Example.com ")));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->user.id, QStringLiteral("u1"));
  EXPECT_TRUE(transport.requests.isEmpty());  // a valid session needs no request

  // Spaces, the plus sign and the 86 prefix make no difference: "+86 138 1234 5678" and
  // "13812345678" both match 8613812345678. One different digit fails, and so does an empty value
  // on either side.
  struct Case {
    const char* phone;
    const char* typed;
    bool match;
  };
  const Case cases[] = {{"8613812345678", "+86 138 1234 5678", true}, {"8613812345678", "13812345678", true},
                        {"13812345678", "+8613812345678", true},     {"8613812345678", "13812345679", false},
                        {"", "13812345678", false},                   {"8613812345678", "", false}};
  for (const auto& c : cases) {
    net::AuthUser u;
    u.phone = QString::fromLatin1(c.phone);
    EXPECT_EQ(PasskeyService::userMatchesAccount(u, QString::fromLatin1(c.typed)), c.match) << c.phone << " " << c.typed;
  }
}

TEST_F(PasskeyFixture, AnExpiredSessionIsRefreshedOnce) {
  // The session ends one second after the system time of sign-in, so a client clock two seconds
  // ahead is past it at once and the test need not sleep.
  signIn(R"({"id":"u1","email":"alice@example.com"})", 1);
  clockAhead += 2;  // the session has expired
  script = {sessionAnswer(R"({"id":"u1","email":"alice@example.com"})", 3600)};
  const auto s = test::awaitTask(passkeys.restoreSession(QStringLiteral("alice@example.com")));
  ASSERT_TRUE(s);
  // The first session's token was "a1", so this value can only come from the refresh answer.
  EXPECT_EQ(s->accessToken, QStringLiteral("a3600"));
  ASSERT_EQ(transport.requests.size(), 1);
  EXPECT_EQ(transport.requests[0].url.query(), QStringLiteral("grant_type=refresh_token"));

  // A failing service keeps the session for a later try; a refusal ends it, and the
  // user types the password again.
  signIn(R"({"id":"u1","email":"alice@example.com"})", 1);
  // The clock was already 2 seconds ahead, so this one-second session arrived expired; the lead
  // now grows to 4.
  clockAhead += 2;  // the session has expired
  script = {test::FakeTransport::json(503, R"({"msg":"Service Unavailable"})")};
  EXPECT_FALSE(test::awaitTask(passkeys.restoreSession(QStringLiteral("alice@example.com"))));
  EXPECT_TRUE(client.currentSession());
  // No new sign-in is needed before this attempt, because the 503 left the session and its refresh
  // token in place.
  script = {test::FakeTransport::json(400, R"({"msg":"Invalid Refresh Token: Already Used"})")};
  EXPECT_FALSE(test::awaitTask(passkeys.restoreSession(QStringLiteral("alice@example.com"))));
  EXPECT_FALSE(client.currentSession());
}

TEST_F(PasskeyFixture, QuickLoginOutcomes) {
  ProfileCache profiles(prefs, client);
  SignInService service(client, passkeys, profiles, [](const QUrl&) { return true; });
  EXPECT_FALSE(service.quickLoginAccount());
  // Registered without a session, which sets up the expired case below: the account is known but
  // there is nothing to restore.
  test::awaitTask(passkeys.registerPasskey(QStringLiteral("alice@example.com")));
  EXPECT_EQ(service.quickLoginAccount(), QStringLiteral("alice@example.com"));

  auto outcome = test::awaitTask(service.quickLogin(QString(), QStringLiteral(" ")));
  EXPECT_EQ(outcome.kind, QuickLoginOutcome::Kind::Failed);
  EXPECT_EQ(outcome.message, QStringLiteral("请输入要登录的账号"));

  // The biometric check passes here; the missing session alone leads to the request for a
  // password.
  outcome = test::awaitTask(service.quickLogin(QStringLiteral("alice@example.com"), QString()));
  EXPECT_EQ(outcome.kind, QuickLoginOutcome::Kind::Expired);
  EXPECT_EQ(outcome.message, QStringLiteral("登录状态已过期，请输入一次密码重新登录"));

  signIn(R"({"id":"u1","email":"alice@example.com"})");
  outcome = test::awaitTask(service.quickLogin(QStringLiteral("alice@example.com"), QString()));
  EXPECT_EQ(outcome.kind, QuickLoginOutcome::Kind::Passed);
  EXPECT_EQ(outcome.message, QStringLiteral("通行密钥验证成功"));
  EXPECT_EQ(outcome.userId, QStringLiteral("u1"));

  // The session is still valid, so only the biometric answer differs from the passing case. A
  // refusal carries no message.
  bio->passes = false;
  outcome = test::awaitTask(service.quickLogin(QStringLiteral("alice@example.com"), QString()));
  EXPECT_EQ(outcome.kind, QuickLoginOutcome::Kind::Declined);
  EXPECT_TRUE(outcome.message.isEmpty());
}

namespace {

// The base fixture is built first, so its members are ready for both initialisers; `scope` must
// stay ahead of `avatars`, which takes it.
struct AvatarFixture : PasskeyFixture {
  AccountScopedDb scope{&client, dir.filePath(QStringLiteral("db"))};
  AvatarService avatars{prefs, client, transport, scope, dir.filePath(QStringLiteral("avatars"))};
};

}  // namespace

TEST(AvatarUploadTest, OnlyPictureExtensionsAreUploaded) {
  struct Case {
    const char* file;
    const char* ext;
  };
  // A null `ext` means the file is refused. Only the ending after the last dot counts, in lower
  // case: "a.png.sh" ends in "sh", and "evil.png?x=1" keeps its query as part of the ending.
  const Case cases[] = {{"/tmp/a.PNG", "png"},  {"x.jpeg", "jpeg"}, {"x.JPG", "jpg"},  {"c.webp", "webp"}, {"d.gif", "gif"},
                        {"e.svg", nullptr},     {"noext", nullptr}, {"a.png.sh", nullptr}, {"a.png/", nullptr},
                        {"evil.png?x=1", nullptr}};
  for (const auto& c : cases)
    EXPECT_EQ(AvatarService::uploadExtension(QString::fromLatin1(c.file)).value_or(QStringLiteral("<none>")),
              c.ext ? QString::fromLatin1(c.ext) : QStringLiteral("<none>"))
        << c.file;
}

TEST_F(AvatarFixture, LocalCopyComesFirstAndEmptyThingsGiveTheDefault) {
  EXPECT_EQ(avatars.getAvatarProvider(QString()).kind, AvatarSource::Kind::Default);
  const QString empty = dir.filePath(QStringLiteral("empty.png"));
  // Opening for writing creates a file of zero length, so the path exists but holds no picture.
  QFile(empty).open(QIODevice::WriteOnly);
  EXPECT_EQ(avatars.getAvatarProvider(empty).kind, AvatarSource::Kind::Default);

  EXPECT_FALSE(test::awaitTask(avatars.saveLocalAvatarBytes(QByteArray(), QString())));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("avatars"))).entryList(QDir::Files).isEmpty());

  // The spy has to be attached before the save, or the signal would be missed.
  QSignalSpy changed(&avatars, &AvatarService::avatarFileChanged);
  const auto saved = test::awaitTask(avatars.saveLocalAvatarBytes("PNGDATA", QStringLiteral("a@b.c-1_x")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(QFileInfo(*saved).fileName(), QStringLiteral("avatar_abc-1_x.png"));
  EXPECT_EQ(prefs.getString(AvatarService::localPathKey(QStringLiteral("abc-1_x"))), *saved);
  EXPECT_EQ(changed.size(), 1);

  // The guest's own copy beats the remote address the profile still carries.
  const auto mine = test::awaitTask(avatars.saveLocalAvatarBytes("MINE", QString()));
  const AvatarSource source = avatars.getAvatarProvider(QStringLiteral("http://127.0.0.1:9/old.png"));
  EXPECT_EQ(source.kind, AvatarSource::Kind::LocalFile);
  EXPECT_EQ(source.location, *mine);
  EXPECT_TRUE(transport.requests.isEmpty());

  test::awaitTask(avatars.clearLocalAvatar(QString()));
  EXPECT_FALSE(QFile::exists(*mine));
  // The copy was saved under an empty id, which is stored as "guest"; clearing drops both the file
  // and its key.
  EXPECT_FALSE(prefs.containsKey(AvatarService::localPathKey(QStringLiteral("guest"))));
  EXPECT_NO_THROW(test::awaitTask(avatars.clearLocalAvatar(QStringLiteral("nobody"))));
}

TEST_F(AvatarFixture, RemoteAvatarIsCopiedOnceAndA404LeavesNothing) {
  script = {test::FakeTransport::json(404, "{}")};
  // The remote address is returned at once while a copy is fetched in the background, hence the
  // wait for the request below.
  EXPECT_EQ(avatars.getAvatarProvider(QStringLiteral("http://127.0.0.1:9/a.png")).kind, AvatarSource::Kind::Network);
  ASSERT_TRUE(test::waitUntil([this]() { return transport.requests.size() == 1; }));
  // The condition is never true, so this simply waits out the timeout and gives the 404 time to be
  // handled before the check that no file was left.
  test::waitUntil([]() { return false; }, 50);
  EXPECT_FALSE(test::awaitTask(avatars.getLocalAvatarFile()));

  net::HttpResponse ok;
  ok.status = 200;
  ok.body = "REMOTE";
  script = {ok};
  // The delay keeps the first download open while the second call starts, so the two overlap. The
  // script holds a single answer, and a second download would draw the default 500.
  transport.delayMs = 50;
  auto first = avatars.syncRemoteAvatarToLocal(QStringLiteral("http://127.0.0.1:9/a.png"), QString());
  auto second = avatars.syncRemoteAvatarToLocal(QStringLiteral("http://127.0.0.1:9/a.png"), QString());
  test::awaitTask(std::move(first));
  test::awaitTask(std::move(second));
  EXPECT_EQ(transport.requests.size(), 2);  // the 404 and one download
  const auto local = test::awaitTask(avatars.getLocalAvatarFile());
  ASSERT_TRUE(local);
  QFile f(*local);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("REMOTE"));
}
