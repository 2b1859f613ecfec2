/*
 * Registers the workspace tab and the learning toolbox with a window and wires both to the engine.
 * Each page gets a Deps struct of pointers and callbacks through which it reaches navigation,
 * toasts and imports. Services that may be absent are looked up with tryGet; what depends on them
 * stays null or unset, or answers with a not-available toast. The callbacks need the page as their
 * navigation origin before it exists, so they share a holder that is filled right after
 * construction. The raw engine, window and service pointers captured here must outlive the pages.
 */
#include "library/workspace_ui/workspace_ui.h"

#include "ai/ui/ai_ui.h"
#include "base/json.h"
#include "docimport/ui/ai_import_entry.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "library/ui/local_file_opening.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/recent_sources.h"
#include "library/workspace_ui/learning_toolbox_page.h"
#include "library/workspace_ui/workspace_page.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "mindmap/starter/starter_mind_map.h"
#include "net/network_connectivity_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/extension_seam.h"
#include "seams/core/knowledge_absorber_seam.h"
#include "seams/core/mind_map_window_seam.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/document_editor_seam.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QFileDialog>

namespace hz::library {

namespace {

// The tab's own navigator on a wide window, the root one (over the tab bar) on a narrow one.
void pushFrom(engine::ui::WindowUi* ui, QWidget* from, QWidget* page) {
  // The width is that of the top-level window, not of the page: at 700 a navigator around `from`
  // is looked for, at 699 the root one is used. A wide window without such a navigator, or a null
  // `from`, also falls through to the root.
  if (from && from->window()->width() >= 700) {
    if (auto* nav = engine::ui::Navigator::holding(from)) {
      nav->push(page);
      return;
    }
  }
  // The page arrives without an owner, so when no navigator can take it, it is deleted here rather
  // than leaked. A caller that still needs its pointer afterwards must guard it with a QPointer.
  if (auto* nav = ui->rootNavigator()) nav->push(page);
  else delete page;
}

LocalFileOpening localFiles(engine::Engine* e, engine::ui::WindowUi* ui) {
  LocalFileOpening how;
  how.types = e->tryGet<engine::ui::DocumentTypeRegistry>();
  how.navigator = [ui] { return ui->rootNavigator(); };
  how.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  how.record = [e](const QString& path) { e->get<RecentFilesService>().record(path); };
  return how;
}

// Fills the Deps first and builds the page last, because the constructor takes them. Results of
// tryGet may be null and are either tested here or handed on as null; results of get are used
// unchecked, so those services must be registered before this runs.
std::unique_ptr<WorkspacePage> createWorkspacePage(engine::Engine& e, engine::ui::WindowUi& w) {
  engine::Engine* en = &e;
  engine::ui::WindowUi* ui = &w;
  WorkspacePage::Deps d;
  notes::StorageService* store = e.tryGet<notes::StorageService>();
  RecentListSources sources;
  sources.files = &e.get<RecentFilesService>();
  sources.store = store;
  sources.prefs = &e.preferences();
  sources.cards = e.tryGet<DocumentCardsSeam>();
  if (auto* starter = e.tryGet<mindmap::StarterMindMapService>()) {
    sources.ensureStarterMap = [starter] { return starter->ensureStarterMindMapInjected(); };
  }
  d.recents = recentListDeps(std::move(sources), &e.get<RecentsCache>());
  d.connectivity = e.tryGet<net::NetworkConnectivityService>();
  if (auto* sync = e.tryGet<seams::CloudSyncSeam>()) d.fullSync = [sync] { return sync->fullSync(); };
  d.store = store;
  d.documents = e.tryGet<notes::NoteDocuments>();
  d.cards = e.tryGet<flashcards::NoteCardStores>();
  d.prefs = &e.preferences();
  d.recentFiles = &e.get<RecentFilesService>();
  d.editors = e.tryGet<seams::MindMapEditorSeam>();
  d.windows = e.tryGet<seams::MindMapWindowSeam>();
  // A shared slot for the page, empty until the end of this function. The callbacks copy the
  // shared_ptr, so they see the page once it is set; the QPointer inside turns null when the page
  // is destroyed, and pushFrom then uses the root navigator.
  auto holder = std::make_shared<QPointer<QWidget>>();
  d.push = [holder, ui](QWidget* page) { pushFrom(ui, holder->data(), page); };
  d.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  d.notAvailable = [ui](const QString& entry) { ui->showToast(seams::notAvailableYet(entry)); };
  // Left unset when the file dialogs are not registered; the wizard's services are fetched at each
  // call.
  if (e.tryGet<mindmap::MindMapFileDialogs>()) {
    d.newDocument = [en, ui](QWidget* context) {
      return mindmap::runNewDocumentWizard(QPointer<QWidget>(context),
                                           en->get<mindmap::MindMapFileDialogs>().newDocumentServices(),
                                           en->tryGet<engine::ui::DocumentTypeRegistry>(),
                                           [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); });
    };
  }
  d.openLocalFile = [en, ui](QWidget* context, QString path) {
    return openLocalDocument(localFiles(en, ui), QPointer<QWidget>(context), std::move(path));
  };
  d.askImportKind = [](QWidget* context) -> base::Task<std::optional<bool>> {
    const std::optional<mindmap::ImportDocumentChoice> choice = co_await mindmap::ImportDocumentChoiceDialog::show(context);
    if (!choice) co_return std::nullopt;
    co_return *choice == mindmap::ImportDocumentChoice::aiImport;
  };
  d.importWordFile = [en, ui](QWidget*) -> base::Task<bool> {
    auto& commands = en->get<engine::CommandRegistry>();
    const QString id = QStringLiteral("import_docx");
    // The command is looked up first, so that a window without the Word import shows a toast
    // instead of silently answering false.
    if (!commands.find(engine::CommandRegistry::kWindowScope, id)) {
      ui->showToast(seams::notAvailableYet(QStringLiteral("导入为文本文档")));
      co_return false;
    }
    co_return commands.run(engine::CommandRegistry::kWindowScope, id);
  };
  d.pickImportFile = [](QWidget* context) -> std::optional<QString> {
    const QString path = QFileDialog::getOpenFileName(context, QStringLiteral("选择要导入的文档"), QString(),
                                                      QStringLiteral("文档 (*.pdf *.pptx *.docx *.xlsx *.xls *.txt *.md)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  if (auto* entry = e.tryGet<docimport::AiImportEntry>()) {
    d.openImportSettings = [en, entry](QWidget* context, QString path, QString name) {
      en->spawn(entry->openImportSettingsDialog(QPointer<QWidget>(context), std::move(path), std::move(name)), entry);
    };
  }
  d.openPromptSettings = [ui, holder] {
    const QString name = QString::fromLatin1(ai::pages::kPromptSettings);
    if (!ui->hasPage(name)) {
      ui->showToast(seams::notAvailableYet(QStringLiteral("提示词设置")));
      return;
    }
    if (auto page = ui->createPage(name)) pushFrom(ui, holder->data(), page.release());
  };
  if (store) {
    // A stored Word note opens as the kind the Word editor registered.
    d.openWordNote = [en, ui, holder, store](notes::NoteAddress note, QString title) -> base::Task<bool> {
      auto* types = en->tryGet<engine::ui::DocumentTypeRegistry>();
      // Checked before the store is read, so a missing opener is reported at once and costs no
      // load.
      const engine::ui::NoteOpener* open = types ? types->noteOpener(engine::ui::note_kinds::kWordNote) : nullptr;
      if (!open) {
        ui->showToast(seams::notAvailableYet(QStringLiteral("云端 Word 笔记")));
        co_return false;
      }
      base::Task<std::optional<base::Json>> loading = store->loadContent(note.bookTitle, note.chapterTitle, note.nodeTitle);
      const std::optional<base::Json> record = co_await std::move(loading);
      engine::ui::NoteOpenRequest request;
      request.bookTitle = note.bookTitle;
      request.chapterTitle = note.chapterTitle;
      // The record was loaded under the note's own nodeTitle; only the request carries the title
      // passed in. With nodeTitle "n1" and title "Plan" the request says "Plan", with an empty
      // title "n1".
      request.nodeTitle = title.isEmpty() ? note.nodeTitle : title;
      // With no stored record the opener is still called, with an empty object.
      request.record = record.value_or(base::Json::object());
      // As pushFrom: the tab's navigator on a wide window, the root one on a narrow one.
      QWidget* from = holder->data();
      // Worked out after the await, because the page may have been destroyed or the window resized
      // in the meantime.
      request.from = from && from->window()->width() >= 700 ? from : nullptr;
      // The opener is looked up again: the window may have gone while the record was read.
      types = en->tryGet<engine::ui::DocumentTypeRegistry>();
      open = types ? types->noteOpener(engine::ui::note_kinds::kWordNote) : nullptr;
      co_return open && (*open)(request);
    };
  }
  d.openFlashcardDoc = [ui, holder](const QString& docId) -> QWidget* {
    if (!ui->hasPage(seams::pages::kFlashcardDocEditor)) {
      ui->showToast(seams::notAvailableYet(QStringLiteral("闪卡文档")));
      return nullptr;
    }
    base::Json args = base::Json::object();
    args["docId"] = base::toStd(docId);
    std::unique_ptr<QWidget> made = ui->createPage(seams::pages::kFlashcardDocEditor, args);
    // Null when no navigator took it.
    QPointer<QWidget> page = made.get();
    // The QPointer is taken before release(), since `made` is empty afterwards and pushFrom may
    // delete the page.
    if (made) pushFrom(ui, holder->data(), made.release());
    return page.data();
  };
  d.absorber = e.tryGet<seams::KnowledgeAbsorberSeam>();
  // The plug-in tools are window commands of the areas that own them.
  if (auto* commands = e.tryGet<engine::CommandRegistry>()) {
    // Evaluated at each call, so a command registered, enabled or disabled later shows the next
    // time the page asks. Unregistered and disabled commands are left out of the list.
    d.tools = [commands] {
      QList<WorkspacePage::Tool> tools;
      for (const char* id : {seams::workspace_tools::kImageArchiver}) {
        const QString name = QString::fromLatin1(id);
        const engine::Command* command = commands->findIn(engine::CommandRegistry::kWindowScope, name);
        if (command && commands->isEnabled(engine::CommandRegistry::kWindowScope, name)) tools.append({name, command->label});
      }
      return tools;
    };
    d.runTool = [commands](const QString& id) {
      // Looked up again by id, because the command may have been unregistered since the tools were
      // listed; then nothing happens.
      if (const engine::Command* command = commands->findIn(engine::CommandRegistry::kWindowScope, id); command && command->run)
        command->run();
    };
  }
  auto page = std::make_unique<WorkspacePage>(std::move(d));
  *holder = page.get();
  return page;
}

}  // namespace

// Registers factories only: services are looked up when a page is created, so they may be
// registered after this call.
void registerWorkspaceUi(engine::Engine&, engine::ui::WindowUi& ui) {
  ui.registerPage(engine::ui::pages::kWorkspaceTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    return createWorkspacePage(e, w);
  });
  ui.registerPage(kLearningToolboxPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    LearningToolboxPage::Deps d;
    d.prefs = &e.preferences();
    if (auto* ext = e.tryGet<seams::ExtensionSeam>()) {
      d.pluginInstalled = [ext](const QString& id) { return ext->isOfficialPluginInstalled(id); };
    }
    auto holder = std::make_shared<QPointer<QWidget>>();
    engine::ui::WindowUi* ui = &w;
    // A module's page is the one its area registered for it.
    auto registered = [ui](const QString& id) -> const engine::ui::ToolboxModuleEntry* {
      const engine::ui::ToolboxModuleEntry* entry = ui->registries().toolboxModules.find(id);
      // The callbacks available, countLine and open all go through this one lookup, so they agree
      // on what counts as present: an entry alone is not enough, its page must be registered with
      // the window too.
      return entry && ui->hasPage(entry->pageName) ? entry : nullptr;
    };
    d.available = [registered](const QString& id) { return registered(id) != nullptr; };
    d.countLine = [registered](const QString& id) {
      const engine::ui::ToolboxModuleEntry* entry = registered(id);
      return entry && entry->countLine ? entry->countLine() : QString();
    };
    d.open = [ui, holder, registered](const QString& id) {
      // The title serves only the not-available toast. It starts as the raw id, or as the fixed
      // name of the extension centre, and a matching entry of learningModules() overrides either.
      QString title = id == LearningToolboxPage::extensionCenterId() ? QStringLiteral("扩展中心") : id;
      for (const LearningModule& m : learningModules())
        if (m.id == id) title = m.title;
      const engine::ui::ToolboxModuleEntry* entry = registered(id);
      if (!entry) {
        ui->showToast(seams::notAvailableYet(title));
        return;
      }
      if (auto page = ui->createPage(entry->pageName, entry->args)) pushFrom(ui, holder->data(), page.release());
    };
    auto page = std::make_unique<LearningToolboxPage>(std::move(d));
    *holder = page.get();
    return page;
  });
}

}  // namespace hz::library
