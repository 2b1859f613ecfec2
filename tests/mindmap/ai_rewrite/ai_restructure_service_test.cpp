// The restructure passes with a scripted rewrite call: screening and packing by size, the
// progress steps, at most three requests in flight, the missing-title warnings and how each
// failing pass is turned into a warning.
#include "mindmap/ai_rewrite/ai_restructure_service.h"

#include "base/await.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace hz::mindmap {
namespace {

using hz::test::awaitTask;

// The JSON of one topic without title takes 41 characters: the title fills the rest.
AiRewriteGroup rsGroup(int index, int size) {
  AiRewriteGroup g;
  g.id = QStringLiteral("g%1").arg(index);
  g.rootNodeId = QStringLiteral("r%1").arg(index);
  g.rootTitle = QStringLiteral("<b>组%1</b>").arg(index);
  // A size of 4000 gives a title of 3959 letters. The size must not be below 41, or the count
  // would be negative.
  g.nodes.emplace_back(QStringLiteral("n%1").arg(index), QString(size - 41, QLatin1Char('x')));
  return g;
}

// All nodes get the same id, so tests built on this helper can compare titles and content but
// cannot tell topics apart by id.
RavelNode rsNode(const QString& title, std::vector<RavelNode> children = {}) {
  RavelNode n(QStringLiteral("id"), title);
  n.children = std::move(children);
  return n;
}

// A rewrite call that answers after `delayMs(index of the call)` by `answer`, counting calls
// and the requests in flight at once.
struct ScriptedCall {
  // May throw to play a failing request; the exception then leaves through the task like that of a
  // real call.
  std::function<AiRewriteResult(std::vector<AiRewriteGroup>&, const QString&)> answer;
  std::function<int(int)> delayMs = [](int) { return 1; };
  int calls = 0, inFlight = 0, maxInFlight = 0;
  QStringList instructions;

