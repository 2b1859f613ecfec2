// The onboarding coach over a window with real controls: one tour at a time, each shown
// once, the steps, and what ends a tour.
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/onboarding_coach.h"
#include "platform/preference_store.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::kit;
using hz::kit::test::Host;
using hz::kit::test::Running;
using hz::kit::test::routeOpen;
using hz::test::waitUntil;

namespace {

class CoachFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  Host host{false, QSize(900, 700)};
  QPushButton* top = new QPushButton(QStringLiteral("新建"), &host);
  QPushButton* bottom = new QPushButton(QStringLiteral("导入"), &host);

  void SetUp() override {
    top->setGeometry(400, 40, 100, 36);
    bottom->setGeometry(20, 640, 100, 36);
    top->show();
    bottom->show();
  }

  QList<OnboardingStep> steps(int n = 2) {
    QList<OnboardingStep> out;
    out << OnboardingStep{top, KitIcon::Folder, QStringLiteral("创作中枢"), QStringLiteral("【新建文档】"),
                          QStringLiteral("在这里新建导图或文档。")};
    if (n > 1)
      out << OnboardingStep{bottom, KitIcon::Star, QStringLiteral("资料导入"), QStringLiteral("【导入】"),
                            QStringLiteral("把已有的资料导入进来。")};
    return out;
  }

  Running<bool>* start(const QString& feature, bool force = false, QList<OnboardingStep> s = {}) {
    runs.push_back(std::make_unique<Running<bool>>(
        showFeatureOnboardingIfNeeded(&host, &prefs, feature, force, s.isEmpty() ? steps() : std::move(s))));
    return runs.back().get();
  }
  CoachRoute* route() { return AppOnboardingManager::of(&host).activeRoute(); }
  bool opened() { return waitUntil([this] { return route() != nullptr; }) && routeOpen(route()); }
  bool shown(const QString& feature) { return onboardingShown(&prefs, feature); }

  std::vector<std::unique_ptr<Running<bool>>> runs;
};

}  // namespace

TEST_F(CoachFixture, StepsThroughAndIsShownOnce) {
  Running<bool>* run = start(QStringLiteral("study_workspace"));
  ASSERT_TRUE(opened());
  CoachOverlay* overlay = route()->overlay();
  CoachCard* card = overlay->card();
  EXPECT_EQ(card->chipText(), QStringLiteral("💡 提示 1/2"));
  EXPECT_EQ(card->nextButton()->text(), QStringLiteral("下一个 ▶"));
  // The description has its lines (1.4 times its size each).
  auto* description = card->findChild<QWidget*>(QStringLiteral("coachDescription"));
  ASSERT_NE(description, nullptr);
  EXPECT_GE(description->height(), 16);
  // The first target sits at the top: the card below it, its arrow at the target's centre.
  const QRect first = card->geometry();
  EXPECT_EQ(first.top(), 40 + 36 + 16);
  EXPECT_TRUE(overlay->placement().below);
  EXPECT_DOUBLE_EQ(first.left() + overlay->placement().arrowX, 450);
  // A tap on the card does nothing; the button goes on.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 30));
  EXPECT_EQ(overlay->stepIndex(), 0);
  QTest::mouseClick(card->nextButton(), Qt::LeftButton);
  EXPECT_EQ(overlay->stepIndex(), 1);
  EXPECT_EQ(card->chipText(), QStringLiteral("💡 提示 2/2"));
  EXPECT_EQ(card->nextButton()->text(), QStringLiteral("知道了"));
  // The second target sits at the bottom left: the card over it, 16 from the left edge.
  ASSERT_TRUE(waitUntil([&] { return !overlay->placement().below; }));
  EXPECT_EQ(card->geometry().left(), 16);
  EXPECT_EQ(card->geometry().bottom() + 1, 640 - 16);
  EXPECT_GE(overlay->placement().arrowX, 20);
  // A tap on the dimmed screen on the last step ends the tour as finished.
  QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(800, 300));
  ASSERT_TRUE(run->wait());
  EXPECT_TRUE(run->result());
  EXPECT_TRUE(shown(QStringLiteral("study_workspace")));

  // Shown once: no tour without force, and again with it.
  Running<bool>* again = start(QStringLiteral("study_workspace"));
  ASSERT_TRUE(again->wait(500));
  EXPECT_FALSE(again->result());
  EXPECT_EQ(route(), nullptr);
  Running<bool>* forced = start(QStringLiteral("study_workspace"), true, steps(1));
  ASSERT_TRUE(opened());
  EXPECT_EQ(route()->overlay()->card()->nextButton()->text(), QStringLiteral("知道了"));  // one step
  QTest::mouseClick(route()->overlay()->card()->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(forced->wait());
  EXPECT_TRUE(forced->result());
}

