#include "flashcards/core/flashcards_area.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "engine/startup_sequence.h"
#include "flashcards/core/flashcard_service.h"
#include "net/backend_client.h"
#include "notes/core/storage_service.h"

namespace hz::flashcards {

void registerCore(engine::Engine& engine) {
  auto& services = engine.services();
  services.provide<FlashcardService>([](engine::Engine& e) {
    return std::make_unique<FlashcardService>(e.preferences(), e.get<accounts::AccountScopedDb>(),
                                              &e.get<net::BackendClient>(), &e.get<notes::StorageService>());
  });
  services.provideAs<seams::FlashcardStoreSeam, FlashcardService>();
  engine.startup().set(engine::StartupStep::FlashcardCloudSync, [](engine::Engine& e) -> base::Task<> {
    co_await e.get<FlashcardService>().syncWithCloud();
  });
  engine::Engine* e = &engine;
  engine.get<accounts::AccountHooks>().addAccountSwitchHook([e]() -> base::Task<> {
    if (auto* cards = e->find<FlashcardService>()) cards->closeForAccountSwitch();
    co_return;
  });
}

}  // namespace hz::flashcards
