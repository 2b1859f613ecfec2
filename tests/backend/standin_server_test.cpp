// The stand-in's server under contention: the port is its alone, clients that stall or flood
// do not hold up the others, and no body crashes it.
#include "standin_fixture.h"
#include "support/test_env.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace hz;
using namespace hz::test;

using ServerUnderContention = StandInTest;

TEST_F(ServerUnderContention, ASecondServerOnTheSamePortRefusesToStart) {
  QTemporaryDir otherData;
  QProcess second;
  second.start(StandInBackend::binaryPath(), {QStringLiteral("--port"), QString::number(server.port()),
                                              QStringLiteral("--data"), otherData.path()});
  ASSERT_TRUE(second.waitForFinished(10000)) << "the second server kept running";
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(second.readAllStandardError().contains("in use"));
  // Every connection still reaches the first server.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(server.get(QStringLiteral("/auth/v1/health")).status, 200);
}

TEST_F(ServerUnderContention, ClientsThatNeverFinishTheirRequestDoNotHoldUpOthers) {
  std::vector<std::unique_ptr<QTcpSocket>> stalled;
  for (int i = 0; i < 64; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.port()));
    ASSERT_TRUE(socket->waitForConnected(3000));
    socket->write("GET /auth/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n");  // headers never end
    ASSERT_TRUE(socket->waitForBytesWritten(3000));
    stalled.push_back(std::move(socket));
  }
  // Answered while all of them still hold their connections (the harness gives up after 5 s).
  const Reply reply = server.get(QStringLiteral("/auth/v1/health"));
  EXPECT_EQ(reply.status, 200);
  for (const auto& socket : stalled) EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
}

