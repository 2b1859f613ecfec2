// The sign-in road against the stand-in: routing, profile setup with an avatar, the user
// number, the splash's background refresh.
#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/biometrics.h"
#include "accounts/core/current_account.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/profile_cache.h"
#include "accounts/core/profile_setup_service.h"
#include "accounts/core/sign_in_service.h"
#include "net/backend_data.h"
#include "net/backend_harness.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::accounts;

namespace {

// The declaration order of the members is the order of construction, and each service is built
// from those above it: the directory before the paths inside it, the client before the services
// that use it, and the setup service last. Moving a member up can hand an unconstructed object to
// another.
class RoadFixture : public ::testing::Test {
 protected:
  // One server serves the whole suite. It is started before the first fixture object exists,
  // because the client's initialiser already reads its configuration. Accounts therefore outlive a
  // single test, while preferences, secrets and files are new for each one.
  static inline std::unique_ptr<test::StandInBackend> server;
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  net::QtHttpTransport transport;
  net::BackendClient client{server->config(), transport, std::make_shared<net::MemorySecretStore>(),
                            net::BackendClient::Options{false}};
  AccountScopedDb scope{&client, dir.filePath(QStringLiteral("db"))};
  PasskeyService passkeys{prefs, client, std::make_shared<UnsupportedBiometrics>()};
  ProfileCache profiles{prefs, client};
  // The URL callback opens nothing and answers false, so no browser starts during these tests.
  SignInService signIn{client, passkeys, profiles, [](const QUrl&) { return false; }};
  AvatarService avatars{prefs, client, transport, scope, dir.filePath(QStringLiteral("avatars"))};
  CurrentAccount account{client, prefs};
  AccountHooks hooks;
  ProfileSetupService setup{client, prefs, profiles, avatars, account, hooks};

  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  static QString uniqueEmail(const char* stem) {
    // The counter separates addresses made within the same second and the time separates runs. Two
    // calls in one second might end in -1 and -2.
    static int n = 0;
    return QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
  }

  // Registration as the login page runs it: the code request, then the code.
  net::AuthUser registerByCode(const QString& accountText) {
    EXPECT_EQ(test::awaitTask(signIn.sendRegisterCode(accountText)), RegisterCodeOutcome::CodeSent);
    // The server is asked for the code it issued last for this account, so the request above has
    // to finish first.
    const auto user = test::awaitTask(signIn.verifyRegisterCode(accountText, server->lastCode(accountText)));
    EXPECT_TRUE(user);
    return *user;
  }

  QString pngFile() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("cropped_avatar_1.png"));
    EXPECT_TRUE(image.save(path));
    return path;
  }
};

}  // namespace

