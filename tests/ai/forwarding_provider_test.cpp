// The stand-in forwarding model calls to an OpenAI-compatible server (a small one run by
// the test): its answers reach the client through the same routes.
#include "ai_stand_in.h"

#include "support/test_env.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace hz::ai::test {
namespace {

using hz::test::awaitTask;

// Answers POST /v1/chat/completions with the last user message, quoted, or a one-topic tree
// to the tree prompt; "#UP429" in it gives a 429 in the OpenAI error shape. Records each
// request.
class FakeModelServer : public QObject {
 public:
  // One complete request as it arrived. authorization is empty when the header was missing, and
  // body is a null Json when the text did not parse.
  struct Seen {
    QByteArray path;
    QByteArray authorization;
    base::Json body;
  };
  std::vector<Seen> seen;

  FakeModelServer() {
    // Port 0 lets the system pick a free port, which base() reads back, so base() is only useful
    // once listening has begun.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several waiting sockets, so the queue is drained
      // each time.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(server_.serverPort()); }

 private:
  // A request can arrive in several pieces. Each call adds to the socket's buffer and returns
  // until the head and the whole body are there; then it records the request, builds the answer
  // from markers in the last user message, and closes the connection.
  void onData(QTcpSocket* s) {
    QByteArray& buf = buffers_[s];
    buf += s->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QByteArray head = buf.left(end);
    qsizetype length = 0;
    QByteArray auth;
    for (const QByteArray& line : head.split('\n')) {
      // Trimming drops the carriage return left by splitting at the newline. Names are compared in
      // lower case, but values are cut from the line as sent, so a key keeps its case.
      const QByteArray l = line.trimmed();
      if (l.toLower().startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
      if (l.toLower().startsWith("authorization:")) auth = l.mid(14).trimmed();
    }
    // The 4 is the blank line's two CRLF pairs. With the head ending at 100 and a length of 50,
    // the request is complete at 154 bytes. Without a Content-Length the length stays 0 and the
    // head alone is enough.
    if (buf.size() < end + 4 + length) return;
    const QByteArray body = buf.mid(end + 4, length);
    // buf refers into the hash and must not be used after this; head and body are copies of their
    // own. Removing the entry also keeps old bytes away from a later socket that happens to get
    // the same address.
    buffers_.remove(s);
    const auto json = base::parseJson(body);
    // The request line splits at spaces into method, path and version, so item 1 is the path;
    // value() yields an empty array if it is absent.
    seen.push_back({head.split(' ').value(1), auth, json.value_or(base::Json())});
    std::string last;
    // Each user message overwrites the one before, so the last one is quoted and searched for
    // markers.
    if (json && json->contains("messages"))
      for (const base::Json& m : (*json)["messages"])
        if (m.value("role", "") == "user") last = m.value("content", "");
    QByteArray status = "200 OK";
    // rfind with position 0 tests only the start of the first message, which makes this a
    // starts-with check on the tree prompt.
    const bool tree = json && json->contains("messages") &&
                      (*json)["messages"][0].value("content", "").rfind("你是严谨的医学教材思维导图主编", 0) == 0;
    // Asked for JSON, it answers an object around the same text.
    const std::string content =
        tree ? R"({"root_title":"模型树","nodes":[{"title":"模型服务器节点","content":"","children":[]}]})"
        : json && json->contains("response_format") ? base::Json{{"vok", "模型服务器：" + last}}.dump()
                                                    : "模型服务器：" + last;
    base::Json reply{{"id", "x"}, {"choices", base::Json::array({base::Json{{"index", 0},
                                                                             {"message", base::Json{{"role", "assistant"}, {"content", content}}}}})}};
    if (last.find("#UP429") != std::string::npos) {
      status = "429 Too Many Requests";
      reply = base::Json{{"error", base::Json{{"message", "upstream busy"}, {"type", "rate_limit"}}}};
    }
    // As a hosted model server refuses a key: its text echoes the key it was sent.
    if (last.find("#UP401") != std::string::npos) {
      status = "401 Unauthorized";
      // The 7 is the length of "Bearer ", so the echoed text holds the bare key, just what the log
      // test needs to see masked.
      const std::string key = auth.startsWith("Bearer ") ? auth.mid(7).toStdString() : std::string();
      reply = base::Json{{"error", base::Json{{"message", "Incorrect API key provided: " + key + "."},
                                              {"type", "invalid_request_error"}}}};
    }
    // The 429 and 401 markers change reply and so have to be handled before this line; the two
    // deep ones replace the finished text after it.
    QByteArray out = base::dumpJson(reply);
    // A reply nested 100,000 levels deep, in the content or in the tree the content holds.
    if (last.find("#DEEPREPLY") != std::string::npos)
      out = R"({"choices":[{"message":{"role":"assistant","content":)" + QByteArray(100000, '[') + QByteArray(100000, ']') +
            "}}]}";
    if (last.find("#DEEPTREE") != std::string::npos) {
      // The deep tree travels as a string inside an ordinary shallow reply. The outer JSON parses
      // without trouble, and the depth shows only when the content itself is parsed.
      const QByteArray tree = R"({"root_title":"x","nodes":[{"title":"a","children":)" + QByteArray(100000, '[') +
                              QByteArray(100000, ']') + "}]}";
      out = base::dumpJson(base::Json{
          {"choices", base::Json::array({base::Json{{"message", base::Json{{"role", "assistant"}, {"content", tree.toStdString()}}}}})}});
    }
    s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(out.size()) +
             "\r\nConnection: close\r\n\r\n" + out);
    // Qt sends what is still queued before it closes, so the answer is not cut off. Each
    // connection serves one request, as the Connection header announces.
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

class Forwarding : public AiStandIn {
 protected:
  // A client of `server`, signed in there with a new account, and its request auth.
  struct SignedIn {
    // auth is built on *client, so client is declared first and destroyed last. Both sit behind
    // pointers, so moving a SignedIn leaves the client at the same address and auth stays valid.
    std::unique_ptr<net::BackendClient> client;
    std::unique_ptr<net::ApiAuth> auth;
  };
  // The steps depend on each other: the code can be read from the server only after the one-time
  // password was requested, and auth is made once the session exists. The name and the current
  // second form the address, so each test's own name keeps accounts apart.
  SignedIn signInAt(hz::test::StandInBackend& server, const QString& name) {
    net::BackendClient::Options o;
    o.autoRefresh = false;
    SignedIn s;
    s.client = std::make_unique<net::BackendClient>(server.config(), transport, std::make_shared<net::MemorySecretStore>(), o);
    awaitTask(s.client->initialize());
    const QString email = QStringLiteral("%1-%2@example.com").arg(name).arg(net::nowSeconds());
    net::OtpRequest otp;
    otp.email = email;
    awaitTask(s.client->signInWithOtp(otp));
    awaitTask(s.client->verifyOtp(net::OtpType::Email, email, server.lastCode(email)));
    s.auth = std::make_unique<net::ApiAuth>(*s.client, info);
    return s;
  }
};

// The rows take the key from a file, from the environment and from nowhere; in the last case no
// Authorization header is sent at all. The file ends in a newline that must not reach the header.
// Rows without --llm-model expect the default model name.
TEST_F(Forwarding, ModelCallsReachTheModelServer) {
  FakeModelServer upstream;
  QTemporaryDir keys;
  const QString keyFile = keys.filePath(QStringLiteral("key"));
  {
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("sk-from-file\n");
  }
  struct Case {
    QStringList args;
    QByteArray env;
    QByteArray wantAuth;
    std::string wantModel;
  };
  const Case cases[] = {
      {{"--llm-url", upstream.base(), "--llm-model", "tiny-model", "--llm-key-file", keyFile}, "", "Bearer sk-from-file", "tiny-model"},
      {{"--llm-url", upstream.base()}, "sk-from-env", "Bearer sk-from-env", "qwen-plus"},
      {{"--llm-url", upstream.base()}, "", "", "qwen-plus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantAuth.toStdString());
    if (c.env.isEmpty()) qunsetenv("HZ_LLM_API_KEY");
    else qputenv("HZ_LLM_API_KEY", c.env);
    hz::test::StandInBackend forwarding(c.args);
    ASSERT_TRUE(forwarding.start());
    qunsetenv("HZ_LLM_API_KEY");
    // A client of that server, signed in there.
    const SignedIn there = signInAt(forwarding, QStringLiteral("fwd"));
    net::ApiAuth& thereAuth = *there.auth;
    AiGatewayDeps d = gatewayDeps();
    d.baseUrl = forwarding.baseUrl();
    // These callbacks replace the fixture's own session with the account on the forwarding server.
    // They hold a reference to thereAuth, so there must outlive the gateway, which it does by
    // being declared earlier.
    d.jsonHeaders = [&thereAuth] { return thereAuth.jsonHeaders(); };
    d.accessToken = [&thereAuth] { return thereAuth.accessToken(); };
    d.limits.llmTimeoutMs = 10000;
    MedicalAiParserService gateway(d);
    // upstream is shared by the rows; without clearing, the count of one below would fail from the
    // second row on.
    upstream.seen.clear();
    AiCallOptions options;
    options.maxTokens = 64;
    EXPECT_EQ(awaitTask(gateway.callAi(QStringLiteral("解释心衰"), QStringLiteral("系统"), options)),
              QStringLiteral("模型服务器：解释心衰"));
    ASSERT_EQ(upstream.seen.size(), 1u);
    EXPECT_EQ(upstream.seen[0].path, QByteArray("/v1/chat/completions"));
    EXPECT_EQ(upstream.seen[0].authorization, c.wantAuth);
    EXPECT_EQ(upstream.seen[0].body["model"], c.wantModel);
    EXPECT_EQ(upstream.seen[0].body["max_tokens"], 64);
    EXPECT_EQ(upstream.seen[0].body["messages"][0]["content"], "系统");
    // The model server's refusal reaches the client as a quota error with a text of our own.
    try {
      awaitTask(gateway.callAi(QStringLiteral("#UP429"), std::nullopt));
      // Reached only if nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "no quota error";
    } catch (const AiQuotaException& e) {
      EXPECT_EQ(e.error(), QStringLiteral("模型服务器繁忙，请稍后再试。"));
    }
    // The assistant's chat goes the same way.
    AiService::Deps cd;
    cd.transport = &transport;
    cd.baseUrl = forwarding.baseUrl();
    cd.consentAllowed = [] { return true; };
    cd.accessToken = [&thereAuth] { return thereAuth.accessToken(); };
    cd.userId = [&there] { return there.client->currentUserId(); };
    // The temporary AiService lives until the end of the full expression, so it is still there
    // while awaitTask runs its task.
    const base::Json r = awaitTask(AiService(cd).sendMessage(
        {}, base::Json::array({base::Json{{"role", "user"}, {"content", "你好"}}}), QStringLiteral("deepseek-chat"), true));
    EXPECT_EQ(r["content"], "模型服务器：你好");
    // The id is the one asked for; the fake server's reply names no model.
    EXPECT_EQ(r["model_id"], "deepseek-chat");
  }
}

TEST_F(Forwarding, ModelServerFailuresReachUsersAsFixedTextsAndTheLogWithoutTheKey) {
  FakeModelServer upstream;
  qputenv("HZ_LLM_API_KEY", "sk-secret-upstream-key-1234");
  hz::test::StandInBackend forwarding({"--llm-url", upstream.base()});
  // The outcome is kept aside so that the variable is cleared before a failed assertion can leave
  // the test.
  const bool started = forwarding.start();
  qunsetenv("HZ_LLM_API_KEY");
  ASSERT_TRUE(started);
  const SignedIn there = signInAt(forwarding, QStringLiteral("fwd-fail"));
  const hz::test::StandInBackend::Headers headers = {{"Authorization", "Bearer " + there.auth->accessToken()->toUtf8()},
                                                     {"Content-Type", "application/json"}};
  auto chat = [&](const char* prompt) {
    return forwarding.post(QStringLiteral("/api/llm/chat"),
                           base::dumpJson(base::Json{{"model", "m"},
                                                     {"messages", base::Json::array({base::Json{{"role", "system"}, {"content", "s"}},
                                                                                     base::Json{{"role", "user"}, {"content", prompt}}})}}),
                           headers);
  };
  struct Case {
    const char* prompt;
    int status;
    const char* logged;  // what the log says of it
  };
  const Case cases[] = {
      {"#UP401", 502, "model server answered 401"},
      {"#UP429", 429, "model server answered 429"},
      {"#DEEPREPLY", 502, "model server reply nested deeper than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    const auto reply = chat(c.prompt);
    EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
    EXPECT_EQ(reply.json().value_or(base::Json())["error"],
              c.status == 429 ? "模型服务器繁忙，请稍后再试。" : "模型服务器暂时无法回答，请稍后再试。");
    EXPECT_FALSE(reply.body.contains("sk-secret")) << reply.body.toStdString();
    EXPECT_TRUE(forwarding.log().contains(c.logged)) << forwarding.log().toStdString();
    // The stand-in is still there.
    EXPECT_EQ(chat("你好").status, 200);
  }
  // The refusal's text is in the log with the key masked.
  const QByteArray log = forwarding.log();
  EXPECT_TRUE(log.contains("Incorrect API key provided: ***.")) << log.toStdString();
  EXPECT_FALSE(log.contains("sk-secret")) << log.toStdString();

  // A tree that nests without end ends its build job with an error, and the stand-in serves on.
  const hz::test::StandInBackend::Headers json = headers;
  // With async set, the post only returns a job id; the failure comes to light in the polled
  // result.
  const auto submitted = forwarding.post(QStringLiteral("/api/build_tree_v2"),
                                         base::dumpJson(base::Json{{"text", "#DEEPTREE"}, {"doc", "深.pdf"}, {"async", true}}), json);
  const auto job = submitted.json();
  ASSERT_TRUE(job && job->contains("job_id")) << submitted.body.toStdString();
  std::string status;
  // A reply without a status reads as empty and counts as not finished. The limit of 2000 polls
  // turns a job that never ends into a failed check instead of a hang.
  for (int poll = 0; poll < 2000 && (status.empty() || status == "running"); ++poll) {
    const auto r = forwarding.get(QStringLiteral("/api/build_tree_v2/result?id=") + QString::fromStdString((*job)["job_id"].get<std::string>()),
                                  json);
    status = r.json().value_or(base::Json::object()).value("status", "");
  }
  EXPECT_EQ(status, "error");
  EXPECT_EQ(chat("你好").status, 200);
}

TEST_F(Forwarding, TreeBuildJobsAskTheModelServer) {
  FakeModelServer upstream;
  hz::test::StandInBackend forwarding({"--llm-url", upstream.base(), "--allow-guest-ai"});
  ASSERT_TRUE(forwarding.start());
  // A guest import: the fixture's session belongs to the other server.
  AiGatewayDeps d = gatewayDeps();
  d.baseUrl = forwarding.baseUrl();
  // Empty optionals mean no credentials, which --allow-guest-ai makes acceptable for this route.
  d.jsonHeaders = [] { return std::optional<net::HeaderList>(); };
  d.accessToken = [] { return std::optional<QString>(); };
  d.limits.tree.pollIntervalMs = 100;
  MedicalAiParserService gateway(d);
  TreeBuildRequest r;
  r.text = QStringLiteral("# 心脏\n心力衰竭");
  r.fileName = QStringLiteral("心脏病学.pdf");
  const QString tree = awaitTask(gateway.buildKnowledgeTree(r)).treeJson;
  // The nodes come from the model, but the root title does not: the fake server says 模型树, while
  // the result carries the file name 心脏病学.pdf without its extension.
  EXPECT_EQ(tree, QStringLiteral(R"({"root_title":"心脏病学","nodes":[{"title":"模型服务器节点","content":"","children":[]}]})"));
  ASSERT_EQ(upstream.seen.size(), 1u);
  // Message 0 is the tree prompt the fake server recognises; message 1 carries the document's
  // text.
  EXPECT_NE(upstream.seen[0].body["messages"][1]["content"].get<std::string>().find("# 心脏\n心力衰竭"), std::string::npos);
}

// The tree has two nodes, r and a, so two requests and two partial results are expected. Each
// request asks for JSON, and the fake server answers with an object holding vok.
TEST_F(Forwarding, TheStudyFieldStreamAsksTheModelServerPerNode) {
  FakeModelServer upstream;
  hz::test::StandInBackend forwarding({"--llm-url", upstream.base()});
  ASSERT_TRUE(forwarding.start());
  const SignedIn there = signInAt(forwarding, QStringLiteral("fwd-qelt"));
  net::ApiAuth& thereAuth = *there.auth;
  AiGatewayDeps d = gatewayDeps();
  d.baseUrl = forwarding.baseUrl();
  d.accessToken = [&thereAuth] { return thereAuth.accessToken(); };
  MedicalAiParserService gateway(d);
  int partials = 0;
  const base::Json tree = base::Json::parse(R"({"id":"r","title":"心衰","children":[{"id":"a","title":"病因"}]})");
  const base::Json result = awaitTask(gateway.generateQeltForTreeLive(
      tree, QStringLiteral("心衰"), [&partials](const base::Json&, int, int) { ++partials; }, {}, {}, {},
      QStringLiteral("内科学")));
  EXPECT_EQ(partials, 2);
  EXPECT_EQ(upstream.seen.size(), 2u);
  // Results are keyed by node id. The quoted prompts show what was sent for each node: the subject
  // from the last argument, then the node's title. In these raw strings \n is a JSON escape that
  // parse turns into a line break.
  EXPECT_EQ(result, base::Json::parse(R"({"r":{"vok":"模型服务器：学科：内科学\n节点：心衰"},)"
                                      R"("a":{"vok":"模型服务器：学科：内科学\n节点：病因"}})"));
}

// Other tests start with --llm-url alone, so here it is the extra switch that makes start() fail.
TEST_F(Forwarding, TheKeyIsNeverAnArgument) {
  // An unknown switch such as --llm-key is refused: keys come from a file or the environment.
  hz::test::StandInBackend bad({"--llm-url", "http://127.0.0.1:1/v1", "--llm-key", "sk-x"});
  EXPECT_FALSE(bad.start());
}

}  // namespace
}  // namespace hz::ai::test

namespace hz::ai::test {
namespace {

// No request here carries an Authorization header. The switch opens the JSON repair route to
// guests, where {"a": [1 comes back closed as {"a": [1]}, but not the chat route.
TEST(GuestAi, OnlyWithTheSwitchAndRateLimited) {
  hz::test::StandInBackend guests({"--allow-guest-ai"});
  ASSERT_TRUE(guests.start());
  const hz::test::StandInBackend::Headers json = {{"Content-Type", "application/json"}};
  const QByteArray broken = R"({"brokenJson":"{\"a\": [1"})";
  const auto first = guests.post(QStringLiteral("/api/fix_json_cloud_patch"), broken, json);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.json().value_or(base::Json())["result"], R"({"a": [1]})");
  // Model calls still need a signed-in user.
  EXPECT_EQ(guests.post(QStringLiteral("/api/llm/chat"), R"({"messages":[{},{}]})", json).status, 401);
  int limited = 0;
  // The first repair above was call 1, so index i is call i + 2. That is never 0, which lets
  // limited double as the stop flag. A refusal at i = 29 gives 31: thirty calls pass and the next
  // is refused. If none is refused within 40 tries, limited stays 0 and the check fails.
  for (int i = 0; i < 40 && !limited; ++i)
    if (guests.post(QStringLiteral("/api/fix_json_cloud_patch"), broken, json).status == 429) limited = i + 2;
  EXPECT_EQ(limited, 31);
}

}  // namespace
}  // namespace hz::ai::test
