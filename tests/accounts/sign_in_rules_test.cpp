/*
 * Checks the account rules without a real backend or browser. The field rules and the error texts
 * are tested as plain functions, while the sign-in and profile-setup services run over a fake
 * transport that hands out scripted answers in order and records what was sent. Tests then compare
 * both the message a user would see and the requests that left, because a wrong retry or an early
 * write shows up only in the second. The fixture's members depend on one another, so their
 * declaration order matters.
 */
#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/biometrics.h"
#include "accounts/core/current_account.h"
#include "accounts/core/login_rules.h"
#include "accounts/core/passkey_service.h"
#include "accounts/core/profile_setup_service.h"
#include "accounts/core/sign_in_service.h"
#include "net/backend_data.h"
#include "net/fake_transport.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::accounts;

namespace {

// Marks a table row whose input is accepted; expect() turns it into "<ok>".
const char* none = nullptr;

// Both helpers map "no message" to the same "<ok>" text, so accepted and rejected inputs compare
// as plain strings and a failure prints something readable.
QString msg(const std::optional<QString>& m) { return m.value_or(QStringLiteral("<ok>")); }
QString expect(const char* m) { return m ? QString::fromUtf8(m) : QStringLiteral("<ok>"); }

}  // namespace

TEST(LoginRulesTest, FieldRules) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The account rule is lenient about what surrounds a number: spaces, a +86 prefix or stray words
  // pass as long as eleven digits are found, while the ten digits of "1381234567" fail. For mail a
  // single "@" is enough. Blanks count as empty and get the "please enter" text instead of the
  // format one.
  const Case accounts[] = {{"", "请输入账号"},
                           {"   ", "请输入账号"},
                           {"abc", "请输入有效邮箱或11位手机号"},
                           {"1381234567", "请输入有效邮箱或11位手机号"},
                           {"+86 138 1234 5678", none},
                           {"tel 13812345678 x", none},
                           {"any@thing", none},
                           {"@", none}};
  for (const auto& c : accounts) EXPECT_EQ(msg(login_rules::validateAccount(QString::fromUtf8(c.text))), expect(c.message)) << c.text;

  // Five characters fail and six pass, which pins the boundary itself.
  EXPECT_EQ(msg(login_rules::validatePassword(QStringLiteral("12345"))), QStringLiteral("密码至少6位"));
  EXPECT_EQ(msg(login_rules::validatePassword(QStringLiteral("123456"))), expect(none));
  // An empty confirmation has its own message and is reported before the mismatch, although it
  // differs from the password too.
  EXPECT_EQ(msg(login_rules::validateConfirm(QStringLiteral("secret1"), QString())), QStringLiteral("请确认密码"));
  EXPECT_EQ(msg(login_rules::validateConfirm(QStringLiteral("secret1"), QStringLiteral("secret2"))), QStringLiteral("两次输入的密码不一致"));
  EXPECT_EQ(msg(login_rules::validateConfirm(QStringLiteral("secret1"), QStringLiteral("secret1"))), expect(none));
  // One digit below and one above six, since the code must be exactly that long.
  for (const char* code : {"", "12345", "1234567"})
    EXPECT_EQ(msg(login_rules::validateCode(QString::fromLatin1(code))), QStringLiteral("请输入6位验证码")) << code;
  // The code is handled as text, so a leading zero survives and still counts towards the six.
  EXPECT_EQ(msg(login_rules::validateCode(QStringLiteral("012345"))), expect(none));
}

TEST(LoginRulesTest, ChinaPrefixAndBackendAccount) {
  // The prefix is added only to a bare eleven-digit number, after trimming. Applying it again
  // changes nothing, and a ten-digit number comes back as it was.
  EXPECT_EQ(login_rules::withChinaPrefix(QStringLiteral(" 13812345678 ")), QStringLiteral("+86 13812345678"));
  EXPECT_EQ(login_rules::withChinaPrefix(QStringLiteral("+86 13812345678")), QStringLiteral("+86 13812345678"));
  EXPECT_EQ(login_rules::withChinaPrefix(QStringLiteral("1381234567")), QStringLiteral("1381234567"));
  EXPECT_EQ(login_rules::forBackend(QStringLiteral(" +86 138 1234 5678 ")), QStringLiteral("+8613812345678"));
  EXPECT_EQ(login_rules::forBackend(QStringLiteral(" A b@x.com ")), QStringLiteral("A b@x.com"));
}