TEST_F(RoadFixture, NewAccountIsSetUpThenRoutedHomeWithTheCachedProfile) {
  const QString email = uniqueEmail("setup");
  const net::AuthUser user = registerByCode(email);
  auto route = test::awaitTask(signIn.routeAfterSignIn(user.id, email, AuthMode::Login));
  EXPECT_EQ(route.target, RouteDecision::Target::ProfileSetup);
  EXPECT_EQ(route.email, email);

  int starterCalls = 0;
  // The hook is installed before complete(), which is expected to call it exactly once and with
  // force set.
  hooks.injectStarterMindMap = [&starterCalls](bool force) -> hz::base::Task<> {
    EXPECT_TRUE(force);
    ++starterCalls;
    co_return;
  };
  // The nickname and the first password carry spaces while the confirmation does not. The setup
  // can succeed only if the passwords are compared after trimming, and the later sign-in with
  // "secret1" shows that the trimmed one was stored.
  const auto result = test::awaitTask(setup.complete(ProfileSetupInput{
      email, QStringLiteral(" 小红 "), QStringLiteral(" secret1 "), QStringLiteral("secret1"), QStringLiteral("女"), pngFile()}));
  ASSERT_EQ(result.kind, ProfileSetupResult::Kind::Done) << result.message.toStdString();
  EXPECT_EQ(result.home.nickname, QStringLiteral("小红"));
  // The setup's result says "Unknown" here, while the sign-in further down reports 医科 for the same
  // account.
  EXPECT_EQ(result.home.major, QStringLiteral("Unknown"));
  EXPECT_EQ(starterCalls, 1);
  EXPECT_EQ(prefs.getBool(hz::platform::prefs::kJustRegistered.key()), true);
  EXPECT_EQ(prefs.getString(ProfileCache::keyGender()), QStringLiteral("女"));

  // The avatar went to the public bucket under the user's folder, and a local copy exists.
  const QString url = result.home.avatarUrl;
  EXPECT_TRUE(url.startsWith(server->baseUrl() + QStringLiteral("/storage/v1/object/public/avatars/") + user.id + QLatin1Char('/')));
  EXPECT_TRUE(url.endsWith(QLatin1String(".png")));
  // Fetching the address and looking at the PNG signature shows that the image itself is stored
  // there, not just that a well-formed URL came back.
  EXPECT_TRUE(server->get(url).body.startsWith("\x89PNG"));
  EXPECT_TRUE(test::awaitTask(avatars.getLocalAvatarFile(user.id)));
  EXPECT_TRUE(CurrentAccount::displayUidFor(account.uid()).size() == 8);
  // The gender is kept in the user's metadata as well as in the preferences. The second sign-in
  // depends on that, since the cached copy is removed first.
  EXPECT_EQ(client.currentUser()->metadataText("gender"), QStringLiteral("女"));

  // Signing in again with the trimmed password goes home, caching the profile row.
  test::awaitTask(client.signOut());
  // With the cached fields gone, the values checked below can only come from the route that
  // follows.
  for (const char* key : {"userEmail", "userNickname", "userMajor", "userGender", "userAvatarUrl"}) prefs.remove(QString::fromLatin1(key));
  const auto again = test::awaitTask(signIn.signInWithPassword(email, QStringLiteral("secret1")));
  route = test::awaitTask(signIn.routeAfterSignIn(again.id, email, AuthMode::Login));
  ASSERT_EQ(route.target, RouteDecision::Target::Home);
  EXPECT_EQ(route.profile.nickname, QStringLiteral("小红"));
  EXPECT_EQ(route.profile.major, QStringLiteral("医科"));
  EXPECT_EQ(route.profile.gender, QStringLiteral("女"));  // from the metadata: the row has no gender
  EXPECT_EQ(prefs.getString(ProfileCache::keyNickname()), QStringLiteral("小红"));
  EXPECT_EQ(prefs.getString(ProfileCache::keyEmail()), email);
  EXPECT_EQ(prefs.getString(ProfileCache::keyAvatarUrl()), url);

  // After a password reset the road always leads to the profile setup.
  route = test::awaitTask(signIn.routeAfterSignIn(again.id, email, AuthMode::SetPassword));
  EXPECT_EQ(route.target, RouteDecision::Target::ProfileSetup);
}

