// The study archives page driven offscreen over a simulated week of study: the cards'
// figures, the goal picker, the report, the achievement dialog, both themes; the league
// badge; the celebrations one at a time with frames that repeat for the same progress.
#include "base/async_scope.h"
#include "base/await.h"
#include "base/json.h"
#include "engine/ui/navigator.h"
#include "kit/core/app_colors.h"
#include "kit/core/app_theme.h"
#include "kit/core/kit_style.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/onboarding_coach.h"
#include "kit/ui/widget_style.h"
#include "review/progress/study_catalogue.h"
#include "review/progress/study_celebration_queue.h"
#include "review/progress_ui/progress_paint.h"
#include "review/progress_ui/study_archives_page.h"
#include "review/progress_ui/study_celebrations.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::review;
using namespace hz::review::ui;

namespace {

// A window root in the light or dark theme.
struct Root {
  // Declared before the widget so that it is destroyed after it: the widget is given a pointer to
  // this source.
  kit::ThemeColorSource source;
  QWidget root;
  // The colour source is set and attached before setDark, which derives the palette from it.
  explicit Root(bool dark) {
    source.setThemeColor(QColor::fromRgba(kit::ThemeColorSource::kDefaultThemeColor));
    kit::attachThemeColorSource(&root, &source);
    setDark(dark);
    kit::markOverlayHost(&root);
    root.setAutoFillBackground(true);
    root.resize(430, 900);
  }
  // May be called again while the page is open; flag and palette change together, so that painted
  // cards and standard widgets agree on the theme.
  void setDark(bool dark) {
    kit::setThemeIsDark(&root, dark);
    root.setPalette(kit::buildAppTheme(kit::themeSeed(&source, dark), dark).palette());
  }
};

// A week of study up to Thursday 2026-03-05: Monday and Tuesday met the goal of 30, Wednesday
// was frozen, Thursday (today) checked in with 12 minutes.
StudyArchiveData weekArchive(qint64 serverXp = -1, QString league = {}) {
  // The figures the tests below rely on: a streak of 4 (two check-ins, the frozen day, today),
  // three goal days, and 600 + 60 + 30 + 12 = 702 minutes. Without a server figure the XP is 150 +
  // 10 + 90 + 60 + 22 = 332, by date; the 600 minutes count as 120. The day in November lies
  // before the heat map's first column.
  StudyArchiveFields f;
  f.checkinDates = {"2026-02-10", "2026-03-02", "2026-03-03", "2026-03-05"};
  f.frozenDates = {"2026-03-04"};
  f.dailyMinutes = {{"2025-11-01", 600}, {"2026-03-02", 60}, {"2026-03-03", 30}, {"2026-03-05", 12}};
  f.freezes = 1;
  f.achievements = {{"streak_1", base::Timestamp::fromLocal(2026, 3, 4, 9).millis()},
                    {"streak_2", base::Timestamp::fromLocal(2026, 3, 5, 9).millis()}};
  f.flashcardCount = 25;
  f.serverXp = serverXp;
  f.serverLeague = std::move(league);
  return StudyArchiveData(std::move(f));
}

// Stands in for the services around the page: the dependencies read and change the members here,
// and a test sets `stored` before open() or looks at what was recorded afterwards.
struct PageFixture : ::testing::Test {
  std::unique_ptr<Root> root;
  // Owned by the root widget as its parent, except in the back arrow test, which hands it to a
  // navigator.
  StudyArchivesPage* page = nullptr;
  StudyArchiveData stored = weekArchive();
  std::vector<QString> toasts;
  QString copied;
  std::vector<int> goals;
  base::Timestamp now = base::Timestamp::fromLocal(2026, 3, 5, 20);
  // The page's own callback, caught when it subscribes, so that a test can play the tracker and
  // send an archive.
  std::function<void(const StudyArchiveData&)> publish;
  bool holdScan = false;
  bool scanDone = false;

