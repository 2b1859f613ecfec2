/*
 * Builds everything a left pane test needs around one shared notebook list and gives tests helpers
 * to fill it and read it back. SetUp wires the services, activate and setSources write the store
 * first and then hand its notebooks to the chat, and open puts a pane over a new WorkspaceSources.
 * Clicks on the pane travel through the workspace to the store, so tests compare shownRows, read
 * from the widgets, with storedRows, read from the store. What the pane sends outward lands in
 * plain string lists.
 */
#pragma once

// The workspace's left pane in a themed window over an in-memory notebook list, a real
// chunk index and the sources service talking to the stand-in (parse and notebook routes),
// with recording slots for toasts, the browser and the map editor.
#include "ai/ai_stand_in.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/memory_notebook_store.h"
#include "assistant/notebooks/web_source_fetcher.h"
#include "assistant/panes/workspace_sources.h"
#include "assistant/panes_ui/add_source_dialog.h"
#include "assistant/panes_ui/workspace_left_pane.h"
#include "assistant/sources/chunk_index.h"
#include "assistant/sources/notebook_sources.h"
#include "engine/command_registry.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"
#include "notes/core/note_record.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace hz::assistant::test {

using hz::test::waitUntil;

class PanesWorld : public ai::test::AiStandIn {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  void SetUp() override {
    // The base goes first: chatService(), history(), the server address and the preferences used
    // below come from it.
    AiStandIn::SetUp();
    aiService = std::make_unique<ai::AiService>(chatService());
    chatHistory = std::make_unique<ai::ChatHistoryService>(history());
    store = std::make_unique<MemoryNotebookStore>(files.filePath(QStringLiteral("tmp")));
    // The folder is looked up through the store on each call, so the index needs the store for as
    // long as it is used.
    index = std::make_unique<ChunkIndex>([this](const QString& id) { return store->localFolder(id); });
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
    NotebookSourcesDeps d;
    d.store = store.get();
    d.index = index.get();
    d.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    d.parseDocument = [this](QString path, QString name) { return gateway->uploadAndParseDocument(path, name); };
    d.transport = &transport;
    d.baseUrl = server->baseUrl();
    d.accessToken = [this] { return auth->accessToken(); };
    // Read at each call, so a test that changes clock moves the time for the services already
    // built.
    d.now = [this] { return clock; };
    sources = std::make_unique<NotebookSources>(d);
    fetcher = std::make_unique<WebSourceFetcher>();
    AssistantChat::Deps c;
    c.ai = aiService.get();
    c.history = chatHistory.get();
    c.prefs = prefs.get();
    chat = std::make_unique<AssistantChat>(std::move(c));
    layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
  }

  void TearDown() override {
    // The pane goes before the workspace it points to. Deleting it also takes it out of host,
    // which therefore doesn't delete it a second time. In a test that never called open it is null
    // and nothing happens.
    delete pane;
    workspace.reset();
    background.close();
    host.reset();
    chat.reset();
    fetcher.reset();
    sources.reset();
    AiStandIn::TearDown();
  }

  WorkspaceSources::Deps workspaceDeps() {
    WorkspaceSources::Deps d;
    d.chat = chat.get();
    d.store = store.get();
    d.sources = sources.get();
    d.fetcher = fetcher.get();
    // Both loaders copy their field when the task runs, so a test can fill localMaps or cloudMaps
    // after open.
    d.loadLocalMindMaps = [this]() -> base::Task<std::vector<base::Json>> { co_return localMaps; };
    d.loadCloudContent = [this]() -> base::Task<std::optional<base::Json>> { co_return cloudMaps; };
    d.isValidMindMap = [](const base::Json& r) { return notes::hasValidMindMap(r); };
    d.detach = [this](base::Task<> t) { background.spawn(std::move(t)); };
    d.now = [this] { return clock; };
    return d;
  }

  // Call it once per test, since a second call replaces the workspace that the first pane still
  // points to. The height covers both sections and the splitter: open(314) with a large stored
  // split gives 190 + 14 + 110.
  WorkspaceLeftPane* open(int height = 700) {
    workspace = std::make_unique<WorkspaceSources>(workspaceDeps());
    WorkspacePaneDeps d;
    d.commands = &windowCommands;
    d.sources = workspace.get();
    d.prefs = prefs.get();
    d.addSource = [this](QWidget* at) {
      AddSourceDeps a;
      // Takes the place of a system file dialog: the answer is whatever picked holds at that
      // moment, so fill it before the click.
      a.pickFiles = [this](QWidget*) -> base::Task<std::vector<source_adding::PickedFile>> { co_return picked; };
      workspace->run(showAddSourceDialog(at, *workspace, a));
    };
    // Empty parts keep their slashes: a map with book 生理学, no middle part and node 心脏 is recorded
    // as "生理学//心脏".
    d.openNote = [this](const QString& b, const QString& c, const QString& n) { openedMaps << b + u'/' + c + u'/' + n; };
    d.openUrl = [this](const QUrl& url) {
      // Records only addresses the pane passes on; in the preview test the file link ends in a
      // warning toast and never arrives here.
      browsed << url.toString();
      return true;
    };
    d.askQuestion = [this](const QString& q) { asked << q; };
    // Copied here, so buildHistory has to be set before open.
    d.buildHistory = buildHistory;
    d.toast = [this](kit::ToastKind kind, const QString& text) { toasts << kindName(kind) + u'|' + text; };
    pane = new WorkspaceLeftPane(std::move(d));
    pane->setFixedHeight(height);
    layout->addWidget(pane);
    pane->show();
    // Lets the show and layout events run, so that geometry can be read as soon as open returns.
    settle();
    return pane;
  }

