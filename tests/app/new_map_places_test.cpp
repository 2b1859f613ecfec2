// One new map made from every place that makes one: the workspace's new-document wizard, a
// folder page's new-map dialog and the learning notes' wizard hand their answer to the maker
// the mind-map area registers, so a cloud map is stored as the same record, a local map is
// written as the same file and kept among the recent files, and the user reads the same
// messages wherever the map was made.
#include "engine/engine.h"
#include "engine/ui/document_types.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/glass_text_field.h"
#include "library/ui/folder_detail_page.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/recent_sources.h"
#include "library/workspace_ui/workspace_page.h"
#include "mindmap/area_ui/learning_notes_page.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "seams/core/note_store_seam.h"
#include "seams/core/recent_files_seam.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "map_window_support.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

// Named: the program builds its sources together.
namespace new_map_places {

// This is the second of the two folders that services() offers, so a dialog that merely took the
// first would fail the check in fill().
const QString kFolder = QStringLiteral("我的学习");
const QString kTitle = QStringLiteral("心脏");
// The content is fixed, so the records saved from the different places can be compared as a whole.
const QString kSaved = QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"c","text":"瓣膜"}]}})");

using RecordingEditors = hz::test::RecordingMapEditors;

// A window's notes, editors, recent files and messages, with the new map registered as the
// mind-map area registers it.
struct Window {
  // The fixture owns the engine that the services and the window's ui are built on. It is declared
  // first and therefore destroyed last.
  hz::test::NotesFixture f;
  RecordingEditors editors;
  hz::library::RecentsCache cache;  // the workspace's
  hz::kit::test::Host host{false, QSize(1000, 760)};
  std::unique_ptr<hz::engine::ui::WindowUi> ui;
  hz::engine::ui::DocumentTypeRegistry types;
  QTemporaryDir disk;  // the account's documents folder
  QStringList toasts;

  Window() {
    hz::engine::Engine& e = f.engine();
    hz::notes::StorageService* store = &f.store();
    // The function given to the card stores returns the same constant in each window, so it brings
    // no difference between the runs being compared.
    e.services().provide<hz::flashcards::NoteCardStores>([store](hz::engine::Engine&) {
      return std::make_unique<hz::flashcards::NoteCardStores>(*store, nullptr, [] { return qint64(7); });
    });
    RecordingEditors* to = &editors;
    // The factory has to return an object the caller owns, while the test needs to read the
    // recorder afterwards. Forward is that owned object and passes each opening on to the window's
    // own recorder.
    e.services().provide<hz::seams::MindMapEditorSeam>([to](hz::engine::Engine&) {
      struct Forward : hz::seams::MindMapEditorSeam {
        RecordingEditors* to;
        explicit Forward(RecordingEditors* e) : to(e) {}
        std::unique_ptr<QWidget> createEditor(hz::seams::MindMapEditorParams p) override { return to->createEditor(std::move(p)); }
      };
      return std::make_unique<Forward>(to);
    });
    hz::platform::PreferenceStore* prefs = &f.prefs();
    e.services().provide<hz::library::RecentFilesService>([prefs](hz::engine::Engine&) {
      hz::library::RecentFilesService::Deps d;
      d.prefs = prefs;
      return std::make_unique<hz::library::RecentFilesService>(std::move(d));
    });
    e.services().provideAs<hz::seams::RecentFilesSeam, hz::library::RecentFilesService>();
    ui = std::make_unique<hz::engine::ui::WindowUi>(e);
    // Messages are collected in the order they are shown, whether they come from the maker or
    // through a page's toast function, since both go through this ui.
    ui->setToastPresenter([this](const QString& text, hz::kit::ToastKind) { toasts << text; });
    // The maker is built anew for each request, from the engine and the ui as they are then. The
    // three places reach it through this registry under the kind kMindMap.
    types.addNewDocument(hz::engine::ui::new_document_kinds::kMindMap, [this](hz::engine::ui::NewDocumentRequest r) {
      return hz::mindmap::newMindMapMaker(hz::mindmap::newMapDeps(f.engine(), *ui))(std::move(r));
    });
  }
  // This body runs before the members are destroyed, so the pages go while the host and the engine
  // still exist. A page that was already deleted has left its QPointer null, and deleting null
  // does nothing.
  ~Window() {
    for (const QPointer<QWidget>& p : editors.pages) delete p.data();
  }

