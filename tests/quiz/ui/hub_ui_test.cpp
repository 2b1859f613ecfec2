// The hub, the search and the map's quiz history as a window gets them: by name from the
// page table and through the window's quiz entries, over the window's question bank.
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_history_dialog.h"
#include "quiz/ui/quiz_hub_page.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_search_page.h"
#include "quiz/ui/quiz_ui.h"
#include "seams/core/shell_pages.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::quiz;

TEST(QuizHubUi, TheHubItsSearchAndTheMapHistoryOpenInTheWindow) {
  test::NotesFixture fx;
  fx.signIn();
  // This gives the engine the QuizService that the test fills below and the pages read, so both
  // work on the same bank.
  quiz::registerCore(fx.engine());
  engine::ui::WindowUi ui{fx.engine()};
  QStringList toasts;
  ui.setToastPresenter([&toasts](const QString& text, kit::ToastKind) { toasts << text; });
  registerUi(fx.engine(), ui);
  kit::test::Host host{false, QSize(900, 700)};
  auto* nav = new engine::ui::Navigator(&host);
  nav->setGeometry(host.rect());
  nav->resetTo(new QWidget);
  nav->show();
  ui.setRootNavigator(nav);

  QuizService& bank = fx.engine().get<QuizService>();
  AiCollection set = test::QuizDbFixture::set(QStringLiteral("s"));
  bank.insertQuestions({test::QuizDbFixture::question(QStringLiteral("q1")), test::QuizDbFixture::question(QStringLiteral("q2"))}, set);
  bank.setFavorite(QStringLiteral("q2"), true);

  // createPage hands over ownership; release() leaves a raw pointer that push() then passes on to
  // the navigator.
  auto* hub = qobject_cast<QuizHubPage*>(ui.createPage(seams::pages::kQuizHub).release());
  ASSERT_TRUE(hub);
  // The spy is attached before the push, so a load set off by the push is not missed.
  QSignalSpy loaded(hub, &QuizHubPage::loaded);
  nav->push(hub);
  ASSERT_TRUE(loaded.wait(3000));
  EXPECT_EQ(hub->favoriteCount(), 1);

  // The search opens over the hub; going back reads the counts again.
  QTest::mouseClick(hub->searchButton(), Qt::LeftButton);
  auto* search = qobject_cast<QuizSearchPage*>(nav->top());
  ASSERT_TRUE(search);
  // The text fits one of the two stored questions, so a search that returned everything would fail
  // the count.
  search->field()->setText(QStringLiteral("题干 q1"));
  search->performSearch();
  ASSERT_EQ(search->results().size(), 1u);
  // Changed behind the hub while the search covers it: only a fresh read after going back can turn
  // the count from 1 to 2.
  bank.setFavorite(QStringLiteral("q1"), true);
  QTest::mouseClick(search->findChild<QToolButton*>(QStringLiteral("quizSearchBack")), Qt::LeftButton);
  ASSERT_TRUE(loaded.wait(3000));
  EXPECT_EQ(nav->top(), hub);
  EXPECT_EQ(hub->favoriteCount(), 2);

  // The map's history over the hub, listing the map's sets.
  const QuizPages& pages = fx.engine().get<QuizPages>();
  ASSERT_TRUE(pages.showQuizHistory);
  int generate = 0;
  // The callback takes the place of the map's own generation; the dialog's new button must call it
  // exactly once.
  pages.showQuizHistory(hub, QStringLiteral("心衰"), QStringLiteral("内科"), kDefaultChapter, [&generate] { ++generate; });
  kit::GlassRoute* route = kit::GlassRoute::topRoute(&host);
  ASSERT_TRUE(kit::test::routeOpen(route));
  auto* dialog = route->findChild<QuizHistoryDialog*>();
  ASSERT_TRUE(dialog);
  // The sets arrive after the dialog has opened, so they can be counted only when loading has
  // ended.
  ASSERT_TRUE(test::waitUntil([dialog] { return !dialog->isLoading(); }, 5000));
  ASSERT_EQ(dialog->sets().size(), 1u);
  EXPECT_EQ(dialog->sets()[0].id, QStringLiteral("s"));
  EXPECT_EQ(dialog->size(), QuizHistoryDialog::sizeFor(host.size()));
  QTest::mouseClick(dialog->newButton(), Qt::LeftButton);
  EXPECT_EQ(generate, 1);
  EXPECT_TRUE(toasts.isEmpty());
}

TEST(QuizHubUi, TheHistoryDialogSizeFollowsTheWindow) {
  struct Case {
    QSize window;
    QSize dialog;
  };
  // 700 is wide and 699 narrow. 1400 × 1000 gives 910 × 720, cut to 840 × 680; 700 × 600 gives 455
  // × 432, raised to 680 × 520; 340 × 500 gives 308 × 400, raised to 320 × 460.
  const Case cases[] = {
      {{1000, 800}, {680, 576}},   // wide: 65 % and 72 %, at least 680 × 520
      {{1400, 1000}, {840, 680}},  // capped
      {{700, 600}, {680, 520}},
      {{699, 600}, {500, 480}},    // narrow: width − 32 up to 500, 80 % of the height
      {{340, 500}, {320, 460}},
  };
  for (const Case& c : cases) EXPECT_EQ(QuizHistoryDialog::sizeFor(c.window), c.dialog) << c.window.width() << "x" << c.window.height();
}
