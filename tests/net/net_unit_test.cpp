/*
 * Checks the network layer's smaller parts without a backend server. Pure functions for addresses,
 * header text and interface names run through tables of inputs and expected results. The client
 * gets a scripted transport that records its requests, so a test can set the answer and then read
 * what was sent. Links travel through a messenger pair from a host channel to the inbox, and the
 * last test asks the system's own resolver. Environment variables belong to the whole process, so
 * the test that sets them also has to clear them.
 */
#include "base/lanes.h"
#include "base/task.h"
#include "channel/method_channel.h"
#include "net/backend_client.h"
#include "net/backend_config.h"
#include "net/client_info.h"
#include "net/fake_transport.h"
#include "net/link_inbox.h"
#include "net/network_connectivity_service.h"
#include "net/network_policy_service.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::net;

TEST(BackendConfigTest, PlainHttpOnlyForLoopback) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"http://127.0.0.1:54321/auth", "http://127.0.0.1:54321/auth"},
      {"http://127.8.0.2/x", "http://127.8.0.2/x"},
      {"http://localhost:8080", "http://localhost:8080"},
      {"http://[::1]:9/x", "http://[::1]:9/x"},
      {"http://example.com/a?b=1", "https://example.com/a?b=1"},
      {"http://example.com:80/a", "https://example.com/a"},
      {"http://10.0.0.2:8000/a", "https://10.0.0.2:8000/a"},
      {"https://example.com/a", "https://example.com/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(ensureHttps(QUrl(QString::fromUtf8(c.in))).toString(), QString::fromUtf8(c.out)) << c.in;
  // The base address is also trimmed and loses its final slash, so paths can be appended to it.
  EXPECT_EQ(BackendConfig::normalizeBaseUrl(QStringLiteral(" http://api.example.org/ ")), QStringLiteral("https://api.example.org"));
}

TEST(BackendConfigTest, EnvironmentOverridesBuiltIns) {
  // The test process may have been started with these variables set, so they are cleared before
  // the built-in values are checked.
  qunsetenv("HZ_BACKEND_URL");
  qunsetenv("HZ_BACKEND_ANON_KEY");
  EXPECT_EQ(BackendConfig::fromEnvironment().baseUrl, QStringLiteral("http://127.0.0.1:54321"));
  EXPECT_EQ(BackendConfig::fromEnvironment().anonKey, BackendConfig::defaultAnonKey());
  qputenv("HZ_BACKEND_URL", "http://backend.example.net/");
  qputenv("HZ_BACKEND_ANON_KEY", "k.e.y");
  const BackendConfig c = BackendConfig::fromEnvironment();
  // An address from the environment goes through the same normalizing: http becomes https and the
  // final slash goes.
  EXPECT_EQ(c.baseUrl, QStringLiteral("https://backend.example.net"));
  EXPECT_EQ(c.anonKey, QStringLiteral("k.e.y"));
  // Later tests in this process call fromEnvironment() too and would otherwise get these values.
  // The checks above are EXPECTs, which do not leave the test, so a mismatch does not skip this.
  qunsetenv("HZ_BACKEND_URL");
  qunsetenv("HZ_BACKEND_ANON_KEY");
}

