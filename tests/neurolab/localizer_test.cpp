/*
 * Checks two teaching exercises against the fixed case data behind them. In the localizer a
 * learner fills four steps (system, level, side, site), and the verdict compares only side and
 * site with the answer stored in the current case. In the bedside exercise exam items are revealed
 * one by one, and an item shows as abnormal only once revealed and only if the case holds a
 * finding for it. Both sessions refuse a second submission until they are reset, and both refuse
 * one while too little has been chosen or revealed.
 */
#include "neurolab/core/clinical.h"
#include "neurolab/core/localizer.h"
#include "neurolab/core/pathways.h"
#include "neurolab/core/structures.h"

#include <gtest/gtest.h>

using namespace hz::neurolab;

namespace {

// The rows are compared by position, so the order of the cases is part of the contract: the other
// localizer tests pick cases by index, and the header text counts along the same order.
TEST(LocalizerCases, SixCasesWithTheirAnswers) {
  struct Want {
    const char* id;
    const char* side;
    const char* site;
    const char* siteName;
    int keySigns, negatives, principles;
    // True for the cases whose visual fields are to be shown. Here those are the chiasm and the
    // Meyer loop, the two lesions on the visual pathway.
    bool fields;
  } want[] = {
      {"loc_q_001", "左侧", "internal_capsule_posterior_limb", "左侧内囊后肢", 4, 3, 3, false},
      {"loc_q_002", "左侧", "medulla_lateral_wallenberg", "左侧延髓背外侧 (Wallenberg 区)", 5, 1, 4, false},
      {"loc_q_003", "左侧", "spinal_lateral_corticospinal", "胸髓 T4 节段左侧半横贯损伤 (Brown-Séquard)", 3, 3, 3, false},
      {"loc_q_004", "双侧", "anterior_white_commissure", "颈胸髓前白连合 (脊髓空洞症中央病损)", 2, 3, 2, false},
      {"loc_q_005", "正中双侧", "optic_chiasm", "视交叉正中部 (垂体大腺瘤压迫)", 2, 3, 3, true},
      {"loc_q_006", "左侧", "meyer_loop", "左侧迈尔袢 (Meyer Loop / 下部视辐射)", 2, 3, 2, true},
  };
  const auto& cases = localizerCases();
  // Must stop the test on a mismatch, since the loop below indexes both tables up to 5.
  ASSERT_EQ(cases.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const auto& q = cases[i];
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(q.id, QString::fromLatin1(want[i].id));
    EXPECT_EQ(q.answerSide, QString::fromUtf8(want[i].side));
    EXPECT_EQ(q.answerSiteId, QString::fromLatin1(want[i].site));
    EXPECT_EQ(q.answerSiteName, QString::fromUtf8(want[i].siteName));
    EXPECT_EQ(q.keySigns.size(), want[i].keySigns);
    EXPECT_EQ(q.negativeFindings.size(), want[i].negatives);
    EXPECT_EQ(q.principles.size(), want[i].principles);
    EXPECT_EQ(caseShowsVisualFields(q), want[i].fields);
    // The answer id has to resolve in the structure table too, because it is a key shared between
    // cases, structures and the buttons of the last step.
    EXPECT_NE(findStructure(q.answerSiteId), nullptr);
    EXPECT_FALSE(q.history.isEmpty() || q.explanation.isEmpty());
    // Each case is answered by exactly one structure button of the tree.
    int buttons = 0;
    // Index 3 is the site step. Each comparison adds 0 or 1, so a site offered twice would give 2
    // and an answer the learner cannot pick would give 0.
    for (const auto& c : localizerSteps()[3].choices) buttons += c.value == q.answerSiteId;
    EXPECT_EQ(buttons, 1);
  }
  // Ties the localizer to the visual field rules: a left Meyer loop lesion must blind the upper
  // right quadrant in both eyes, not in one.
  const auto& fields = simulateVisualDefect(cases[5].answerSiteId);
  EXPECT_TRUE(fields.leftEye.upperRightBlind && fields.rightEye.upperRightBlind);
}

// The side matches when either text contains the other. "双侧" is accepted for the stored "正中双侧",
// and "左侧病灶" is accepted for the stored "左侧". The site id gets no such leeway: a different case of
// one letter or a shortened id is wrong.
TEST(LocalizerAnswers, SideBySubstringSiteExactly) {
  const auto& cases = localizerCases();
  const auto& meyer = cases[5];
  const auto& chiasm = cases[4];
  struct Case {
    const NeuroLocalizerQuestion* q;
    const char* side;
    const char* site;
    bool right;
  } table[] = {
      {&meyer, "左侧", "meyer_loop", true},
      {&meyer, "右侧", "meyer_loop", false},
      {&meyer, "左侧", "optic_chiasm", false},
      {&meyer, "左侧", "Meyer_loop", false},
      {&meyer, "左侧", "meyer", false},
      {&chiasm, "双侧", "optic_chiasm", true},
      {&chiasm, "正中双侧", "optic_chiasm", true},
      {&chiasm, "左侧", "optic_chiasm", false},
      {&meyer, "", "meyer_loop", false},  // a blank side is never right
      {&cases[0], "左侧病灶", "internal_capsule_posterior_limb", true},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(std::string(c.side) + "/" + c.site);
    EXPECT_EQ(validateQuizAnswer(*c.q, QString::fromUtf8(c.side), QString::fromLatin1(c.site)), c.right);
  }
  // The rule also holds the other way round. An empty text is contained in any text, so a bare
  // substring test would accept every side for a case that has none stored.
  NeuroLocalizerQuestion noSide = meyer;
  noSide.answerSide.clear();
  EXPECT_FALSE(validateQuizAnswer(noSide, QStringLiteral("左侧"), QStringLiteral("meyer_loop")));
}

TEST(LocalizerSession, WalksChoosesSubmitsAndResets) {
  LocalizerSession s;
  EXPECT_EQ(s.headerText(), QStringLiteral("神经定位实战案例 (1/6)"));
  EXPECT_FALSE(s.canGoBack());
  EXPECT_TRUE(s.canGoForward());
  EXPECT_FALSE(s.canSubmit());
  // An empty optional means that no verdict was given, which differs from a verdict of false.
  EXPECT_FALSE(s.submit().has_value());

  // Steps 1 and 2 take no part in the verdict.
  struct Run {
    const char *system, *level, *side, *site;
    bool right;
  } runs[] = {
      {"中枢", "大脑", "左侧", "internal_capsule_posterior_limb", true},
      {"周围", "脊髓", "左侧", "internal_capsule_posterior_limb", true},
      {"中枢", "大脑", "右侧", "internal_capsule_posterior_limb", false},
  };
  for (const Run& r : runs) {
    // A submitted session ignores further choices, so each run has to unlock it first. The reset
    // stays on the same case, which is why the three rows can share one answer.
    s.reset();
    s.choose(0, QString::fromUtf8(r.system));
    s.choose(1, QString::fromUtf8(r.level));
    s.choose(2, QString::fromUtf8(r.side));
    // Three of the four steps are filled here, and the site is still required.
    EXPECT_FALSE(s.canSubmit());
    s.choose(3, QString::fromLatin1(r.site));
    ASSERT_TRUE(s.canSubmit());
    EXPECT_EQ(s.submit(), std::optional<bool>(r.right));
    EXPECT_TRUE(s.submitted());
    EXPECT_FALSE(s.submit().has_value()) << "one submission per working";
    s.choose(2, QStringLiteral("双侧"));
    EXPECT_EQ(s.choice(2), std::optional<QString>(QString::fromUtf8(r.side))) << "the tree is locked after submission";
  }
  // The stored site name already begins with "左侧", so putting the answer side in front of it again
  // would double the word.
  EXPECT_EQ(s.conclusionText(), QStringLiteral("标准定位结论：左侧内囊后肢")) << "the side is said once";

  // Leaving the case also lifts the lock of the last submission. A side is then chosen in the
  // second case, so that going back has something to clear.
  s.goForward();
  s.choose(2, QStringLiteral("左侧"));
  s.goBack();
  EXPECT_EQ(s.caseIndex(), 0);
  EXPECT_FALSE(s.choice(2).has_value()) << "changing the case clears the choices";
  // More steps than there are cases: from index 0 the walk must stop at 5, not run past the end or
  // wrap around.
  for (int i = 0; i < 10; ++i) s.goForward();
  EXPECT_EQ(s.caseIndex(), 5);
  EXPECT_FALSE(s.canGoForward());
  EXPECT_EQ(s.headerText(), QStringLiteral("神经定位实战案例 (6/6)"));
}

TEST(ClinicalSimulator, RevealsExamsInOrderAndSubmits) {
  ASSERT_EQ(clinicalCases().size(), 1u);
  const ClinicalCase& weber = clinicalCases().front();
  EXPECT_EQ(weber.id, QStringLiteral("case_001_weber"));
  EXPECT_EQ(weber.findings.size(), 7u);
  // The case has 7 findings for 8 exam items. Deep reflexes are without one, so the item's own
  // normal text is what applies there.
  EXPECT_EQ(weber.findingFor(QStringLiteral("exam_deep_reflexes")), nullptr);
  ASSERT_EQ(examItems().size(), 8u);
  EXPECT_EQ(findExamItem(QStringLiteral("exam_deep_reflexes"))->normalFinding, QStringLiteral("双侧深腱反射对称活跃 (++)，无亢进或减弱。"));

  ClinicalSession s(weber);
  EXPECT_EQ(s.counterText(), QStringLiteral("已查体: 0/8"));
  EXPECT_FALSE(s.canSubmit());
  // A normal result counts as a revealed exam like an abnormal one. The return value says whether
  // the exam was newly revealed.
  EXPECT_TRUE(s.reveal(QStringLiteral("exam_deep_reflexes")));
  EXPECT_FALSE(s.showsAbnormal(QStringLiteral("exam_deep_reflexes")));
  EXPECT_TRUE(s.reveal(QStringLiteral("exam_cranial_nerves")));
  EXPECT_TRUE(s.showsAbnormal(QStringLiteral("exam_cranial_nerves")));
  // A repeated exam and an unknown id are both refused and leave the list alone, which keeps the
  // counter at 2/8 below.
  EXPECT_FALSE(s.reveal(QStringLiteral("exam_deep_reflexes")));
  EXPECT_FALSE(s.reveal(QStringLiteral("exam_unknown")));
  // This exam has not been revealed yet, so nothing abnormal may show for it.
  EXPECT_FALSE(s.showsAbnormal(QStringLiteral("exam_pain_temp")));
  EXPECT_EQ(s.revealed(), (std::vector<QString>{QStringLiteral("exam_deep_reflexes"), QStringLiteral("exam_cranial_nerves")}));
  EXPECT_EQ(s.counterText(), QStringLiteral("已查体: 2/8"));
  // Two of the eight exams are enough to submit; with none revealed it was refused above.
  EXPECT_TRUE(s.submit());
  EXPECT_FALSE(s.submit());
  EXPECT_TRUE(s.reveal(QStringLiteral("exam_motor_power"))) << "exams still work after submission";
  s.reset();
  EXPECT_TRUE(s.revealed().empty());
  EXPECT_FALSE(s.submitted());
  EXPECT_FALSE(s.canSubmit());
}

}  // namespace
