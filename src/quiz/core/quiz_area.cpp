#include "quiz/core/quiz_area.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "net/backend_client.h"
#include "quiz/core/quiz_service.h"

namespace hz::quiz {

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
}

}  // namespace hz::quiz