TEST(ClientInfoTest, AsciiCleaning) {
  // One "b" followed by 129 "a"s: the odd first character shows that the cut keeps the beginning
  // of the text.
  const QString printable130 = QString(130, QLatin1Char('a')).replace(0, 1, QStringLiteral("b"));
  struct Case {
    QString in;
    QString out;
  };
  // Outer spaces go, but a tab or a line break becomes "?" instead of being trimmed. Trimming
  // comes before the cut: two spaces, 125 "x" and two spaces give 125 and then 120 characters,
  // whereas cutting first would leave 118.
  const Case cases[] = {
      {printable130, printable130.left(120)},
      {QStringLiteral(" Debian 12 é"), QStringLiteral("Debian 12 ?")},
      {QStringLiteral("\tLinux\n"), QStringLiteral("?Linux?")},
      {QString::fromUtf8("OS \xF0\x9F\x98\x80"), QStringLiteral("OS ??")},  // one emoji = two UTF-16 units
      {QStringLiteral("  ") + QString(125, QLatin1Char('x')) + QStringLiteral("  "), QString(120, QLatin1Char('x'))},
      {QString(), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientInfo::ascii(c.in), c.out) << c.in.toStdString();
}

TEST(ClientInfoTest, HeadersInOrderAndEmptyBeforeInit) {
  ClientInfo info;
  EXPECT_TRUE(info.headers().isEmpty());
  info.init(QStringLiteral("1.4.2"), QStringLiteral("57"), QStringLiteral(" Debian GNU/Linux 12 (bookworm)"));
  // The lists are compared in order. Version and build number are joined by "+", and the leading
  // space of the system name is gone.
  const HeaderList expected{{"X-App-Platform", "linux"},
                            {"X-App-Version", "1.4.2+57"},
                            {"X-OS-Version", "Debian GNU/Linux 12 (bookworm)"}};
  EXPECT_EQ(info.headers(), expected);
}

TEST(ApiAuthTest, NoTokenGivesNoHeadersAndTheStateError) {
  hz::test::FakeTransport transport([](const HttpRequest&) { return HttpResponse{}; });
  BackendClient client(BackendConfig::fromEnvironment(), transport, std::make_shared<MemorySecretStore>());
  ClientInfo info;
  // The client info is filled in first, so the missing headers below can come only from the
  // missing token.
  info.init();
  ApiAuth auth(client, info);
  EXPECT_FALSE(auth.accessToken().has_value());
  EXPECT_FALSE(auth.jsonHeaders().has_value());
  try {
    auth.requireJsonHeaders();
    FAIL() << "expected the state error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "未登录：请先登录后再使用 AI 功能");
  }
}

TEST(BackendClientErrorsTest, ServiceErrorsAndUnreachableServerAreTold) {
  // The transport's lambda holds this by reference, so setting it later turns the same client's
  // server from answering to unreachable.
  bool down = false;
  hz::test::FakeTransport transport([&down](const HttpRequest&) {
    if (down) {
      HttpResponse r;
      // A failed connection is marked by this flag and not by a status; the client reports it as
      // NetworkError, apart from the AuthError for an answer the service gave.
      r.networkError = true;
      r.errorText = QStringLiteral("Connection refused");
      return r;
    }
    return hz::test::FakeTransport::json(400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})");
  });
  BackendClient client(BackendConfig::fromEnvironment(), transport, std::make_shared<MemorySecretStore>());
  try {
    hz::test::awaitTask(client.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("secret1")));
    FAIL() << "expected AuthError";
  } catch (const AuthError& e) {
    EXPECT_EQ(e.status(), 400);
    EXPECT_EQ(e.code(), QStringLiteral("invalid_credentials"));
    EXPECT_EQ(e.message(), QStringLiteral("Invalid login credentials"));
  }
  // A phone number goes as "phone", the password as typed.
  const auto body = hz::base::parseJson(transport.requests.at(0).body);
  ASSERT_TRUE(body);
  EXPECT_EQ(hz::base::jsonString(*body, "email"), QStringLiteral("a@b.c"));
  EXPECT_EQ(transport.requests.at(0).url.query(), QStringLiteral("grant_type=password"));
  down = true;
  EXPECT_THROW(hz::test::awaitTask(client.signInWithPassword(QStringLiteral("+8613800000000"), QStringLiteral(" pw  1 "))),
               NetworkError);
  // The second request was recorded although it met the connection failure, so what the client
  // tried to send can still be checked.
  const auto phoneBody = hz::base::parseJson(transport.requests.at(1).body);
  EXPECT_EQ(hz::base::jsonString(*phoneBody, "phone"), QStringLiteral("+8613800000000"));
  // The outer and the double spaces must survive, because trimming would turn it into a different
  // password.
  EXPECT_EQ(hz::base::jsonString(*phoneBody, "password"), QStringLiteral(" pw  1 "));
  EXPECT_FALSE(client.currentSession().has_value());
}

namespace {

struct InboxFixture : ::testing::Test {
  // Declared before the inbox, which is built on its second end and has to be destroyed before it.
  hz::channel::MessengerPair pair;
  LinkInbox inbox{pair.second()};

  // Plays the host side on the first end of the pair. It waits for the reply, so the inbox has
  // dealt with the link by the time send() returns.
  hz::channel::MethodResult send(const QCborValue& arg, const QString& method = QStringLiteral("onLinkReceived")) {
    hz::channel::MethodChannel host(pair.first(), LinkInbox::channelName());
    return hz::test::awaitTask(host.call(method, arg));
  }
};

}  // namespace

