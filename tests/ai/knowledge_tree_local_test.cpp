// The local knowledge-tree build against a fake backend: chunking, at most four chunk calls
// at once, the merge, and incomplete chunks that belong to the build they happened in; and
// the text tools it rests on.
#include "ai/core/ai_gateway.h"
#include "ai/core/tree_build_request.h"
#include "ai/core/knowledge_tree_text.h"
#include "base/async_scope.h"
#include "base/await.h"
#include "base/json.h"
#include "net/fake_transport.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <QUrlQuery>

namespace hz::ai {
namespace {

using hz::test::awaitTask;

// The backend of a local build: no prompt bundle, no plan, a tree per chunk from the chunk's
// first line, the tree back unchanged from the structure pass. A chunk holding "FAIL" gets a
// 500. Counts the model calls in flight.
class FakeBackend : public net::HttpTransport {
 public:
  // The request is taken by value, so it lives in the coroutine frame and its body can still be
  // read after the sleep.
  base::Task<net::HttpResponse> send(net::HttpRequest request) override {
    const QString path = request.url.path();
    paths.append(path);
    if (path == QLatin1String("/api/llm/chat")) {
      ++inFlight;
      mostInFlight = std::max(mostInFlight, inFlight);
      // The pause holds each call open long enough for others to start. Without a suspension
      // between the two counter changes, mostInFlight could never exceed 1.
      co_await base::sleepFor(std::chrono::milliseconds(20));
      --inFlight;
      const auto body = base::parseJson(request.body);
      const QString prompt = base::toQt((*body)["messages"][1]["content"].get<std::string>());
      // The chunk stands between two lines of triple quotes in the second message. The 4 skips the
      // opening marker, three quotes and a line feed, and the closing marker is searched for from
      // there on.
      const qsizetype open = prompt.indexOf(QStringLiteral("\"\"\"\n")) + 4;
      const QString chunk = prompt.mid(open, prompt.indexOf(QStringLiteral("\n\"\"\""), open) - open);
      // Recorded before the failure check, so chunks also counts the calls that are answered with
      // a 500.
      chunks.append(chunk);
      if (chunk.contains(QLatin1String("FAIL"))) co_return reply(500, R"({"error":"x"})");
      // The title is the chunk's heading without its mark: "# 节1" becomes "节1". The tests can thus
      // tell from a node which chunk it came from.
      const QString title = chunk.section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("# ")).trimmed();
      const base::Json tree{{"root_title", "根"}, {"nodes", base::Json::array({base::Json{{"title", base::toStd(title)}, {"content", "c"}}})}};
      // The tree goes in as a dumped string, not as nested JSON, because a chat reply carries its
      // content as text.
      const base::Json answer{{"choices", base::Json::array({base::Json{{"message", base::Json{{"content", tree.dump()}}}}})}};
      co_return reply(200, base::dumpJson(answer));
    }
    if (path == QLatin1String("/api/enforce_key_value")) {
      const auto body = base::parseJson(request.body);
      co_return reply(200, base::dumpJson(base::Json{{"result", (*body)["tree_json"]}}));
    }
    // Whatever else the build asks for gets a 404, and the local build has to finish without it.
    co_return reply(404, "{}");
  }

  static net::HttpResponse reply(int status, const QByteArray& body) {
    net::HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
  }

  QStringList paths;
  QStringList chunks;
  int inFlight = 0;
  int mostInFlight = 0;
};

class LocalTreeBuild : public hz::test::PrefsFixture {
 protected:
  FakeBackend backend;
  // Read through this at each check, so a test can withdraw the consent from a gateway that
  // already exists.
  bool consent = true;

  void SetUp() override {
    PrefsFixture::SetUp();
    // Selects the local build for the whole fixture. The base SetUp has to run first, because this
    // line uses its prefs.
    prefs->setBool(tree::kServerBuildKey, false);
  }