  // Returns void because the ASSERT macros need that; a failure in here ends this helper but not
  // the calling test.
  void open(bool dark = false) {
    root = std::make_unique<Root>(dark);
    StudyArchivesPage::Deps d;
    d.loadLocal = [this] { return stored; };
    d.sync = [this]() -> base::Task<StudyArchiveData> { co_return stored; };
    d.refreshAndReport = []() -> base::Task<> { co_return; };
    d.scanAssets = [this]() -> base::Task<PageAssetCounts> {
      if (holdScan) co_await base::sleepFor(std::chrono::milliseconds(50));
      scanDone = true;
      // The report test prints these as 2 subjects, 3 mind maps and 25 cards.
      co_return PageAssetCounts{2, 3, 25, 7, 0};
    };
    d.updateGoal = [this](int minutes) {
      goals.push_back(minutes);
      // Stored as well as returned, so a later load or sync gives the page the same goal and does
      // not bring the old one back.
      stored = stored.copyWith([minutes](StudyArchiveFields& f) { f.dailyGoalMinutes = minutes; }, now);
      return stored;
    };
    d.followArchive = [this](QObject*, std::function<void(const StudyArchiveData&)> changed) { publish = changed; };
    d.now = [this] { return now; };
    d.success = [this](const QString& t) { toasts.push_back(t); };
    d.copyText = [this](const QString& t) { copied = t; };
    page = new StudyArchivesPage(std::move(d), &root->root);
    page->resize(root->root.size());
    root->root.show();
    // Loading and scanning are both tasks, so the figures are complete only after the event loop
    // has run; the tests start from that state.
    ASSERT_TRUE(test::waitUntil([this] { return page->archive().has_value() && scanDone; }));
  }
  // Sends the events straight to the widget, at a point in its own coordinates. The release
  // reports no button as held, as a real one does.
  void click(QWidget* w, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
  }
  // Grabs the whole view, including what lies below the window's edge. With the environment
  // variable set, the picture is also saved in strips of 800 pixels: a height of 2000 gives three,
  // the last one padded.
  QImage shot() {
    QImage img = page->view()->grab().toImage();
    if (const QByteArray dir = qgetenv("HZ_PROGRESS_SHOTS"); !dir.isEmpty()) {
      // Counts across all tests of the run, so that their pictures do not overwrite each other.
      static int n = 0;
      ++n;
      for (int part = 0; part * 800 < img.height(); ++part)
        img.copy(0, part * 800, img.width(), 800).save(QString::fromLocal8Bit(dir) + QStringLiteral("/archives_%1_%2.png").arg(n).arg(part));
    }
    return img;
  }
};

// Takes widget coordinates as image pixels, which holds for a device pixel ratio of 1.
QColor pixel(const QImage& img, QPointF at) { return img.pixelColor(at.toPoint()); }

}  // namespace

TEST_F(PageFixture, AWeekOfStudyShowsOnTheCards) {
  open();
  const StudyArchiveData& a = *page->archive();
  const QDate today(2026, 3, 5);
  EXPECT_EQ(page->today(), today);
  EXPECT_EQ(a.consecutiveDays(today), 4);
  // The week: Monday and Tuesday green, Wednesday blue, Thursday orange (goal not met).
  EXPECT_EQ(weekDayLook(a, QDate(2026, 3, 2)), WeekDayLook::Goal);
  // Exactly 30 minutes meet the goal of 30.
  EXPECT_EQ(weekDayLook(a, QDate(2026, 3, 3)), WeekDayLook::Goal);
  EXPECT_EQ(weekDayLook(a, QDate(2026, 3, 4)), WeekDayLook::Frozen);
  EXPECT_EQ(weekDayLook(a, QDate(2026, 3, 5)), WeekDayLook::CheckedIn);
  EXPECT_EQ(weekDayLook(a, QDate(2026, 3, 6)), WeekDayLook::Empty);
  // The heat map: 15 columns ending this week; days after today are not drawn; the total
  // leaves out the day before the grid's first Monday.
  EXPECT_EQ(heatCellColor(a, today, 14, 0, false), kGreen);  // Monday, 60 minutes
  // Column 14 is the current week and row 0 its Monday, so (14, 1) is Tuesday 03-03.
  EXPECT_EQ(heatCellColor(a, today, 14, 1, false), heatColor(30, false));  // Tuesday, 30 minutes
  EXPECT_EQ(heatCellColor(a, today, 14, 3, false), heatColor(12, false));
  // Friday lies ahead and has no colour at all, whereas the past day without minutes below gets
  // the colour for 0.
  EXPECT_FALSE(heatCellColor(a, today, 14, 4, false));
  EXPECT_EQ(heatCellColor(a, today, 0, 0, false), heatColor(0, false));
  // 60 + 30 + 12 = 102 minutes are 1.7 hours. The grid begins on 2025-11-24; with the 600 minutes
  // of 2025-11-01 it would be 11.7.
  EXPECT_EQ(heatmapHours(a, today), QStringLiteral("1.7"));
  // Full green starts at 60; 59 still shares its shade with 30.
  for (const auto& [m, c] : std::vector<std::pair<int, QColor>>{{0, QColor(0xFFEFF2F5u)}, {59, heatColor(30, false)}, {60, kGreen}})
    EXPECT_EQ(heatColor(m, false), c) << m;

  // What is painted: the goal ring's track and arc, Thursday's orange circle.
  const QImage img = shot();
  const QRectF week = page->view()->cardRect(StudyArchivesView::Card::Week);
  // Inside a padding of 16 the card has seven equal columns, so 3.5 / 7 is the middle of the
  // fourth, Thursday. The sample is taken ten pixels to its left, still within the circle.
  const double cx = week.left() + 16 + (week.width() - 32) * 3.5 / 7;
  const QColor thursday = pixel(img, QPointF(cx - 10, week.top() + 70 + 17));
  EXPECT_EQ(thursday.rgb(), kOrange.rgb());
  // The same calculation for the first column, Monday.
  const double mx = week.left() + 16 + (week.width() - 32) * 0.5 / 7;
  EXPECT_EQ(pixel(img, QPointF(mx - 10, week.top() + 87)).rgb(), kGreen.rgb());
  // The heat map's first cell of this week's column is full green (60 minutes).
  const QRectF heat = page->view()->cardRect(StudyArchivesView::Card::Heatmap);
  // The grid must be computed from the width inside the paddings, as on the card, or the sampled
  // cell would be off by several pixels at column 14.
  const HeatmapGrid g = heatmapGrid(today, heat.width() - 32);
  EXPECT_EQ(pixel(img, QPointF(heat.left() + 16 + 14 * g.columnStep + g.cell / 2, heat.top() + 44 + g.cell / 2)).rgb(), kGreen.rgb());
}