namespace {

// Arrays nested `depth` levels deep.
QByteArray nested(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// One header line after another, slower than any client sends them: connections from one
// address that each keep a request's head coming without ever finishing it.
class SlowFlood {
 public:
  SlowFlood(const char* from, int port, int count) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    for (int i = 0; i < count; ++i) {
      const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (sock < 0) break;
      if (::bind(sock, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
        ::close(sock);
        break;
      }
      ::connect(sock, reinterpret_cast<sockaddr*>(&target), sizeof target);  // completes in the background
      sockets_.push_back(sock);
    }
  }
  ~SlowFlood() {
    for (int sock : sockets_) ::close(sock);
  }
  size_t size() const { return sockets_.size(); }
  // Connections whose connect has completed.
  size_t connected() const {
    size_t n = 0;
    for (int sock : sockets_) {
      pollfd p{sock, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      if (::poll(&p, 1, 0) == 1 && ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) ++n;
    }
    return n;
  }
  // Sends the next trickle on every connection; the number still open.
  size_t trickle(const char* text) {
    size_t open = 0;
    for (int sock : sockets_) {
      if (::send(sock, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0 || errno == EAGAIN || errno == ENOTCONN)
        ++open;
    }
    return open;
  }

 private:
  std::vector<int> sockets_;
};

}  // namespace

TEST_F(ServerUnderContention, BodiesNestedBeyondTheLimitAreRefusedOnEveryRouteThatReadsJson) {
  const Account account = signUp(QStringLiteral("nest@example.com"));
  struct Route {
    const char* method;
    QString path;
    bool asUser;
  };
  const Route routes[] = {
      {"POST", QStringLiteral("/auth/v1/signup"), false},
      {"POST", QStringLiteral("/auth/v1/otp"), false},
      {"POST", QStringLiteral("/auth/v1/token?grant_type=password"), false},
      {"PUT", QStringLiteral("/auth/v1/user"), true},
      {"POST", QStringLiteral("/rest/v1/profiles"), true},
      {"PATCH", QStringLiteral("/rest/v1/profiles?id=eq.") + account.id, true},
      {"POST", QStringLiteral("/rest/v1/rpc/email_is_registered"), false},
      {"POST", QStringLiteral("/api/content"), true},
      {"POST", QStringLiteral("/api/save_note"), true},
      {"POST", QStringLiteral("/api/content/media"), true},
  };
  const QByteArray deep = "{\"content\":" + nested(100000) + "}";
  for (const Route& r : routes) {
    const Reply reply = server.request(r.method, r.path, deep, r.asUser ? as(account) : anon());
    EXPECT_EQ(reply.status, 400) << r.method << ' ' << r.path.toStdString();
    ASSERT_EQ(server.get(QStringLiteral("/auth/v1/health")).status, 200) << "the stand-in died on " << r.path.toStdString();
  }
  // Nesting up to the limit is taken as before.
  const QByteArray fits = R"({"bookTitle":"B","chapterTitle":"","nodeTitle":"N","content":{"tree":)" + nested(62) + "}}";
  EXPECT_EQ(server.request("POST", QStringLiteral("/api/content"), fits, as(account)).status, 200);
}

TEST_F(ServerUnderContention, AFloodOfSlowConnectionsFromOneAddressLeavesOtherClientsTheirUsualLatency) {
  auto timedHealth = [this]() {
    const auto start = std::chrono::steady_clock::now();
    const int status = server.get(QStringLiteral("/auth/v1/health")).status;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return std::make_pair(status, ms);
  };
  SlowFlood flood("127.0.0.2", server.port(), 1000);
  ASSERT_EQ(flood.size(), 1000u);
  flood.trickle("GET /auth/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  // For eight seconds the flood sends a header line a second; another address reads meanwhile.
  std::vector<long long> latencies;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  auto nextTrickle = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    const auto [status, ms] = timedHealth();
    ASSERT_EQ(status, 200) << "a read failed during the flood after " << latencies.size() << " reads";
    latencies.push_back(ms);
    if (std::chrono::steady_clock::now() >= nextTrickle) {
      flood.trickle("X-Slow: 1\r\n");
      nextTrickle += std::chrono::seconds(1);
    }
    QTest::qWait(50);
  }
  ASSERT_GE(latencies.size(), 20u);
  std::sort(latencies.begin(), latencies.end());
  EXPECT_LT(latencies[latencies.size() / 2], 200) << "median read time in ms during the flood";
  EXPECT_LT(latencies.back(), 1000) << "slowest read time in ms during the flood";
  // The flood's address holds no more than its share: most of its connections were refused.
  EXPECT_LT(flood.trickle("X-Slow: 1\r\n"), 1000u);
}

TEST_F(ServerUnderContention, SlowConnectionsFromAnyAddressesLeaveAFreshClientServed) {
  // A head that ends and promises a body, which then comes a byte at a time.
  const QByteArray bodyHead = "POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + server.anonKey().toUtf8() +
                              "\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n{";
  struct Case {
    const char* name;
    int addresses;  // 127.0.<4 + case>.1, .2, …
    int perAddress;
    QByteArray start;
    const char* trickle;
  };
  const Case cases[] = {
      {"slow heads from the application's own address", 1, 200, "GET /auth/v1/health HTTP/1.1\r\n", "X-Slow: 1\r\n"},
      {"slow bodies from rotated addresses", 70, 8, bodyHead, " "},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<SlowFlood>> floods;
    for (int a = 0; a < c.addresses; ++a) {
      const QByteArray from = c.addresses == 1 ? QByteArray("127.0.0.1")
                                               : "127.0." + QByteArray::number(4 + index) + '.' + QByteArray::number(a + 1);
      floods.push_back(std::make_unique<SlowFlood>(from.constData(), server.port(), c.perAddress));
      ASSERT_EQ(floods.back()->size(), static_cast<size_t>(c.perAddress));
    }
    ++index;
    // Every connection is open before the flood begins its requests.
    ASSERT_TRUE(waitUntil([&]() {
      size_t open = 0;
      for (const auto& f : floods) open += f->connected();
      return open == floods.size() * static_cast<size_t>(c.perAddress);
    }, 10000));
    for (const auto& f : floods) f->trickle(c.start.constData());
    for (int round = 0; round < 3; ++round) {
      for (const auto& f : floods) f->trickle(c.trickle);
      const Reply fresh = callFrom("127.0.0.1", "GET", QStringLiteral("/auth/v1/health"), {}, {});
      ASSERT_EQ(fresh.status, 200) << "round " << round << ": " << fresh.body.toStdString();
    }
  }
}

TEST_F(ServerUnderContention, ABodyThatNeverCompletesEndsWithinItsTime) {
  // Each byte arrives well within the time for one read, but the body would take an hour.
  SlowFlood slow("127.0.0.3", server.port(), 1);
  ASSERT_TRUE(waitUntil([&]() { return slow.connected() == 1; }, 5000));
  const QByteArray head = "POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + server.anonKey().toUtf8() +
                          "\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n{";
  slow.trickle(head.constData());
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    QTest::qWait(1000);
    slow.trickle(" ");
    closed = slow.trickle(" ") == 0;
  }
  EXPECT_TRUE(closed) << "the connection was still open after 30 s";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(ServerUnderContention, AHeadThatNeverCompletesEndsWithinItsTime) {
  // Each line arrives well within the time for one read, but the head never ends.
  SlowFlood slow("127.0.0.3", server.port(), 1);
  slow.trickle("GET /auth/v1/health HTTP/1.1\r\n");
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    QTest::qWait(1000);
    slow.trickle("X-Slow: 1\r\n");
    closed = slow.trickle("X-Slow: 1\r\n") == 0;
  }
  EXPECT_TRUE(closed) << "the connection was still open after 20 s";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(StandInLog, LinesStayShortWhateverARequestCarries) {
  QTemporaryDir data;
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  QProcess standIn;
  standIn.setProcessChannelMode(QProcess::MergedChannels);
  standIn.start(StandInBackend::binaryPath(),
                {QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), data.path()});
  ASSERT_TRUE(standIn.waitForStarted(5000));
  // A path as long as the server takes.
  const QByteArray path = '/' + QByteArray(8000, 'a');
  QTcpSocket socket;
  ASSERT_TRUE(waitUntil([&]() {
    socket.abort();
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(500);
  }, 10000));
  socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(socket.waitForBytesWritten(3000));
  socket.waitForDisconnected(5000);  // the answer is read, the server has logged it
  standIn.terminate();
  ASSERT_TRUE(standIn.waitForFinished(5000));
  const QList<QByteArray> lines = standIn.readAll().split('\n');
  bool logged = false;
  for (const QByteArray& line : lines) {
    EXPECT_LE(line.size(), 2100) << line.left(60).toStdString();
    logged = logged || line.contains("GET /aaaa");
  }
  EXPECT_TRUE(logged) << "the request was not logged at all";
}

// Feedback is taken without a session, as an object of texts with a module and content and at
// most three attachments of 15 MiB.
TEST(StandInFeedback, TakesTextObjectsWithModuleAndContent) {
  hz::test::StandInBackend server({QStringLiteral("--feedback-attachment-bytes"), QStringLiteral("30")});
  ASSERT_TRUE(server.start());
  struct Case {
    const char* name;
    QByteArray body;
    int status;
  };
  const Case cases[] = {
      {"complete", R"({"module":"思维导图","item_title":"心脏","content":"{\"reasons\":[]}"})", 200},
      {"not an object", R"(["module"])", 400},
      {"no content", R"({"module":"思维导图"})", 400},
      {"empty module", R"({"module":"","content":"x"})", 400},
      {"a value that is not text", R"({"module":"思维导图","content":"x","reasons":[1]})", 400},
      {"the stand-in's failure", R"({"module":"思维导图","content":"#STANDIN:500"})", 500},
      {"attachments", R"({"module":"m","content":"x","attachments":[{"filename":"a.png","base64":"AAAA"}]})", 200},
      {"attachments not a list", R"({"module":"m","content":"x","attachments":"a.png"})", 400},
      {"an attachment without its bytes", R"({"module":"m","content":"x","attachments":[{"filename":"a.png"}]})", 400},
      {"four attachments",
       R"({"module":"m","content":"x","attachments":[{"filename":"1","base64":""},{"filename":"2","base64":""},)"
       R"({"filename":"3","base64":""},{"filename":"4","base64":""}]})",
       413},
      // The server here takes attachments of at most 30 bytes (40 in Base64).
      {"an attachment over the limit",
       R"({"module":"m","content":"x","attachments":[{"filename":"big.bin","base64":")" + QByteArray(44, 'A') + R"("}]})",
       413},
      {"an attachment at the limit",
       R"({"module":"m","content":"x","attachments":[{"filename":"big.bin","base64":")" + QByteArray(40, 'A') + R"("}]})",
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the client's key, as large reports need it.
    const auto reply = server.request("POST", QStringLiteral("/api/feedback"), c.body,
                                      {{"Content-Type", "application/json"}, {"apikey", server.anonKey().toUtf8()}});
    EXPECT_EQ(reply.status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(reply.json()->value("ok", false), true);
    }
  }
}

// While four clients saved 30 MB notes, a password sign-in took 4.7 s: it queued for the lock
// behind every save. Here one save holds the lock as long as the test likes and three more
// queue behind it; a sign-in and a token refresh are answered all the same.
TEST_F(ServerUnderContention, SignInAndRefreshDoNotQueueBehindNoteSaves) {
  const Account ann = signUp(QStringLiteral("busy@example.com"), QStringLiteral("busy-pass-1"));
  const Reply first = signIn(QStringLiteral("busy@example.com"), QStringLiteral("busy-pass-1"));
  ASSERT_EQ(first.status, 200);
  const std::string refreshToken = first.json()->value("refresh_token", "");
  const auto held = [this] { return server.get(QStringLiteral("/test/hold_note_saves")).json()->value("held", 0); };
  ASSERT_EQ(server.post(QStringLiteral("/test/hold_note_saves?hold=1"), {}).status, 200);

  Headers saving = as(ann);
  saving.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  std::vector<int> statuses(4, -1);
  std::vector<std::thread> savers;
  for (int i = 0; i < 4; ++i) {
    const QByteArray note = base::dumpJson(Json{{"bookTitle", "内科学"}, {"chapterTitle", ""}, {"nodeTitle", "心衰" + std::to_string(i)},
                                                {"content", Json{{"ravel", std::string(2 << 20, 'x')}}}});
    savers.emplace_back([this, i, note, saving, &statuses] {
      statuses[static_cast<size_t>(i)] = callFrom("127.0.0.3", "POST", QStringLiteral("/api/content"), note, saving, 60000).status;
    });
  }
  ASSERT_TRUE(test::waitUntil([&] { return held() == 1; }, 30000));

  Headers json = anon();
  json.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  const Reply signedIn = callFrom("127.0.0.2", "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                                  base::dumpJson(Json{{"email", "busy@example.com"}, {"password", "busy-pass-1"}}), json, 30000);
  EXPECT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
  const Reply refreshed = callFrom("127.0.0.2", "POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                                   base::dumpJson(Json{{"refresh_token", refreshToken}}), json, 30000);
  EXPECT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
  // The used token cannot be used again, also on the sign-in connection.
  EXPECT_EQ(callFrom("127.0.0.2", "POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                     base::dumpJson(Json{{"refresh_token", refreshToken}}), json, 30000)
                .status,
            400);
  EXPECT_EQ(held(), 1);  // answered while the save still held the lock

  ASSERT_EQ(server.post(QStringLiteral("/test/hold_note_saves?hold=0"), {}).status, 200);
  for (std::thread& t : savers) t.join();
  EXPECT_EQ(statuses, std::vector<int>(4, 200));
  // The new session works for what needs the lock.
  const Account again = accountFrom(refreshed);
  EXPECT_EQ(call("POST", QStringLiteral("/api/folders"), Json{{"folderName", "F"}}, as(again)).status, 200);
}