TEST_F(CoachFixture, OneTourAtATime) {
  Running<bool>* a = start(QStringLiteral("a"));
  ASSERT_TRUE(opened());
  QPointer<CoachRoute> first = route();
  // The same tour again while it is open: false, and the open one stays.
  Running<bool>* sameAgain = start(QStringLiteral("a"));
  ASSERT_TRUE(sameAgain->wait(1000));
  EXPECT_FALSE(sameAgain->result());
  EXPECT_EQ(route(), first.data());
  EXPECT_FALSE(a->done());
  // Another tour closes the first with false (marked shown) and takes its place.
  Running<bool>* b = start(QStringLiteral("b"));
  ASSERT_TRUE(a->wait());
  EXPECT_FALSE(a->result());
  EXPECT_TRUE(shown(QStringLiteral("a")));
  ASSERT_TRUE(waitUntil([&] { return route() && AppOnboardingManager::of(&host).activeFeature() == QStringLiteral("b"); }));
  // Skipping ends it with false, marked shown; the manager is free again.
  ASSERT_TRUE(routeOpen(route()));
  QTest::mouseClick(route()->overlay()->card()->skipLink(), Qt::LeftButton);
  ASSERT_TRUE(b->wait());
  EXPECT_FALSE(b->result());
  EXPECT_TRUE(shown(QStringLiteral("b")));
  EXPECT_FALSE(AppOnboardingManager::of(&host).hasActiveOnboarding());

  // Closing it from outside (the home frame switching tabs) counts the same.
  Running<bool>* c = start(QStringLiteral("c"));
  ASSERT_TRUE(opened());
  AppOnboardingManager::of(&host).dismissCurrentOnboarding();
  ASSERT_TRUE(c->wait());
  EXPECT_FALSE(c->result());
  EXPECT_TRUE(shown(QStringLiteral("c")));
}

// One overlay at a time: a tour asked for while a dialog (a celebration) is open waits until it
// has closed, then starts.
TEST_F(CoachFixture, ATourWaitsForAnOpenDialogToClose) {
  GlassDialogRoute* celebration = openAppGlassDialog(&host, [](GlassDialogRoute& r) -> QWidget* {
    auto* go = new AppGlassDialogAction(QStringLiteral("继续学习"), [&r] { r.close(); }, true);
    return new AppGlassAlertDialog(QStringLiteral("今日打卡成功"), QStringLiteral("明天继续"), {go});
  });
  ASSERT_TRUE(routeOpen(celebration));
  Running<bool>* run = start(QStringLiteral("study_workspace"));
  // The tour waits for the dialog, not on top of it.
  ASSERT_TRUE(waitUntil([&] { return AppOnboardingManager::of(&host).waitingFeature() == QStringLiteral("study_workspace"); }));
  EXPECT_EQ(route(), nullptr) << "no tour over the open dialog";
  EXPECT_FALSE(run->done());
  ASSERT_TRUE(hz::kit::test::pressAction(&host, QStringLiteral("继续学习")));
  ASSERT_TRUE(opened()) << "the tour starts once the dialog has closed";
  QTest::mouseClick(route()->overlay()->card()->skipLink(), Qt::LeftButton);
  ASSERT_TRUE(run->wait());
}

