// The sheet where the user is: a floating window on a wide window (placed, dragged and
// resized within its bounds, closed by its button or the backdrop), a page on a narrow one.
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/fit_text.h"
#include "notes/notes_fixture.h"
#include "quiz/ui/adaptive_quiz_window.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_sheet_page.h"
#include "quiz/ui/quiz_ui_parts.h"
#include "support/await_task.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace hz::quiz {
namespace {

using base::Json;
using hz::test::waitUntil;

// The await returns once the sheet is gone, so *done turning true is how a test sees the close.
// The questions and title are taken by value and live in the coroutine frame; ui, context and done
// are plain pointers and must outlive the task.
base::Task<> showAndFlag(engine::ui::WindowUi* ui, QWidget* context, Json questions, QString title, bool* done) {
  co_await showAdaptiveQuizWindow(*ui, context, QStringLiteral("内科"), QStringLiteral("心血管"), std::move(questions),
                                  QStringLiteral("心衰"), std::move(title), 3);
  *done = true;
}

// Ten questions against a limit of 3 keep the two numbers apart: the badge counts all ten while
// the sheet shows three cells.
Json tenQuestions() {
  Json list = Json::array();
  for (int i = 1; i <= 10; ++i)
    list.push_back(Json{{"id", "q" + std::to_string(i)}, {"questionText", "题干"}, {"correctAnswer", "A"}});
  return list;
}

// A drag with the left button held: press, one move by `delta`, release.
void dragWidget(QWidget* w, QPoint delta) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  // A move has no button of its own, so the held one goes in the buttons state. Local and global
  // positions shift by the same delta, so a handler reading either sees the same distance.
  QMouseEvent move(QEvent::MouseMove, at + delta, global + delta, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, at + delta, global + delta, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

class AdaptiveQuizWindowTest : public ::testing::Test {
 protected:
  AdaptiveQuizWindowTest() {
    fx.signIn();
    registerSheetUi(fx.engine(), ui, pages);
  }
  void start(kit::test::Host& host, QWidget* context, const QString& title) {
    // The tests look for the route or page right after this call without waiting, so the task must
    // get as far as opening the sheet before spawn returns.
    scope.spawn(showAndFlag(&ui, context, tenQuestions(), title, &done));
    (void)host;
  }

  test::NotesFixture fx;
  engine::ui::WindowUi ui{fx.engine()};
  QuizPages pages;
  bool done = false;
  // Declared last and so destroyed first, while the flag, pages and ui that the spawned task
  // reaches are still alive.
  base::AsyncScope scope;
};

TEST_F(AdaptiveQuizWindowTest, WideWindowsFloatTheSheetWithinBounds) {
  kit::test::Host host(false, QSize(1280, 800));
  auto* context = new QWidget(&host);
  start(host, context, QStringLiteral("心衰小测"));
  auto* window = qobject_cast<AdaptiveQuizWindow*>(kit::GlassRoute::topRoute(&host));
  ASSERT_TRUE(kit::test::routeOpen(window));
  EXPECT_EQ(window->accessibleName(), QStringLiteral("AI题目测验"));
  // 680 wide and 88 % of the height, centred: (1280 - 680) / 2 = 300 and (800 - 704) / 2 = 48.
  EXPECT_EQ(window->frameRect(), QRect(300, 48, 680, 704));
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("quizWindowBadge"))->text(), QStringLiteral("共 10 题"));
  EXPECT_EQ(window->findChild<kit::AdaptiveTitleText*>(QStringLiteral("quizWindowTitle"))->text(), QStringLiteral("心衰小测"));
  auto* sheet = qobject_cast<QuizSheetPage*>(window->navigator()->top());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->cells().size(), 3);  // the newest three
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("sheetBack")));

  struct Step {
    const char* handle;
    QPoint delta;
    QRect frame;
  };
  // Each step starts where the last one ended. The place keeps its excess: 300 + 2000 - 100 is
  // still past 1160, so the second drag shows no change. The size does not: from 1216 a drag by
  // -2000 stops at 480, and the corner's +100 then gives 580.
  const Step steps[] = {
      {"quizWindowHeader", {2000, 0}, QRect(1160, 48, 680, 704)},   // at most W - 120
      {"quizWindowHeader", {-100, 0}, QRect(1160, 48, 680, 704)},   // the excess is used up first
      {"quizWindowHeader", {-3000, -500}, QRect(0, 0, 680, 704)},
      {"quizWindowRightEdge", {2000, 0}, QRect(0, 0, 1216, 704)},   // 0.95 W
      {"quizWindowRightEdge", {-2000, 0}, QRect(0, 0, 480, 704)},
      {"quizWindowBottomEdge", {0, 100}, QRect(0, 0, 480, 760)},    // 0.95 H
      {"quizWindowCorner", {100, -1000}, QRect(0, 0, 580, 480)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.handle);
    dragWidget(window->findChild<QWidget*>(QString::fromLatin1(s.handle)), s.delta);
    EXPECT_EQ(window->frameRect(), s.frame);
    // The widget's real geometry is checked too, since a rectangle that changed without moving the
    // frame would pass the line above.
    EXPECT_EQ(window->frame()->geometry(), s.frame);
  }
  // The stored place is (-800, -452): dragging back moves the window once that is used up.
  dragWidget(window->findChild<QWidget*>(QStringLiteral("quizWindowHeader")), {1100, 500});
  EXPECT_EQ(window->frameRect().topLeft(), QPoint(300, 48));

  // A QPointer turns null when its object is destroyed, so this tells a deleted sheet from a
  // hidden one.
  QPointer<QuizSheetPage> watched(sheet);
  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("quizWindowClose")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return done; }, 3000));
  EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
}

TEST_F(AdaptiveQuizWindowTest, TheBackdropClosesAndAnEmptyTitleHasItsDefault) {
  kit::test::Host host(false, QSize(1000, 600));
  start(host, new QWidget(&host), QString());
  auto* window = qobject_cast<AdaptiveQuizWindow*>(kit::GlassRoute::topRoute(&host));
  ASSERT_TRUE(kit::test::routeOpen(window));
  EXPECT_EQ(window->frameRect(), QRect(160, 36, 680, 528));
  EXPECT_EQ(window->findChild<kit::AdaptiveTitleText*>(QStringLiteral("quizWindowTitle"))->text(), QStringLiteral("AI 智能测验"));
  // (5, 5) lies outside the frame, which starts at (160, 36), so the click lands on the backdrop.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_TRUE(waitUntil([&] { return done; }, 3000));
}

TEST_F(AdaptiveQuizWindowTest, NarrowWindowsPushTheSheetAsAPage) {
  kit::test::Host host(false, QSize(767, 800));
  auto* nav = new engine::ui::Navigator(&host);
  nav->resize(host.size());
  auto* base = new QWidget;
  // The context is itself a page of the navigator, so the sheet can go on top of it and uncover it
  // again when it closes.
  nav->push(base);
  start(host, base, QStringLiteral("心衰小测"));
  EXPECT_FALSE(kit::GlassRoute::topRoute(&host));
  auto* sheet = qobject_cast<QuizSheetPage*>(nav->top());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->cells().size(), 3);
  EXPECT_FALSE(done);
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("sheetBack")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return done; }, 3000));
  EXPECT_EQ(nav->top(), base);
}

}  // namespace
}  // namespace hz::quiz
