// The find panel's AI semantic search: the synonym pass, the model reply, and the client
// against the stand-in backend.
#include "accounts/core/privacy_service.h"
#include "mindmap/semantic/semantic_search_client.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "net/client_info.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

FindCandidate topic(const char* id, const char* text, QStringList tags = {}) {
  return FindCandidate{QString::fromUtf8(id), QString::fromUtf8(text), tags};
}

// Writes each match as "id type start-end", so a whole result list compares as plain strings,
// order included. The end is exclusive: 铁 in 缺铁性贫血 is 1-2.
QStringList labels(const std::vector<FindMatch>& ms) {
  QStringList out;
  for (const FindMatch& m : ms) out << QStringLiteral("%1 %2 %3-%4").arg(m.nodeId, m.matchType).arg(m.start).arg(m.end);
  return out;
}

TEST(SemanticSearch, KeywordsFromTheSynonymTable) {
  // The term is trimmed and lower-cased and comes first, then the other words of its group. "fe"
  // itself is not repeated from the table.
  EXPECT_EQ(semanticKeywords(QStringLiteral(" Fe ")),
            (QStringList{"fe", "铁", "铁元素", "硫酸亚铁", "铁离子", "转铁蛋白", "亚铁", "fe2+", "fe3+", "血红素",
                         "含铁血黄素"}));
  EXPECT_TRUE(semanticKeywords(QStringLiteral("钾")).contains(QStringLiteral("k")));
  // A term the table does not know gives just itself, so the search still works as a plain one.
  EXPECT_EQ(semanticKeywords(QStringLiteral("肝硬化")), QStringList{"肝硬化"});
}

TEST(SemanticSearch, LocalPassAndModelTopics) {
  // Each topic covers one path: a holds the word inside its text, c only in its tags, d is the
  // word itself, and b and e do not contain it at all.
  const std::vector<FindCandidate> cs = {
      topic("a", "缺铁性贫血"), topic("b", "Ka 常数"), topic("c", "维C", {"补铁", "铁剂"}), topic("d", "铁"),
      topic("e", "无关"),
  };
  SemanticModelReply reply;
  // d has no reason and gets the standard wording, zz is no candidate and is dropped, and e is
  // named twice and gives two matches.
  reply.matches = {{QStringLiteral("d"), std::nullopt}, {QStringLiteral("zz"), QStringLiteral("不在范围")},
                   {QStringLiteral("e"), QStringLiteral("相关")}, {QStringLiteral("e"), QStringLiteral("再次")}};
  // 无 occurs in topic e, but e already has the model's matches, so the keyword pass does not list
  // it again.
  reply.keywords = {QStringLiteral("无")};
  const std::vector<FindMatch> ms = semanticMatches(cs, semanticKeywords(QStringLiteral("铁")), reply, true);
  // The model's matches come first, in the order of the reply, and then the keyword matches in the
  // order of the candidates. Topic c has two tags with 铁 but appears once, with the first of them.
  EXPECT_EQ(labels(ms), (QStringList{"d AI语义(AI语义关联命中) 0-1", "e AI语义(相关) 0-2", "e AI语义(再次) 0-2",
                                     "a AI关联词: 铁 1-2", "c AI关联标签: 补铁 0-2"}));
  // With no reply and tags switched off, c is gone and d, which the model had claimed before, is
  // now found by keyword.
  const std::vector<FindMatch> noTags = semanticMatches(cs, semanticKeywords(QStringLiteral("铁")), {}, false);
  EXPECT_EQ(labels(noTags), (QStringList{"a AI关联词: 铁 1-2", "d AI关联词: 铁 0-1"}));
  // 钾 brings the letter k: any topic with a k in any case.
  EXPECT_EQ(labels(semanticMatches(cs, semanticKeywords(QStringLiteral("钾")), {}, false)),
            QStringList{"b AI关联词: k 0-1"});
}

TEST(SemanticSearch, RepliesWithAndWithoutFences) {
  // Mixes good and bad items on purpose: " FE " is trimmed and lower-cased, null and the empty
  // keyword are dropped, and so are a match without an id and one that is not an object. One bad
  // item does not spoil the rest.
  const QString bare = QStringLiteral("{\"keywords\":[\" FE \",null,\"\"],\"matches\":[{\"id\":\"n1\",\"reason\":\"r\"},{\"x\":1},7]}");
  // The same reply bare, in a fence with a language word and line breaks, and in a fence with
  // neither but with spaces around it.
  const QStringList contents = {bare, QStringLiteral("```json\n") + bare + QStringLiteral("\n```"),
                                QStringLiteral("  ```") + bare + QStringLiteral("```  ")};
  for (const QString& content : contents) {
    const auto r = parseSemanticReply(content);
    ASSERT_TRUE(r.has_value()) << content.toStdString();
    EXPECT_EQ(r->keywords, QStringList{"fe"});
    ASSERT_EQ(r->matches.size(), 1u);
    EXPECT_EQ(r->matches[0].first, QStringLiteral("n1"));
    EXPECT_EQ(r->matches[0].second, std::optional<QString>(QStringLiteral("r")));
  }
  EXPECT_FALSE(parseSemanticReply(QStringLiteral("不是 JSON")).has_value());
  // Valid JSON is not enough: the top level must be an object.
  EXPECT_FALSE(parseSemanticReply(QStringLiteral("[1,2]")).has_value());
}

