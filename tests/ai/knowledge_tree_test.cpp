// The server knowledge-tree build against the stand-in: its outcomes, the job's progress, a
// submit that timed out, a job that never ends and a stand-in restarted mid-build; and one
// local build through the stand-in's own prompt, plan and structure services.
#include "ai_stand_in.h"

#include "ai/core/import_progress.h"
#include "ai/core/tree_build_request.h"
#include "base/async_scope.h"
#include "support/test_env.h"

namespace hz::ai::test {
namespace {

using hz::test::awaitTask;

class TreeBuild : public AiStandIn {
 protected:
  AiGatewayDeps deps() {
    AiGatewayDeps d = gatewayDeps();
    d.limits.tree.pollIntervalMs = 30;
    d.limits.tree.pollTimeoutMs = 2000;
    d.limits.tree.submitTimeoutMs = 400;
    d.limits.tree.progressPollMs = 100;
    return d;
  }

  static TreeBuildRequest request(const QString& text, const QString& logicMode = QStringLiteral("textbook")) {
    TreeBuildRequest r;
    r.text = text;
    r.specialty = QStringLiteral("内科学");
    r.fileName = QStringLiteral("03_心脏病学_v2.pdf");
    r.logicMode = logicMode;
    return r;
  }

  // "ok:<tree>" or "error:<message>".
  static QString outcome(MedicalAiParserService& gateway, TreeBuildRequest r) {
    try {
      return QStringLiteral("ok:") + awaitTask(gateway.buildKnowledgeTree(std::move(r))).treeJson;
    } catch (const std::exception& e) {
      return QStringLiteral("error:") + QString::fromUtf8(e.what());
    }
  }
};

const QString kText = QStringLiteral("# 心脏\n## 心力衰竭\n呼吸困难：左心衰的主要表现\n- 水肿\n# 血管\n动脉粥样硬化");
const QString kTree = QStringLiteral(
    R"({"root_title":"心脏病学","nodes":[{"title":"心脏","content":"","children":[{"title":"心力衰竭","content":"","children":[)"
    R"({"title":"呼吸困难","content":"左心衰的主要表现","children":[]},{"title":"水肿","content":"","children":[]}]}]},)"
    R"({"title":"血管","content":"","children":[{"title":"动脉粥样硬化","content":"","children":[]}]}]})");

TEST_F(TreeBuild, ServerBuildOutcomes) {
  struct Case {
    QString marker;
    QString want;
    int submits;
    int polls;
  };
  const QString jobError = QStringLiteral("error:服务端建树失败: stand-in build failure");
  const Case cases[] = {
      {QString(), QStringLiteral("ok:") + kTree, 1, 3},
      // The tree comes with the submit's answer.
      {QStringLiteral("#STANDIN:TREENOW"), QStringLiteral("ok:") + kTree, 1, 0},
      // A numeric job id is taken as its text.
      {QStringLiteral("#STANDIN:JOBNUMBER"), QStringLiteral("ok:") + kTree, 1, 3},
      // An unknown status keeps the poll going.
      {QStringLiteral("#STANDIN:TREEODD"), QStringLiteral("ok:") + kTree, 1, 5},
      {QStringLiteral("#STANDIN:TREEERROR"), jobError, 1, 3},
      {QStringLiteral("#STANDIN:TREENOTREE"), QStringLiteral("error:服务端建树返回格式不对"), 1, 3},
      {QStringLiteral("#STANDIN:500"), QStringLiteral(R"(error:服务端建树失败: HTTP 500 {"error":"stand-in failure"})"), 1, 0},
      {QStringLiteral("#STANDIN:NOJOB"), QStringLiteral(R"(error:服务端建树返回格式不对: {"queued":true})"), 1, 0},
      // The submit timed out: the job may exist, so it is not submitted a second time.
      {QStringLiteral("#STANDIN:SLOW"), QStringLiteral("error:请求超时 (400 ms)"), 1, 0},
  };
  MedicalAiParserService gateway(deps());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker.toStdString());
    clearLog();
    QStringList ids;
    TreeBuildRequest r = request(kText + QLatin1Char(' ') + c.marker);
    r.onJobId = [&ids](const QString& id) { ids.append(id); };
    EXPECT_EQ(outcome(gateway, std::move(r)), c.want);
    EXPECT_EQ(requestCount("/api/build_tree_v2"), c.submits);
    EXPECT_EQ(requestCount("/api/build_tree_v2/result"), c.polls);
    EXPECT_EQ(ids.size(), c.polls > 0 ? 1 : 0);
    if (c.marker.endsWith(QLatin1String("JOBNUMBER"))) {
      ASSERT_EQ(ids.size(), 1);
      EXPECT_GT(ids.first().toLongLong(), 0) << ids.first().toStdString();
    }
  }
  // Nothing is submitted without the consent.
  clearLog();
  privacy->setAiDataUploadAllowed(false);
  EXPECT_EQ(outcome(gateway, request(kText)), QStringLiteral("error:") + MedicalAiParserService::consentMissingText());
  EXPECT_EQ(requests().size(), 0u);
}

