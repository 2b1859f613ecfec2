#include "library/ui/library_ui.h"

#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "library/ui/folder_detail_page.h"
#include "library/ui/learning_page.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "seams/core/shell_seams.h"
#include "seams/core/study_seams.h"

#include <QPointer>

#include <memory>

namespace hz::library {

namespace {

// Pages go on the tab's own navigator, so the tab bar stays reachable.
std::function<void(QWidget*)> tabPusher(engine::ui::WindowUi* ui, std::shared_ptr<QPointer<QWidget>> holder) {
  return [holder, ui](QWidget* page) {
    for (QWidget* x = holder->data(); x; x = x->parentWidget()) {
      if (auto* nav = qobject_cast<engine::ui::Navigator*>(x)) return nav->push(page);
    }
    if (auto* nav = ui->rootNavigator()) nav->push(page);
    else delete page;
  };
}

std::function<void(const QString&, kit::ToastKind)> toaster(engine::ui::WindowUi* ui) {
  return [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
}

std::function<QWidget*(const base::Json&)> reviewOpener(engine::ui::WindowUi* ui) {
  return [ui](const base::Json& args) { return ui->createPage(seams::pages::kFlashcardReview, args); };
}

QWidget* makeFolderPage(engine::Engine* e, engine::ui::WindowUi* ui, const QString& folder) {
  FolderDetailPage::Deps d;
  d.store = &e->get<notes::StorageService>();
  d.editors = e->find<seams::MindMapEditorSeam>();
  d.windows = e->find<seams::MindMapWindowSeam>();
  d.toast = toaster(ui);
  d.askNewMap = [e](QWidget* context, QString folderName) {
    return mindmap::CreateMindMapDialog::showNewConfig(QPointer<QWidget>(context), folderName,
                                                       e->get<mindmap::MindMapFileDialogs>().newDocumentServices());
  };
  auto holder = std::make_shared<QPointer<QWidget>>();
  d.push = tabPusher(ui, holder);
  d.reviewPage = reviewOpener(ui);
  auto* page = new FolderDetailPage(folder, std::move(d));
  *holder = page;
  return page;
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  (void)engine;
  ui.registerPage(engine::ui::pages::kLearningTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) {
    LearningPage::Deps d;
    d.folders.store = &e.get<notes::StorageService>();
    d.folders.cloud = &e.get<notes::CloudStorageService>();
    d.folders.prefs = &e.preferences();
    d.folders.quizzes = [en = &e]() { return en->find<seams::QuizBookSeam>(); };
    d.folders.scope = [en = &e]() {
      auto* scopes = en->find<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    d.editors = e.find<seams::MindMapEditorSeam>();
    d.toast = toaster(&w);
    auto holder = std::make_shared<QPointer<QWidget>>();
    d.push = tabPusher(&w, holder);
    d.reviewPage = reviewOpener(&w);
    d.folderPage = [en = &e, ui = &w](const QString& folder) { return makeFolderPage(en, ui, folder); };
    auto* page = new LearningPage(std::move(d));
    *holder = page;
    return page;
  });
}

}  // namespace hz::library
