/*
 * Connects the mind-map feature to a window: it registers services, note openers, the new-map
 * maker, the quit-time flush and the backups page, and builds the callbacks they work with.
 * registerUi provides the editor pages first, then hands them to the note opener and exposes them
 * through the editor seam, by which the new-map and backup code finds them. Callbacks that need
 * the account scope ask the engine each time they run and fall back to "guest". Optional services
 * leave their callback empty instead of being replaced by a stub.
 */
#include "mindmap/area_ui/mindmap_ui.h"

#include "accounts/core/account_scope.h"
#include "accounts/core/privacy_service.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "mindmap/area_ui/mind_map_editor_pages.h"
#include "mindmap/area_ui/new_map_maker.h"
#include "mindmap/dialogs/map_file_opener.h"
#include "mindmap/dialogs/mind_map_backup_settings.h"
#include "mindmap/dialogs/mind_map_backups_page.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "mindmap/semantic/semantic_search_client.h"
#include "mindmap/store/mind_map_backup_service.h"
#include "net/backend_client.h"
#include "net/client_info.h"
#include "net/http_transport.h"
#include "notes/core/note_document_store.h"
#include "notes/core/note_search_text.h"
#include "notes/core/storage_service.h"
#include "seams/core/not_available.h"
#include "seams/core/note_folders_seam.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QDesktopServices>
#include <QUrl>

namespace hz::mindmap {

namespace {

// The restored copy as a new note: its map, and the parts the version kept.
base::Task<> saveCopyAsNote(engine::Engine* engine, MindMapBackupCopy copy) {
  // The store is fetched without a check because noteStoreCopySaver hands out a saver only when
  // one is provided. The copy is a by-value coroutine parameter, so the reference to its parts
  // stays valid across the await.
  notes::StorageService& store = engine->get<notes::StorageService>();
  const base::Json& parts = copy.parts;
  // The key is tested before it is read, so a part the version did not keep, or parts that are not
  // an object at all, gives a null value.
  auto part = [&parts](const char* name) {
    return parts.is_object() && parts.contains(name) ? parts[name] : base::Json();
  };
  notes::NoteContent content;
  content.vok = part("vok");
  content.tesk = part("tesk");
  content.kivrel = part("kivrel");
  content.flashcards = part("flashcards");
  content.quiz = part("quiz");
  // Unlike the parts above, favorites is assigned only when it is an object; otherwise the content
  // keeps its default.
  if (const base::Json favorites = part("favorites"); favorites.is_object()) content.favorites = favorites;
  content.ravel = base::toStd(copy.ravel);
  // Set whatever the text holds, so the note is stored as having a map even if that text is empty.
  content.hasRavel = true;
  co_await store.saveContent(copy.book, copy.chapter, copy.title, std::move(content));
}

}  // namespace

std::function<base::Task<>(MindMapBackupCopy)> noteStoreCopySaver(engine::Engine& engine) {
  if (!engine.services().isProvided<notes::StorageService>()) return {};
  engine::Engine* e = &engine;
  // This lambda only forwards and is no coroutine itself. The copy moves into the frame of
  // saveCopyAsNote, so the saver may be destroyed while a save is still running.
  return [e](MindMapBackupCopy copy) { return saveCopyAsNote(e, std::move(copy)); };
}

NewDocumentServices MindMapFileDialogs::newDocumentServices() {
  engine::Engine* e = &engine_;
  std::function<base::Task<std::optional<base::Json>>()> folders;
  // Without the folder seam the function stays empty, which differs from a loader that reports no
  // folders.
  if (auto* store = e->find<seams::NoteFoldersSeam>()) folders = [store]() { return store->loadFolders(); };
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
    // The page is created only once a navigator has been found, so no unowned page is left behind
    // when there is none.
    if (auto* nav = ui->rootNavigator()) nav->push(ui->createPage(seams::pages::kMindMapBackups));
  };
  d.openFolder = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  d.toastError = [ui](const QString& text) { ui->showToast(text, kit::ToastKind::Error); };
  return new MindMapBackupSettings(std::move(d), parent);
}

// The opener answers false when it has no editors, no push function or no page, and true once the
// page has been handed over.
engine::ui::NoteOpener mapNoteOpener(seams::MindMapEditorSeam* editors, std::function<void(QWidget* from, QWidget* page)> push) {
  return [editors, push = std::move(push)](const engine::ui::NoteOpenRequest& r) {
    if (!editors || !push) return false;
    seams::MindMapEditorParams p;
    p.content = notes::mapPartText(r.record);
    // The node title serves both as the page's title and as part of the note's address.
    p.title = r.nodeTitle;
    p.nodeTitle = r.nodeTitle;
    p.bookTitle = r.bookTitle;
    p.chapterTitle = r.chapterTitle;
    p.readOnly = true;
    p.focusNodeText = r.focusText;
    std::unique_ptr<QWidget> page = editors->createEditor(std::move(p));
    if (!page) return false;
    // The close notification has to be hooked up while the page is still held here. The next step
    // releases ownership, so the push function must take the page over.
    engine::ui::callWhenClosed(r, page.get());
    push(r.from.data(), page.release());
    return true;
  };
}

