#include "library/ui/library_ui.h"

#include "accounts/core/account_scope.h"
#include "docimport/core/ai_parsing_task_manager.h"
#include "docimport/ui/ai_import_entry.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "library/ui/folder_detail_page.h"
#include "library/ui/learning_page.h"
#include "library/ui/local_file_opening.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/storage_service.h"
#include "seams/core/shell_seams.h"
#include "seams/core/study_seams.h"

#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace hz::library {

namespace {

// Pages go on the tab's own navigator, so the tab bar stays reachable.
std::function<void(QWidget*)> tabPusher(engine::ui::WindowUi* ui, std::shared_ptr<QPointer<QWidget>> holder) {
  return [holder, ui](QWidget* page) {
    if (auto* nav = engine::ui::Navigator::holding(holder->data())) return nav->push(page);
    if (auto* nav = ui->rootNavigator()) nav->push(page);
    else delete page;
  };
}

// A page another area registered, on the tab's navigator; false when there is none.
bool pushNamedPage(engine::ui::WindowUi* ui, const std::shared_ptr<QPointer<QWidget>>& holder, const QString& name,
                   const base::Json& args) {
  if (!ui->hasPage(name)) return false;
  QWidget* page = ui->createPage(name, args);
  if (!page) return false;
  tabPusher(ui, holder)(page);
  return true;
}

std::function<void(const QString&, kit::ToastKind)> toaster(engine::ui::WindowUi* ui) {
  return [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
}

template <class T>
T* providedHere(engine::Engine& e) {
  return e.services().isProvided<T>() ? e.find<T>() : nullptr;
}

LocalFileOpening localFileOpening(engine::Engine* e, engine::ui::WindowUi* ui) {
  LocalFileOpening how;
  how.types = providedHere<engine::ui::DocumentTypeRegistry>(*e);
  how.navigator = [ui] { return ui->rootNavigator(); };
  how.toast = toaster(ui);
  if (auto* recent = providedHere<seams::RecentFilesSeam>(*e)) {
    how.record = [e, recent](const QString& path) { e->spawn(recent->recordFileOpen(path)); };
  }
  return how;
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
  d.askCreateChoice = [](QWidget* context) { return mindmap::CreateMindMapDialog::show(QPointer<QWidget>(context)); };
  d.pickFile = [](QWidget* context, QStringList extensions) -> std::optional<QString> {
    QStringList patterns;
    for (const QString& x : extensions) patterns << QStringLiteral("*.") + x;
    const QString path = QFileDialog::getOpenFileName(context, QStringLiteral("选择文件"), QString(),
                                                      QStringLiteral("文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  d.openLocalFile = [e, ui](QWidget* context, QString path) {
    return openLocalDocument(localFileOpening(e, ui), QPointer<QWidget>(context), std::move(path));
  };
  d.createLocalMap = [e, ui](QWidget* context, QString path, QString title) {
    return createLocalMapFile(localFileOpening(e, ui), QPointer<QWidget>(context), std::move(path), std::move(title));
  };
  if (auto* entry = providedHere<docimport::AiImportEntry>(*e)) {
    d.importDocument = [e, entry](QWidget* page, QString path, QString name, QString folderName) {
      e->spawn(entry->openFolderImportSettings(QPointer<QWidget>(page), std::move(path), std::move(name),
                                               std::move(folderName)),
               entry);
    };
  }
  d.imports = providedHere<docimport::AiParsingTaskManager>(*e);
  d.sync = providedHere<seams::CloudSyncSeam>(*e);
  auto holder = std::make_shared<QPointer<QWidget>>();
  d.push = tabPusher(ui, holder);
  d.openPage = [ui, holder](QString name, base::Json args) { return pushNamedPage(ui, holder, name, args); };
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
    d.folderPage = [en = &e, ui = &w](const QString& folder) { return makeFolderPage(en, ui, folder); };
    if (auto* sync = providedHere<seams::CloudSyncSeam>(e)) d.fullSync = [sync] { return sync->fullSync(); };
    d.openPage = [ui = &w, holder](const QString& name, const base::Json& args) {
      return pushNamedPage(ui, holder, name, args);
    };
    d.openKinds = &w.registries().noteOpenKinds;
    auto* page = new LearningPage(std::move(d));
    *holder = page;
    return page;
  });
  // The folder page another screen asks for.
  ui.registerPage(seams::pages::kFolderDetail, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) {
    QString folder;
    if (auto it = args.find("bookTitle"); it != args.end() && it->is_string()) folder = base::toQt(it->get<std::string>());
    return makeFolderPage(&e, &w, folder);
  });
}

}  // namespace hz::library
