/*
 * Registers the workspace's shared services with the engine and adds a startup step that
 * initialises the recent files. An account change ties two of the services together: it empties
 * the shared list cache and moves the recent files to the new account's scope. The callbacks hold
 * a raw engine pointer, so the engine must outlive them.
 */
#include "library/workspace/workspace_area.h"

#include "accounts/core/account_scope.h"
#include "accounts/core/current_account.h"
#include "engine/engine.h"
#include "engine/startup_sequence.h"
#include "flashcards/core/flashcard_service.h"
#include "library/workspace/document_cards.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/workspace_recents.h"
#include "seams/core/recent_files_seam.h"

namespace hz::library {

void registerWorkspaceCore(engine::Engine& engine) {
  auto& services = engine.services();
  // The document list's cards: the account's card store, and the Word files it scans.
  services.provide<DocumentCards>([](engine::Engine& e) {
    return std::make_unique<DocumentCards>(e.get<flashcards::FlashcardService>(), &e.executor().io());
  });
  services.provideAs<DocumentCardsSeam, DocumentCards>();
  services.provide<RecentFilesService>([](engine::Engine& e) {
    RecentFilesService::Deps d;
    d.prefs = &e.preferences();
    engine::Engine* en = &e;
    // Looks the scope up on each call instead of storing it, so a later change is seen; with no
    // AccountScopedDb found it is "guest".
    d.scope = [en] {
      auto* scopes = en->find<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    auto service = std::make_unique<RecentFilesService>(std::move(d));
    // Another account sees its own recent files and none of the last account's lists.
    if (e.services().isProvided<accounts::CurrentAccount>()) {
      // The service is the connection's context object, so Qt drops the connection when it is
      // destroyed and the captured pointer is not used after that.
      QObject::connect(&e.get<accounts::CurrentAccount>(), &accounts::CurrentAccount::changed, service.get(),
                       [en, files = service.get()] {
                         // Cleared before the switch, so nothing run by the switch can read the
                         // former account's lists from the cache.
                         if (auto* cache = en->find<RecentsCache>()) cache->clear();
                         files->switchAccountScope();
                       });
    }
    return service;
  });
  services.provideAs<seams::RecentFilesSeam, RecentFilesService>();
  services.provide<RecentsCache>([](engine::Engine&) { return std::make_unique<RecentsCache>(); });
  engine.startup().set(engine::StartupStep::RecentFilesInit, [](engine::Engine& e) -> base::Task<> {
    e.get<RecentFilesService>().init();
    co_return;
  });
}

}  // namespace hz::library
