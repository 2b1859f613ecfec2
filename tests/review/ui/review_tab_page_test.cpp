// The 复习 tab as a real page: the badges from the counts, the entry cards' pages, the
// favourites road, and the reload when a page opened from the tab closes.
#include "review/ui/review_tab_page.h"

#include "engine/command_registry.h"
#include "seams/core/shell_pages.h"

#include "base/json.h"
#include "kit/ui/study_card_item.h"
#include "seams/core/not_available.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz;
using hz::review::ReviewTabPage;

namespace {

struct Favorite {
  QString id;
};
Favorite question(const char* id) { return {QString::fromLatin1(id)}; }

// The page over recorded counts, pages and toasts.
struct Tab {
  engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  int mistakes = 0;
  std::vector<Favorite> favorites;
  bool failCounts = false;
  QStringList created;
  QStringList infos;
  std::vector<std::pair<QString, size_t>> played;
  QWidget host;
  QList<QWidget*> pushed;
  bool hasPages = true;
  bool nowhereToPush = false;  // the push deletes the page, as the window's does without a navigator
  ReviewTabPage* page = nullptr;
  int loads = 0;
  // What the bank calls when rows of the other computer were merged in.
  std::function<void()> countsChanged;

  Tab() {
    ReviewTabPage::Deps d;
    d.commands = &windowCommands;
    d.countMistakes = [this]() -> base::Task<int> {
      ++loads;
      if (failCounts) throw std::runtime_error("数据库已关闭");
      co_return mistakes;
    };
    d.countFavorites = [this]() -> base::Task<int> { co_return static_cast<int>(favorites.size()); };
    d.createPage = [this](const QString& name, const base::Json&) -> std::unique_ptr<QWidget> {
      created << name;
      return hasPages ? std::make_unique<QWidget>(&host) : nullptr;
    };
    d.push = [this](QWidget* p) {
      if (nowhereToPush) delete p;
      else pushed << p;
    };
    d.playFavorites = [this](QString title) -> base::Task<QWidget*> {
      if (favorites.empty()) co_return nullptr;
      played.emplace_back(title, favorites.size());
      auto* p = new QWidget(&host);
      pushed << p;
      co_return p;
    };
    d.info = [this](const QString& t) { infos << t; };
    d.watchCounts = [this](QObject*, std::function<void()> changed) { countsChanged = std::move(changed); };
    page = new ReviewTabPage(std::move(d), &host);
    host.resize(800, 700);
    page->resize(800, 700);
    host.show();
    settle();
  }
  ~Tab() { delete page; }

  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  kit::StudyCardItem* card(const char* name) const { return page->findChild<kit::StudyCardItem*>(QString::fromLatin1(name)); }
  void tap(const char* name) {
    kit::StudyCardItem* c = card(name);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    settle();
  }
};

TEST(ReviewTabPage, BadgesFollowTheCountsAndShowOnlyFromOne) {
  struct Case {
    int mistakes;
    int favorites;
    QString mistakeBadge;
    QString favoriteBadge;
  };
  const Case cases[] = {{0, 0, {}, {}}, {1, 0, QStringLiteral("1 道待重练"), {}}, {12, 3, QStringLiteral("12 道待重练"), QStringLiteral("3 道已收藏")}};
  for (const Case& c : cases) {
    Tab tab;
    tab.mistakes = c.mistakes;
    for (int i = 0; i < c.favorites; ++i) tab.favorites.push_back(question("f"));
    test::awaitTask(tab.page->loadQuizStats());
    EXPECT_EQ(tab.card("reviewMistakeBook")->badge(), c.mistakeBadge) << c.mistakes;
    EXPECT_EQ(tab.card("reviewFavorites")->badge(), c.favoriteBadge) << c.favorites;
    EXPECT_EQ(tab.card("reviewMockExam")->badge(), QStringLiteral("AI 原创组卷 · 600分机考"));
  }
}

TEST(ReviewTabPage, AFailedCountLoadKeepsTheEarlierBadges) {
  Tab tab;
  tab.mistakes = 4;
  test::awaitTask(tab.page->loadQuizStats());
  tab.failCounts = true;
  tab.mistakes = 9;
  test::awaitTask(tab.page->loadQuizStats());
  EXPECT_EQ(tab.page->mistakeCount(), 4);
  EXPECT_EQ(tab.card("reviewMistakeBook")->badge(), QStringLiteral("4 道待重练"));
}

TEST(ReviewTabPage, EntryCardsOpenTheirPagesAndTheCountsReloadWhenOneCloses) {
  Tab tab;
  tab.tap("reviewMistakeBook");
  tab.tap("reviewFlashcardHub");
  tab.tap("reviewQuizSubjects");
  QTest::mouseClick(tab.page->findChild<QToolButton*>(QStringLiteral("reviewQuizHub")), Qt::LeftButton);
  EXPECT_EQ(tab.created, (QStringList{seams::pages::kMistakeBook, seams::pages::kFlashcardHub,
                                      seams::pages::kReviewSubjectList, seams::pages::kQuizHub}));
  ASSERT_EQ(tab.pushed.size(), 4);

  tab.mistakes = 7;
  const int before = tab.loads;
  delete tab.pushed.takeFirst();  // the mistake book is closed
  Tab::settle();
  EXPECT_EQ(tab.loads, before + 1);
  EXPECT_EQ(tab.card("reviewMistakeBook")->badge(), QStringLiteral("7 道待重练"));
}

// A page the push had to delete counts as closed at once: the counts reload, nothing is
// left watching a page that is gone.
TEST(ReviewTabPage, APageWithNowhereToGoReloadsTheCountsAtOnce) {
  Tab tab;
  tab.nowhereToPush = true;
  tab.mistakes = 4;
  const int before = tab.loads;
  tab.tap("reviewMistakeBook");
  EXPECT_EQ(tab.created, QStringList{seams::pages::kMistakeBook});
  EXPECT_TRUE(tab.pushed.isEmpty());
  EXPECT_TRUE(hz::test::waitUntil([&] { return tab.loads == before + 1; }));
  EXPECT_EQ(tab.card("reviewMistakeBook")->badge(), QStringLiteral("4 道待重练"));
}

// Every button and entry card of the tab is a command of the window's registry, named and
// run from the tab while it is shown.
TEST(ReviewTabPage, ItsButtonsAndCardsAreCommandsOfTheTab) {
  Tab tab;
  const struct {
    QString command;
    const char* label;
    QString opens;  // the named page it opens, if any
  } cases[] = {
      {ReviewTabPage::kOpenQuizHub, "题库中心", hz::seams::pages::kQuizHub},
      {ReviewTabPage::kOpenMistakes, "错题本", hz::seams::pages::kMistakeBook},
      {ReviewTabPage::kOpenQuizSubjects, "习题复习", hz::seams::pages::kReviewSubjectList},
      {ReviewTabPage::kOpenFlashcardHub, "闪卡中心", hz::seams::pages::kFlashcardHub},
      {ReviewTabPage::kOpenFavorites, "题目收藏夹", QString()},
      {ReviewTabPage::kOpenMockExam, "国家执考·全真模拟考", QString()},
      {ReviewTabPage::kShowExamList, "考试安排", QString()},
      {ReviewTabPage::kShowReminder, "推送设置", QString()},
      {ReviewTabPage::kAddSchedule, "添加考试", QString()},
  };
  EXPECT_TRUE(tab.page->commands().isActive());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    EXPECT_TRUE(tab.page->commands().owns(c.command));
    EXPECT_EQ(tab.page->commands().label(c.command), QString::fromUtf8(c.label));
    if (c.opens.isEmpty()) continue;
    tab.created.clear();
    ASSERT_TRUE(tab.page->commands().run(c.command));
    Tab::settle();
    EXPECT_EQ(tab.created, QStringList{c.opens});
  }
  // The mock exam, absent here, says so.
  ASSERT_TRUE(tab.page->commands().run(ReviewTabPage::kOpenMockExam));
  EXPECT_EQ(tab.infos.size(), 1);
  tab.page->hide();
  EXPECT_FALSE(tab.page->commands().isActive());
}

