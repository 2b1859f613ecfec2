// Rewrites and restructures against the backend stand-in: each kind of instruction, the
// faults of the route (400, 502, a dropped title, an empty group, a slow answer), a run
// dropped while its request is under way, and no request at all without consent.
#include "ai/ai_stand_in.h"
#include "mindmap/ai_rewrite/ai_restructure_service.h"
#include "mindmap/ai_rewrite/ai_rewrite_apply.h"

#include "base/await.h"

namespace hz::mindmap {
namespace {

using hz::test::awaitTask;

// Prints titles, contents and children but no ids, because topics made from a reply get fresh ids
// that no expected text could name. Nested topics recurse, as in "钠 通道[快](开放)".
QString siShape(const std::vector<RavelNode>& nodes) {
  QStringList out;
  for (const RavelNode& n : nodes) {
    QString s = n.text;
    if (!n.content.isEmpty()) s += QLatin1Char('[') + n.content + QLatin1Char(']');
    if (!n.children.empty()) s += QLatin1Char('(') + siShape(n.children) + QLatin1Char(')');
    out << s;
  }
  return out.join(QLatin1Char(','));
}

class RewriteStandIn : public ai::test::AiStandIn {
 protected:
  std::unique_ptr<ai::MedicalAiParserService> gateway;

  void SetUp() override {
    AiStandIn::SetUp();
    ai::AiGatewayDeps d = gatewayDeps();
    // Short enough for the slow answer to run into it without holding up the suite. The number
    // shows up again in the expected text "请求超时 (400 ms)", so both change together.
    d.limits.rewriteTimeoutMs = 400;
    gateway = std::make_unique<ai::MedicalAiParserService>(d);
  }

