#include "mindmap/ui/mindmap_ui.h"

#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "mindmap/ui/new_document_dialogs.h"
#include "seams/core/shell_seams.h"

namespace hz::mindmap {

NewDocumentServices MindMapFileDialogs::newDocumentServices() {
  engine::Engine* e = &engine_;
  std::function<base::Task<std::optional<base::Json>>()> folders;
  if (auto* store = e->find<seams::NoteFoldersSeam>()) folders = [store]() { return store->loadFolders(); };
  return defaultNewDocumentServices(std::move(folders), [e]() {
    auto* scopes = e->find<accounts::AccountScopedDb>();
    return scopes ? scopes->currentScope() : QStringLiteral("guest");
  });
}

void registerUi(engine::Engine& engine, engine::ui::WindowUi&) {
  engine.services().provide<MindMapFileDialogs>(
      [](engine::Engine& e) { return std::make_unique<MindMapFileDialogs>(e); });
}

}  // namespace hz::mindmap
