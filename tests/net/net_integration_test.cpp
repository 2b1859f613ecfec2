// The backend client against the stand-in server.
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/backend_harness.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace hz;
using net::AuthEvent;

namespace {

// GoogleTest builds a new fixture object for each test, so the transport and the secret store
// start fresh, while the static server lives for the whole suite. Accounts, linked identities and
// clock advances left by one test are still there for the next, which is why the tests make up new
// addresses and why TearDown() resets the token lifetime.
class StandInFixture : public ::testing::Test {
 protected:
  // Static so that the suite functions and the clock lambda in makeClient() can reach it without a
  // fixture object. It has to outlive the clients, since they ask it for the time.
  static inline std::unique_ptr<test::StandInBackend> server;
  net::QtHttpTransport transport;
  // Shared so that two clients can be given the same store one after the other; that is how the
  // restore test passes a session from the first to the second.
  std::shared_ptr<net::MemorySecretStore> secrets = std::make_shared<net::MemorySecretStore>();

  static void SetUpTestSuite() {
    server = std::make_unique<test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }
  // Two tests shorten the lifetime to 2 seconds. GoogleTest runs TearDown() after a failed ASSERT
  // as well, so the shared server does not hand short tokens to the tests that follow.
  void TearDown() override { server->setTokenLifetime(3600); }

  // The client comes back with initialize() already finished. A null store means the fixture's own
  // one; tests with two users at once pass separate stores so that the sessions do not mix.
  std::unique_ptr<net::BackendClient> makeClient(bool autoRefresh = false,
                                                  std::shared_ptr<net::SecretStore> store = nullptr) {
    net::BackendClient::Options o;
    o.autoRefresh = autoRefresh;
    // The client reads the server's clock, so advanceClock() moves both sides together. With the
    // system clock the client would still take a token for valid after the server had let it
    // expire.
    o.clock = [] { return server->now(); };
    auto c = std::make_unique<net::BackendClient>(server->config(), transport, store ? store : secrets, o);
    test::awaitTask(c->initialize());
    return c;
  }

  static QString uniqueEmail(const char* stem) {
    static int n = 0;
    return QStringLiteral("%1-%2-%3@example.com").arg(QLatin1String(stem)).arg(net::nowSeconds()).arg(++n);
  }