TEST(SemanticSearch, PromptCarriesAtMostOneHundredTwentyTopics) {
  std::vector<FindCandidate> cs;
  // 130 topics with ids id0 to id129, each text with outer spaces and a line break inside. " 第\n5
  // " has to come out as "第 5", since each topic takes one line of the prompt.
  for (int i = 0; i < 130; ++i) cs.push_back(FindCandidate{QStringLiteral("id%1").arg(i), QStringLiteral(" 第\n%1 ").arg(i), {}});
  cs[0].tags = {QStringLiteral("甲"), QStringLiteral("乙")};
  const QString prompt = semanticPrompt(QStringLiteral(" 铁 "), cs);
  EXPECT_TRUE(prompt.contains(QStringLiteral("用户输入的检索词为: \"铁\"\n\n任务:")));
  // The tag bracket appears only for a topic that has tags: id0 has two and id1 none.
  EXPECT_TRUE(prompt.contains(QStringLiteral("节点：\n- [id0]: 第 0 [标签:甲,乙]\n- [id1]: 第 1\n")));
  // The instruction text follows directly after id119, the 120th topic, which shows that the list
  // ends there.
  EXPECT_TRUE(prompt.contains(QStringLiteral("- [id119]: 第 119\n\n请严格只返回")));
  EXPECT_FALSE(prompt.contains(QStringLiteral("[id120]")));
  const base::Json body = semanticRequestBody(prompt);
  EXPECT_EQ(body["model"], "deepseek-chat");
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["messages"][1]["content"], base::toStd(prompt));
  EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.1);
}

// A signed-in account with its consent, against the stand-in.
class SemanticStandIn : public ::testing::Test {
 protected:
  // One server serves the whole suite, so accounts made by one test are still there in the next.
  static inline std::unique_ptr<hz::test::StandInBackend> server;
  // The order of these members matters, since they are destroyed from the last to the first: the
  // client uses the transport, auth uses the client and info, and the preference file must be
  // closed before its directory is removed.
  net::QtHttpTransport transport;
  std::unique_ptr<net::BackendClient> client;
  net::ClientInfo info;
  std::unique_ptr<net::ApiAuth> auth;
  QTemporaryDir dir;
  std::unique_ptr<platform::PreferenceStore> prefs;
  std::unique_ptr<accounts::PrivacyService> privacy;

  static void SetUpTestSuite() {
    server = std::make_unique<hz::test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    net::BackendClient::Options o;
    o.autoRefresh = false;
    client = std::make_unique<net::BackendClient>(server->config(), transport,
                                                  std::make_shared<net::MemorySecretStore>(), o);
    hz::test::awaitTask(client->initialize());
    static int n = 0;
    // The time and a counter give each test its own address, so each signs in as a new account and
    // reads its own code.
    const QString email = QStringLiteral("semantic-%1-%2@example.com").arg(net::nowSeconds()).arg(++n);
    net::OtpRequest otp;
    otp.email = email;
    hz::test::awaitTask(client->signInWithOtp(otp));
    // Must follow the sign-in request, because the code read from the server is the one that
    // request made it issue.
    hz::test::awaitTask(client->verifyOtp(net::OtpType::Email, email, server->lastCode(email)));
    auth = std::make_unique<net::ApiAuth>(*client, info);
    prefs = std::make_unique<platform::PreferenceStore>(dir.filePath(QStringLiteral("p.sqlite")));
    privacy = std::make_unique<accounts::PrivacyService>(*prefs, client.get());
    privacy->setAiDataUploadAllowed(true);
  }

  // Headers and consent are passed as functions and asked for when a search runs, so a test can
  // withdraw consent or sign out after making the client. They capture the fixture, so the client
  // must not outlive it.
  SemanticSearchClient makeClient() {
    SemanticSearchClient::Deps d;
    d.transport = &transport;
    d.baseUrl = server->baseUrl();
    d.jsonHeaders = [this] { return auth->jsonHeaders(); };
    d.aiDataUploadAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    return SemanticSearchClient(std::move(d));
  }

  const std::vector<FindCandidate> topics = {topic("n1", "铁剂治疗"), topic("n2", "维生素C"), topic("n3", "HbA1c 糖化")};
};