TEST(ReviewTabPage, ComingBackToTheTabShowsAnswersGivenElsewhere) {
  Tab tab;
  EXPECT_EQ(tab.card("reviewMistakeBook")->badge(), QString());
  tab.mistakes = 2;
  tab.page->hide();
  tab.page->show();
  Tab::settle();
  EXPECT_EQ(tab.card("reviewMistakeBook")->badge(), QStringLiteral("2 道待重练"));
}

// On a second computer the bank fills after the tab was built: the badges follow the merge
// while the tab stays in view.
TEST(ReviewTabPage, CountsMergedFromTheOtherComputerShowWithoutLeavingTheTab) {
  Tab t;
  EXPECT_EQ(t.card("reviewMistakeBook")->badge(), QString());
  ASSERT_TRUE(t.countsChanged) << "the page listens for merged counts";
  t.mistakes = 4;
  t.favorites = {question("q1"), question("q2")};
  t.countsChanged();
  EXPECT_TRUE(hz::test::waitUntil([&] { return t.card("reviewMistakeBook")->badge() == QStringLiteral("4 道待重练"); }));
  EXPECT_EQ(t.card("reviewFavorites")->badge(), QStringLiteral("2 道已收藏"));
}

TEST(ReviewTabPage, AMissingPageSaysSoAndOpensNothing) {
  Tab tab;
  tab.hasPages = false;
  tab.tap("reviewMistakeBook");
  tab.tap("reviewMockExam");
  EXPECT_TRUE(tab.pushed.isEmpty());
  EXPECT_EQ(tab.infos, (QStringList{seams::notAvailableYet(QStringLiteral("错题本")),
                                    seams::notAvailableYet(QStringLiteral("全真模拟考"))}));
}

TEST(ReviewTabPage, FavouritesPlayInThePlayerOrSayThereAreNone) {
  Tab tab;
  tab.tap("reviewFavorites");
  EXPECT_TRUE(tab.played.empty());
  EXPECT_EQ(tab.infos, QStringList{QStringLiteral("暂无收藏题目，在做题时点击右上角星标即可收藏")});

  tab.favorites = {question("q1"), question("q2")};
  tab.tap("reviewFavorites");
  ASSERT_EQ(tab.played.size(), 1u);
  EXPECT_EQ(tab.played[0].first, QStringLiteral("题目收藏夹"));
  EXPECT_EQ(tab.played[0].second, 2u);
}

}  // namespace