TEST_F(RoadFixture, RegistrationAndResetChecksAgainstTheService) {
  const QString email = uniqueEmail("checks");
  EXPECT_EQ(test::awaitTask(signIn.sendResetCode(email)), ResetCodeOutcome::NotRegistered);
  registerByCode(email);
  net::UserAttributes password;
  // The registration by code supplied no password, so one is set while its session is still open.
  password.password = QStringLiteral("secret1");
  test::awaitTask(client.updateUser(password));
  test::awaitTask(client.signOut());
  EXPECT_EQ(test::awaitTask(signIn.sendRegisterCode(email)), RegisterCodeOutcome::AlreadyRegistered);

  EXPECT_EQ(test::awaitTask(signIn.sendResetCode(email)), ResetCodeOutcome::CodeSent);
  const auto user = test::awaitTask(signIn.verifyResetCode(email, server->lastCode(email)));
  ASSERT_TRUE(user);
  // The call names no account and relies on the session that the verified reset code opened, so it
  // has to come before the sign-out.
  test::awaitTask(signIn.updatePassword(QStringLiteral("newpass1"), QStringLiteral("newpass1")));
  test::awaitTask(client.signOut());
  EXPECT_NO_THROW(test::awaitTask(signIn.signInWithPassword(email, QStringLiteral("newpass1"))));

  // A wrong code is the service's own message, shown as it is.
  test::awaitTask(signIn.sendLoginCode(email));
  try {
    const QString code = server->lastCode(email);
    // The code must be wrong for certain: 123456 is sent unless that happens to be the real one,
    // in which case 654321 is. FAIL() is reached only if the service accepts it.
    test::awaitTask(signIn.verifyLoginCode(email, code == QStringLiteral("123456") ? QStringLiteral("654321") : QStringLiteral("123456")));
    FAIL();
  } catch (const net::AuthError&) {
    // std::current_exception() refers to the error only while it is being handled, so the message
    // is built inside the catch block.
    EXPECT_EQ(SignInService::mainActionErrorMessage(std::current_exception()), QStringLiteral("Token has expired or is invalid"));
  }
}

TEST_F(RoadFixture, UserNumberIsAssignedCachedAndForgottenOnSignOut) {
  registerByCode(uniqueEmail("uid"));
  // The number arrives some time after the sign-in has returned, so the test waits for it. The
  // assertion also guards the dereference below.
  ASSERT_TRUE(test::waitUntil([this]() { return !account.displayUid().isEmpty(); }));
  const qint64 uid = *account.uid();
  EXPECT_EQ(prefs.getInt(CurrentAccount::cachedUidKey(account.userId())), uid);
  // The number must agree in three places: the account object, the preference under this user's
  // key, and the profile row on the server.
  const auto row = test::awaitTask(client.from(QStringLiteral("profiles")).select(QStringLiteral("uid")).eq(QStringLiteral("id"), account.userId()).maybeSingle());
  ASSERT_TRUE(row);
  EXPECT_EQ(base::jsonInt(*row, "uid"), uid);

  test::awaitTask(client.signOut());
  EXPECT_FALSE(account.isLoggedIn());
  EXPECT_TRUE(account.displayUid().isEmpty());
}

TEST_F(RoadFixture, SplashRefreshCachesTheRowAndKeepsWhatItLacks) {
  const QString email = uniqueEmail("splash");
  const net::AuthUser user = registerByCode(email);
  // The row leaves out major and gender on purpose, to show what a refresh does with fields it
  // does not receive.
  base::Json row{{"id", user.id.toStdString()}, {"nickname", "阿明"}, {"email", email.toStdString()}};
  test::awaitTask(client.from(QStringLiteral("profiles")).upsert(row));
  profiles.claim(user.id);  // what the cache held was this account's
  prefs.setString(ProfileCache::keyGender(), QStringLiteral("男"));
  prefs.setString(ProfileCache::keyMajor(), QStringLiteral("临床"));

  test::awaitTask(profiles.refreshInBackground(user.id));
  // The two missing fields are treated differently: the cached major 临床 gives way to the default
  // 医科, while the cached gender is kept.
  EXPECT_EQ(prefs.getString(ProfileCache::keyNickname()), QStringLiteral("阿明"));
  EXPECT_EQ(prefs.getString(ProfileCache::keyMajor()), QStringLiteral("医科"));  // the row has no major
  EXPECT_EQ(prefs.getString(ProfileCache::keyGender()), QStringLiteral("男"));   // the row has no gender
  const CachedProfile shown = profiles.startupProfile(*client.currentUser());
  EXPECT_EQ(shown.nickname, QStringLiteral("阿明"));
  EXPECT_EQ(shown.email, email);
}