  AiRewriteCall bind() {
    // Groups and instruction are taken by value, since references could dangle once the coroutine
    // is suspended. It reaches the counters through the captured pointer, so the ScriptedCall and
    // the returned callable must both live until the task ends.
    return [this](std::vector<AiRewriteGroup> groups, QString instruction) -> base::Task<AiRewriteResult> {
      // Numbered before the wait, so delayMs goes by the order in which calls start and not by the
      // order in which they answer.
      const int n = calls++;
      instructions << instruction.section(QLatin1Char('\n'), 0, 0);
      maxInFlight = std::max(maxInFlight, ++inFlight);
      co_await base::sleepFor(std::chrono::milliseconds(delayMs(n)));
      // Counted down before the answer runs: a throwing answer would otherwise leave the count too
      // high for later calls.
      --inFlight;
      co_return answer(groups, instruction);
    };
  }
};

// Hands every group back with its own topics as the rewrite, so no title goes missing and the
// tests see no warnings about content.
AiRewriteResult rsEcho(std::vector<AiRewriteGroup>& groups, const QString&) {
  AiRewriteResult r;
  for (AiRewriteGroup& g : groups) {
    g.rewritten = g.nodes;
    r.groups.push_back(g);
  }
  return r;
}

// Tells the two passes apart by the opening words of the instruction. If that wording changes,
// dedupe calls are taken for order calls and the scripted answers no longer fit.
bool rsIsDedupe(const QString& instruction) { return instruction.startsWith(QStringLiteral("【本次只做去重")); }

TEST(AiRestructure, PacksBySize) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    std::vector<std::vector<size_t>> batches;
  };
  // A shared batch holds up to 7000: 4000 + 3000 just fits, 7001 does not. Only neighbours are
  // joined, so 100 and 200 stay apart with 9000 between them, and the batches keep the order of
  // the input.
  const Case cases[] = {
      {"4000 and 3000 share a batch", {4000, 3000}, {{0, 1}}},
      {"4000 and 3001 do not", {4000, 3001}, {{0}, {1}}},
      {"9000 stands alone even after a small one", {100, 9000, 200}, {{0}, {1}, {2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AiRestructureService::pack(c.sizes), c.batches);
  }
  // Ties the 41 in rsGroup to the real measure. If the JSON form changes, this check shows that
  // the exact sizes used in the other tests have shifted.
  EXPECT_EQ(AiRestructureService::groupSize(rsGroup(0, 4000)), 4000);
}

TEST(AiRestructure, ProgressStepsPerPassAndBatch) {
  struct Case {
    const char* name;
    bool dedupe;
    QString progress;
  };
  // Two groups of 4000 exceed a shared batch, so each pass sends two: 2 steps without dedupe, 2 +
  // 2 = 4 with it. The first report comes at 0, then one follows per finished batch.
  const Case cases[] = {{"with dedupe", true, "0/4 1/4 2/4 3/4 4/4"}, {"without", false, "0/2 1/2 2/2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCall call;
    call.answer = rsEcho;
    QStringList progress;
    const AiRewriteResult r = awaitTask(AiRestructureService::run(call.bind(), c.dedupe, {rsGroup(0, 4000), rsGroup(1, 4000)},
                                                                  [&](int d, int t) { progress << QStringLiteral("%1/%2").arg(d).arg(t); }));
    EXPECT_EQ(progress.join(QLatin1Char(' ')), c.progress);
    EXPECT_EQ(call.calls, c.dedupe ? 4 : 2);
    EXPECT_EQ(r.groups.size(), 2u);
  }
}

TEST(AiRestructure, OversizedGroupsAreSkippedUnsent) {
  ScriptedCall call;
  call.answer = rsEcho;
  int progressCalls = 0;
  // One above the largest size that is sent.
  AiRewriteGroup big = rsGroup(0, 15001);
  // 18 characters, two more than the warning shows: the expected text ends after the sixteenth.
  big.rootTitle = QStringLiteral("一二三四五六七八九十一二三四五六七八");
  const AiRewriteResult r = awaitTask(
      AiRestructureService::run(call.bind(), true, {big, rsGroup(1, 15002)}, [&](int, int) { ++progressCalls; }));
  EXPECT_TRUE(r.groups.empty());
  EXPECT_EQ(call.calls, 0);
  // With nothing to send, not even a first report at 0 is made.
  EXPECT_EQ(progressCalls, 0);
  ASSERT_EQ(r.warnings.size(), 2);
  EXPECT_EQ(r.warnings[0], QStringLiteral("「一二三四五六七八九十一二三四五六」下面内容太多，单次放不下，已跳过；可以把固定层级调深一级再试"));

  // 15000 itself is sent.
  const AiRewriteResult fits = awaitTask(AiRestructureService::run(call.bind(), false, {rsGroup(0, 15000)}, {}));
  EXPECT_EQ(fits.groups.size(), 1u);
}

TEST(AiRestructure, AtMostThreeInFlightAndInputOrder) {
  ScriptedCall call;
  call.answer = rsEcho;
  // Later batches answer first.
  call.delayMs = [](int n) { return 60 - 10 * n; };
  std::vector<AiRewriteGroup> groups;
  // Two groups of 6000 never share a batch, so there are five requests with delays of 60, 50, 40,
  // 30 and 20 ms. The third answers before the first, yet the result must be in input order.
  for (int i = 0; i < 5; ++i) groups.push_back(rsGroup(i, 6000));
  const AiRewriteResult r = awaitTask(AiRestructureService::run(call.bind(), false, groups, {}));
  EXPECT_EQ(call.maxInFlight, 3);
  QStringList ids;
  for (const AiRewriteGroup& g : r.groups) ids << g.id;
  EXPECT_EQ(ids, (QStringList{"g0", "g1", "g2", "g3", "g4"}));
}

TEST(AiRestructure, MissingTitles) {
  std::vector<RavelNode> old;
  for (int i = 0; i < 10; ++i) old.push_back(rsNode(QStringLiteral("主题 %1号").arg(i)));
  // A topic without a title has nothing to search for and is not reported.
  old.push_back(rsNode(QString()));
  // Markup and white space are dropped before the search, and content counts as well as titles:
  // this one becomes 藏在内容 and is found in 藏在内容里.
  old.push_back(rsNode(QStringLiteral("<b>藏在 内容</b>")));
  // Found inside the longer title 大部分标题: being contained is enough.
  old.push_back(rsNode(QStringLiteral("部分")));
  std::vector<RavelNode> fresh{rsNode(QStringLiteral("大部分标题"))};
  fresh[0].content = QStringLiteral("藏在内容里");
  const QStringList missing = AiRestructureService::missingTitles(old, fresh);
  ASSERT_EQ(missing.size(), 10);
  // The reported title keeps its space, although the comparison ignores it.
  EXPECT_EQ(missing[0], QStringLiteral("主题 0号"));

  // The warning lists eight and counts the rest; eight have no ending.
  for (int count : {10, 8}) {
    SCOPED_TRACE(count);
    ScriptedCall call;
    call.answer = [](std::vector<AiRewriteGroup>& groups, const QString&) {
      AiRewriteResult r;
      // One unrelated title replaces all the old ones, so each of the count topics is missing.
      groups[0].rewritten = {rsNode(QStringLiteral("新"))};
      r.groups.push_back(groups[0]);
      return r;
    };
    AiRewriteGroup g = rsGroup(0, 100);
    g.rootTitle = QStringLiteral("心脏");
    g.nodes.clear();
    for (int i = 0; i < count; ++i) g.nodes.push_back(rsNode(QStringLiteral("t%1").arg(i)));
    const AiRewriteResult r = awaitTask(AiRestructureService::run(call.bind(), false, {g}, {}));
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].rewritten[0].text, QStringLiteral("新"));
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_EQ(r.warnings[0], count == 10 ? QStringLiteral("「心脏」重排后找不到这些主题：t0、t1、t2、t3、t4、t5、t6、t7 等 10 个")
                                         : QStringLiteral("「心脏」重排后找不到这些主题：t0、t1、t2、t3、t4、t5、t6、t7"));
  }
}