TEST(SignInMessagesTest, MainActionErrorsBecomeTheirToasts) {
  // Taking the error by value with auto keeps its concrete type in the exception pointer. A
  // parameter of a base type would slice it, and the message is chosen by that type.
  auto text = [](auto error) { return SignInService::mainActionErrorMessage(std::make_exception_ptr(error)); };
  EXPECT_EQ(text(net::AuthError(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"))),
            QStringLiteral("Invalid login credentials"));
  EXPECT_EQ(text(net::NetworkError(QStringLiteral("Connection refused"))), QStringLiteral("网络不给力，请检查您的网络连接"));
  // A plain runtime_error has no network type, so here the text has to identify it as a connection
  // problem.
  EXPECT_EQ(text(std::runtime_error("Failed host lookup: api")), QStringLiteral("网络不给力，请检查您的网络连接"));
  // Other API errors show only their message behind the "unknown error" prefix; the status and
  // code stay out of the toast.
  EXPECT_EQ(text(net::ApiError(500, QStringLiteral("XX"), QStringLiteral("boom"))), QStringLiteral("发生未知错误: boom"));
  // The Apple flow puts its own prefix before an AuthError's message, which the main action shows
  // bare.
  EXPECT_EQ(SignInService::appleErrorMessage(std::make_exception_ptr(
                net::AuthError(0, QStringLiteral("client"), QStringLiteral("未能调起系统默认浏览器，请检查系统设置")))),
            QStringLiteral("验证失败: 未能调起系统默认浏览器，请检查系统设置"));
  EXPECT_EQ(SignInService::routingErrorMessage(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("登录处理失败: x"));
}

namespace {

// A sign-in service over a fake transport that answers code requests from a script.
struct RetryFixture : ::testing::Test {
  // Declared first so that it is destroyed last: the preference database inside it is gone before
  // the directory is removed. The members below likewise use the ones above them.
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  QList<net::HttpResponse> script;
  // Each request takes the next scripted answer. Once the script is empty the reply is 200 with
  // "{}", so a test lists only the answers it cares about.
  test::FakeTransport transport{[this](const net::HttpRequest&) {
    return script.isEmpty() ? test::FakeTransport::json(200, "{}") : script.takeFirst();
  }};
  net::BackendClient client{net::BackendConfig::fromEnvironment(), transport, std::make_shared<net::MemorySecretStore>()};
  PasskeyService passkeys{prefs, client, std::make_shared<UnsupportedBiometrics>()};
  ProfileCache profiles{prefs, client};
  QList<QUrl> opened;
  bool browserWorks = true;
  // The browser is replaced by a callback that records the address and reports success or failure
  // through browserWorks, which a test may flip midway.
  SignInService service{client, passkeys, profiles, [this](const QUrl& u) {
                          opened << u;
                          return browserWorks;
                        }};

  // The message is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
  // failure(500, "boom") gives {"code":500,"error_code":"x","msg":"boom"}.
  static net::HttpResponse failure(int status, const char* message) {
    return test::FakeTransport::json(status, QByteArray(R"({"code":)") + QByteArray::number(status) +
                                                 R"(,"error_code":"x","msg":")" + message + "\"}");
  }
};

}  // namespace

TEST_F(RetryFixture, PhoneCodeIsRetriedOnceAfter600msOnServerFailures) {
  const QList<net::HttpResponse> transient = {failure(500, "Error sending sms"), failure(400, "Hook timed out"),
                                              failure(429, "Unexpected failure, please retry")};
  for (const auto& first : transient) {
    // Both lists are cleared together, because the checks below pair requests[i] with sentAtMs[i].
    transport.requests.clear();
    transport.sentAtMs.clear();
    // Only the first answer is scripted; the retry falls through to the default 200 and ends the
    // task without an error.
    script = {first};
    test::awaitTask(service.sendLoginCode(QStringLiteral("+86 138 1234 5678")));
    ASSERT_EQ(transport.requests.size(), 2);
    // Only a lower bound is checked, as a timer may fire late but must not fire early.
    EXPECT_GE(transport.sentAtMs[1] - transport.sentAtMs[0], SignInService::kPhoneRetryDelayMs);
    EXPECT_EQ(transport.requests[0].body, transport.requests[1].body);
    EXPECT_EQ(base::jsonString(*base::parseJson(transport.requests[1].body), "phone"), QStringLiteral("+8613812345678"));
  }

  // The second answer is the outcome.
  transport.requests.clear();
  script = {failure(500, "Error sending sms"), failure(500, "Error sending sms again")};
  try {
    // Two failures in a row give exactly two requests, and the error thrown is the second one's,
    // not the first's.
    test::awaitTask(service.sendLoginCode(QStringLiteral("13812345678")));
    FAIL();
  } catch (const net::AuthError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error sending sms again"));
  }
  EXPECT_EQ(transport.requests.size(), 2);
}

TEST_F(RetryFixture, EmailCodesAndOtherPhoneErrorsAreNotRetried) {
  // The status is 500, as in a retried phone case, so it is the mail account that rules out the
  // retry here.
  script = {failure(500, "Error sending email")};
  try {
    test::awaitTask(service.sendLoginCode(QStringLiteral("a@b.cn")));
    FAIL();
  } catch (const net::AuthError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error sending email"));
  }
  EXPECT_EQ(transport.requests.size(), 1);

  transport.requests.clear();
  // A phone number this time, but a 422 about sign-ups is not a passing fault, so it surfaces
  // after one request.
  script = {failure(422, "Signups not allowed for otp")};
  EXPECT_THROW(test::awaitTask(service.sendResetCode(QStringLiteral("13812345678"))), net::AuthError);
  ASSERT_EQ(transport.requests.size(), 1);
  // Asking for a reset code must not create an account for an unknown number.
  EXPECT_FALSE(base::jsonBool(*base::parseJson(transport.requests[0].body), "create_user", true));
}

TEST_F(RetryFixture, StepsCheckTheirInputsBeforeAnyRequest) {
  struct Case {
    std::function<hz::base::Task<>()> run;
    const char* message;
  };
  // The lambdas using co_await are coroutines that reach "this" through their closure, so the
  // closures must outlive the tasks; keeping them in this array ensures that. They also discard
  // whatever the awaited step returns, giving the rows one type.
  const Case cases[] = {
      {[this]() { return service.sendLoginCode(QStringLiteral("  ")); }, "请输入邮箱或手机号"},
      {[this]() -> hz::base::Task<> { co_await service.sendResetCode(QString()); }, "请输入账号"},
      {[this]() -> hz::base::Task<> { co_await service.verifyLoginCode(QStringLiteral("a@b.cn"), QStringLiteral("12345")); },
       "请输入6位验证码"},
      {[this]() { return service.updatePassword(QStringLiteral("secret1"), QStringLiteral("secret2")); }, "两次输入的密码不一致"},
      {[this]() { return service.updatePassword(QStringLiteral("12345"), QStringLiteral("12345")); }, "密码至少需要6位"},
  };
  for (const auto& c : cases) {
    try {
      // The task is created inside the try, so a check that throws at the call and one that throws
      // when awaited are both caught.
      test::awaitTask(c.run());
      ADD_FAILURE() << c.message;
    } catch (const net::AuthError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
      // The same text must pass through the toast mapping unchanged, without an "unknown error"
      // prefix.
      EXPECT_EQ(SignInService::mainActionErrorMessage(std::current_exception()), QString::fromUtf8(c.message));
    }
  }
  // Checked once after all the rows: a single request from any of them would show here.
  EXPECT_TRUE(transport.requests.isEmpty());
}

TEST_F(RetryFixture, AppleSignInOpensTheProviderPageOrSaysTheBrowserFailed) {
  service.startAppleSignIn();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].path(), QStringLiteral("/auth/v1/authorize"));
  EXPECT_TRUE(opened[0].query().contains(QLatin1String("provider=apple")));
  EXPECT_TRUE(opened[0].query().contains(QLatin1String("code_challenge_method=s256")));
  // The same call now fails to open a page, and it must throw instead of leaving the user waiting.
  browserWorks = false;
  try {
    service.startAppleSignIn();
    FAIL();
  } catch (const net::AuthError& e) {
    EXPECT_EQ(SignInService::appleErrorMessage(std::current_exception()),
              QStringLiteral("验证失败: 未能调起系统默认浏览器，请检查系统设置"));
  }
}