TEST_F(PageFixture, LeagueAndTierFiguresFromATable) {
  struct Row {
    qint64 xp;
    const char* league;
    const char* name;
    double progress;
    const char* footer;
  };
  // Progress runs between the starts of two leagues: 650 is 50 into the 600 from gold (600) to
  // sapphire (1200), with 550 to go. In the last row the stored league gives the name, but the
  // distance follows the XP: 100 is below gold, so the bar stays at 0 and the footer speaks of
  // silver at 200.
  for (const Row& r : {Row{0, "", "青铜", 0.0, "再得 200 经验晋级「白银」"}, Row{650, "", "黄金", 50.0 / 600, "再得 550 经验晋级「蓝宝石」"},
                       Row{15000, "", "钻石", 1.0, "已到最高段位，传奇！"}, Row{100, "gold", "黄金", 0.0, "再得 100 经验晋级「白银」"}}) {
    const StudyArchiveData a = weekArchive(r.xp, QString::fromLatin1(r.league));
    EXPECT_EQ(currentLeague(a).name, QString::fromUtf8(r.name)) << r.xp;
    EXPECT_NEAR(leagueProgress(a), r.progress, 1e-9) << r.xp;
    EXPECT_EQ(leagueFooter(a), QString::fromUtf8(r.footer)) << r.xp;
  }
  const StudyArchiveData a = weekArchive();
  const TierProgress streak = tierProgress(a, *categoryById(QStringLiteral("streak")));  // best 4: tier 1 (3), working on 7
  EXPECT_EQ(streak.level, 1);
  // One of the four days between tier 1 at 3 and tier 2 at 7.
  EXPECT_NEAR(streak.progress, 0.25, 1e-9);
  EXPECT_EQ(streak.caption, QStringLiteral("4 / 7 天连续学习"));
  // Nothing reached yet, so the caption counts towards the first tier.
  const TierProgress early = tierProgress(a, *categoryById(QStringLiteral("early")));
  EXPECT_EQ(early.caption, QStringLiteral("0 / 1 次清晨连续学习 30 分钟"));
  StudyArchiveFields full;
  // Beyond the last threshold of 3000, the caption shows the real count and no further aim.
  full.flashcardCount = 5000;
  EXPECT_EQ(tierProgress(StudyArchiveData(full), *categoryById(QStringLiteral("flashcards"))).caption,
            QStringLiteral("已满级 · 5000 张闪卡"));
}