TEST_F(CoachFixture, AFirstTargetOffScreenPreventsTheTourAndStoresNothing) {
  top->setGeometry(400, 40, 0, 36);  // no width
  Running<bool>* noWidth = start(QStringLiteral("x"));
  ASSERT_TRUE(noWidth->wait());
  EXPECT_FALSE(noWidth->result());
  top->setGeometry(-300, 40, 100, 36);  // wholly outside
  Running<bool>* outside = start(QStringLiteral("x"));
  ASSERT_TRUE(outside->wait());
  EXPECT_FALSE(outside->result());
  EXPECT_FALSE(shown(QStringLiteral("x")));
  EXPECT_EQ(route(), nullptr);

  // A target that goes while the tour runs leaves the card centred.
  top->setGeometry(400, 40, 100, 36);
  start(QStringLiteral("y"));
  ASSERT_TRUE(opened());
  delete top;
  top = nullptr;
  EXPECT_FALSE(route()->overlay()->placement().hasTarget);
  EXPECT_TRUE(waitUntil([this] { return route()->overlay()->card()->geometry().top() == static_cast<int>(700 * 0.28); }));
  route()->close();
  ASSERT_TRUE(runs.back()->wait());
}

// A page left while its tour waits for the page to settle takes its tour with it: the tour does
// not open over the page shown next.
TEST_F(CoachFixture, APageLeftBeforeItsTourOpensShowsNoTour) {
  auto* page = new QWidget(&host);
  page->setGeometry(host.rect());
  page->show();
  QList<OnboardingStep> centred;
  centred << OnboardingStep{nullptr, KitIcon::Star, QStringLiteral("多端同步"), QStringLiteral("【文件】"), QStringLiteral("说明。")};
  Running<bool> run(showFeatureOnboardingIfNeeded(page, &prefs, QStringLiteral("left"), false, centred));
  page->hide();
  ASSERT_TRUE(run.wait());
  EXPECT_FALSE(run.result());
  EXPECT_EQ(route(), nullptr);
  EXPECT_FALSE(shown(QStringLiteral("left")));
}

// Screenshots for a look (only with HZ_SHOT_DIR set).
TEST(CoachScreenshots, BelowAndAboveTheirTargets) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  for (bool dark : {false, true}) {
    Host host(dark, QSize(900, 600));
    auto* top = new QPushButton(QStringLiteral("新建文档"), &host);
    top->setGeometry(380, 60, 120, 36);
    auto* bottom = new QPushButton(QStringLiteral("导入资料"), &host);
    bottom->setGeometry(30, 520, 120, 36);
    top->show();
    bottom->show();
    Running<bool> run(showFeatureOnboardingIfNeeded(
        &host, &prefs, QStringLiteral("shots"), true,
        {OnboardingStep{top, KitIcon::Folder, QStringLiteral("创作中枢"), QStringLiteral("【新建文档】"),
                        QStringLiteral("在这里新建思维导图或文档，写下的内容会自动保存。")},
         OnboardingStep{bottom, KitIcon::Star, QStringLiteral("资料导入"), QStringLiteral("【导入】"),
                        QStringLiteral("把已有的 Word、PDF 或 Markdown 资料导入进来。")}}));
    CoachRoute* route = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (route = AppOnboardingManager::of(&host).activeRoute()) != nullptr; }));
    ASSERT_TRUE(routeOpen(route));
    QTest::qWait(100);
    host.grab().save(out + (dark ? "/coach_below_dark.png" : "/coach_below_light.png"));
    QTest::mouseClick(route->overlay()->card()->nextButton(), Qt::LeftButton);
    QTest::qWait(400);
    host.grab().save(out + (dark ? "/coach_above_dark.png" : "/coach_above_light.png"));
    route->close();
    ASSERT_TRUE(run.wait());
  }
}
