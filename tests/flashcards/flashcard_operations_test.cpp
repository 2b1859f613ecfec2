// The card store's and the question bank's operations, called as an automation would: through
// the window's operation registry, with no page.
#include "base/json.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "flashcards/core/flashcards_area.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_area.h"
#include "quiz/core/quiz_service.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using namespace hz;
using base::Json;
using test::awaitTask;

namespace {

class StoreOperations : public ::testing::Test {
 protected:
  StoreOperations() {
    flashcards::registerCore(f.engine());
    quiz::registerCore(f.engine());
  }
  Json call(const char* id, Json arguments) {
    return awaitTask(f.engine().get<engine::OperationRegistry>().call(QString::fromLatin1(id), std::move(arguments)));
  }
  test::NotesFixture f;
};

TEST_F(StoreOperations, ACardAddedByAnOperationIsDueThroughAnother) {
  const Json added = call("flashcards.addCard", Json{{"question", "心衰的诱因?"}, {"answer", "感染"}, {"bookTitle", "内科"}});
  ASSERT_TRUE(added.contains("id"));
  const Json due = call("flashcards.dueCards", Json::object());
  ASSERT_EQ(due.at("cards").size(), 1u);
  EXPECT_EQ(due.at("cards")[0].at("id"), added.at("id"));
  EXPECT_EQ(due.at("cards")[0].at("question"), "心衰的诱因?");
  EXPECT_EQ(call("flashcards.dueCards", Json{{"limit", 0}}).at("cards").size(), 0u);
}

TEST_F(StoreOperations, ArgumentsAnOperationCannotTakeAreRefused) {
  const struct {
    const char* id;
    Json arguments;
  } cases[] = {
      {"flashcards.addCard", Json{{"answer", "x"}}},
      {"flashcards.addCard", Json{{"question", 7}, {"answer", "x"}}},
      {"flashcards.addCard", Json{{"question", "  "}, {"answer", "x"}}},
      {"flashcards.dueCards", Json{{"limit", -1}}},
      {"quiz.wrongQuestions", Json{{"limit", "ten"}}},
  };
  for (const auto& c : cases) EXPECT_THROW(call(c.id, c.arguments), engine::OperationError) << c.id << c.arguments.dump();
}

TEST_F(StoreOperations, WrongQuestionsComeFromTheBank) {
  auto& bank = f.engine().get<quiz::QuizService>();
  quiz::QuizQuestion q;
  q.id = QStringLiteral("q1");
  q.questionText = QStringLiteral("洋地黄中毒最常见的心律失常?");
  q.options = {{QStringLiteral("A"), QStringLiteral("室早二联律")}, {QStringLiteral("B"), QStringLiteral("房颤")}};
  q.correctAnswer = QStringLiteral("A");
  bank.db().insertQuestion(q);
  quiz::QuizRecord r;
  r.id = QStringLiteral("r1");
  r.questionId = q.id;
  r.selectedAnswer = QStringLiteral("B");
  r.isCorrect = false;
  r.status = quiz::QuizRecord::kAnswered;
  r.updatedAt = 1000;
  bank.db().insertUserRecord(r);
  const Json wrong = call("quiz.wrongQuestions", Json::object());
  ASSERT_EQ(wrong.at("questions").size(), 1u);
  EXPECT_EQ(wrong.at("questions")[0].at("id"), "q1");
}

}  // namespace
