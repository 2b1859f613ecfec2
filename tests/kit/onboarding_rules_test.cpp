// Where the coach card goes, and the shown flag of a tour.
#include "kit/core/onboarding_rules.h"
#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::kit;

// The expected numbers follow from a 320 wide card centred on its target, kept 16 from the
// window's sides and 16 from the target. For the target at x 450, 100 wide, the centre is 500, so
// the card's left is 500 - 160 = 340 and the arrow sits at 160 within the card.
TEST(OnboardingRulesTest, CardPlacementAtTheEdges) {
  const QSizeF window(1000, 800);
  struct Case {
    const char* name;
    std::optional<QRectF> target;
    double cardLeft, cardTop;
    bool below;
    double arrowX;
  };
  const double h = 150;  // the card's height
  // Under the target is the first choice while the gap and the card, 16 + 150 = 166, fit there:
  // 170 below is enough although 590 is free above, while 60 is not. With 60 on both sides neither
  // fits, and the tie goes under.
  const Case cases[] = {
      {"no target: centred at 28 %", std::nullopt, (1000 - 320) / 2.0, 800 * 0.28, true, 0},
      {"middle: under it", QRectF(450, 100, 100, 40), 340, 140 + 16, true, 160},
      {"far left: 16 from the edge, arrow 20 from the corner", QRectF(0, 100, 10, 40), 16, 156, true, 20},
      {"far right", QRectF(990, 100, 10, 40), 1000 - 320 - 16, 156, true, 320 - 20},
      {"near the bottom with more room above: over it", QRectF(450, 700, 100, 40), 340, 700 - 16 - h, false, 160},
      {"170 left below: still under it", QRectF(450, 590, 100, 40), 340, 630 + 16, true, 160},
      {"tall target with as much room above as below: under it", QRectF(450, 60, 100, 680), 340, 740 + 16, true, 160},
  };
  for (const auto& c : cases) {
    const CoachPlacement p = placeCoachCard(window, c.target, h);
    EXPECT_DOUBLE_EQ(p.card.left(), c.cardLeft) << c.name;
    EXPECT_DOUBLE_EQ(p.card.top(), c.cardTop) << c.name;
    EXPECT_DOUBLE_EQ(p.card.width(), 320) << c.name;
    EXPECT_EQ(p.hasTarget, c.target.has_value()) << c.name;
    // Without a target the side and the arrow are not compared, so the first case's true and 0 are
    // only fillers. The checks below also dereference the target.
    if (!c.target) continue;
    EXPECT_EQ(p.below, c.below) << c.name;
    EXPECT_DOUBLE_EQ(p.arrowX, c.arrowX) << c.name;
    // The arrow's tip is 8 from the target, on its side.
    EXPECT_DOUBLE_EQ(p.arrowTip.y(), c.below ? c.target->bottom() + 8 : c.target->top() - 8) << c.name;
    EXPECT_EQ(p.ring, c.target->adjusted(-4, -4, 4, 4)) << c.name;
  }
  // The card's width follows the window: less 32, between 260 and 320.
  EXPECT_DOUBLE_EQ(coachCardWidth(300), 268);
  // 200 - 32 = 168 is raised to 260, and 2000 - 32 = 1968 is cut to 320.
  EXPECT_DOUBLE_EQ(coachCardWidth(200), 260);
  EXPECT_DOUBLE_EQ(coachCardWidth(2000), 320);
  // A window narrower than the card with its margins: the card keeps its left margin.
  EXPECT_DOUBLE_EQ(placeCoachCard(QSizeF(280, 600), QRectF(200, 10, 20, 20), 100).card.left(), 16);
}

TEST(OnboardingRulesTest, TargetsOnScreenAndTheShownFlag) {
  const QSizeF window(400, 300);
  EXPECT_TRUE(targetReachesWindow(QRectF(-10, -10, 20, 20), window, true));
  EXPECT_FALSE(targetReachesWindow(QRectF(0, 0, 0, 20), window, true));  // no width
  EXPECT_TRUE(targetReachesWindow(QRectF(5, 0, 0, 20), window, false));   // while running no size is asked
  // Touching is not reaching: this target starts at x 400, the window's width, and the next one
  // ends at y -30 + 30 = 0.
  EXPECT_FALSE(targetReachesWindow(QRectF(400, 10, 20, 20), window, false));
  EXPECT_FALSE(targetReachesWindow(QRectF(10, -30, 20, 30), window, false));

  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  EXPECT_FALSE(onboardingShown(&prefs, QStringLiteral("study_workspace")));
  EXPECT_FALSE(onboardingShown(nullptr, QStringLiteral("study_workspace")));
  markOnboardingShown(&prefs, QStringLiteral("study_workspace"));
  EXPECT_TRUE(onboardingShown(&prefs, QStringLiteral("study_workspace")));
  // Reads the flag by its literal key, a fixed prefix plus the feature's name, so a change of the
  // stored name fails here.
  EXPECT_EQ(prefs.getBool(QStringLiteral("qelt_feature_onboarding_shown_study_workspace")), true);
}
