// The quiz hub as a real page over a question bank: its counts, the pages and entries its
// cards open, and the counts read again once what it opened is gone.
#include "quiz/ui/quiz_hub_page.h"

#include "kit/ui/fit_text.h"
#include "kit/ui/styled_list_item.h"
#include "quiz/ui/quiz_hub_world.h"
#include "seams/core/not_available.h"
#include "support/pixel_contrast.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz;
using namespace hz::quiz;
using test::QuizHubWorld;

namespace {

// Wires one hub page to the recorders of a `QuizHubWorld` and returns from its constructor only
// when the first load has been reported, so a test can read the counts at once. Declare it after
// the world: its lambdas and the page keep references into that world.
struct Hub {
  explicit Hub(QuizHubWorld& w) : world(w) {
    QuizHubPage::Deps d;
    d.quiz = w.quiz.get();
    // Handed over as a pointer, not a copy: tests replace or empty entries of `w.pages` while the
    // page is alive and expect its next load or tap to follow the change.
    d.pages = &w.pages;
    d.createPage = [&w](const QString& name) { return w.createPage(name); };
    d.push = [&w](QWidget* p) { w.push(p); };
    d.toast = [&w](const QString& text, kit::ToastKind kind) { w.toast(text, kind); };
    page = new QuizHubPage(std::move(d), &w.host);
    page->setGeometry(w.host.rect());
    page->show();
    // Attached only after the page is built and shown, so this relies on the first load ending
    // later, from the event loop. A `loaded` sent during construction or `show()` would be missed
    // and the wait would run out.
    QSignalSpy first(page, &QuizHubPage::loaded);
    EXPECT_TRUE(first.wait(5000));
  }
  // Deleting the page here, rather than leaving it to its parent window, lets a test put a second
  // hub on the same world.
  ~Hub() { delete page; }

  QString wrongText() const { return page->wrongCard()->subtitleLabel()->text(); }
  QString favoriteText() const { return page->favoriteCard()->subtitleLabel()->text(); }
  // Runs `close` and waits for the reload it starts.
  bool reloadsAfter(const std::function<void()>& close) {
    // Must exist before `close` runs. A reload that ends inside `close` is caught by the count,
    // since `wait` only notices later signals; false means none came within 3 seconds.
    QSignalSpy reloaded(page, &QuizHubPage::loaded);
    close();
    return reloaded.count() > 0 || reloaded.wait(3000);
  }