// Each pass failing or not: what the groups carry and what the warnings say.
TEST(AiRestructure, FailedPassesBecomeWarnings) {
  struct Case {
    const char* name;
    bool dedupeFails, orderFails;
    QString groups;  // group id: first new title
    QString warningStart;
    bool throws;
  };
  // In the second case g1 is absent from the result: dedupe changed only g0 and ordering failed
  // for both, so g0 keeps its deduped form and g1 has nothing new to write. If no pass yields
  // anything, run() throws instead of returning warnings alone.
  const Case cases[] = {
      {"dedupe fails, order works", true, false, "g0:排g0,g1:排g1", "去重这一步失败（坏了），这几组直接做重排", false},
      {"dedupe works, order fails", false, true, "g0:去g0", "重排失败（坏了）：组0、组1", false},
      {"everything fails", true, true, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedCall call;
    call.answer = [&c](std::vector<AiRewriteGroup>& groups, const QString& instruction) {
      const bool dedupe = rsIsDedupe(instruction);
      // The warnings show only 坏了, without the leading "Exception: ". When run() itself throws,
      // the text arrives whole.
      if (dedupe ? c.dedupeFails : c.orderFails) throw std::runtime_error("Exception: 坏了");
      AiRewriteResult r;
      for (AiRewriteGroup& g : groups) {
        // The dedupe pass changes only the first group.
        if (dedupe && g.id != QStringLiteral("g0")) continue;
        g.rewritten = {rsNode((dedupe ? QStringLiteral("去") : QStringLiteral("排")) + g.id)};
        // Puts the old titles into the content of the new topic, where the search for missing
        // titles finds them. Without it, 排g0 alone would add a warning about lost topics.
        if (!dedupe) g.rewritten[0].content = AiRewriteService::outline(g.nodes);
        r.groups.push_back(g);
      }
      return r;
    };
    try {
      const AiRewriteResult r = awaitTask(AiRestructureService::run(call.bind(), true, {rsGroup(0, 100), rsGroup(1, 100)}, {}));
      // Reaching this point means that run() returned, so a case that should throw fails here; the
      // handler below checks the opposite.
      EXPECT_FALSE(c.throws);
      QStringList got;
      for (const AiRewriteGroup& g : r.groups) got << g.id + QLatin1Char(':') + g.rewritten[0].text;
      EXPECT_EQ(got.join(QLatin1Char(',')), c.groups);
      ASSERT_FALSE(r.warnings.isEmpty());
      EXPECT_EQ(r.warnings[0], c.warningStart);
    } catch (const std::exception& e) {
      EXPECT_TRUE(c.throws);
      EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Exception: 坏了"));
    }
  }
}

// The order pass gets the deduped topics; a group the order reply leaves out keeps them.
TEST(AiRestructure, OrderPassWorksOnDedupedTopics) {
  ScriptedCall call;
  QStringList seenByOrder;
  call.answer = [&](std::vector<AiRewriteGroup>& groups, const QString& instruction) {
    AiRewriteResult r;
    if (rsIsDedupe(instruction)) {
      for (AiRewriteGroup& g : groups) {
        g.rewritten = {rsNode(QStringLiteral("合并") + g.id)};
        r.groups.push_back(g);
      }
      r.warnings << QStringLiteral("合了");
      return r;
    }
    for (AiRewriteGroup& g : groups) seenByOrder << g.nodes[0].text;
    r.warnings << QStringLiteral("排了");
    return r;
  };
  const AiRewriteResult r = awaitTask(AiRestructureService::run(call.bind(), true, {rsGroup(0, 100)}, {}));
  // The order pass receives as nodes what the dedupe pass returned as rewritten, not the long
  // title the group started with.
  EXPECT_EQ(seenByOrder, QStringList{"合并g0"});
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_EQ(r.groups[0].rewritten[0].text, QStringLiteral("合并g0"));
  // Warnings of a reply are passed on behind the name of their pass, dedupe first.
  EXPECT_EQ(r.warnings, (QStringList{"去重：合了", "重排：排了"}));
}

}  // namespace
}  // namespace hz::mindmap
