/*
 * Builds the left pane of the assistant page and opens the quick-note dialog. The chat history is
 * always available; the sources part needs both the notebook store and the sources service.
 * Consent dialogs are shown over the page, and changes to a space are made visible by reloading
 * through the SubjectSpaces object that hangs below the page. Services are captured as raw
 * pointers, the page mostly as a QPointer because dialogs and tasks can finish after it is gone.
 */
#include "assistant/area_ui/workspace_pane_wiring.h"

#include "accounts/ui/privacy_security_page.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/citations_ui/note_navigator.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/notebooks/web_source_fetcher.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/panes/workspace_sources.h"
#include "assistant/panes_ui/add_source_dialog.h"
#include "assistant/panes_ui/chat_history_list.h"
#include "assistant/panes_ui/workspace_left_pane.h"
#include "assistant/sources/notebook_sources.h"
#include "assistant/spaces/subject_spaces.h"
#include "assistant/studio_ui/quick_note_dialog.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/note_record.h"
#include "notes/core/storage_service.h"

#include <QPointer>

namespace hz::assistant {

namespace {

// The page's chats; opening one from the pane shows the chat in the narrow layout.
QWidget* historyList(engine::Engine& engine, TovikPage& page, QWidget* parent) {
  AssistantChat& chat = page.chat();
  // The list wants its callbacks in its constructor, but the real actions need the scope of the
  // finished list. The callbacks therefore forward to this shared object, which is empty until it
  // is assigned after construction.
  auto actions = std::make_shared<ChatHistoryActions>();
  ChatHistoryActions forward;
  forward.newChat = [actions] { actions->newChat(); };
  forward.loadChat = [actions, p = QPointer<TovikPage>(&page)](const QString& id) {
    actions->loadChat(id);
    // Only tab 0 is switched to tab 1; a page already on another tab stays where it is.
    if (p && p->narrowTabIndex() == 0) p->setNarrowTabIndex(1);
  };
  forward.togglePin = [actions](const QString& id) { actions->togglePin(id); };
  forward.deleteSession = [actions](const QString& id) { actions->deleteSession(id); };
  auto* list = new ChatHistoryList(std::move(forward), engine.tryGet<engine::CommandRegistry>(), parent,
                                   ChatHistoryStyle::Pane);
  *actions = chatHistoryActionsFor(chat, list->scope());
  // Comes after the actions are filled in, so they are ready before the list starts to follow the
  // chat.
  followChat(list, chat);
  return list;
}

}  // namespace

QWidget* buildWorkspaceLeftPane(engine::Engine& engine, engine::ui::WindowUi& ui, TovikPage& page, QWidget* parent) {
  auto* store = engine.tryGet<NotebookStore>();
  auto* sources = engine.tryGet<NotebookSources>();
  // A missing service is no error: the page still gets its history, and the log says why the rest
  // is absent.
  if (!store || !sources) {
    base::logLine(QStringLiteral("[WorkspaceLeftPane] the notebook sources are not available; history only"));
    return historyList(engine, page, parent);
  }
  WorkspaceSources::Deps d;
  d.chat = &page.chat();
  d.store = store;
  d.sources = sources;
  d.fetcher = engine.tryGet<WebSourceFetcher>();
  engine::Engine* e = &engine;
  QPointer<TovikPage> context(&page);
  d.askConsent = [e, context](QString action) -> base::Task<bool> {
    if (!context) co_return false;
    co_return co_await accounts::showAiAuthorizationDialog(*e, context.data(), std::move(action));
  };
  // A loader is set only if its service exists, so WorkspaceSources can see from an unset function
  // that this kind of material is not offered.
  if (auto* notes = engine.tryGet<notes::StorageService>())
    d.loadLocalMindMaps = [notes]() { return notes->loadAllValidNotes(); };
  if (auto* cloud = engine.tryGet<notes::CloudStorageService>())
    d.loadCloudContent = [cloud]() { return cloud->loadAllUserContent(); };
  d.isValidMindMap = [](const base::Json& r) { return notes::hasValidMindMap(r); };
  // Detached work is handed to the engine, not tied to the pane.
  d.detach = [e](base::Task<> t) { e->spawn(std::move(t)); };
  // The page's subject spaces reload the space after each step, when the page has them.
  d.loadWorkspaceNotebook = [context](QString subject, QString) -> base::Task<bool> {
    // Looked up at each call because the top bar creates this object separately, possibly after
    // the pane. false reports that there was nothing to reload with.
    SubjectSpaces* spaces = context ? context->findChild<SubjectSpaces*>() : nullptr;
    if (!spaces) co_return false;
    co_await spaces->loadWorkspaceNotebook(subject);
    co_return true;
  };
  // A child of the page, so it stays valid for the pane and the callbacks below, which hold plain
  // pointers to it.
  auto* workspace = new WorkspaceSources(std::move(d), &page);

  // Stays null unless all three note services exist, and openNote below then ignores clicks. As a
  // child of the page, the navigator is also found and reused by the page's own openNote.
  NoteNavigator* navigator = nullptr;
  if (engine.tryGet<notes::StorageService>() && engine.tryGet<notes::NoteAliasService>() &&
      engine.tryGet<notes::CloudStorageService>())
    navigator = new NoteNavigator(&page, NoteNavigator::depsFor(engine, ui));

  WorkspacePaneDeps p;
  p.sources = workspace;
  p.commands = engine.tryGet<engine::CommandRegistry>();
  p.prefs = &engine.preferences();
  // Holds a plain page pointer, so the history may be built only while the page lives.
  p.buildHistory = [e, pagePtr = &page](QWidget* at) { return historyList(*e, *pagePtr, at); };
  p.addSource = [workspace](QWidget* at) { workspace->run(showAddSourceDialog(at, *workspace)); };
  p.openNote = [navigator](const QString& book, const QString& chapter, const QString& node) {
    if (navigator) navigator->openNote(book, chapter, node);
  };
  p.askQuestion = [context](const QString& q) {
    if (context) context->askQuestion(q);
  };
  auto* pane = new WorkspaceLeftPane(std::move(p), parent);

  // "创建笔记": the quick-note dialog with nothing filled in.
  QObject::connect(pane, &WorkspaceLeftPane::createNoteRequested, pane, [e, context] {
    // The pane is the connection's context, so the slot goes with the pane; the page is checked
    // separately.
    if (context) openQuickNoteDialog(*e, *context, QString(), QString());
  });
  return pane;
}

void openQuickNoteDialog(engine::Engine& engine, TovikPage& page, QString title, QString content) {
  auto* store = engine.tryGet<NotebookStore>();
  auto* sources = engine.tryGet<NotebookSources>();
  // Without both services the dialog does not open and only the log tells.
  if (!store || !sources) {
    base::logLine(QStringLiteral("[QuickNote] the notebook sources are not available"));
    return;
  }
  engine::Engine* e = &engine;
  QPointer<TovikPage> context(&page);
  QuickNotesDeps q;
  q.store = store;
  q.ingestText = [sources, e, context](QString id, QString text, QString noteTitle) {
    // The consent question is built for each ingest and refuses once the page is closed, so no
    // dialog opens over a deleted page.
    ConsentAsk ask = [e, context](QString action) -> base::Task<bool> {
      if (!context) co_return false;
      co_return co_await accounts::showAiAuthorizationDialog(*e, context.data(), std::move(action));
    };
    return sources->ingestText(std::move(ask), std::move(id), std::move(text), std::move(noteTitle));
  };
  QuickNoteDialogRequest r;
  // Active space and tick count are taken at opening time; later changes in the chat do not reach
  // the dialog.
  r.active = page.chat().activeNotebook();
  r.selectedCount = static_cast<int>(page.chat().selectedSources().size());
  r.initialTitle = std::move(title);
  r.initialContent = std::move(content);
  // A saved note reloads the space it went to.
  engine.spawn([](QPointer<TovikPage> at, std::shared_ptr<QuickNotes> notes, QuickNoteDialogRequest request) -> base::Task<> {
    // The lambda captures nothing and takes its values as parameters, which the coroutine copies
    // into its own frame. Captures would live in the temporary closure and be gone after the first
    // suspension. The shared_ptr likewise keeps the notes alive while the dialog is open.
    const QuickNoteOutcome out = co_await showCreateQuickNoteDialog(at.data(), *notes, std::move(request));
    if (!at || (out.result != QuickNoteOutcome::Result::saved && out.result != QuickNoteOutcome::Result::savedWithoutSource))
      co_return;
    // Reached for both saved results, with or without a source, since the space changed in each
    // case.
    if (SubjectSpaces* spaces = at->findChild<SubjectSpaces*>()) co_await spaces->loadWorkspaceNotebook(out.spaceTitle);
  }(context, std::make_shared<QuickNotes>(std::move(q)), std::move(r)), &page);
}

}  // namespace hz::assistant