  // The ions under a root whose title may carry a fault marker.
  static MindMapDocument ions(const QString& rootTitle) {
    MindMapDocument doc;
    doc.rootNode = RavelNode(QStringLiteral("r"), rootTitle);
    RavelNode a(QStringLiteral("a"), QStringLiteral("<b>离子</b>"));
    // "钠 通道" and "钠通道" differ only by a space and are the pair the dedupe pass merges. Each has
    // its own content and only the first has a child, so the merged "钠 通道[快；失活](开放)" shows that
    // nothing of either was lost.
    RavelNode na(QStringLiteral("n1"), QStringLiteral("钠 通道"));
    na.content = QStringLiteral("快");
    na.children.emplace_back(QStringLiteral("o"), QStringLiteral("开放"));
    RavelNode na2(QStringLiteral("n2"), QStringLiteral("钠通道"));
    na2.content = QStringLiteral("失活");
    a.children = {na, RavelNode(QStringLiteral("k"), QStringLiteral("钾通道")), na2, RavelNode(QStringLiteral("c"), QStringLiteral("钙泵"))};
    doc.rootNode.children.push_back(a);
    return doc;
  }
};

TEST_F(RewriteStandIn, RestructureRuns) {
  struct Case {
    const char* name;
    const char* marker;
    bool dedupe;
    QString nodes;     // the group's new topics
    QString warnings;
    QString error;
  };
  const Case cases[] = {
      {"dedupe then reorder", "", true, "钙泵,钾通道,钠 通道[快；失活](开放)", "去重：合并了 1 个重复主题", ""},
      {"reorder alone", "", false, "钙泵,钠通道[失活],钾通道,钠 通道[快](开放)", "", ""},
      {"a dropped title warns and still returns the group", " #STANDIN:DROPTITLE", false, "钠通道[失活],钾通道,钠 通道[快](开放)",
       "「离子」重排后找不到这些主题：钙泵", ""},
      {"a failed dedupe pass: the reorder of the original", " #STANDIN:DEDUPE502", true, "钙泵,钠通道[失活],钾通道,钠 通道[快](开放)",
       "去重这一步失败（AI 改写失败（HTTP 502）），这几组直接做重排", ""},
      {"a failed reorder pass: the deduped topics", " #STANDIN:ORDER502", true, "钠 通道[快；失活](开放),钾通道,钙泵",
       "去重：合并了 1 个重复主题|重排失败（AI 改写失败（HTTP 502））：离子", ""},
      {"an empty group changes nothing", " #STANDIN:EMPTYNODES", false, "", "", ""},
      {"every pass failing fails the run", " #STANDIN:502", true, "", "", "AI 改写失败（HTTP 502）"},
      {"400 with its detail", " #STANDIN:400", false, "", "", "改写请求不完整（演示）"},
      {"a slow answer times out", " #STANDIN:SLOW", false, "", "", "请求超时 (400 ms)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MindMapDocument doc = ions(QStringLiteral("生理") + QString::fromUtf8(c.marker));
    try {
      const AiRewriteResult r = awaitTask(
          AiRestructureService::run(AiRewriteService::callOf(*gateway), c.dedupe, restructureGroups(doc, 1), {}));
      EXPECT_TRUE(c.error.isEmpty());
      // A run may succeed without any group, as with the empty node list. The check for an empty
      // result keeps the index valid and compares such a run with an empty string.
      EXPECT_EQ(r.groups.empty() ? QString() : siShape(r.groups[0].rewritten), c.nodes);
      EXPECT_EQ(r.warnings.join(QLatin1Char('|')), c.warnings);
    } catch (const std::exception& e) {
      // Compares the text meant for the user, made from the exception in flight, so it has to be
      // called inside the handler. The raw what() is only printed when the check fails.
      EXPECT_EQ(AiRewriteService::errorText(std::current_exception()), c.error) << e.what();
    }
  }
}

TEST_F(RewriteStandIn, RewriteOfChosenTopics) {
  const MindMapDocument doc = ions(QStringLiteral("生理 #STANDIN:UNKNOWNID"));
  // The two chosen topics are not neighbours, since n2 stands between them in the map, yet they
  // share a parent and form one group.
  const RewritePlan plan = planRewrite(doc, {QStringLiteral("k"), QStringLiteral("c")});
  struct Case {
    const char* instruction;
    QString nodes;
    QString warnings;
  };
  // The two rows get the same topics back and differ in the instruction alone. The one asking to
  // fill in missing channels brings a warning that added content comes from the AI.
  const Case cases[] = {{"归为一类", "归纳：离子(钾通道,钙泵)", ""}, {"请补充遗漏的通道", "归纳：离子(钾通道,钙泵)", "补充的内容来自 AI，请核实"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instruction);
    const AiRewriteResult r = awaitTask(AiRewriteService::rewrite(*gateway, plan.groups, QString::fromUtf8(c.instruction)));
    ASSERT_EQ(r.groups.size(), 1u);  // the unknown group is ignored
    EXPECT_EQ(siShape(r.groups[0].rewritten), c.nodes);
    EXPECT_EQ(r.warnings.join(QLatin1Char('|')), c.warnings);
  }
}

TEST_F(RewriteStandIn, NothingLeavesWithoutConsent) {
  privacy->setAiDataUploadAllowed(false);
  const MindMapDocument doc = ions(QStringLiteral("生理"));
  try {
    awaitTask(AiRewriteService::rewrite(*gateway, restructureGroups(doc, 1), QStringLiteral("归为一类")));
    // Reached only if the rewrite went through. Without this line a run that throws nothing would
    // pass unnoticed, because the text check sits in the handler.
    ADD_FAILURE() << "a rewrite without consent";
  } catch (const ai::AiPrivacyNotAllowedException& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), AiRewriteService::consentMissingText());
  }
  EXPECT_EQ(requestCount("/api/rewrite_nodes"), 0);
  // The text names the way to the switch as it is here.
  EXPECT_TRUE(AiRewriteService::consentMissingText().contains(QStringLiteral("「设置 > 隐私与安全」")));
}

// A run whose owner goes while the request is under way never comes back.
TEST_F(RewriteStandIn, DroppedRunNeverResumes) {
  // Builds the gateway again without the 400 ms limit from SetUp. With that limit a timeout could
  // end the request by itself, and the flag would stay false without the dropped scope having done
  // anything.
  ai::AiGatewayDeps d = gatewayDeps();
  gateway = std::make_unique<ai::MedicalAiParserService>(d);
  const MindMapDocument doc = ions(QStringLiteral("生理 #STANDIN:SLOW"));
  bool resumed = false;
  auto scope = std::make_unique<base::AsyncScope>();
  // The lambda captures nothing and takes all it needs as parameters. Parameters live in the
  // coroutine's frame, while captures would live in the lambda object, a temporary that is gone
  // after this statement although the coroutine is still suspended. The gateway and the flag go by
  // reference and outlive the scope.
  scope->spawn([](ai::MedicalAiParserService& g, std::vector<AiRewriteGroup> groups, bool& flag) -> base::Task<> {
    base::Task<AiRewriteResult> running = AiRestructureService::run(AiRewriteService::callOf(g), true, std::move(groups), {});
    co_await std::move(running);
    flag = true;
  }(*gateway, restructureGroups(doc, 1), resumed));
  // The scope may go only once the request has arrived. Dropped earlier, the test would cover a
  // run that had not sent anything yet.
  ASSERT_TRUE(hz::test::waitUntil([&] { return requestCount("/api/rewrite_nodes") == 1; }, 3000));
  scope.reset();
  // Longer than the slow answer takes.
  awaitTask([]() -> base::Task<> { co_await base::sleepFor(std::chrono::milliseconds(2000)); }());
  EXPECT_FALSE(resumed);
  // The dedupe pass was the only request: the order pass was never sent.
  EXPECT_EQ(requestCount("/api/rewrite_nodes"), 1);
}

}  // namespace
}  // namespace hz::mindmap