  QString file() const { return disk.filePath(kTitle + QStringLiteral(".qmind")); }
  QStringList recentFiles() {
    QStringList out;
    for (const auto& r : f.engine().get<hz::library::RecentFilesService>().loadRecentFiles()) out << r.path;
    return out;
  }
  // The record as stored, without the times of the write.
  std::optional<Json> record() {
    // The empty chapter matches the empty chapterTitle that the editor is opened with. The write
    // times are dropped because each place writes in a run of its own.
    return hz::test::withoutWriteTimes(awaitTask(f.store().loadRawContent(kFolder, QString(), kTitle)));
  }

  hz::mindmap::NewDocumentServices services() {
    hz::mindmap::NewDocumentServices s;
    s.loadFolders = []() -> hz::base::Task<std::optional<Json>> {
      co_return Json::array({Json{{"name", "内科学"}}, Json{{"name", "我的学习"}}});
    };
    const QString folder = disk.path();
    // Local maps go to the temporary folder, and the directory chooser answers with no choice, so
    // file() is where the test expects the written map.
    s.prepareLocalDirectory = [folder] { return folder; };
    s.chooseDirectory = [](QWidget*, const QString&) -> std::optional<QString> { return std::nullopt; };
    return s;
  }
  hz::mindmap::NewDocumentToast toast() {
    return [this](const QString& text, hz::kit::ToastKind kind) { ui->showToast(text, kind); };
  }
};

// What the user answers in the dialog a place shows.
struct Answer {
  bool local = false;
};

// Presses a quarter of the way across and halfway down: a widget of 200 × 40 is pressed at (50,
// 20).
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 4, w->height() / 2)); }

// Fills the map page of a dialog (the wizard's or the new-map dialog's) and creates.
void fill(hz::mindmap::DocPlacePage* page, hz::mindmap::DocPlaceState& state, const Answer& a) {
  page->titleField()->setText(kTitle);
  // The kind of place is set before the wait below, so that whatever the dialog looks up for it is
  // finished before the create button is pressed. An assertion that fails in here leaves only this
  // function, and the caller goes on.
  page->setLocal(a.local);
  // The place as the dialog offers it, once it has looked.
  ASSERT_TRUE(waitUntil([&] { return !state.loadingFolders && !state.resolvingDirectory; }));
  EXPECT_EQ(state.selectedFolder, kFolder);
  auto* create = hz::kit::test::action(page, QStringLiteral("立即创建"));
  ASSERT_NE(create, nullptr);
  QTest::mouseClick(create, Qt::LeftButton);
}

// Gives the visible dialog of type T under the host, or null when none has finished opening in
// time. Callers must check for null before they use it.
template <class T>
T* shown(Window& w) {
  T* found = nullptr;
  // Found, and its route done opening (taps reach the content only then).
  const bool open = waitUntil([&] {
    // Cleared on each poll, so a dialog seen earlier but hidden since is not returned.
    found = nullptr;
    for (T* d : w.host.findChildren<T*>()) {
      if (d->isVisible()) found = d;
    }
    return found != nullptr && hz::kit::test::routeOpen(hz::kit::GlassRoute::topRoute(&w.host));
  });
  return open ? found : nullptr;
}

// Shared by the workspace and the learning notes, which both show the wizard. The map card has to
// be clicked first, as it leads to the page that fill() completes.
void answerWizard(Window& w, const Answer& a) {
  auto* wizard = shown<hz::mindmap::NewDocumentWizardDialog>(w);
  ASSERT_NE(wizard, nullptr);
  click(wizard->mapCard());
  fill(wizard->mapPage(), wizard->state(), a);
}

using Place = std::function<void(Window& w, const Answer& a)>;

// Like the other two places, this builds the real page with test dependencies, presses its button
// and answers the dialog. It returns right after the create button is clicked, so the test must
// wait for the result.
void fromWorkspace(Window& w, const Answer& a) {
  auto& files = w.f.engine().get<hz::library::RecentFilesService>();
  hz::library::RecentListSources s;
  s.files = &files;
  s.store = &w.f.store();
  s.prefs = &w.f.prefs();
  hz::library::WorkspacePage::Deps d;
  d.recents = hz::library::recentListDeps(s, &w.cache);
  d.store = &w.f.store();
  d.documents = &w.f.engine().get<hz::notes::NoteDocuments>();
  d.prefs = &w.f.prefs();
  d.recentFiles = &files;
  // The page gets the same recorder that the engine's editor service forwards to, so an editor
  // opened by either way is counted in the same list.
  d.editors = &w.editors;
  d.push = [](QWidget*) {};
  d.toast = [&w](const QString& text, hz::kit::ToastKind kind) { w.ui->showToast(text, kind); };
  d.newDocument = [&w](QWidget* context) {
    return hz::mindmap::runNewDocumentWizard(context, w.services(), &w.types, w.toast());
  };
  // The host is the parent and deletes the page, so no pointer to it is kept.
  auto* page = new hz::library::WorkspacePage(std::move(d), &w.host);
  page->show();
  click(page->newDocumentButton());
  answerWizard(w, a);
}