TEST_F(RetryFixture, ProfileSetupStopsWhenThePasswordCannotBeSet) {
  // A signed-in user whose record update the service refuses.
  script = {test::FakeTransport::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":3600,"expires_at":)" +
                                                QByteArray::number(net::nowSeconds() + 3600) +
                                                R"(,"user":{"id":"u1","email":"u@x.cn"}})"),
            failure(500, "Unexpected failure")};
  // Signing in consumes the first scripted answer and leaves the 500 for the next request, which
  // is the record update.
  test::awaitTask(client.signInWithPassword(QStringLiteral("u@x.cn"), QStringLiteral("secret1")));
  AccountScopedDb scope(&client, dir.filePath(QStringLiteral("db")));
  AvatarService avatars(prefs, client, transport, scope, dir.filePath(QStringLiteral("avatars")));
  CurrentAccount account(client, prefs);
  AccountHooks hooks;
  bool starterInjected = false;
  // The hook only raises a flag, which shows whether setup got as far as the starter content.
  hooks.injectStarterMindMap = [&starterInjected](bool) -> hz::base::Task<> {
    starterInjected = true;
    co_return;
  };
  ProfileCache cache(prefs, client);
  ProfileSetupService setup(client, prefs, cache, avatars, account, hooks);
  // Taken after the sign-in so that its request is not counted below.
  const int before = transport.requests.size();

  // The input passes the local checks, so the failure can only come from the refused update. It is
  // reported in the result, not thrown.
  const auto result = test::awaitTask(setup.complete(
      ProfileSetupInput{QStringLiteral("u@x.cn"), QStringLiteral("小红"), QStringLiteral("secret1"), QStringLiteral("secret1"), {}, {}}));
  EXPECT_EQ(result.kind, ProfileSetupResult::Kind::Failed);
  EXPECT_EQ(result.message, QStringLiteral("保存资料失败: Unexpected failure"));
  // After the refusal no local trace may remain: neither the just-registered mark nor a cached
  // nickname.
  EXPECT_FALSE(prefs.containsKey(hz::platform::prefs::kJustRegistered.key()));
  EXPECT_FALSE(prefs.containsKey(ProfileCache::keyNickname()));
  EXPECT_FALSE(starterInjected);
  ASSERT_EQ(transport.requests.size(), before + 1);  // only the refused update; no profile row written
  EXPECT_EQ(transport.requests.last().method, QByteArray("PUT"));
}

TEST(ProfileSetupChecksTest, WarningsInTheirOrder) {
  struct Case {
    const char* nickname;
    const char* password;
    const char* confirm;
    const char* warning;
  };
  // The second row fits several complaints: three blanks are too short and differ from the empty
  // confirmation, yet "missing" is reported first. The last row passes because the blanks around "
  // secret1 " are ignored in the comparison.
  const Case cases[] = {{"  ", "secret1", "secret1", "请设置您的昵称"},
                        {"小红", "   ", "", "请设置登录密码"},
                        {"小红", "12345", "12345", "登录密码至少需要6位"},
                        {"小红", "secret1", "secret2", "两次输入的密码不一致"},
                        {"小红", " secret1 ", "secret1", nullptr}};
  for (const auto& c : cases) {
    const ProfileSetupInput in{QString(), QString::fromUtf8(c.nickname), QString::fromUtf8(c.password),
                               QString::fromUtf8(c.confirm), {}, {}};
    EXPECT_EQ(ProfileSetupService::checkInput(in).value_or(QStringLiteral("<ok>")),
              c.warning ? QString::fromUtf8(c.warning) : QStringLiteral("<ok>"))
        << c.nickname << "/" << c.password;
  }
}
