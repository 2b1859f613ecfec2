// The mistake book and the mock exam as a window gets them: the book by name, the total of
// mistakes for the badges, and the exam dialog, which says so when the AI is not there.
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_db_fixture.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/mistake_book_page.h"
#include "quiz/ui/mock_exam_dialog.h"
#include "quiz/ui/quiz_pages.h"
#include "quiz/ui/quiz_ui.h"
#include "seams/core/shell_pages.h"
#include "support/await_task.h"
#include "support/widget_input.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace hz::quiz {
namespace {

TEST(MistakeUi, TheWindowGetsTheBookTheTotalAndTheExamDialog) {
  test::NotesFixture fx;
  fx.signIn();
  registerCore(fx.engine());
  engine::ui::WindowUi ui{fx.engine()};
  QStringList toasts;
  ui.setToastPresenter([&toasts](const QString& text, kit::ToastKind) { toasts << text; });
  registerUi(fx.engine(), ui);
  QuizPages& pages = fx.engine().get<QuizPages>();
  ASSERT_TRUE(pages.countAllMistakes);
  ASSERT_TRUE(pages.showMockExam);
  ASSERT_TRUE(ui.hasPage(seams::pages::kMistakeBook));

  QuizService& quizzes = fx.engine().get<QuizService>();
  quizzes.insertQuestion(test::QuizDbFixture::question(QStringLiteral("q1")));
  quizzes.insertQuestion(test::QuizDbFixture::question(QStringLiteral("q2")));
  quizzes.answerQuestion(*quizzes.db().getQuestion(QStringLiteral("q1")), QStringLiteral("B"));
  EXPECT_EQ(test::awaitTask(pages.countAllMistakes()), 1);
  quizzes.answerQuestion(*quizzes.db().getQuestion(QStringLiteral("q2")), QStringLiteral("B"));
  EXPECT_EQ(test::awaitTask(pages.countAllMistakes()), 2);

  auto* book = qobject_cast<MistakeBookPage*>(ui.createPage(seams::pages::kMistakeBook).release());
  ASSERT_NE(book, nullptr);
  std::unique_ptr<MistakeBookPage> owned(book);
  ASSERT_TRUE(hz::test::waitUntil([book] { return book->loadsFinished() == 1; }));
  EXPECT_EQ(book->summaryText(), QStringLiteral("共 2 道错题 · 答对后自动移出"));

  // Without the AI area the dialog opens, and its start says the AI is not there.
  kit::test::Host host;
  pages.showMockExam(&host);
  kit::GlassRoute* route = nullptr;
  ASSERT_TRUE(hz::test::waitUntil([&] { return (route = kit::GlassRoute::topRoute(&host)) != nullptr; }));
  ASSERT_TRUE(kit::test::routeOpen(route));
  auto* dialog = route->findChild<MockExamDialog*>();
  ASSERT_NE(dialog, nullptr);
  hz::test::click(dialog->startButton());
  EXPECT_EQ(toasts, QStringList{QStringLiteral("「AI 命题」暂未开放，敬请期待")});
  EXPECT_FALSE(dialog->isGenerating());
  EXPECT_TRUE(quizzes.db().getCollections(kSetExamPaper).empty());
  route->barrierTapped();
  ASSERT_TRUE(hz::test::waitUntil([&] { return kit::GlassRoute::topRoute(&host) == nullptr; }));
}

}  // namespace
}  // namespace hz::quiz