void fromFolder(Window& w, const Answer& a) {
  hz::library::FolderDetailPage::Deps d;
  d.store = &w.f.store();
  d.documents = &w.f.engine().get<hz::notes::NoteDocuments>();
  d.cards = &w.f.engine().get<hz::flashcards::NoteCardStores>();
  d.editors = &w.editors;
  d.push = [](QWidget*) {};
  d.toast = [&w](const QString& text, hz::kit::ToastKind kind) { w.ui->showToast(text, kind); };
  d.askCreateChoice = [](QWidget* context) { return hz::mindmap::CreateMindMapDialog::show(context); };
  d.askNewMap = [&w](QWidget* context, QString folder) {
    return hz::mindmap::CreateMindMapDialog::showNewConfig(context, std::move(folder), w.services());
  };
  // The folder page shows its own dialogs instead of the wizard and passes the finished request on
  // here, where the same registry and kind lead to the same maker.
  d.makeNewMap = [&w](hz::engine::ui::NewDocumentRequest r) {
    return hz::mindmap::makeNewDocument(&w.types, hz::engine::ui::new_document_kinds::kMindMap,
                                        QStringLiteral("新建思维导图"), std::move(r), w.toast());
  };
  auto* page = new hz::library::FolderDetailPage(kFolder, std::move(d), &w.host);
  page->show();
  // The task waits for answers to the dialogs it opens, so it is started without being awaited.
  // Waiting for it here would block the lines below that give those answers.
  w.f.engine().spawn(page->openCreateOptions(), page);
  auto* how = shown<hz::mindmap::CreateMindMapDialog>(w);
  ASSERT_NE(how, nullptr);
  // The first option leads to the new-map dialog, which is looked up as a second, separate dialog.
  click(how->options()[0]);
  auto* dialog = shown<hz::mindmap::NewMindMapConfigDialog>(w);
  ASSERT_NE(dialog, nullptr);
  fill(dialog->page(), dialog->state(), a);
}

void fromLearningNotes(Window& w, const Answer& a) {
  hz::mindmap::LearningNotesPage::Deps d;
  d.store = &w.f.engine().get<hz::seams::NoteStoreSeam>();
  d.documents = &w.f.engine().get<hz::notes::NoteDocuments>();
  d.editors = &w.editors;
  d.push = [](QWidget*) {};
  // This page reports only whether a message is an error, so the flag is turned into the toast
  // kind the window's ui takes.
  d.toast = [&w](const QString& text, bool error) {
    w.ui->showToast(text, error ? hz::kit::ToastKind::Error : hz::kit::ToastKind::Normal);
  };
  d.newDocument = [&w](QWidget* context) {
    return hz::mindmap::runNewDocumentWizard(context, w.services(), &w.types, w.toast());
  };
  auto* page = new hz::mindmap::LearningNotesPage(std::move(d), &w.host);
  page->show();
  click(page->newButton());
  answerWizard(w, a);
}

// Only what applies to the kind of map is filled in. A cloud map leaves fileKeys empty and a local
// one leaves record unset, and these defaults compare equal between places.
struct Outcome {
  std::optional<Json> record;
  QStringList toasts;
  QStringList fileKeys;  // the written file's top-level keys
};