  AiGatewayDeps deps() {
    AiGatewayDeps d;
    d.transport = &backend;
    d.baseUrl = QStringLiteral("http://127.0.0.1:1");
    d.consentAllowed = [this] { return consent; };
    d.jsonHeaders = [] { return net::HeaderList{{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}}; };
    d.prefs = prefs.get();
    // A section from document() is 96 to 101 characters with its line ends, so one fills a chunk
    // and two never share one.
    d.limits.tree.chunkChars = 100;
    d.limits.tree.progressPollMs = 10;
    return d;
  }

  // `n` sections of about 95 characters, each its own chunk; those in `failing` fail.
  static QString document(int n, const QList<int>& failing = {}, const QString& tag = QStringLiteral("节")) {
    QString text;
    // Counts from 1, as incompleteChunks does, so the numbers in failing can be compared with the
    // result directly.
    for (int i = 1; i <= n; ++i)
      text += QStringLiteral("# %1%2\n%3%4\n").arg(tag).arg(i).arg(QString(90, QChar(0x8840)), failing.contains(i) ? QStringLiteral("FAIL") : QString());
    return text;
  }

  // Expects text that parses, since the result is used without a check. The titles keep the order
  // of the nodes.
  static QStringList topTitles(const QString& treeJson) {
    QStringList out;
    const auto tree = base::parseJson(treeJson);
    for (const base::Json& n : (*tree)["nodes"]) out.append(base::jsonString(n, "title"));
    return out;
  }
};

TEST_F(LocalTreeBuild, ChunksRunAtMostFourAtATime) {
  MedicalAiParserService gateway(deps());
  TreeBuildRequest r;
  r.text = document(10);
  r.fileName = QStringLiteral("f.pdf");
  const TreeBuildResult result = awaitTask(gateway.buildKnowledgeTree(r));
  EXPECT_EQ(backend.chunks.size(), 10);
  // Equality checks both sides: ten chunks are enough to fill the four places, and a fifth call
  // must wait for one to end.
  EXPECT_EQ(backend.mostInFlight, 4);
  EXPECT_TRUE(result.incompleteChunks.isEmpty());
  QStringList want;
  for (int i = 1; i <= 10; ++i) want.append(QStringLiteral("节%1").arg(i));
  EXPECT_EQ(topTitles(result.treeJson), want);  // in chunk order, whatever order they finished in
  // With no plan to supply a title, the root title comes from the chunks' own answers.
  EXPECT_EQ(base::jsonString(*base::parseJson(result.treeJson), "root_title"), QStringLiteral("根"));
  EXPECT_EQ(backend.paths.count(QStringLiteral("/api/build_tree_v2")), 0);
  // The structure pass runs once over the merged tree, not once per chunk.
  EXPECT_EQ(backend.paths.count(QStringLiteral("/api/enforce_key_value")), 1);
}

TEST_F(LocalTreeBuild, IncompleteChunksBelongToTheirOwnBuild) {
  MedicalAiParserService gateway(deps());
  TreeBuildRequest a, b;
  a.text = document(5, {2}, QStringLiteral("甲"));
  b.text = document(6, {3, 5}, QStringLiteral("乙"));
  std::optional<TreeBuildResult> ra, rb;
  base::AsyncScope scope;
  // The lambda captures nothing and takes all it needs as parameters, which are kept in the
  // coroutine frame. The gateway and the results are held by reference; they are declared before
  // the scope and so are destroyed after it.
  auto run = [](MedicalAiParserService& g, TreeBuildRequest r, std::optional<TreeBuildResult>& out) -> base::Task<> {
    out = co_await g.buildKnowledgeTree(std::move(r));
  };
  scope.spawn(run(gateway, a, ra));
  // Both builds run on one gateway at the same time. If the list of failed chunks were kept in the
  // gateway, the numbers 2, 3 and 5 would mix.
  scope.spawn(run(gateway, b, rb));
  // An assertion, not an expectation, because the lines below dereference both optionals.
  ASSERT_TRUE(hz::test::waitUntil([&] { return ra && rb; }, 10000));
  EXPECT_EQ(ra->incompleteChunks, QList<int>{2});
  EXPECT_EQ(rb->incompleteChunks, (QList<int>{3, 5}));
  // A failed chunk only leaves a gap: 甲2 is missing and the rest keep their order. The other build
  // keeps 4 of its 6.
  EXPECT_EQ(topTitles(ra->treeJson), (QStringList{QStringLiteral("甲1"), QStringLiteral("甲3"), QStringLiteral("甲4"), QStringLiteral("甲5")}));
  EXPECT_EQ(topTitles(rb->treeJson).size(), 4);
}

TEST_F(LocalTreeBuild, FailuresOfTheWholeBuild) {
  MedicalAiParserService gateway(deps());
  TreeBuildRequest r;
  r.text = document(3, {1, 2, 3});
  auto failure = [&gateway](const TreeBuildRequest& request) -> QString {
    try {
      awaitTask(gateway.buildKnowledgeTree(request));
      return QStringLiteral("built");
    } catch (const AiPrivacyNotAllowedException& e) {
      // The prefix marks the exception's type, so the comparison below fails if the right text
      // arrives in another kind of exception.
      return QStringLiteral("consent:") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
  };
  EXPECT_EQ(failure(r), tree::allChunksFailedText());
  // Three calls for three chunks: a chunk answered with a 500 is not asked for again.
  EXPECT_EQ(backend.chunks.size(), 3);
  // Without the consent not even the plan (which carries the document) is asked for.
  backend.paths.clear();
  consent = false;
  EXPECT_EQ(failure(r), QStringLiteral("consent:") + MedicalAiParserService::consentMissingText());
  EXPECT_TRUE(backend.paths.isEmpty());
}

// The server build's poll: failures in a row end it only when there are 150 of them.
TEST_F(LocalTreeBuild, ServerPollToleratesFailuresUntilTheLimit) {
  // Overrides the fixture's choice of the local build.
  prefs->setBool(tree::kServerBuildKey, true);
  int polls = 0;
  hz::test::FakeTransport fake([&polls](const net::HttpRequest& request) {
    // Compares the whole path, so only the submit matches; the result requests fall through and
    // are counted as polls.
    if (request.url.path() == QLatin1String("/api/build_tree_v2"))
      return hz::test::FakeTransport::json(200, R"({"job_id":"j 1"})");
    ++polls;
    // Poll 150 comes after 149 failures, one short of the limit. Its answer starts the count again
    // although "half" is no number.
    if (polls == 150) return hz::test::FakeTransport::json(200, R"({"status":"running","pct":"half"})");
    // Odd polls get a 503 and even ones a lost connection, so the limit is reached only if both
    // kinds count in the same row.
    if (polls % 2 == 1) return hz::test::FakeTransport::json(503, "{}");
    net::HttpResponse lost;
    lost.networkError = true;
    lost.errorText = QStringLiteral("Connection refused");
    return lost;
  });
  AiGatewayDeps d = deps();
  d.transport = &fake;
  // No wait between polls, or 300 of them would make the test slow.
  d.limits.tree.pollIntervalMs = 0;
  MedicalAiParserService gateway(d);
  TreeBuildRequest r;
  r.text = QStringLiteral("t");
  try {
    awaitTask(gateway.buildKnowledgeTree(r));
    ADD_FAILURE() << "the build did not end";
  } catch (const std::runtime_error& e) {
    // Poll 300 is even, so the last failure is the lost connection, and its text ends the message.
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("网络长时间不可用，建树结果暂时取不回: Connection refused"));
  }
  // 149 failures, one answer (even without a usable percentage), then 150 more.
  EXPECT_EQ(polls, 300);
  // Request 0 is the submit and request 1 the first poll. The space in the job id "j 1" must go
  // out as %20.
  EXPECT_EQ(fake.requests.at(1).url.query(QUrl::FullyEncoded), QStringLiteral("id=j%201"));
}

TEST(TreeText, Chunking) {
  const QString exact(12000, QLatin1Char('a'));
  // A text of exactly the limit is not split.
  EXPECT_EQ(tree::smartChunkMarkdown(exact, 12000), QStringList{exact});
  // 12,001 characters of short lines under headings: two chunks cut at a line, the second
  // one starting with the headings in force.
  QString text = QStringLiteral("# 总论\n## 第一节\n");
  while (text.size() < 12001) text += QStringLiteral("句子。\n");
  text.truncate(12001);
  const QStringList chunks = tree::smartChunkMarkdown(text, 12000);
  ASSERT_EQ(chunks.size(), 2);
  EXPECT_TRUE(chunks[1].startsWith(QStringLiteral("# 总论\n## 第一节\n"))) << chunks[1].left(40).toStdString();
  // The line feed at the cut belongs to neither chunk.
  EXPECT_TRUE(chunks[0].endsWith(QStringLiteral("句子。")));
  // A single line over the limit stays whole.
  const QString longLine(300, QLatin1Char('b'));
  EXPECT_EQ(tree::smartChunkMarkdown(QStringLiteral("x\n") + longLine + QStringLiteral("\ny"), 100),
            (QStringList{QStringLiteral("x"), longLine, QStringLiteral("y")}));
}

TEST(TreeText, MergeByTitleKey) {
  EXPECT_EQ(tree::titleKey(QStringLiteral("第一章 心脏")), QStringLiteral("心脏"));
  EXPECT_EQ(tree::titleKey(QStringLiteral("一、心脏")), QStringLiteral("心脏"));
  // The key drops the numbering, spaces and closing colon, turns full-width letters into plain
  // ones and lowers their case.
  EXPECT_EQ(tree::titleKey(QStringLiteral("（2）Ｈｅａｒｔ　Failure：")), QStringLiteral("heartfailure"));
  base::Json target = base::Json::parse(R"([{"title":"第一章 心脏","content":"甲"}])");
  // 一、心脏 has the same key as 第一章 心脏, so its content and children join the existing node, which
  // keeps its own title. The 3 is no node and is skipped.
  tree::mergeNodes(target, base::Json::parse(R"([{"title":"一、心脏","content":"乙","children":[{"title":"瓣膜"}]}, 3])"));
  // 乙 is already in the content and is not added twice; 血管 has a new key and becomes a node at the
  // end.
  tree::mergeNodes(target, base::Json::parse(R"([{"title":"心脏","content":"乙"}, {"title":"血管"}])"));
  EXPECT_EQ(target.dump(), R"([{"title":"第一章 心脏","content":"甲\n乙","children":[{"title":"瓣膜"}]},{"title":"血管"}])");
}

TEST(TreeText, CleaningModelOutput) {
  // The result is written out anew from the parsed tree, which is why the space after the colon is
  // gone.
  EXPECT_EQ(tree::ensureValidTreeJson(QStringLiteral("<think>\n想一想\n</think>\n```json\n{\"root_title\": \"a\"}\n```")),
            QStringLiteral(R"({"root_title":"a"})"));
  // Cut off in the third node: the first two are kept.
  EXPECT_EQ(tree::ensureValidTreeJson(QStringLiteral(R"({"root_title":"r","nodes":[{"title":"一"},{"title":"二","children":[]},{"title":"三)")),
            QStringLiteral(R"({"root_title":"r","nodes":[{"title":"一"},{"title":"二","children":[]}]})"));
  // Text without any JSON raises an error; it does not pass as an empty tree.
  EXPECT_THROW(tree::ensureValidTreeJson(QStringLiteral("不是 JSON")), std::runtime_error);
}

}  // namespace
}  // namespace hz::ai