  // A confirmed account signed in through an e-mail code, with a password.
  static net::AuthUser signUpByCode(net::BackendClient& client, const QString& email, const QString& password) {
    net::OtpRequest otp;
    otp.email = email;
    test::awaitTask(client.signInWithOtp(otp));
    // lastCode() is read after the request for a code has finished, so it finds the code of this
    // very request.
    const auto r = test::awaitTask(client.verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    net::UserAttributes a;
    a.password = password;
    // Setting a password needs a signed-in client, so this has to follow verifyOtp(), which opened
    // the session.
    test::awaitTask(client.updateUser(a));
    // This is the user as the verification returned it, from before the password was set. The user
    // must be present here; an empty optional would be undefined behaviour.
    return *r.user;
  }

  // Gives the events in the order they were emitted, so a test can compare a whole sequence and
  // notice an extra or a missing one.
  static QList<AuthEvent> events(const QSignalSpy& spy) {
    QList<AuthEvent> out;
    for (const auto& args : spy) out << args.at(0).value<net::AuthChange>().event;
    return out;
  }
};

// An answer that is not a boolean counts as "not registered"; the type check comes first because
// get<bool>() throws on other types. A refused call is not caught here, and the deletion test
// relies on that exception.
bool isRegistered(net::BackendClient& c, const QString& email) {
  base::Json params = base::Json::object();
  params["check_email"] = base::toStd(email);
  const base::Json answer = test::awaitTask(c.rpc(QStringLiteral("email_is_registered"), params));
  return answer.is_boolean() && answer.get<bool>();
}

}  // namespace

TEST_F(StandInFixture, AnonymousKeyComesFromTheSecretInTheDataFolder) {
  // The stand-in signs with a secret of its own data folder, not with a built-in one.
  EXPECT_EQ(server->printedAnonKey(), server->config().anonKey);
  // The comparison above would also hold if both sides had fallen back to the built-in key; this
  // one rules that out.
  EXPECT_NE(server->config().anonKey, net::BackendConfig::defaultAnonKey());
}

TEST_F(StandInFixture, RegisterSignInWithCodeAndPasswordResetAndSignOut) {
  auto client = makeClient();
  // Connected after makeClient() has awaited initialize(), so the list compared at the end begins
  // with the SignedIn of the first verification.
  QSignalSpy spy(client.get(), &net::BackendClient::authStateChanged);
  const QString email = uniqueEmail("road");
  EXPECT_FALSE(isRegistered(*client, email));

  // Registration: a code by e-mail creates the account; the code signs it in.
  net::OtpRequest otp;
  otp.email = email;
  test::awaitTask(client->signInWithOtp(otp));
  const QString code = server->lastCode(email);
  ASSERT_EQ(code.size(), 6);
  // The wrong code is picked so that it cannot be the real one: if the mail says "000000",
  // "111111" is tried, otherwise "000000". A fixed guess would now and then sign in and fail the
  // test.
  EXPECT_THROW(test::awaitTask(client->verifyOtp(net::OtpType::Email, email, code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"))),
               net::AuthError);
  // The same code still has to work after the wrong attempt, so a failed try must not use it up.
  const auto verified = test::awaitTask(client->verifyOtp(net::OtpType::Email, email, code));
  ASSERT_TRUE(verified.user);
  EXPECT_EQ(verified.user->email, email);
  EXPECT_EQ(client->currentUserId(), verified.user->id);
  EXPECT_TRUE(isRegistered(*client, email));

  net::UserAttributes set;
  set.password = QStringLiteral("first-pass");
  // Text outside ASCII shows that the metadata survives the way to the service and back as UTF-8.
  set.data = base::Json{{"nickname", "小明"}};
  const auto updated = test::awaitTask(client->updateUser(set));
  EXPECT_EQ(updated.metadataText("nickname"), QStringLiteral("小明"));

  test::awaitTask(client->signOut());
  EXPECT_FALSE(client->currentSession());
  // The removal from the store may finish later than signOut() itself, so the test polls for it
  // instead of checking once.
  ASSERT_TRUE(test::waitUntil([this]() { return secrets->values().isEmpty(); }));

  // Password sign-in: a wrong password is the service's own message.
  try {
    test::awaitTask(client->signInWithPassword(email, QStringLiteral("wrong-pass")));
    // Reached when the sign-in did not throw. A try block is used in place of EXPECT_THROW because
    // the message has to be compared as well.
    FAIL();
  } catch (const net::AuthError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Invalid login credentials"));
  }
  EXPECT_TRUE(test::awaitTask(client->signInWithPassword(email, QStringLiteral("first-pass"))).session);
  test::awaitTask(client->signOut());

  // Reset: the recovery code signs the user in; the new password replaces the old one.
  test::awaitTask(client->resetPasswordForEmail(email));
  // Verifying with the Recovery type opens a full session, which the following updateUser() needs
  // to set the new password.
  const auto recovered = test::awaitTask(client->verifyOtp(net::OtpType::Recovery, email, server->lastCode(email)));
  ASSERT_TRUE(recovered.session);
  net::UserAttributes reset;
  reset.password = QStringLiteral("second-pass");
  test::awaitTask(client->updateUser(reset));
  test::awaitTask(client->signOut());
  EXPECT_THROW(test::awaitTask(client->signInWithPassword(email, QStringLiteral("first-pass"))), net::AuthError);
  EXPECT_TRUE(test::awaitTask(client->signInWithPassword(email, QStringLiteral("second-pass"))).session);

  // Registration gives SignedIn, UserUpdated, SignedOut; the password sign-in gives SignedIn,
  // SignedOut; the recovery code gives SignedIn and then PasswordRecovery, followed by UserUpdated
  // and SignedOut; the last sign-in adds SignedIn. The wrong code, the wrong password and the
  // replaced password leave no event.
  EXPECT_EQ(events(spy), (QList<AuthEvent>{AuthEvent::SignedIn, AuthEvent::UserUpdated, AuthEvent::SignedOut,
                                           AuthEvent::SignedIn, AuthEvent::SignedOut, AuthEvent::SignedIn,
                                           AuthEvent::PasswordRecovery, AuthEvent::UserUpdated, AuthEvent::SignedOut,
                                           AuthEvent::SignedIn}));
}

TEST_F(StandInFixture, SecondClientRestoresTheSessionFromTheSecretStore) {
  const QString email = uniqueEmail("restore");
  {
    auto first = makeClient();
    signUpByCode(*first, email, QStringLiteral("secret1"));
    // The session is saved in the background. Leaving the block before the store holds the current
    // access token could destroy the client with the write still open, and the second client would
    // find nothing.
    ASSERT_TRUE(test::waitUntil([this, &first]() {
      const auto raw = secrets->values().value(first->storageKey());
      return raw.contains(first->currentSession()->accessToken.toUtf8());
    }));
  }
  // Built by hand because makeClient() awaits initialize() itself, and the InitialSession event
  // would be gone before the spy below is connected.
  net::BackendClient second(server->config(), transport, secrets, net::BackendClient::Options{false});
  QSignalSpy spy(&second, &net::BackendClient::authStateChanged);
  test::awaitTask(second.initialize());
  ASSERT_EQ(spy.size(), 1);
  const auto change = spy.at(0).at(0).value<net::AuthChange>();
  EXPECT_EQ(change.event, AuthEvent::InitialSession);
  ASSERT_TRUE(change.session);
  EXPECT_EQ(change.session->user.email, email);
  // The restored token works against the service.
  EXPECT_EQ(test::awaitTask(second.getUser()).email, email);

  // A late subscriber is told the initial session too.
  QList<AuthEvent> late;
  QObject context;
  // No sign-in or refresh happens after this call, so an event that arrives can come only from
  // subscribing. It may be delivered through the event loop, hence the wait.
  second.onAuthStateChange(&context, [&late](const net::AuthChange& c) { late << c.event; });
  ASSERT_TRUE(test::waitUntil([&late]() { return !late.isEmpty(); }));
  EXPECT_EQ(late.first(), AuthEvent::InitialSession);
}

TEST_F(StandInFixture, ExpiredAccessTokenIsRefreshedBeforeTheNextCall) {
  // Has to be set before the sign-up, because the tokens issued there are the ones that must run
  // out.
  server->setTokenLifetime(2);
  auto client = makeClient(false);
  signUpByCode(*client, uniqueEmail("expiry"), QStringLiteral("secret1"));
  // A copy, since the refresh replaces the client's current session and the old tokens are needed
  // for the comparisons and the reuse attempt.
  const net::Session old = *client->currentSession();
  QSignalSpy spy(client.get(), &net::BackendClient::authStateChanged);
  // Moves the shared clock 3 seconds on, past the 2-second lifetime, without sleeping.
  server->advanceClock(3);

  // Sent around the client, with the old token, to show that the service really refuses it.
  // Without this, the success below could mean that the token was still accepted.
  const auto raw = server->get(QStringLiteral("/rest/v1/profiles?select=*"),
                               {{"apikey", server->anonKey().toUtf8()},
                                {"Authorization", "Bearer " + old.accessToken.toUtf8()}});
  EXPECT_EQ(raw.status, 401);
  EXPECT_TRUE(raw.body.contains("JWT expired"));

  // The next call refreshes first and then succeeds.
  const base::Json rows = test::awaitTask(client->from(QStringLiteral("profiles")).select().execute());
  EXPECT_TRUE(rows.is_array());
  ASSERT_EQ(events(spy), QList<AuthEvent>{AuthEvent::TokenRefreshed});
  EXPECT_NE(client->currentSession()->accessToken, old.accessToken);
  EXPECT_NE(client->currentSession()->refreshToken, old.refreshToken);

  // The used refresh token does not work a second time.
  const auto reuse = server->post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                                  base::dumpJson(base::Json{{"refresh_token", old.refreshToken.toStdString()}}),
                                  {{"apikey", server->anonKey().toUtf8()}});
  EXPECT_EQ(reuse.status, 400);
}

TEST_F(StandInFixture, AutomaticRefreshBeforeExpiry) {
  server->setTokenLifetime(2);
  auto client = makeClient(true);
  signUpByCode(*client, uniqueEmail("auto"), QStringLiteral("secret1"));
  const QString firstToken = client->currentSession()->accessToken;
  QSignalSpy spy(client.get(), &net::BackendClient::authStateChanged);
  // The clock is not advanced here: the refresh has to come in real time with no call to set it
  // off. The limit of 4000 ms leaves room beyond the 2-second lifetime.
  ASSERT_TRUE(test::waitUntil([&spy]() { return !spy.isEmpty(); }, 4000));
  EXPECT_EQ(spy.at(0).at(0).value<net::AuthChange>().event, AuthEvent::TokenRefreshed);
  EXPECT_NE(client->currentSession()->accessToken, firstToken);
}

TEST_F(StandInFixture, OtherUsersRowsAndObjectsAreRefused) {
  auto alice = makeClient(false, std::make_shared<net::MemorySecretStore>());
  auto bob = makeClient(false, std::make_shared<net::MemorySecretStore>());
  const QString aliceId = signUpByCode(*alice, uniqueEmail("alice"), QStringLiteral("secret1")).id;
  signUpByCode(*bob, uniqueEmail("bob"), QStringLiteral("secret1"));

  base::Json row{{"id", aliceId.toStdString()}, {"nickname", "Alice"}};
  test::awaitTask(alice->from(QStringLiteral("profiles")).upsert(row));
  // Looks up the first user's row through the given client. A row that the caller may not see
  // comes back as an empty optional, not as an error, so the same lambda serves both users.
  auto profile = [&](net::BackendClient& c) {
    return test::awaitTask(c.from(QStringLiteral("profiles")).select().eq(QStringLiteral("id"), aliceId).maybeSingle());
  };
  ASSERT_TRUE(profile(*alice));
  EXPECT_FALSE(profile(*bob));

  base::Json takeover{{"id", aliceId.toStdString()}, {"nickname", "Mallory"}};
  try {
    test::awaitTask(bob->from(QStringLiteral("profiles")).upsert(takeover));
    FAIL() << "another user's row was written";
  } catch (const net::ApiError& e) {
    EXPECT_EQ(e.status(), 403);
    EXPECT_EQ(e.code(), QStringLiteral("42501"));
  }
  // An update filtered to a row that the caller cannot see matches nothing and succeeds with an
  // empty list, unlike the upsert above, which throws. Reading the row back as its owner shows
  // that it is unchanged.
  const base::Json changed = test::awaitTask(
      bob->from(QStringLiteral("profiles")).eq(QStringLiteral("id"), aliceId).update(base::Json{{"nickname", "Mallory"}}));
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(base::jsonString(*profile(*alice), "nickname"), QStringLiteral("Alice"));

  // Storage: user_data is the owner's only; avatars are public to read.
  const QString path = aliceId + QStringLiteral("/flashcards snapshot.json");
  net::FileOptions options;
  options.contentType = QStringLiteral("application/json");
  test::awaitTask(alice->storage(QStringLiteral("user_data")).upload(path, "{\"cards\":1}", options));
  EXPECT_EQ(test::awaitTask(alice->storage(QStringLiteral("user_data")).download(path)), QByteArray("{\"cards\":1}"));
  try {
    test::awaitTask(bob->storage(QStringLiteral("user_data")).download(path));
    FAIL() << "another user's object was read";
  } catch (const net::ApiError& e) {
    // The refused read looks like a missing object, while the refused row write above was answered
    // with 403.
    EXPECT_EQ(e.status(), 404);
  }
  EXPECT_THROW(test::awaitTask(bob->storage(QStringLiteral("user_data")).upload(path, "x", options)), net::ApiError);
  // Removing and listing do not throw for another user; they return empty lists. A caller
  // therefore has to look at the list that remove() returns to know whether something was removed.
  EXPECT_TRUE(test::awaitTask(bob->storage(QStringLiteral("user_data")).remove({path})).empty());
  EXPECT_TRUE(test::awaitTask(bob->storage(QStringLiteral("user_data")).list(aliceId)).empty());
  // One entry shows that the other user's remove() and upload() changed nothing in the folder. The
  // name is relative to the listed folder, without the id in front.
  const base::Json listed = test::awaitTask(alice->storage(QStringLiteral("user_data")).list(aliceId));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(base::jsonString(listed[0], "name"), QStringLiteral("flashcards snapshot.json"));

  options.contentType = QStringLiteral("image/png");
  const QString avatar = aliceId + QStringLiteral("/a.png");
  test::awaitTask(alice->storage(QStringLiteral("avatars")).upload(avatar, "PNG!", options));
  // Fetched without a key or token, as the public address is meant to be used. The same kind of
  // address for user_data must not answer 200.
  EXPECT_EQ(server->get(alice->storage(QStringLiteral("avatars")).getPublicUrl(avatar)).body, QByteArray("PNG!"));
  EXPECT_NE(server->get(alice->storage(QStringLiteral("user_data")).getPublicUrl(path)).status, 200);
  EXPECT_THROW(test::awaitTask(bob->storage(QStringLiteral("avatars")).upload(avatar, "evil", options)), net::ApiError);
  EXPECT_EQ(test::awaitTask(alice->storage(QStringLiteral("user_data")).remove({path})).size(), 1u);
}

TEST_F(StandInFixture, AppleSignInEndsInACallbackLinkTheClientExchanges) {
  auto client = makeClient();
  const QUrl url = client->getOAuthSignInUrl(QStringLiteral("apple"), net::BackendClient::callbackUrl());
  // The address carries the callback link inside its query. Full encoding keeps those inner
  // characters escaped; the default text form of QUrl may decode some of them.
  const auto page = server->appleSignIn(url.toString(QUrl::FullyEncoded), QStringLiteral("road@icloud.com"),
                                        QStringLiteral("apple-pass"));
  ASSERT_EQ(page.status, 302);
  const QString link = QString::fromUtf8(page.location);
  ASSERT_TRUE(link.startsWith(QLatin1String("qeltauth://login-callback?code="))) << link.toStdString();

  QSignalSpy spy(client.get(), &net::BackendClient::authStateChanged);
  EXPECT_FALSE(client->handleCallbackLink(QStringLiteral("qeltapp://review")));
  // The result tells whether the link is one the client handles, so a link of another scheme gives
  // false. The exchange of the code goes on after the return, which is why the sign-in event is
  // waited for.
  EXPECT_TRUE(client->handleCallbackLink(link));
  ASSERT_TRUE(test::waitUntil([&spy]() { return !spy.isEmpty(); }));
  EXPECT_EQ(spy.at(0).at(0).value<net::AuthChange>().event, AuthEvent::SignedIn);
  EXPECT_TRUE(client->currentUser()->providers.contains(QStringLiteral("apple")));

  // The code works once only.
  auto other = makeClient(false, std::make_shared<net::MemorySecretStore>());
  // This client begins a sign-in of its own, so the refusal below cannot come from having none
  // under way.
  other->getOAuthSignInUrl(QStringLiteral("apple"), net::BackendClient::callbackUrl());
  EXPECT_THROW(test::awaitTask(other->exchangeCodeForSession(QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("code")))),
               net::AuthError);
}

TEST_F(StandInFixture, AnAppleIdentityLinksToOneAccountOnly) {
  auto first = makeClient(false, std::make_shared<net::MemorySecretStore>());
  auto second = makeClient(false, std::make_shared<net::MemorySecretStore>());
  signUpByCode(*first, uniqueEmail("link1"), QStringLiteral("secret1"));
  signUpByCode(*second, uniqueEmail("link2"), QStringLiteral("secret1"));
  // Both accounts present this same value, which is what makes it one identity. The seconds set it
  // apart from values used in earlier runs.
  const QString sub = QStringLiteral("apple-sub-%1").arg(net::nowSeconds());

  // The value "n1" goes into the token and is passed beside it; the second account's call leaves
  // it out on both sides. The account signed in by e-mail code gains the provider.
  const auto linked = test::awaitTask(first->signInWithIdToken(
      QStringLiteral("apple"), server->appleIdToken(sub, QStringLiteral("x@privaterelay.appleid.com"), QStringLiteral("n1")),
      QStringLiteral("n1"), true));
  EXPECT_TRUE(linked.user->providers.contains(QStringLiteral("apple")));
  try {
    test::awaitTask(second->signInWithIdToken(QStringLiteral("apple"),
                                             server->appleIdToken(sub, QStringLiteral("x@privaterelay.appleid.com")),
                                             QString(), true));
    FAIL() << "one Apple identity was linked to two accounts";
  } catch (const net::AuthError& e) {
    EXPECT_TRUE(e.message().contains(QLatin1String("Identity is already linked")));
  }
}

TEST_F(StandInFixture, EveryVerificationKindTheAppUses) {
  auto client = makeClient();
  // The last eight digits of the time complete an eleven-digit number: at 1712345678 the stamp is
  // "12345678" and the phone is "+86 13912345678". The service returns it as "8613912345678",
  // without the plus sign and the space.
  const QString stamp = QString::number(net::nowSeconds()).right(8);
  const QString phone = QStringLiteral("+86 139") + stamp;
  net::OtpRequest sms;
  sms.phone = phone;
  test::awaitTask(client->signInWithOtp(sms));
  auto r = test::awaitTask(client->verifyOtp(net::OtpType::Sms, phone, server->lastCode(phone)));
  EXPECT_EQ(r.user->phone, QStringLiteral("86139") + stamp);

  // Changing the phone and the e-mail: the code goes to the new address and takes effect on verification.
  const QString newPhone = QStringLiteral("+86 137") + stamp;
  net::UserAttributes change;
  change.phone = newPhone;
  // Until the code is verified, the new number is reported in newPhone; the verification below
  // moves it to phone.
  EXPECT_EQ(test::awaitTask(client->updateUser(change)).newPhone, QStringLiteral("86137") + stamp);
  r = test::awaitTask(client->verifyOtp(net::OtpType::PhoneChange, newPhone, server->lastCode(newPhone)));
  EXPECT_EQ(r.user->phone, QStringLiteral("86137") + stamp);
  const QString email = uniqueEmail("change");
  // Clears the phone left from the previous change, so that this request asks for the e-mail
  // change alone.
  change = {};
  change.email = email;
  test::awaitTask(client->updateUser(change));
  r = test::awaitTask(client->verifyOtp(net::OtpType::EmailChange, email, server->lastCode(email)));
  EXPECT_EQ(r.user->email, email);

  // Sign-up with a password needs the confirmation code before the password works.
  auto other = makeClient(false, std::make_shared<net::MemorySecretStore>());
  const QString signupEmail = uniqueEmail("signup");
  const auto created = test::awaitTask(other->signUp(signupEmail, QStringLiteral("secret1")));
  EXPECT_FALSE(created.session);
  // The password is the right one; the sign-in is refused because the address is not confirmed
  // yet, and the same call succeeds further down.
  EXPECT_THROW(test::awaitTask(other->signInWithPassword(signupEmail, QStringLiteral("secret1"))), net::AuthError);
  test::awaitTask(other->verifyOtp(net::OtpType::Signup, signupEmail, server->lastCode(signupEmail)));
  test::awaitTask(other->signOut());
  EXPECT_TRUE(test::awaitTask(other->signInWithPassword(signupEmail, QStringLiteral("secret1"))).session);
  // A magic-link code signs an existing account in as well.
  test::awaitTask(other->signOut());
  net::OtpRequest link;
  link.email = signupEmail;
  // With account creation turned off, the code can only belong to the account that already exists.
  link.shouldCreateUser = false;
  test::awaitTask(other->signInWithOtp(link));
  EXPECT_TRUE(test::awaitTask(other->verifyOtp(net::OtpType::MagicLink, signupEmail, server->lastCode(signupEmail))).session);
}

TEST_F(StandInFixture, PhoneUnbindingAndAccountDeletion) {
  auto client = makeClient();
  const QString stamp = QString::number(net::nowSeconds()).right(8);
  const QString phone = QStringLiteral("+86 136") + stamp;
  net::OtpRequest sms;
  sms.phone = phone;
  test::awaitTask(client->signInWithOtp(sms));
  test::awaitTask(client->verifyOtp(net::OtpType::Sms, phone, server->lastCode(phone)));

  // The phone is this account's only way in: it stays.
  base::Json answer = test::awaitTask(client->rpc(QStringLiteral("unbind_phone")));
  // The refusal is part of the answer and not an exception. The default of true makes the check
  // fail if "success" is missing, so the service has to say false itself.
  EXPECT_FALSE(base::jsonBool(answer, "success", true));

  const QString email = uniqueEmail("unbind");
  net::UserAttributes change;
  change.email = email;
  test::awaitTask(client->updateUser(change));
  // The e-mail counts as a second way in once it is verified, so this has to come before the next
  // attempt to unbind.
  test::awaitTask(client->verifyOtp(net::OtpType::EmailChange, email, server->lastCode(email)));
  answer = test::awaitTask(client->rpc(QStringLiteral("unbind_phone")));
  EXPECT_TRUE(base::jsonBool(answer, "success"));
  EXPECT_EQ(base::jsonString(answer, "message"), QStringLiteral("已成功解绑"));
  EXPECT_TRUE(test::awaitTask(client->getUser()).phone.isEmpty());

  test::awaitTask(client->rpc(QStringLiteral("delete_user")));
  // The client still holds its session after the deletion. The same token now fails as an
  // AuthError in getUser() and as an ApiError in the rpc call below.
  EXPECT_THROW(test::awaitTask(client->getUser()), net::AuthError);
  // The deleted account's token opens nothing any more; signed out, the address is free.
  EXPECT_THROW(isRegistered(*client, email), net::ApiError);
  // Signing out has to work although the account is gone. It drops the dead token, so the next
  // question goes out without it and gets a plain answer.
  test::awaitTask(client->signOut());
  EXPECT_FALSE(isRegistered(*client, email));
}