TEST_F(PageFixture, TheGoalPickerStoresTheChoice) {
  open();
  // The cards are painted by one view, so a tap has to go to their rectangle and not to a child
  // widget.
  click(page->view(), page->view()->cardRect(StudyArchivesView::Card::Goal).center());
  QAbstractButton* sixty = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (sixty = root->root.findChild<QAbstractButton*>(QStringLiteral("goal_60"))) != nullptr; }));
  // The button exists before the opening animation ends; the click waits for the picker to be
  // fully open.
  ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&root->root)->isOpenFinished(); }));
  sixty->click();
  // The choice passes through the route's closing, so it arrives some time after the click.
  ASSERT_TRUE(test::waitUntil([&] { return !goals.empty(); }));
  EXPECT_EQ(goals, std::vector<int>{60});
  ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty(); }));
  EXPECT_EQ(toasts.back(), QStringLiteral("每日目标：60 分钟"));
  EXPECT_EQ(page->archive()->stored().dailyGoalMinutes, 60);
  // Tuesday's 30 minutes no longer meet the goal.
  EXPECT_EQ(weekDayLook(*page->archive(), QDate(2026, 3, 3)), WeekDayLook::CheckedIn);
  // Monday's 60 minutes still reach the raised goal.
  EXPECT_EQ(weekDayLook(*page->archive(), QDate(2026, 3, 2)), WeekDayLook::Goal);
}

TEST_F(PageFixture, TheReportLinesAndTheArchiveTheTrackerPublishes) {
  open();
  page->copyReport();
  // 332 XP lie in silver, which starts at 200; 702 minutes are 11.7 hours. The check-in total is 4
  // without the frozen day, and the streak happens to be 4 as well with it. The variation
  // selectors after two of the emoji are part of the expected text.
  EXPECT_EQ(copied, QStringLiteral("📊 衡知册 · 我的学习档案（2026-03-05）\n"
                                   "🛡\uFE0F 段位：白银（332 经验）\n"
                                   "🔥 连续学习 4 天 · 最长 4 天 · 累计 4 天\n"
                                   "⏱\uFE0F 累计学习 11.7 小时 · 今天 12 分钟\n"
                                   "🎯 达成每日目标 3 天 · 完美周 0 个\n"
                                   "🏅 已解锁成就 2 个\n"
                                   "📚 思维导图 3 张（2 个学科）· 闪卡 25 张\n"));
  EXPECT_EQ(toasts.back(), QStringLiteral("学习档案已复制，可以直接分享"));
  // A newer archive from the tracker replaces what the page shows.
  ASSERT_TRUE(publish);
  // The server's 900 and "gold" now replace the 332 worked out from the days.
  publish(weekArchive(900, QStringLiteral("gold")));
  EXPECT_EQ(page->archive()->xp(), 900);
  page->copyReport();
  EXPECT_TRUE(copied.contains(QStringLiteral("段位：黄金（900 经验）")));
}

TEST_F(PageFixture, TheAchievementDialogShowsUnlockedTiersWithTheirDates) {
  open();
  // Row 0 is the first category of the catalogue, "streak", whose first two tiers the archive has
  // unlocked.
  click(page->view(), page->view()->achievementRowRect(0).center());
  QLabel* second = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (second = root->root.findChild<QLabel*>(QStringLiteral("tier_2"))) != nullptr; }));
  EXPECT_TRUE(second->text().startsWith(QStringLiteral("✔ 银")));
  EXPECT_TRUE(second->text().endsWith(QStringLiteral("2026-03-05")));
  // Looked up without waiting, because the rows are there together with the one found above.
  QLabel* third = root->root.findChild<QLabel*>(QStringLiteral("tier_3"));
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->text().startsWith(QStringLiteral("🔒 金")));
  // A locked tier has no unlock time, so no year may appear in its line.
  EXPECT_FALSE(third->text().contains(QStringLiteral("2026")));
}

TEST_F(PageFixture, CardsFollowTheTheme) {
  open(false);
  const QRectF streak = page->view()->cardRect(StudyArchivesView::Card::Streak);
  // A spot near the right edge that shows the bare card.
  const QPointF inside(streak.right() - 12, streak.top() + 40);
  EXPECT_EQ(pixel(shot(), inside).rgb(), QColor(Qt::white).rgb());
  root->setDark(true);
  // Lets the events of the theme change reach the page before the next picture.
  QCoreApplication::processEvents();
  const QColor dark = pixel(shot(), inside);
  // A bound and not an exact colour, so a slightly different dark shade does not fail the test.
  EXPECT_LT(dark.lightness(), 80);
}