TEST_F(SemanticStandIn, TheModelsTopicsComeFirst) {
  SemanticSearchClient c = makeClient();
  struct Case {
    const char* term;
    QStringList want;
    const char* toast;
  };
  const Case cases[] = {
      {"铁", {"n1 AI语义(包含铁) 0-4"}, "AI语义检索完成：找到 1 处匹配 (含同义词/相关概念)"},
      {"铁 #STANDIN:FENCE", {"n1 AI语义(包含铁) 0-4"}, "AI语义检索完成：找到 1 处匹配 (含同义词/相关概念)"},
      {"铁 #STANDIN:KW=hba1c", {"n1 AI语义(包含铁) 0-4", "n3 AI关联词: hba1c 0-5"},
       "AI语义检索完成：找到 2 处匹配 (含同义词/相关概念)"},
      // A failed or unreadable answer leaves the synonym pass alone.
      {"铁 #STANDIN:500", {}, "AI语义检索完成：未在当前范围内发现与 \"铁 #STANDIN:500\" 相关的概念"},
      {"铁 #STANDIN:BAD", {}, "AI语义检索完成：未在当前范围内发现与 \"铁 #STANDIN:BAD\" 相关的概念"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.term);
    const SemanticSearchResult r = hz::test::awaitTask(c.run(topics, QString::fromUtf8(cs.term), true));
    EXPECT_EQ(labels(r.matches), cs.want);
    EXPECT_EQ(r.toast, QString::fromUtf8(cs.toast));
    EXPECT_FALSE(r.stale);
  }
}

TEST_F(SemanticStandIn, WithoutConsentOrSessionNothingIsSent) {
  privacy->setAiDataUploadAllowed(false);
  SemanticSearchClient c = makeClient();
  SemanticSearchResult r = hz::test::awaitTask(c.run(topics, QStringLiteral("铁"), true));
  // The match type shows where the result came from: a keyword hit on the one character, 0-1. The
  // model's answer would read AI语义 and cover 0-4.
  EXPECT_EQ(labels(r.matches), QStringList{"n1 AI关联词: 铁 0-1"});
  privacy->setAiDataUploadAllowed(true);
  // Consent is given again before the sign-out, so the missing session is the only thing left that
  // can hold the request back.
  hz::test::awaitTask(client->signOut());
  r = hz::test::awaitTask(c.run(topics, QStringLiteral("铁"), true));
  EXPECT_EQ(labels(r.matches), QStringList{"n1 AI关联词: 铁 0-1"});
  // The endpoint itself refuses a request without a signed-in user.
  const auto reply = server->post(QStringLiteral("/api/llm/chat"),
                                  base::dumpJson(semanticRequestBody(semanticPrompt(QStringLiteral("铁"), topics))),
                                  {{"Content-Type", "application/json"}});
  EXPECT_EQ(reply.status, 401);
}

TEST_F(SemanticStandIn, AStaleRunNeverOverwritesNewerResults) {
  SemanticSearchClient c = makeClient();
  struct Shown {
    int generation = 0;
    std::vector<FindMatch> matches;
    int finished = 0;
  };
  // Shared between the test and both coroutines, each of which keeps its own copy of the pointer
  // in its frame.
  auto shown = std::make_shared<Shown>();
  // What the panel does with an answer: show it only while it is the newest run.
  auto runAndShow = [](SemanticSearchClient& client, std::vector<FindCandidate> cs, QString term,
                       std::shared_ptr<Shown> out) -> base::Task<> {
    const SemanticSearchResult r = co_await client.run(std::move(cs), std::move(term), true);
    ++out->finished;
    if (!r.stale) {
      out->generation = r.generation;
      out->matches = r.matches;
    }
  };
  // Declared after the client, which the coroutines hold by reference, so the scope goes first and
  // the client is still there for them.
  base::AsyncScope scope;
  // Started first, so it gets generation 1 and the next one 2. It answers last, and must come back
  // marked stale, or it would replace the newer matches.
  scope.spawn(runAndShow(c, topics, QStringLiteral("铁 #STANDIN:SLOW"), shown));  // answers after 1.5 s
  scope.spawn(runAndShow(c, topics, QStringLiteral("糖化"), shown));
  // Waits for both runs. Checking after the fast one alone would pass even if the slow answer
  // overwrote it later.
  ASSERT_TRUE(hz::test::waitUntil([shown] { return shown->finished == 2; }, 20000));
  EXPECT_EQ(shown->generation, 2);
  // The range stops at 6 although the topic has eight characters, so a model match does not always
  // span the whole text.
  EXPECT_EQ(labels(shown->matches), QStringList{"n3 AI语义(包含糖化) 0-6"});
  EXPECT_EQ(c.latestGeneration(), 2);
}

}  // namespace
}  // namespace hz::mindmap