TEST(NewMapPlaces, ANewMapIsTheSameWhereverItIsMade) {
  struct PlaceCase {
    const char* name;
    Place make;
    bool saysCreatedLocally;  // a folder page also says where a local project went
  };
  const PlaceCase places[] = {{"workspace", fromWorkspace, false},
                              {"folder page", fromFolder, true},
                              {"learning notes", fromLearningNotes, false}};
  struct Kind {
    const char* name;
    bool local;
    bool fileThere;  // a file of that name is on disk already
  };
  const Kind kinds[] = {{"cloud", false, false}, {"local", true, false}, {"local over a file", true, true}};
  // Three kinds from three places make nine runs, each with its own window, store and folder, so
  // nothing made in one run can be found by the next.
  for (const Kind& k : kinds) {
    // Starts empty for each kind, so results are compared between places and not between kinds.
    std::optional<Outcome> first;
    for (const PlaceCase& c : places) {
      SCOPED_TRACE(std::string(k.name) + " from the " + c.name);
      Window w;
      // The file has to be there before the flow starts. Its content is not a map, so any
      // overwriting would show when it is read back.
      if (k.fileThere) {
        QFile there(w.file());
        ASSERT_TRUE(there.open(QIODevice::WriteOnly));
        there.write("kept");
      }
      c.make(w, Answer{k.local});
      Outcome out;
      if (!k.local) {
        ASSERT_TRUE(waitUntil([&] { return w.editors.params.size() == 1; }));
        const hz::seams::MindMapEditorParams& p = w.editors.params.front();
        EXPECT_EQ(p.bookTitle, kFolder);
        EXPECT_EQ(p.title, kTitle);
        EXPECT_EQ(p.chapterTitle, QString());
        EXPECT_FALSE(p.content) << "a new map starts from its title";
        EXPECT_FALSE(p.isLocalFile);
        ASSERT_TRUE(p.store);
        EXPECT_TRUE(p.cardStore) << "the map's cards would not be kept";
        EXPECT_FALSE(w.record()) << "nothing is stored before the first save";
        // The save goes through the store the editor was given, as the editor itself would do it,
        // so the record shows which folder and title the place bound it to.
        EXPECT_EQ(awaitTask(p.store->save(kSaved)), std::nullopt);
        out.record = w.record();
        ASSERT_TRUE(out.record);
      } else if (!k.fileThere) {
        ASSERT_TRUE(waitUntil([&] { return w.editors.params.size() == 1; }));
        const hz::seams::MindMapEditorParams& p = w.editors.params.front();
        EXPECT_TRUE(p.isLocalFile);
        EXPECT_EQ(p.documentKey, QStringLiteral("file:") + QFileInfo(w.file()).absoluteFilePath());
        ASSERT_TRUE(p.content);
        EXPECT_TRUE(p.content->contains(kTitle));
        EXPECT_EQ(w.recentFiles(), QStringList{w.file()});
        QFile written(w.file());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Only the names of the top-level keys are compared, not their values. QJsonObject returns
        // its keys sorted, so their order in the file does not matter.
        out.fileKeys = QJsonDocument::fromJson(written.readAll()).object().keys();
        EXPECT_FALSE(out.fileKeys.isEmpty());
      }
      // What the user is told, once the flow is over.
      const int told = k.fileThere ? 1 : (k.local ? (c.saysCreatedLocally ? 2 : 1) : 0);
      // This only waits until enough messages have come. One too many is caught further down,
      // where the whole list is compared.
      ASSERT_TRUE(waitUntil([&] { return w.toasts.size() >= told; })) << w.toasts.join(QLatin1Char('|')).toStdString();
      ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(&w.host) == nullptr; }));
      out.toasts = w.toasts;
      // The folder page's extra message is taken out of its two, which leaves the one that can be
      // compared with the other places. Exactly one must match, so a missing or doubled message
      // fails.
      if (k.local && !k.fileThere && c.saysCreatedLocally) {
        // The folder page's own word on the project, beside what every place says.
        const QStringList own = out.toasts.filter(QRegularExpression(QStringLiteral("^已创建纯本地工程「心脏」")));
        ASSERT_EQ(own.size(), 1);
        out.toasts.removeOne(own[0]);
      }
      if (k.fileThere) {
        // By now the refusal has been shown and the dialogs are closed, so an empty list means no
        // editor was opened during the flow.
        EXPECT_TRUE(w.editors.params.empty());
        EXPECT_TRUE(w.recentFiles().isEmpty());
        QFile kept(w.file());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("kept"));
      }
      // The workspace comes first in the list and sets the reference. The folder page and the
      // learning notes are then each compared with it.
      if (!first) {
        first = out;
        continue;
      }
      EXPECT_EQ(out.record, first->record);
      EXPECT_EQ(out.toasts, first->toasts);
      EXPECT_EQ(out.fileKeys, first->fileKeys);
    }
    ASSERT_TRUE(first);
    // Equal results could still be equally wrong, so the shared messages are also checked against
    // their exact text.
    if (k.fileThere) EXPECT_EQ(first->toasts, QStringList{QStringLiteral("创建失败: 已存在同名文件: 心脏.qmind")});
    else if (k.local) EXPECT_EQ(first->toasts, QStringList{QStringLiteral("已打开思维簿: 心脏")});
    else EXPECT_TRUE(first->toasts.isEmpty());
  }
}

}  // namespace new_map_places