  QuizHubWorld& world;
  QuizHubPage* page = nullptr;
};

void tap(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// q1, q2 and q5 answered wrongly, q3 rightly; q3, q4 and q5 starred (q5 last).
void seedBank(QuizHubWorld& w) {
  // Ids run from s-0 to s-5, which gives 3 wrong (s-1, s-2, s-5) and 3 starred (s-3, s-4, s-5).
  // s-0 stays unanswered and unstarred, so a later test can raise either count by one with it.
  const auto qs = w.addSet(QStringLiteral("s"), QStringLiteral("心衰 (单选题)"), 6);
  w.quiz->answerQuestion(qs[1], QStringLiteral("B"));
  w.quiz->answerQuestion(qs[2], QStringLiteral("B"));
  w.quiz->answerQuestion(qs[3], QStringLiteral("A"));
  w.quiz->setFavorite(qs[3].id, true);
  w.quiz->setFavorite(qs[4].id, true);
  w.quiz->answerQuestion(qs[5], QStringLiteral("B"));
  w.quiz->setFavorite(qs[5].id, true);
}

}  // namespace

TEST(QuizHub, CountsComeFromTheBankOrTheMistakeTotal) {
  QuizHubWorld w;
  seedBank(w);
  {
    // Without the mistake book's total the bank's own wrong questions count.
    Hub hub(w);
    EXPECT_FALSE(hub.page->isLoading());
    EXPECT_FALSE(hub.page->loadingView()->isVisible());
    EXPECT_EQ(hub.wrongText(), QStringLiteral("共 3 题"));
    EXPECT_EQ(hub.favoriteText(), QStringLiteral("共 3 题"));
  }
  int asked = 0;
  // 11 differs from the bank's own 3, so the card's text tells which source was used. The
  // favourites have no such override and still come from the bank.
  w.pages.countAllMistakes = [&asked]() -> base::Task<int> {
    ++asked;
    co_return 11;
  };
  {
    Hub hub(w);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(hub.wrongText(), QStringLiteral("共 11 题"));
    EXPECT_EQ(hub.favoriteText(), QStringLiteral("共 3 题"));

    // A failed count keeps the earlier figures and ends the loading state.
    w.pages.countAllMistakes = []() -> base::Task<int> {
      throw std::runtime_error("mistake book unreadable");
      // Never reached, but it makes the lambda a coroutine: the exception then travels through the
      // task to whoever awaits it instead of leaving the call itself.
      co_return 0;
    };
    // The bank now holds 4 favourites. The card still reading 3 below shows that a failed mistake
    // count holds back the favourites figure too, not just its own.
    w.quiz->setFavorite(QStringLiteral("s-0"), true);
    // Passes only if `loaded` is sent after a failed load as well.
    ASSERT_TRUE(hub.reloadsAfter([&] { hub.page->loadStats(); }));
    EXPECT_FALSE(hub.page->isLoading());
    EXPECT_TRUE(hub.page->banner()->isVisible());
    EXPECT_EQ(hub.wrongText(), QStringLiteral("共 11 题"));
    EXPECT_EQ(hub.favoriteText(), QStringLiteral("共 3 题"));
  }
}

TEST(QuizHub, EachCardOpensItsDestinationAndSaysSoWhenItIsMissing) {
  struct Case {
    const char* what;
    // A function rather than a widget, because each round builds its own page.
    std::function<QWidget*(QuizHubPage*)> target;
    const char* page;      // the named page pushed, if any
    const char* entry;     // the label of the not-available toast
  };
  const std::vector<Case> cases = {
      {"the mistake book", [](QuizHubPage* p) -> QWidget* { return p->wrongCard(); }, "mistake_book", "错题本"},
      {"the search", [](QuizHubPage* p) -> QWidget* { return p->searchButton(); }, "quiz_search", "搜索题库"},
      {"the mock exam", [](QuizHubPage* p) -> QWidget* { return p->banner(); }, nullptr, "全真模拟考"},
      {"the favourites", [](QuizHubPage* p) -> QWidget* { return p->favoriteCard(); }, nullptr, "我的收藏"},
  };
  for (const Case& c : cases) {
    QuizHubWorld w;
    // Favourites are needed here: with none starred, that card would show a toast instead of
    // opening the player.
    seedBank(w);
    QList<QWidget*> examFrom;
    w.pages.showMockExam = [&examFrom](QWidget* from) { examFrom << from; };
    Hub hub(w);
    tap(c.target(hub.page));
    if (c.page) {
      EXPECT_EQ(w.created, QStringList{QString::fromLatin1(c.page)}) << c.what;
      EXPECT_EQ(w.pushed.size(), 1) << c.what;
    } else {
      EXPECT_TRUE(w.created.isEmpty()) << c.what;
    }
    EXPECT_EQ(examFrom.size(), QString::fromLatin1(c.what) == QLatin1String("the mock exam") ? 1 : 0) << c.what;
    EXPECT_EQ(w.players.size(), QString::fromLatin1(c.what) == QLatin1String("the favourites") ? 1u : 0u) << c.what;
    if (!examFrom.isEmpty()) {
      EXPECT_EQ(examFrom[0], hub.page);
    }
    EXPECT_TRUE(w.toasts.empty()) << c.what;

    // Without the page or entry: one toast, nothing opened.
    w.servePages = false;
    // Covers both ways of being missing: `servePages` makes `createPage` return null for the named
    // pages, and this empties the entries behind the exam and the favourites. `createPage` records
    // the name even then, so the checks below compare pushed pages and players, not `created`.
    w.pages = {};
    const size_t players = w.players.size();
    const int pushed = static_cast<int>(w.pushed.size());
    tap(c.target(hub.page));
    EXPECT_EQ(w.toastTexts(), QStringList{seams::notAvailableYet(QString::fromUtf8(c.entry))}) << c.what;
    EXPECT_EQ(w.players.size(), players) << c.what;
    EXPECT_EQ(w.pushed.size(), pushed) << c.what;
  }
}

TEST(QuizHub, FavouritesPlayNewestMarkFirstAndNoneSaysSo) {
  QuizHubWorld w;
  w.addSet(QStringLiteral("s"), QStringLiteral("心衰 (单选题)"), 3);
  Hub hub(w);
  tap(hub.page->favoriteCard());
  ASSERT_EQ(w.toasts.size(), 1u);
  EXPECT_EQ(w.toasts[0].text, QStringLiteral("暂无收藏记录"));
  EXPECT_TRUE(w.players.empty());

  w.quiz->setFavorite(QStringLiteral("s-2"), true);
  // The world's clock advances on every reading, so this mark is later than the one on s-2 and s-0
  // is expected first.
  w.quiz->setFavorite(QStringLiteral("s-0"), true);
  ASSERT_TRUE(hub.reloadsAfter([&] { hub.page->loadStats(); }));
  tap(hub.page->favoriteCard());
  ASSERT_EQ(w.players.size(), 1u);
  const QuizPlayerArgs& a = w.players[0].args;
  EXPECT_EQ(w.players[0].from, hub.page);
  EXPECT_EQ(QuizHubWorld::idsOf(a.questions), (std::vector<QString>{QStringLiteral("s-0"), QStringLiteral("s-2")}));
  EXPECT_EQ(a.title, QStringLiteral("我的收藏"));
  EXPECT_EQ(a.initialIndex, 0);
  EXPECT_EQ(a.examMinutes, 60);
  EXPECT_FALSE(a.collectionId);
  EXPECT_FALSE(a.freshStart || a.readOnly || a.examMode || a.workflowMode);
  EXPECT_FALSE(a.onAnswered || a.onSaved || a.onBusyChanged);
}

TEST(QuizHub, CountsAreReadAgainWhenWhatItOpenedIsGone) {
  QuizHubWorld w;
  seedBank(w);
  QPointer<QWidget> examDialog;
  w.pages.showMockExam = [&examDialog](QWidget* from) {
    // A real dialog route instead of a recorder, because the hub has to notice this one closing.
    kit::openAppGlassDialog(from, [&examDialog](kit::GlassDialogRoute&) -> QWidget* {
      auto* content = new QLabel(QStringLiteral("模考设置"));
      examDialog = content;
      return content;
    });
  };
  Hub hub(w);
  ASSERT_EQ(hub.favoriteText(), QStringLiteral("共 3 题"));

  // The favourites player: a mark removed there shows once it is closed.
  tap(hub.page->favoriteCard());
  ASSERT_EQ(w.players.size(), 1u);
  w.quiz->setFavorite(QStringLiteral("s-4"), false);
  // The bank is already down to 2 favourites, but the card keeps its old figure while the player
  // is open.
  EXPECT_EQ(hub.favoriteText(), QStringLiteral("共 3 题"));
  // Deleting the recorded page stands in for the user closing it. The world's `QPointer` turns
  // null, so its destructor does not delete the page twice.
  ASSERT_TRUE(hub.reloadsAfter([&] { delete w.players[0].page.data(); }));
  EXPECT_EQ(hub.favoriteText(), QStringLiteral("共 2 题"));

  // The mistake book and the search pages.
  struct Closing {
    QWidget* opener;
    const char* answer;  // answered in the bank while the page is open
    const char* wrong;   // the card's text after it is closed
  };
  // The rows build on each other: 3 wrong at the start, 4 once s-0 is answered wrongly, then 3
  // again when s-1 is put right. Swapping them would change both expected texts.
  const Closing closings[] = {{hub.page->wrongCard(), "s-0", "共 4 题"}, {hub.page->searchButton(), "s-1", "共 3 题"}};
  for (const Closing& c : closings) {
    tap(c.opener);
    ASSERT_FALSE(w.pushed.isEmpty());
    const auto q = w.quiz->db().getQuestion(QString::fromLatin1(c.answer));
    ASSERT_TRUE(q);
    // s-0 answered wrongly, s-1 (wrong before) now rightly.
    w.quiz->answerQuestion(*q, QString::fromLatin1(c.answer) == QLatin1String("s-0") ? QStringLiteral("B") : QStringLiteral("A"));
    ASSERT_TRUE(hub.reloadsAfter([&] { delete w.pushed.back().data(); })) << c.answer;
    EXPECT_EQ(hub.wrongText(), QString::fromUtf8(c.wrong)) << c.answer;
  }

  // The mock exam's dialog: read again once it is closed, not while it is open.
  tap(hub.page->banner());
  kit::GlassRoute* route = kit::GlassRoute::topRoute(&w.host);
  ASSERT_TRUE(kit::test::routeOpen(route));
  ASSERT_TRUE(examDialog);
  w.quiz->setFavorite(QStringLiteral("s-0"), true);
  // Gives the event loop time to run a reload that should not happen; it would show as 3, since
  // s-0 has just joined s-3 and s-5.
  QTest::qWait(50);
  EXPECT_EQ(hub.favoriteText(), QStringLiteral("共 2 题"));
  ASSERT_TRUE(hub.reloadsAfter([&] { route->close(); }));
  EXPECT_EQ(hub.favoriteText(), QStringLiteral("共 3 题"));
}

TEST(QuizHub, TheHubTakesADarkThemeWhileItIsShown) {
  QuizHubWorld w;
  Hub hub(w);
  const QString shots = qEnvironmentVariable("HZ_SHOT_DIR");
  if (!shots.isEmpty()) w.host.grab().save(shots + QStringLiteral("/quiz_hub_light.png"));
  // Switched with the page already on screen, so it is the change of theme that is tested, not a
  // dark start.
  w.host.setDark(true);
  // The page's own background, below its cards, and the notice's text on its card.
  const QRect corner = hz::test::inWindow(hub.page, QRect(0, hub.page->height() - 24, 48, 24));
  // Grabs the window anew on each try, as the repaint may come some time after `setDark`.
  EXPECT_TRUE(hz::test::waitUntil([&] { return hz::test::luminance(hz::test::background(w.host.grab().toImage(), corner)) < 0.1; }))
      << "the page stays light";
  auto* notice = hub.page->findChild<QFrame*>(QStringLiteral("quizHubNotice"));
  ASSERT_TRUE(notice);
  // Taken only after the background has turned dark; the notice and all its labels are then
  // measured on this one image.
  const QImage shot = w.host.grab().toImage();
  if (!shots.isEmpty()) shot.save(shots + QStringLiteral("/quiz_hub_dark.png"));
  EXPECT_LT(hz::test::luminance(hz::test::background(shot, hz::test::inWindow(notice, notice->rect()))), 0.1);
  for (QLabel* l : notice->findChildren<QLabel*>())
    EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(l, l->rect())), 4.5) << qPrintable(l->text());
}