TEST_F(PageFixture, TheLeagueBarMovesToItsProgressAndTheLadderScrolls) {
  // Set before open(), as the page loads its archive while opening.
  stored = weekArchive(650, QStringLiteral("gold"));
  open();
  StudyArchivesView* v = page->view();
  // Waits for the end of both animations, so the next step starts from a bar at rest.
  ASSERT_TRUE(test::waitUntil([v] { return std::abs(v->shownLeagueProgress() - 50.0 / 600) < 1e-9 && v->badgeScale() == 1.0; }))
      << v->shownLeagueProgress() << " " << v->badgeScale();
  // A new archive moves the bar from where it stands.
  publish(weekArchive(900, QStringLiteral("gold")));
  // First a value on the way, then the end at (900 - 600) / 600 = 0.5; together they show that the
  // bar moves.
  ASSERT_TRUE(test::waitUntil([v] { return v->shownLeagueProgress() > 50.0 / 600 + 0.01; }));
  ASSERT_TRUE(test::waitUntil([v] { return std::abs(v->shownLeagueProgress() - 0.5) < 1e-9; }));
  // The row of ten leagues is wider than the card; the wheel over it turns it, within bounds.
  ASSERT_GT(v->ladderMaxOffset(), 0);
  const double before = v->ladderOffset();
  const QPointF over = v->cardRect(StudyArchivesView::Card::Ladder).center();
  // Two wheel notches of 120 towards the user.
  QWheelEvent wheel(over, v->mapToGlobal(over), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(v, &wheel);
  EXPECT_GT(v->ladderOffset(), before);
  // A distance far beyond the row ends exactly at its limit, and the opposite one at 0.
  v->scrollLadder(1e6);
  EXPECT_EQ(v->ladderOffset(), v->ladderMaxOffset());
  v->scrollLadder(-1e6);
  EXPECT_EQ(v->ladderOffset(), 0);
}

// Opened over 我的, the page leads back to it by its own arrow.
TEST_F(PageFixture, ItsBackArrowLeadsToThePageBelow) {
  open();
  engine::ui::Navigator nav;
  nav.push(new QWidget);
  // Taken from the root first, so that the navigator becomes its sole owner.
  page->setParent(nullptr);
  nav.push(page);
  nav.show();
  ASSERT_EQ(nav.count(), 2);
  auto* back = page->findChild<QToolButton*>(QStringLiteral("archivesBack"));
  ASSERT_NE(back, nullptr);
  // Visible is true only because the navigator is shown: a child of a hidden window reports false.
  EXPECT_TRUE(back->isVisible());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(nav.count(), 1);
  // The root no longer owns the page either, and the fixture must not keep a pointer to a page
  // that is gone.
  page = nullptr;  // the navigator deletes it
}

TEST(LeagueBadge, LockedBadgesAreGreyInTheirOwnOutline) {
  // The badge box is 70 high in an image of 80, which leaves room for the band below it.
  QImage open(80, 80, QImage::Format_ARGB32_Premultiplied), locked(80, 80, QImage::Format_ARGB32_Premultiplied);
  for (auto [img, isLocked] : {std::pair{&open, false}, std::pair{&locked, true}}) {
    // A new QImage holds undefined pixels, so it is cleared before painting.
    img->fill(Qt::transparent);
    // The painter ends with each pass of the loop, before the pixels are read.
    QPainter p(img);
    paintLeagueBadge(p, leagueById(QStringLiteral("bronze")), QRectF(0, 0, 80, 70), isLocked);
  }
  // The depth band below the shield's tip shows the dark colour.
  EXPECT_EQ(open.pixelColor(40, 71).rgb(), QColor(0xFF8C4F22u).rgb());
  EXPECT_EQ(locked.pixelColor(40, 71).rgb(), QColor(0xFF94A3B8u).rgb());
  // An unknown league still gets a look, that of the shield.
  EXPECT_EQ(badgeLook(QStringLiteral("nope")).shape, BadgeShape::Shield);
  EXPECT_EQ(badgeLook(QStringLiteral("nope")).icon, QStringLiteral("shield"));
  EXPECT_EQ(badgeLook(QStringLiteral("diamond")).shape, BadgeShape::Gem);
  // The polygons stay regular on a wide box: inscribed in the shorter side and centred.
  const QRectF hex = badgePath(BadgeShape::Hexagon, 200, 100).boundingRect();
  // In a box of 200 by 100 the hexagon is 100 high and centred at x = 100.
  EXPECT_NEAR(hex.height(), 100, 1e-6);
  EXPECT_NEAR(hex.center().x(), 100, 1e-6);
  // The free-form outlines stretch to the box.
  EXPECT_NEAR(badgePath(BadgeShape::Shield, 200, 100).boundingRect().width() /
                  badgePath(BadgeShape::Shield, 100, 100).boundingRect().width(), 2.0, 1e-9);
}

TEST(Celebrations, SpecsOfTheEvents) {
  // The first day has a title of its own; the count appears from the second day on.
  EXPECT_EQ(CelebrationSpec::of(StudyEvent::streakExtended(1)).title, QStringLiteral("今日打卡成功"));
  const CelebrationSpec two = CelebrationSpec::of(StudyEvent::streakExtended(2));
  EXPECT_EQ(two.title, QStringLiteral("连续学习 2 天！"));
  EXPECT_EQ(two.body, QStringLiteral("保持住！每连续 7 天还能获得一张连续保护卡"));
  EXPECT_TRUE(CelebrationSpec::of(StudyEvent::freezeEarned(2)).body.contains(QStringLiteral("现有 2 张，最多 2 张")));
  EXPECT_EQ(CelebrationSpec::of(StudyEvent::goalReached(30)).medalText, QStringLiteral("30′"));
  // An id that does not parse still gives a card: the raw id as the name, bronze for the tier, a
  // general icon and no body, as there is no threshold to name.
  const CelebrationSpec raw = CelebrationSpec::of(StudyEvent::achievementUnlocked(QStringLiteral("mystery")));
  EXPECT_EQ(raw.title, QStringLiteral("解锁成就「mystery·铜」"));
  EXPECT_EQ(raw.icon, QStringLiteral("emoji_events"));
  EXPECT_TRUE(raw.body.isEmpty());
  EXPECT_EQ(raw.primary, QColor(0xFFD08A4Eu));
  const CelebrationSpec tier = CelebrationSpec::of(StudyEvent::achievementUnlocked(QStringLiteral("streak_2")));
  EXPECT_EQ(tier.title, QStringLiteral("解锁成就「火力全开·银」"));
  // The 7 is the second threshold of the "streak" category.
  EXPECT_EQ(tier.body, QStringLiteral("7 天连续学习"));
  EXPECT_EQ(CelebrationSpec::of(StudyEvent::leaguePromoted(QStringLiteral("gold"))).title, QStringLiteral("晋级「黄金」段位！"));
}

// White stays on the colours it reads on; on the light ones (orange, ice blue, green, gold …)
// the medal text and the button's label take the deep colour, darkened until they read.
TEST(Celebrations, MedalTextAndButtonLabelReadOnEveryColour) {
  std::vector<CelebrationSpec> specs = {CelebrationSpec::of(StudyEvent::streakExtended(3)), CelebrationSpec::of(StudyEvent::freezeEarned(1)),
                                        CelebrationSpec::of(StudyEvent::goalReached(30))};
  for (const StudyLeague& league : studyLeagues()) specs.push_back(CelebrationSpec::of(StudyEvent::leaguePromoted(league.id)));
  // Tiers are numbered from 1 in the ids, hence the inclusive end.
  for (int tier = 1; tier <= static_cast<int>(achievementTiers().size()); ++tier)
    specs.push_back(CelebrationSpec::of(StudyEvent::achievementUnlocked(QStringLiteral("streak_%1").arg(tier))));
  for (const CelebrationSpec& s : specs) {
    const QColor label = chunkyLabelColor(s.primary, s.deep);
    // 4.5:1 is the WCAG contrast for text of normal size.
    EXPECT_GE(kit::contrastRatio(label, s.primary), 4.5) << s.title.toStdString() << " " << s.button.toStdString();
    // The medal is a gradient from the primary to the deep colour, so one text colour must read at
    // several points of it.
    const QColor medal = medalTextColor(s);
    // The medal text is large (18 px, heaviest): 3:1 reads.
    for (double t : {0.45, 0.6, 0.75}) EXPECT_GE(kit::contrastRatio(medal, kit::AppColors::lerp(s.primary, s.deep, t)), 3.0) << s.title.toStdString() << " at " << t;
  }
  // On a dark blue white already reads, so the deep colour is not used.
  EXPECT_EQ(chunkyLabelColor(QColor(0xFF01579Bu), QColor(0xFF002F6Cu)), QColor(Qt::white));
}

TEST(Celebrations, FramesRepeatForTheSameProgress) {
  CelebrationCard card(CelebrationSpec::of(StudyEvent::goalReached(30)));
  // Sized by hand, because the card is never shown and no layout does it.
  card.resize(card.sizeHint());
  // A frame depends on the progress passed in and on nothing else such as a clock, which is what
  // makes pictures comparable.
  EXPECT_EQ(card.frame(0.3), card.frame(0.3));
  EXPECT_NE(card.frame(0.3), card.frame(0.6));
  PromotionCard promo(StudyEvent::leaguePromoted(QStringLiteral("gold")), CelebrationSpec::of(StudyEvent::leaguePromoted(QStringLiteral("gold"))));
  const QSize size(400, 700);
  EXPECT_EQ(promo.frame(size, 0.7), promo.frame(size, 0.7));  // the confetti is seeded
  EXPECT_NE(promo.frame(size, 0.7), promo.frame(size, 0.75));
  // The card tells the step from the league just below the new one.
  EXPECT_EQ(promo.fromLeague(), QStringLiteral("silver"));
  // Nothing lies below bronze, and an unknown league counts as bronze, so both start from bronze
  // itself.
  for (const char* id : {"bronze", "unknown"}) {
    PromotionCard first(StudyEvent::leaguePromoted(QString::fromLatin1(id)), CelebrationSpec::of(StudyEvent::leaguePromoted(QString::fromLatin1(id))));
    EXPECT_EQ(first.fromLeague(), QStringLiteral("bronze")) << id;
  }
}

TEST(Celebrations, TheQueueShowsOneOverlayAtATime) {
  Root root(false);
  root.root.show();
  StudyCelebrationQueue queue;
  // The queue awaits the task returned here, which ends when the overlay is closed; that is how
  // the events come one after another. The second function names the object the overlays live on.
  queue.setPresenter([&root](StudyEvent e) { return showCelebration(&root.root, std::move(e)); },
                     [&root]() -> QObject* { return &root.root; });
  queue.enqueue({StudyEvent::streakExtended(3), StudyEvent::goalReached(30), StudyEvent::leaguePromoted(QStringLiteral("silver"))});
  // Null while nothing is open or the top route is no celebration, so the conditions below test it
  // first.
  auto top = [&root] { return qobject_cast<CelebrationRoute*>(kit::GlassRoute::topRoute(&root.root)); };
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(test::waitUntil([&] { return top() && top()->isOpenFinished(); }));
    EXPECT_EQ(kit::GlassRoute::routesOf(&root.root).size(), 1);
    EXPECT_FALSE(top()->isPromotion());
    auto* card = qobject_cast<CelebrationCard*>(top()->content());
    ASSERT_TRUE(card);
    // Remembered to tell the next overlay from this one after the tap.
    CelebrationRoute* shown = top();
    if (const QByteArray dir = qgetenv("HZ_PROGRESS_SHOTS"); !dir.isEmpty()) {
      QTest::qWait(1500);
      root.root.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/celebration_%1.png").arg(i));
    }
    const QPointF at = card->buttonRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, card->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, card->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &press);
    QCoreApplication::sendEvent(card, &release);
    // Satisfied by a gap without any overlay as well as by the next one; the wait at the top of
    // the loop then covers the gap.
    ASSERT_TRUE(test::waitUntil([&] { return top() != shown; }));
  }
  // The promotion: its button takes no tap before the card has risen, the flip cue plays once.
  ASSERT_TRUE(test::waitUntil([&] { return top() && top()->isPromotion() && top()->isOpenFinished(); }));
  auto* promo = qobject_cast<PromotionCard*>(top()->content());
  ASSERT_TRUE(promo);
  // Put halfway by hand: past the flip, but before the button accepts a tap.
  promo->setValue(0.5);
  const QPointF at = promo->buttonRect(promo->size()).center();
  QMouseEvent early(QEvent::MouseButtonRelease, at, promo->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(promo, &early);
  EXPECT_TRUE(top() && top()->isPromotion() && !top()->isClosing());
  EXPECT_TRUE(promo->flipPlayed());
  // The animation goes on to its end by itself; the longer limit leaves it time.
  ASSERT_TRUE(test::waitUntil([&] { return promo->value() >= 1.0; }, 8000));
  if (const QByteArray dir = qgetenv("HZ_PROGRESS_SHOTS"); !dir.isEmpty()) {
    promo->frame(QSize(430, 900), 0.7).save(QString::fromLocal8Bit(dir) + QStringLiteral("/promotion_07.png"));
    root.root.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/promotion_end.png"));
  }
  EXPECT_TRUE(promo->fanfarePlayed());
  QMouseEvent late(QEvent::MouseButtonRelease, at, promo->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // The same release that was ignored halfway now closes the card and lets the queue finish.
  QCoreApplication::sendEvent(promo, &late);
  ASSERT_TRUE(test::waitUntil([&] { return !queue.isShowing(); }));
  EXPECT_TRUE(queue.pending().empty());
}

// One overlay at a time: a celebration waits while a tour is on screen and shows once it
// ends, and a tour asked for while a celebration is open waits until it is closed.
TEST(Celebrations, ATourAndACelebrationTakeTurns) {
  Root root(false);
  // The tour's step points at this button, so it needs a place in a window that is really on
  // screen.
  auto* target = new QPushButton(QStringLiteral("新建"), &root.root);
  target->setGeometry(40, 40, 120, 40);
  root.root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root.root));
  StudyCelebrationQueue queue;
  queue.setPresenter([&root](StudyEvent e) { return showCelebration(&root.root, std::move(e)); },
                     [&root]() -> QObject* { return &root.root; });
  // Ties the queue to the overlays of this window; without it the queue would present its event
  // over the tour.
  holdCelebrationsWhileBusy(queue, &root.root);
  kit::AppOnboardingManager& tours = kit::AppOnboardingManager::of(&root.root);
  // Each opening of an overlay while another one is open is a fault.
  struct Openings : QObject {
    QWidget* host;
    int overOthers = 0;
    explicit Openings(QWidget* h) : host(h) { h->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
      // ChildPolished follows the insertion of a child, when a new route is already listed; more
      // than one at that moment means an overlap.
      if (e->type() == QEvent::ChildPolished && kit::GlassRoute::routesOf(host).size() > 1) ++overOthers;
      // Watches without consuming, so the host handles its events as usual.
      return false;
    }
  } openings(&root.root);
  base::AsyncScope work;
  auto tour = [&] {
    QList<kit::OnboardingStep> steps{{target, kit::KitIcon::Info, QStringLiteral("创作中枢"), QStringLiteral("【新建文档】"), QStringLiteral("说明")}};
    // The host and steps are parameters and not captures: parameters are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the end of this
    // statement, before the tour is over.
    work.spawn([](QWidget* host, QList<kit::OnboardingStep> s) -> base::Task<> {
      co_await kit::showFeatureOnboardingIfNeeded(host, nullptr, QStringLiteral("study_workspace"), true, std::move(s));
    }(&root.root, std::move(steps)));
  };
  auto celebration = [&root] { return qobject_cast<CelebrationRoute*>(kit::GlassRoute::topRoute(&root.root)); };

  // The tour first: today's check-in waits for it.
  tour();
  ASSERT_TRUE(test::waitUntil([&] { return tours.hasActiveOnboarding(); }));
  queue.enqueue({StudyEvent::streakExtended(1)});
  // Gives the queue a chance to present, so that the absence of a celebration means something.
  QCoreApplication::processEvents();
  EXPECT_EQ(celebration(), nullptr) << "no celebration over the tour";
  EXPECT_EQ(queue.pending().size(), 1u);
  tours.dismissCurrentOnboarding();
  // Nobody asks again: the end of the tour is enough to bring up the waiting event.
  ASSERT_TRUE(test::waitUntil([&] { return celebration() && celebration()->isOpenFinished(); }));

  // The celebration first: the tour waits until it is closed.
  tour();
  // Either outcome ends the wait, so a tour that opens too early is reported by the next line and
  // not as a timeout.
  ASSERT_TRUE(test::waitUntil([&] { return !tours.waitingFeature().isEmpty() || tours.hasActiveOnboarding(); }));
  EXPECT_FALSE(tours.hasActiveOnboarding()) << "no tour over the celebration";
  celebration()->close();
  ASSERT_TRUE(test::waitUntil([&] { return tours.hasActiveOnboarding(); }));
  EXPECT_TRUE(tours.waitingFeature().isEmpty());
  // Covers both turns, including overlaps too short for the checks in between to notice.
  EXPECT_EQ(openings.overOthers, 0);
  tours.dismissCurrentOnboarding();
  // Waits until the last overlay is gone, so that no tour is still running when the locals it uses
  // are destroyed.
  ASSERT_TRUE(test::waitUntil([&] { return kit::GlassRoute::topRoute(&root.root) == nullptr; }));
}
