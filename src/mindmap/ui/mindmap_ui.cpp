/*
 * Supplies the mind map dialogs, the backup settings block and the backups page with their
 * services as callbacks. registerUi hands the engine a factory for MindMapFileDialogs and the
 * window a factory for the page, so neither object is built during registration. The settings
 * block and the page meet only through the page id: the block's callback creates the registered
 * page and pushes it on the root navigator. The closures hold plain pointers to the engine and the
 * window, which therefore have to outlive them.
 */
#include "mindmap/ui/mindmap_ui.h"

#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "mindmap/core/mind_map_backup_service.h"
#include "mindmap/ui/mind_map_backup_settings.h"
#include "mindmap/ui/mind_map_backups_page.h"
#include "seams/ui/editor_seams.h"
#include "mindmap/ui/new_document_dialogs.h"
#include "seams/core/shell_seams.h"

#include <QDesktopServices>
#include <QUrl>

namespace hz::mindmap {

NewDocumentServices MindMapFileDialogs::newDocumentServices() {
  engine::Engine* e = &engine_;
  std::function<base::Task<std::optional<base::Json>>()> folders;
  // The folder store is looked up once, here; without it the function stays empty and is passed on
  // that way.
  if (auto* store = e->find<seams::NoteFoldersSeam>()) folders = [store]() { return store->loadFolders(); };
  // The scope is looked up at each call rather than stored, so a later call sees the scope current
  // then; with no account database it is "guest".
  return defaultNewDocumentServices(std::move(folders), [e]() {
    auto* scopes = e->find<accounts::AccountScopedDb>();
    return scopes ? scopes->currentScope() : QStringLiteral("guest");
  });
}

QWidget* MindMapFileDialogs::createBackupSettings(QWidget* parent) {
  engine::Engine* e = &engine_;
  engine::ui::WindowUi* ui = &ui_;
  MindMapBackupSettings::Deps d;
  d.backups = &e->get<MindMapBackupService>();
  d.currentScope = [e]() {
    auto* scopes = e->find<accounts::AccountScopedDb>();
    return scopes ? scopes->currentScope() : QStringLiteral("guest");
  };
  d.openBackupsPage = [ui]() {
    if (auto* nav = ui->rootNavigator()) nav->push(ui->createPage(seams::pages::kMindMapBackups));
  };
  d.openFolder = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  d.toastError = [ui](const QString& text) { ui->showToast(text, kit::ToastKind::Error); };
  return new MindMapBackupSettings(std::move(d), parent);
}

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine.services().provide<MindMapFileDialogs>(
      [ui = &ui](engine::Engine& e) { return std::make_unique<MindMapFileDialogs>(e, *ui); });
  ui.registerPage(seams::pages::kMindMapBackups, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) {
    MindMapBackupsPage::Deps d;
    d.backups = &e.get<MindMapBackupService>();
    d.currentScope = [en = &e]() {
      auto* scopes = en->find<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    // Restoring needs the note store, which is not part of this build yet.
    if (auto* editors = e.find<seams::MindMapEditorSeam>()) {
      d.createEditor = [editors](seams::MindMapEditorParams p) { return editors->createEditor(std::move(p)); };
    }
    // The navigator is held weakly, so a push after it is gone does nothing.
    QPointer<engine::ui::Navigator> nav = w.rootNavigator();
    d.push = [nav](QWidget* page) {
      if (nav) nav->push(page);
    };
    d.toast = [ui = &w](const QString& text, bool ok) { ui->showToast(text, ok ? kit::ToastKind::Success : kit::ToastKind::Error); };
    return new MindMapBackupsPage(std::move(d));
  });
}

}  // namespace hz::mindmap