TEST_F(TreeBuild, SubmitBodyAndProgressOfASlideDeck) {
  MedicalAiParserService gateway(deps());
  ImportProgress progress;
  TreeBuildRequest r = request(kText, QStringLiteral("ppt"));
  r.modelId = QStringLiteral("deepseek-chat");
  r.progress = &progress;
  QStringList labels;
  QObject::connect(&progress, &ImportProgress::changed, [&] {
    if (labels.isEmpty() || labels.last() != progress.label()) labels.append(progress.label());
  });
  awaitTask(gateway.buildKnowledgeTree(std::move(r)));
  const base::Json log = requests();
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0]["body"], base::toStd(QStringLiteral(R"({"text":"%1","doc":"03_心脏病学_v2.pdf","specialty":"内科学",)"
                                                       R"("model":"deepseek-chat","logic_mode":"ppt","async":true})")
                                            .arg(QString(kText).replace(QLatin1Char('\n'), QStringLiteral("\\n")))));
  // The job's "课本骨架" label reads "PPT结构" for a slide deck; the bar stays in the build band.
  EXPECT_EQ(labels, QStringList{QStringLiteral("正在按PPT结构生成知识树…")});
  EXPECT_DOUBLE_EQ(progress.reported(), 0.6);
}

TEST_F(TreeBuild, AJobThatKeepsRunningEndsAtTheLimit) {
  AiGatewayDeps d = deps();
  d.limits.tree.jobLifetimeMs = 600;
  MedicalAiParserService gateway(d);
  EXPECT_EQ(outcome(gateway, request(kText + QStringLiteral(" #STANDIN:TREESTUCK"))),
            QStringLiteral("error:") + tree::jobTooLongText());
  EXPECT_GE(requestCount("/api/build_tree_v2/result"), 5);
}

TEST_F(TreeBuild, AResumedJobIdGoesOutWhole) {
  MedicalAiParserService gateway(deps());
  TreeBuildRequest r = request(kText);
  r.jobId = QStringLiteral("job-1&id=job-2#x y+z");
  EXPECT_EQ(outcome(gateway, std::move(r)), QStringLiteral("error:") + tree::jobGoneText());
  const base::Json log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/api/build_tree_v2/result");
  EXPECT_EQ(log[0]["params"], (base::Json{{"id", "job-1&id=job-2#x y+z"}}));
}

TEST_F(TreeBuild, ARestartedStandInForgetsTheJob) {
  // Its own server, taking guests: the fixture's session belongs to the shared one.
  hz::test::StandInBackend own({QStringLiteral("--allow-guest-ai")});
  ASSERT_TRUE(own.start());
  AiGatewayDeps d = deps();
  d.baseUrl = own.baseUrl();
  d.limits.tree.pollIntervalMs = 100;  // within the guests' rate
  MedicalAiParserService gateway(d);
  awaitTask(client->signOut());
  privacy->setAiDataUploadAllowed(true);
  QString jobId;
  std::optional<QString> result;
  base::AsyncScope scope;
  TreeBuildRequest r = request(kText + QStringLiteral(" #STANDIN:TREESTUCK"));
  r.onJobId = [&jobId](const QString& id) { jobId = id; };
  scope.spawn([](MedicalAiParserService& g, TreeBuildRequest req, std::optional<QString>& out) -> base::Task<> {
    try {
      co_await g.buildKnowledgeTree(std::move(req));
      out = QStringLiteral("ok");
    } catch (const std::exception& e) {
      out = QString::fromUtf8(e.what());
    }
  }(gateway, std::move(r), result));
  ASSERT_TRUE(hz::test::waitUntil([&] { return !jobId.isEmpty(); }, 5000));
  ASSERT_TRUE(own.restart());
  ASSERT_TRUE(hz::test::waitUntil([&] { return result.has_value(); }, 10000));
  EXPECT_EQ(*result, tree::jobGoneText());
}

TEST_F(TreeBuild, LocalBuildThroughTheStandInServices) {
  prefs->setBool(tree::kServerBuildKey, false);
  AiGatewayDeps d = deps();
  d.limits.tree.chunkChars = 100;
  MedicalAiParserService gateway(d);
  ImportProgress progress;
  // Three sections that do not fit two to a chunk.
  const QString filler(60, QChar(0x8840));
  TreeBuildRequest r = request(QStringLiteral("# 心脏\n## 心力衰竭\n%1\n# 血管\n## 动脉\n%1\n# 肾脏\n## 肾小球\n%1").arg(filler));
  r.progress = &progress;
  const TreeBuildResult result = awaitTask(gateway.buildKnowledgeTree(std::move(r)));
  EXPECT_EQ(requestCount("/api/build_tree_v2"), 0);
  EXPECT_EQ(requestCount("/api/build_plan"), 1);
  EXPECT_EQ(requestCount("/api/llm/chat"), 3);
  EXPECT_EQ(requestCount("/api/enforce_key_value"), 1);
  const auto tree = base::parseJson(result.treeJson);
  ASSERT_TRUE(tree);
  EXPECT_EQ((*tree)["root_title"], "心脏");  // the plan's title
  QStringList tops;
  for (const base::Json& n : (*tree)["nodes"]) tops.append(base::jsonString(n, "title"));
  // A chunk of one section whose answer lacks that section is hung under it.
  EXPECT_EQ(tops, (QStringList{QStringLiteral("心力衰竭"), QStringLiteral("动脉"), QStringLiteral("肾小球")}));
  EXPECT_TRUE(result.incompleteChunks.isEmpty());
  EXPECT_EQ(progress.phase(), ImportPhase::Structure);
}

}  // namespace
}  // namespace hz::ai::test