  // Gives the part of a recorded toast before the bar, as in "error|移除资料「X」失败". Normal leaves the
  // switch and becomes "info".
  static QString kindName(kit::ToastKind k) {
    switch (k) {
      case kit::ToastKind::Success: return QStringLiteral("success");
      case kit::ToastKind::Error: return QStringLiteral("error");
      case kit::ToastKind::Warning: return QStringLiteral("warning");
      case kit::ToastKind::Normal: break;
    }
    return QStringLiteral("info");
  }

  static void settle() {
    // Several short turns of the event loop, because work done in one turn can post events for the
    // next.
    for (int i = 0; i < 3; ++i) QTest::qWait(10);
  }

  // A notebook of the list made the active one.
  Notebook& activate(const QString& id, const QString& title = QStringLiteral("内科学")) {
    Notebook& n = store->add(id, title);
    chat->setNotebooks(store->notebooks);
    chat->setActiveNotebook(n);
    return n;
  }
  // Fills in the record only. No file or chunks stand behind it, so its preview has no text; use
  // addPastedText on the workspace where real content matters.
  static NotebookSourceItem source(const QString& id, const QString& title, bool selected = true,
                                   const QString& status = QStringLiteral("ready"),
                                   const QString& type = QStringLiteral("txt")) {
    NotebookSourceItem s;
    s.id = id;
    s.title = title;
    s.isSelected = selected;
    s.status = status;
    s.fileType = type;
    return s;
  }
  // Puts sources into the stored and the active notebook.
  void setSources(const QString& id, std::vector<NotebookSourceItem> list) {
    for (Notebook& n : store->notebooks)
      if (n.id == id) n.sources = list;
    // The chat gets its notebooks after the store is changed, otherwise it would show the old
    // sources. The notebook with this id also becomes the active one; an unknown id changes
    // neither sources nor the active notebook.
    chat->setNotebooks(store->notebooks);
    for (const Notebook& n : store->notebooks)
      if (n.id == id) chat->setActiveNotebook(n);
  }
  // The result of find is dereferenced unchecked, so the id must belong to a notebook already
  // added.
  const Notebook& stored(const QString& id) const { return *store->find(id); }
  QStringList storedRows(const QString& id) const {
    QStringList out;
    // One entry per source, title:status and then + for selected or - for not, such as "A:ready-".
    for (const auto& s : stored(id).sources) out << s.title + u':' + s.status + (s.isSelected ? u'+' : u'-');
    return out;
  }
  QStringList shownRows() const {
    QStringList out;
    for (int i = 0; i < pane->rowCount(); ++i) {
      const WorkspaceSourceRow* r = pane->row(i);
      // The ring is asked for first because a processing row has no toggle to read.
      out << r->titleText() + u':' + (r->ring() ? QStringLiteral("ring") : r->toggle()->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return out;
  }
  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(files.filePath(name));
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  source_adding::PickedFile picked_(const QString& name) {
    // The size is read from disk now, so call writeFile first; a file that doesn't exist yet
    // counts as 0 bytes.
    return {name, files.filePath(name), QFileInfo(files.filePath(name)).size()};
  }
  // The dialog widget of that name once it shows.
  template <class T = QWidget>
  T* dialogPart(const QString& name, int entranceMs = 350) {
    T* w = nullptr;
    // A closed dialog's parts may linger until deleted: the shown one counts.
    waitUntil([&] {
      for (T* c : host->findChildren<T*>(name))
        if (c->isVisible()) w = c;
      return w != nullptr;
    });
    // Gives the dialog's entrance time to finish before the test clicks; pass 0 to skip the wait.
    if (entranceMs > 0) QTest::qWait(entranceMs);
    return w;
  }

  // Declared ahead of the store and index, so the folder is removed only after both are destroyed.
  QTemporaryDir files;
  QDateTime clock = QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7));
  std::unique_ptr<ai::AiService> aiService;
  std::unique_ptr<ai::ChatHistoryService> chatHistory;
  std::unique_ptr<MemoryNotebookStore> store;
  std::unique_ptr<ChunkIndex> index;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<NotebookSources> sources;
  std::unique_ptr<WebSourceFetcher> fetcher;
  std::unique_ptr<AssistantChat> chat;
  std::unique_ptr<kit::test::Host> host = std::make_unique<kit::test::Host>(false, QSize(420, 760));
  QVBoxLayout* layout = nullptr;
  std::unique_ptr<WorkspaceSources> workspace;
  // Owned by host through the layout once open has run, hence a plain pointer.
  WorkspaceLeftPane* pane = nullptr;
  base::AsyncScope background;

  std::function<QWidget*(QWidget* parent)> buildHistory;  // the history section's list, when set
  std::vector<base::Json> localMaps;
  std::optional<base::Json> cloudMaps;
  std::vector<source_adding::PickedFile> picked;
  QStringList toasts;
  QStringList browsed;
  QStringList openedMaps;
  QStringList asked;
};

}  // namespace hz::assistant::test