TEST_F(InboxFixture, LinksGoToTheFirstConsumerThatTakesThemOthersWait) {
  QStringList auth, deep;
  inbox.subscribe([&auth](const QString& l) {
    // Returning false passes the link on; if nobody takes it, it waits in pending(). The host gets
    // success in both cases.
    if (!l.startsWith(QLatin1String("qeltauth:"))) return false;
    auth << l;
    return true;
  });
  EXPECT_TRUE(send(QStringLiteral("qeltauth://login-callback?code=1")).isSuccess());
  EXPECT_TRUE(send(QStringLiteral("qeltapp://review")).isSuccess());
  EXPECT_EQ(auth, QStringList{QStringLiteral("qeltauth://login-callback?code=1")});
  EXPECT_EQ(inbox.pending(), QStringList{QStringLiteral("qeltapp://review")});

  // A later consumer gets what nobody took, and then the new links of its kind.
  const int id = inbox.subscribe([&deep](const QString& l) {
    deep << l;
    return true;
  });
  EXPECT_EQ(deep, QStringList{QStringLiteral("qeltapp://review")});
  EXPECT_TRUE(inbox.pending().isEmpty());
  // The earlier subscriber is asked first and takes this link, so the second consumer, which would
  // accept anything, does not see it.
  send(QStringLiteral("qeltauth://login-callback?code=2"));
  EXPECT_EQ(auth.size(), 2);
  EXPECT_EQ(deep.size(), 1);

  inbox.unsubscribe(id);
  // With the second consumer gone, nobody takes these links. Three more than the limit are sent,
  // numbered 0 to kPendingLimit + 2; the last one is still there at the end, so a full list makes
  // room for new links instead of refusing them.
  for (int i = 0; i < LinkInbox::kPendingLimit + 3; ++i) send(QStringLiteral("qeltapp://tab/%1").arg(i));
  ASSERT_EQ(inbox.pending().size(), LinkInbox::kPendingLimit);
  EXPECT_EQ(inbox.pending().last(), QStringLiteral("qeltapp://tab/%1").arg(LinkInbox::kPendingLimit + 2));
}

TEST_F(InboxFixture, OtherCallsAreNotImplemented) {
  // An argument that is not text is turned down like an unknown method, and neither leaves
  // anything waiting.
  EXPECT_TRUE(send(QCborValue(42)).isNotImplemented());
  EXPECT_TRUE(send(QStringLiteral("qeltapp://x"), QStringLiteral("somethingElse")).isNotImplemented());
  EXPECT_TRUE(inbox.pending().isEmpty());
}

TEST(NetworkPolicy, InterfaceNamesDecideTheConnectionKind) {
  struct Case {
    QStringList names;
    NetworkConnectionType expected;
  };
  // One recognized Wi-Fi or Ethernet name is enough, whatever stands beside it, and upper case is
  // accepted. An empty list is the case for no connection.
  const Case cases[] = {
      {{}, NetworkConnectionType::none},
      {{"en0", "pdp_ip0"}, NetworkConnectionType::wifiOrEthernet},
      {{"pdp_ip0"}, NetworkConnectionType::cellular},
      {{"wwan0"}, NetworkConnectionType::cellular},          // a Linux modem is mobile data
      {{"utun0"}, NetworkConnectionType::cellular},          // unknown devices never count as Wi-Fi
      {{"docker0", "wlp2s0"}, NetworkConnectionType::wifiOrEthernet},
      {{"ETH1"}, NetworkConnectionType::wifiOrEthernet},
  };
  for (const Case& c : cases) EXPECT_EQ(NetworkPolicyService::classify(c.names), c.expected) << c.names.join(',').toStdString();
  EXPECT_EQ(toString(NetworkConnectionType::cellular), QStringLiteral("NetworkConnectionType.cellular"));

  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  // Captured by reference below, so the test can change the connection under a living policy
  // object.
  QStringList names{QStringLiteral("rmnet0")};
  NetworkPolicyService policy(prefs, [&names] { return names; });
  EXPECT_FALSE(policy.shouldAllowLargeMediaSync());  // missing "wifi_only_sync" counts as on
  prefs.setBool(NetworkPolicyService::kWifiOnlyKey, false);
  EXPECT_TRUE(policy.shouldAllowLargeMediaSync());
  prefs.setBool(NetworkPolicyService::kWifiOnlyKey, true);
  // The preference is on again, so the permission below must come from the new name; the policy
  // therefore asks for the names at the time of the call.
  names = {QStringLiteral("wlan0")};
  EXPECT_TRUE(policy.shouldAllowLargeMediaSync());
}

// The system's resolver answers through the lookup's slot: a name the hosts file knows
// resolves, a reserved name that never exists does not, and both end before their time
// limit; a lookup whose wait has ended leaves nothing behind for its answer.
TEST(SystemNetwork, HostLookupsAnswerAndEndInTime) {
  // Declared before the environment that uses it, so it is destroyed after it.
  hz::base::Lane lane(QStringLiteral("io"), 1);
  SystemNetworkEnvironment env(lane);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(hz::test::awaitTask(env.resolves(QStringLiteral("localhost"), 5000)));
  // Less than the limit shows that the lookup itself gave the answer and not the end of the wait.
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(hz::test::awaitTask(env.resolves(QStringLiteral("no-such-host.invalid"), 5000)));
  // A wait far shorter than any lookup: settled as failed, the answer dropped when it comes.
  EXPECT_FALSE(hz::test::awaitTask(env.resolves(QStringLiteral("example.invalid"), 0)));
}