// Each service is looked up when this runs and may be missing; makeCloudMap and makeLocalMap test
// for the ones they cannot do without.
NewMapDeps newMapDeps(engine::Engine& engine, engine::ui::WindowUi& ui) {
  NewMapDeps d;
  d.editors = engine.find<seams::MindMapEditorSeam>();
  d.documents = notes::NoteDocuments::of(engine);
  // The card store is opened on the same shared document the page saves to, so both work on one
  // note.
  if (auto* cards = flashcards::NoteCardStores::of(engine)) {
    d.cards = [cards](std::shared_ptr<const notes::NoteDocumentStore> doc) -> std::shared_ptr<seams::MapCardStore> {
      return cards->open(std::move(doc));
    };
  }
  if (auto* store = engine.find<notes::StorageService>()) {
    d.toggleFavorite = [store](notes::NoteAddress a, bool bookmarked) {
      // The flag goes before the node title in this call, not last, so the argument order must be
      // kept.
      return store->toggleFavorite(a.bookTitle, a.chapterTitle, bookmarked, a.nodeTitle);
    };
  }
  d.openFile = [e = &engine, w = &ui](QString path) { return openMapFilePage(*e, *w, std::move(path)); };
  return d;
}

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  // The find panel's AI search: the backend's model, with the account's consent.
  engine.services().provide<SemanticSearchClient>([](engine::Engine& e) {
    SemanticSearchClient::Deps d;
    d.transport = &e.get<net::HttpTransport>();
    // The base URL is read once, when the client is made; the headers and the consent below are
    // evaluated at each call.
    d.baseUrl = e.get<net::BackendClient>().config().baseUrl;
    engine::Engine* engine = &e;
    d.jsonHeaders = [engine]() -> std::optional<net::HeaderList> {
      // Returns nullopt when there is no ApiAuth, which lets the client tell missing
      // authentication from an empty header list.
      if (!engine->services().isProvided<net::ApiAuth>()) return std::nullopt;
      return engine->get<net::ApiAuth>().jsonHeaders();
    };
    // Without a privacy service the upload counts as not allowed; the short circuit also keeps get
    // from being reached in that case.
    d.aiDataUploadAllowed = [engine] {
      return engine->services().isProvided<accounts::PrivacyService>() &&
             engine->get<accounts::PrivacyService>().isAiDataUploadAllowed();
    };
    return std::make_unique<SemanticSearchClient>(std::move(d));
  });
  engine.services().provide<MindMapFileDialogs>(
      [ui = &ui](engine::Engine& e) { return std::make_unique<MindMapFileDialogs>(e, *ui); });
  // The window is captured as a pointer because the factory is kept after this function returns.
  // This registration must come before the code below that gets MindMapEditorPages.
  engine.services().provide<MindMapEditorPages>(
      [ui = &ui](engine::Engine& e) { return std::make_unique<MindMapEditorPages>(e, *ui); });
  engine.services().provideAs<seams::MindMapEditorSeam, MindMapEditorPages>();
  registerMapFileTypes(engine, ui);
  // A stored note opens as its map, read-only at the topic a search found.
  if (engine.services().isProvided<engine::ui::DocumentTypeRegistry>()) {
    // The opener keeps a raw pointer to the editor pages, so they must live for as long as the
    // registry can call it.
    engine.get<engine::ui::DocumentTypeRegistry>().addNoteKind(
        engine::ui::note_kinds::kMindMap,
        mapNoteOpener(&engine.get<MindMapEditorPages>(), [w = &ui](QWidget* from, QWidget* page) { w->pushNear(from, page); }));
    // A map, or a note with nothing yet that is no question set and no Word note.
    engine.get<engine::ui::DocumentTypeRegistry>().addNoteClaim(
        engine::ui::note_kinds::kMindMap, [](const engine::ui::NoteOpenRequest& r) { return notes::isMindMapNote(r.bookTitle, r.record); });
    // A new map, the same from every place that makes one; the window's services are looked
    // up when it is made.
    engine.get<engine::ui::DocumentTypeRegistry>().addNewDocument(
        engine::ui::new_document_kinds::kMindMap, [e = &engine, w = &ui](engine::ui::NewDocumentRequest r) {
          // The maker is a temporary that dies at the end of this statement. That works because
          // its lambda is not a coroutine: it copies the dependencies into the task it returns.
          return newMindMapMaker(newMapDeps(*e, *w))(std::move(r));
        });
  }
  // Quitting stores what the open editor pages hold.
  engine.addEmergencyFlush([e = &engine]() { return e->get<MindMapEditorPages>().flushAll(); });
  // The page takes no arguments, and its engine and window come from the call, not from captures
  // of this function.
  ui.registerPage(seams::pages::kMindMapBackups, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    MindMapBackupsPage::Deps d;
    d.backups = &e.get<MindMapBackupService>();
    d.currentScope = [en = &e]() {
      auto* scopes = en->find<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    d.saveCopy = noteStoreCopySaver(e);
    // Without an editor seam createEditor stays empty.
    if (auto* editors = e.find<seams::MindMapEditorSeam>()) {
      d.createEditor = [editors](seams::MindMapEditorParams p) { return editors->createEditor(std::move(p)); };
    }
    // Held weakly, as the page's callbacks may run after the navigator has gone.
    QPointer<engine::ui::Navigator> nav = w.rootNavigator();
    // The page is handed over: without the navigator it goes.
    d.push = [nav](QWidget* page) {
      if (nav) nav->push(page);
      else delete page;
    };
    d.toast = [ui = &w](const QString& text, bool ok) { ui->showToast(text, ok ? kit::ToastKind::Success : kit::ToastKind::Error); };
    return std::make_unique<MindMapBackupsPage>(std::move(d));
  });
}

}  // namespace hz::mindmap
