#include "quiz/core/quiz_area.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "base/json.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "net/backend_client.h"
#include "quiz/core/quiz_service.h"

namespace hz::quiz {

namespace {

// What automations and extensions may ask of the question bank without a page.
void registerOperations(engine::Engine& engine) {
  engine::Engine* e = &engine;
  engine.get<engine::OperationRegistry>().add(
      {QStringLiteral("quiz.wrongQuestions"), QStringLiteral("the questions last answered wrong, latest first"),
       [e](base::Json arguments) -> base::Task<base::Json> {
         qint64 limit = -1;
         if (arguments.is_object() && arguments.contains("limit")) {
           if (!arguments.at("limit").is_number_integer() || arguments.at("limit").get<qint64>() < 0)
             throw engine::OperationError("the argument limit is not a count");
           limit = arguments.at("limit").get<qint64>();
         }
         base::Json questions = base::Json::array();
         for (const QuizQuestion& q : e->get<QuizService>().db().getWrongQuestions()) {
           if (limit >= 0 && qint64(questions.size()) >= limit) break;
           questions.push_back(q.toMap());
         }
         co_return base::Json{{"questions", std::move(questions)}};
       }});
}

}  // namespace

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  services.provide<QuizService>([](engine::Engine& e) {
    return std::make_unique<QuizService>(e.get<accounts::AccountScopedDb>(), &e.get<net::BackendClient>());
  });
  services.provideAs<seams::QuizStoreSeam, QuizService>();
  services.provideAs<seams::QuizBookSeam, QuizService>();
  engine::Engine* e = &engine;
  engine.get<accounts::AccountHooks>().addAccountSwitchHook([e]() -> base::Task<> {
    if (auto* quizzes = e->find<QuizService>()) quizzes->closeForAccountSwitch();
    co_return;
  });
  registerOperations(engine);
}

}  // namespace hz::quiz
