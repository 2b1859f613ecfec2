/*
 * Wires the library's pages to the engine's services and registers them, with one operation, by
 * name. The pages get their services mostly as callbacks in a Deps struct, filled here before the
 * page is built. Callbacks that push another page need the page they belong to, which does not
 * exist yet; they share a holder, an initially empty QPointer that is set right after
 * construction. Services taken by reference are required, while those taken as pointers may be
 * null and then switch off or reduce a feature.
 */
#include "library/ui/library_ui.h"

#include "accounts/core/account_scope.h"
#include "docimport/core/ai_parsing_task_manager.h"
#include "docimport/ui/ai_import_entry.h"
#include "base/json.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/ui/document_types.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "library/core/library_folders.h"
#include "library/core/review_node_order.h"
#include "library/ui/folder_detail_page.h"
#include "library/ui/learning_page.h"
#include "library/ui/library_dialogs.h"
#include "library/ui/local_file_opening.h"
#include "library/ui/review_node_list_page.h"
#include "library/ui/review_subject_list_page.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"
#include "seams/core/card_review_plan_seam.h"
#include "seams/core/cloud_sync_seam.h"
#include "seams/core/mind_map_window_seam.h"
#include "seams/core/quiz_book_seam.h"
#include "seams/core/recent_files_seam.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace hz::library {

namespace {

// Pages go on the tab's own navigator, so the tab bar stays reachable.
std::function<void(QWidget*)> tabPusher(engine::ui::WindowUi* ui, std::shared_ptr<QPointer<QWidget>> holder) {
  // The holder is read at each push, not when the function is made, because it is still empty
  // then. The caller gives the page up in either case: with no navigator around the holder's page
  // and no root navigator, it is deleted here.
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
  std::unique_ptr<QWidget> page = ui->createPage(name, args);
  // A registered page can still refuse to be built: the subject list's factory, for one, returns
  // null when a store is missing. The caller sees the same false as for an unknown name.
  if (!page) return false;
  tabPusher(ui, holder)(page.release());
  return true;
}

// The window pointer is captured as it is, so the window must outlive whatever keeps this
// function.
std::function<void(const QString&, kit::ToastKind)> toaster(engine::ui::WindowUi* ui) {
  return [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
}

LocalFileOpening localFileOpening(engine::Engine* e, engine::ui::WindowUi* ui) {
  LocalFileOpening how;
  how.types = e->tryGet<engine::ui::DocumentTypeRegistry>();
  // Asked at each opening, so the navigator used is the window's current one and not the one
  // present when this was filled.
  how.navigator = [ui] { return ui->rootNavigator(); };
  how.toast = toaster(ui);
  if (auto* recent = e->tryGet<seams::RecentFilesSeam>()) {
    how.record = [e, recent](const QString& path) { e->spawn(recent->recordFileOpen(path)); };
  }
  return how;
}

// Builds the folder page for both the learning tab and the page registered by name, so a change to
// its callbacks reaches both ways in. The folder name is passed on unchecked and may be empty.
std::unique_ptr<QWidget> makeFolderPage(engine::Engine* e, engine::ui::WindowUi* ui, const QString& folder) {
  FolderDetailPage::Deps d;
  d.commands = &e->get<engine::CommandRegistry>();
  d.store = &e->get<notes::StorageService>();
  d.documents = notes::NoteDocuments::of(*e);
  d.cards = flashcards::NoteCardStores::of(*e);
  d.editors = e->find<seams::MindMapEditorSeam>();
  d.windows = e->find<seams::MindMapWindowSeam>();
  d.types = e->tryGet<engine::ui::DocumentTypeRegistry>();
  d.toast = toaster(ui);
  d.askNewMap = [e](QWidget* context, QString folderName) {
    return mindmap::CreateMindMapDialog::showNewConfig(QPointer<QWidget>(context), folderName,
                                                       e->get<mindmap::MindMapFileDialogs>().newDocumentServices());
  };
  d.askCreateChoice = [](QWidget* context) { return mindmap::CreateMindMapDialog::show(QPointer<QWidget>(context)); };
  d.pickFile = [](QWidget* context, QStringList extensions) -> std::optional<QString> {
    QStringList patterns;
    // Turns bare extensions into a Qt name filter: {"pdf", "docx"} becomes "文件 (*.pdf *.docx)".
    // The extensions must come without a dot, since "*." is put before them.
    for (const QString& x : extensions) patterns << QStringLiteral("*.") + x;
    const QString path = QFileDialog::getOpenFileName(context, QStringLiteral("选择文件"), QString(),
                                                      QStringLiteral("文件 (%1)").arg(patterns.join(QLatin1Char(' '))));
    // Qt returns an empty path when the user cancels the dialog, which is passed on as no choice.
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  // The opening settings are put together anew for each file, so the type registry is looked up at
  // that moment.
  d.openLocalFile = [e, ui](QWidget* context, QString path) {
    return openLocalDocument(localFileOpening(e, ui), QPointer<QWidget>(context), std::move(path));
  };
  d.makeNewMap = [e, ui](engine::ui::NewDocumentRequest request) {
    return mindmap::makeNewDocument(e->tryGet<engine::ui::DocumentTypeRegistry>(), engine::ui::new_document_kinds::kMindMap,
                                    QStringLiteral("新建思维导图"), std::move(request), toaster(ui));
  };
  // Without an import entry the callback stays unset, so the page has to test importDocument
  // before calling it.
  if (auto* entry = e->tryGet<docimport::AiImportEntry>()) {
    d.importDocument = [e, entry](QWidget* page, QString path, QString name, QString folderName) {
      e->spawn(entry->openFolderImportSettings(QPointer<QWidget>(page), std::move(path), std::move(name),
                                               std::move(folderName)),
               entry);
    };
  }
  d.imports = e->tryGet<docimport::AiParsingTaskManager>();
  d.sync = e->tryGet<seams::CloudSyncSeam>();
  // One holder serves both push and openPage, so pages opened by either land on the navigator
  // around this folder page. It must be set after the page is built and before a callback pushes
  // anything.
  auto holder = std::make_shared<QPointer<QWidget>>();
  d.push = tabPusher(ui, holder);
  d.openPage = [ui, holder](QString name, base::Json args) { return pushNamedPage(ui, holder, name, args); };
  auto page = std::make_unique<FolderDetailPage>(folder, std::move(d));
  *holder = page.get();
  return page;
}

// The note list of one subject: {bookTitle, kind}.
const QString kReviewNodeListPage = QStringLiteral("review_node_list");

// Supplies the dialogs, toasts and page pushing that the subject list and the note list share. The
// holder must be the one its caller later fills with the page.
ReviewListHooks listHooks(engine::ui::WindowUi* ui, std::shared_ptr<QPointer<QWidget>> holder) {
  ReviewListHooks h;
  h.askText = [](QWidget* context, QString title, QString hint, QString initial, QString ok) {
    return askText(context, std::move(title), std::move(hint), std::move(initial), std::move(ok));
  };
  h.confirm = [](QWidget* context, QString title, QString text, QString ok) {
    // The hook has no parameter for the button's style, so confirmations from these lists are
    // always shown as destructive.
    return confirmAction(context, std::move(title), std::move(text), std::move(ok), true);
  };
  h.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
  // Pushes near the list page itself, through the window, rather than through tabPusher.
  h.push = [ui, holder](QWidget* page) { ui->pushNear(holder->data(), page); };
  return h;
}

// The questions a note keeps: the first of its quiz parts that is there, as a list.
base::Json noteQuestions(const base::Json& record) {
  // The order decides: the first part that is present and not null is used, even if it turns out
  // to be empty or unreadable. With quiz null and kivrel "[{}]" the result is the one-element list
  // from kivrel; with quiz "" it is an empty list and kivrel is not looked at.
  for (const char* part : {"quiz", "kivrel", "kivrelTable"}) {
    auto it = record.find(part);
    if (it == record.end() || it->is_null()) continue;
    base::Json list;
    if (it->is_string()) {
      const std::string text = it->get<std::string>();
      if (text.empty()) return base::Json::array();
      // A part may be stored as JSON text or as JSON itself. Text that does not parse becomes null
      // here and then an empty list below, so callers always get an array.
      list = base::parseJson(QByteArray::fromStdString(text)).value_or(base::Json());
    } else {
      list = *it;
    }
    return list.is_array() ? list : base::Json::array();
  }
  return base::Json::array();
}

// Builds the list of one subject's notes. The note store is required, and without it the result is
// null; card review plans are optional. The store, preferences and window are captured as plain
// pointers and must outlive the page.
std::unique_ptr<QWidget> makeNodeListPage(engine::Engine& e, engine::ui::WindowUi& w, const QString& subject, const QString& kind) {
  if (!e.services().isProvided<notes::StorageService>()) return nullptr;
  notes::StorageService* store = &e.get<notes::StorageService>();
  seams::CardReviewPlanSeam* cards = e.find<seams::CardReviewPlanSeam>();
  platform::PreferenceStore* prefs = &e.preferences();
  auto holder = std::make_shared<QPointer<QWidget>>();
  ReviewNodeListPage::Deps d;
  d.commands = &e.get<engine::CommandRegistry>();
  d.loadNodes = [store](QString book, bool quiz) {
    return quiz ? store->loadNodesWithQuizzes(std::move(book)) : store->loadNodesWithFlashcards(std::move(book));
  };
  // With no card plans the counts are an empty map, so the list can still be shown.
  d.inReviewCounts = [cards](QString subject) -> base::Task<std::map<QString, int>> {
    co_return cards ? cards->nodeInReviewCounts(subject) : std::map<QString, int>{};
  };
  d.setInReview = [cards](QString subject, QString chapter, QString title, bool add) -> base::Task<int> {
    // Unlike the counts, a change cannot be quietly skipped: without card plans this throws
    // instead of returning a number.
    if (!cards) return []() -> base::Task<int> { throw std::runtime_error("no card store"); }();
    return cards->setNoteInReview(std::move(subject), std::move(chapter), std::move(title), add);
  };
  // Looks the note up first and saves under the address found, not under the names passed in. The
  // patch sets only isPinned. The result is false when the note is not found, and nothing is saved
  // then. The store is read again after the first wait, so this function object must stay alive
  // until the task ends.
  d.setPinned = [store](QString subject, QString chapter, QString title, bool pinned) -> base::Task<bool> {
    const auto found = co_await store->locateContent(subject, chapter, title);
    if (!found) co_return false;
    notes::NotePatch patch;
    patch.isPinned = pinned;
    co_await store->mergeSaveContent(found->address.bookTitle, found->address.chapterTitle, found->address.nodeTitle,
                                     std::move(patch));
    co_return true;
  };
  d.rename = [store](QString subject, QString chapter, QString newTitle, QString oldTitle) {
    // The new title goes before the old one, in this callback and in the store's call alike. Both
    // are plain strings, so a swap would still compile.
    return store->renameContent(std::move(subject), std::move(chapter), std::move(newTitle), std::move(oldTitle));
  };
  d.remove = [store](QString subject, QString chapter, QString title) {
    return store->deleteContent(std::move(subject), std::move(chapter), std::move(title));
  };
  // Flashcards open from the three names alone, without a lookup. A quiz needs the stored record
  // for its questions, so the note is located first and a missing one gives null. The page can
  // also be null when createPage gives none, so the caller has to check.
  d.openDetail = [store, ui = &w](QString subject, QString chapter, QString title, bool quiz) -> base::Task<std::unique_ptr<QWidget>> {
    if (!quiz) {
      base::Json args{{"bookTitle", subject.toStdString()}, {"chapterTitle", chapter.toStdString()},
                      {"nodeTitle", title.toStdString()}};
      co_return ui->createPage(seams::pages::kFlashcardReview, args);
    }
    const auto found = co_await store->locateContent(subject, chapter, title);
    if (!found) co_return nullptr;
    base::Json args{{"bookTitle", found->address.bookTitle.toStdString()},
                    {"chapterTitle", found->address.chapterTitle.toStdString()},
                    {"nodeTitle", found->address.nodeTitle.toStdString()},
                    {"title", (title.isEmpty() ? QStringLiteral("习题") : title).toStdString()},
                    {"questions", noteQuestions(found->record)}};
    co_return ui->createPage(seams::pages::kQuizSheet, args);
  };
  // The key holds neither subject nor kind, so one saved order applies to all these lists. Until
  // one is saved, kSortTimeDesc is used.
  d.loadSortOrder = [prefs] { return prefs->getString(kGlobalSortKey).value_or(kSortTimeDesc); };
  d.saveSortOrder = [prefs](const QString& order) { prefs->setString(kGlobalSortKey, order); };
  d.hooks = listHooks(&w, holder);
  d.watch = [store](QWidget* page, std::function<void()> changed) {
    // The page is the connection's context object, so Qt drops the connection when the page is
    // destroyed and the callback cannot run on a dead page.
    QObject::connect(store, &notes::StorageService::notesChanged, page, std::move(changed));
  };
  auto page = std::make_unique<ReviewNodeListPage>(subject, kind, std::move(d));
  *holder = page.get();
  return page;
}

// Reads an optional text argument. Missing, null and "" all come back as an empty string; any
// other type is an error that names the argument, so {"topic": 3} fails with "openNote: topic is
// not a text".
QString textArgument(const base::Json& arguments, const char* name) {
  auto it = arguments.find(name);
  if (it == arguments.end() || it->is_null()) return {};
  if (!it->is_string()) throw engine::OperationError(std::string("openNote: ") + name + " is not a text");
  return base::toQt(it->get<std::string>());
}

// Opens a stored note in this window as the kind its record plans: at a question of its
// list when one is named (the question player or sheet), else its map at the topic named.
// Answers with the kind it opened as; an unknown note, or a kind no area registered, is an
// error.
base::Task<base::Json> openNote(engine::Engine* e, base::Json arguments) {
  if (!arguments.is_object()) throw engine::OperationError("openNote: the arguments are not an object");
  const QString book = textArgument(arguments, "bookTitle");
  const QString chapter = textArgument(arguments, "chapterTitle");
  const QString node = textArgument(arguments, "nodeTitle");
  // The chapter may be empty and is passed to the store like that; only the book and the note must
  // be named.
  if (book.isEmpty() || node.isEmpty()) throw engine::OperationError("openNote: bookTitle and nodeTitle are needed");
  const QString topic = textArgument(arguments, "topic");
  // Kept as an optional because 0 is a valid index: only a missing or null question means that
  // none was asked for. Values such as -1, 1.5 or "2" are refused.
  std::optional<int> question;
  if (auto it = arguments.find("question"); it != arguments.end() && !it->is_null()) {
    if (!it->is_number_integer() || it->get<long long>() < 0)
      throw engine::OperationError("openNote: question is not an index");
    question = it->get<int>();
  }
  auto* store = e->find<notes::StorageService>();
  if (!store) throw engine::OperationError("openNote: no note store");
  const std::optional<base::Json> record = co_await store->loadContent(book, chapter, node);
  if (!record) throw engine::OperationError("openNote: no such note: " + base::toStd(book) + " / " + base::toStd(node));
  const engine::ui::NoteOpenRequest request{book, chapter, node, *record, question, topic, nullptr};
  // Tests whether an index was given, not its value, so question 0 still picks the question
  // category.
  const QString category = question ? kCategoryQuestion : kCategoryMap;
  const StoredNoteOpening opening = openStoredNote(e->tryGet<engine::ui::DocumentTypeRegistry>(), request, category);
  // An empty kind is how openStoredNote reports that nothing was opened; its failure text becomes
  // the operation's error.
  if (opening.openedKind.isEmpty()) throw engine::OperationError(base::toStd(opening.failure));
  co_return base::Json{{"opened", base::toStd(opening.openedKind)},
                       {"bookTitle", base::toStd(book)},
                       {"chapterTitle", base::toStd(chapter)},
                       {"nodeTitle", base::toStd(node)}};
}

}  // namespace

// Registers factories only: no page is built here, and each call to a factory makes a new page
// with its own holder. The engine must outlive the registered operation, which keeps a pointer to
// it.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine.get<engine::OperationRegistry>().add(
      {kOpenNoteOperation,
       QStringLiteral("Opens a stored note {bookTitle, chapterTitle?, nodeTitle, topic?, question?} in this window: "
                      "its map at the topic, or its questions at the question's index; answers {opened: kind}"),
       [e = &engine](base::Json arguments) { return openNote(e, std::move(arguments)); }});
  ui.registerPage(engine::ui::pages::kLearningTab, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    LearningPage::Deps d;
    d.commands = &e.get<engine::CommandRegistry>();
    d.folders.store = &e.get<notes::StorageService>();
    d.folders.cloud = &e.get<notes::CloudStorageService>();
    d.folders.prefs = &e.preferences();
    // Looked up on each call instead of being stored, so a quiz book provided after the page was
    // built is still found.
    d.folders.quizzes = [en = &e]() { return en->find<seams::QuizBookSeam>(); };
    d.folders.scope = [en = &e]() {
      auto* scopes = en->find<accounts::AccountScopedDb>();
      // Without an account database the folders work under the fixed scope "guest".
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    d.toast = toaster(&w);
    auto holder = std::make_shared<QPointer<QWidget>>();
    d.push = tabPusher(&w, holder);
    d.folderPage = [en = &e, ui = &w](const QString& folder) { return makeFolderPage(en, ui, folder); };
    // Left unset when there is no cloud sync, so the page has to test fullSync before it calls it.
    if (auto* sync = e.tryGet<seams::CloudSyncSeam>()) d.fullSync = [sync] { return sync->fullSync(); };
    d.openPage = [ui = &w, holder](const QString& name, const base::Json& args) {
      return pushNamedPage(ui, holder, name, args);
    };
    d.types = e.tryGet<engine::ui::DocumentTypeRegistry>();
    auto page = std::make_unique<LearningPage>(std::move(d));
    *holder = page.get();
    return page;
  });
  // The folder page another screen asks for.
  ui.registerPage(seams::pages::kFolderDetail, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    QString folder;
    // A bookTitle that is missing or not a text leaves the folder name empty; the page is built
    // all the same.
    if (auto it = args.find("bookTitle"); it != args.end() && it->is_string()) folder = base::toQt(it->get<std::string>());
    return makeFolderPage(&e, &w, folder);
  });
  ui.registerPage(seams::pages::kReviewSubjectList, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json& args) -> std::unique_ptr<QWidget> {
    // Checked before the references below are taken. Returning null lets pushNamedPage answer
    // false instead of pushing a page that cannot load.
    if (!e.services().isProvided<notes::StorageService>() || !e.services().isProvided<notes::CloudStorageService>())
      return nullptr;
    notes::StorageService* store = &e.get<notes::StorageService>();
    platform::PreferenceStore* prefs = &e.preferences();
    LibraryFolders::Deps fd;
    fd.store = store;
    fd.cloud = &e.get<notes::CloudStorageService>();
    fd.prefs = prefs;
    fd.quizzes = [en = &e]() { return en->find<seams::QuizBookSeam>(); };
    fd.scope = [en = &e]() {
      auto* scopes = en->find<accounts::AccountScopedDb>();
      return scopes ? scopes->currentScope() : QStringLiteral("guest");
    };
    // The library's folder operations, so that a deletion the backend missed is asked again.
    auto folders = std::make_shared<LibraryFolders>(std::move(fd));
    auto holder = std::make_shared<QPointer<QWidget>>();
    ReviewSubjectListPage::Deps d;
    d.commands = &e.get<engine::CommandRegistry>();
    d.loadSubjects = [store](bool quiz) -> base::Task<std::vector<notes::FolderEntry>> {
      // The cleanup is awaited before either load, so the list is read from the store after the
      // orphans have been handled.
      co_await store->cleanOrphanExampleMindMaps();
      if (quiz) co_return co_await store->loadSubjectsWithQuizzes();
      co_return co_await store->loadSubjectsWithFlashcards();
    };
    // The rename and delete callbacks share one LibraryFolders, which lives until the last of them
    // is gone. This page knows a folder by one name, so that name fills the first three arguments.
    d.renameFolder = [folders](QString oldName, QString newName) {
      return folders->rename(oldName, oldName, oldName, std::move(newName), {});
    };
    d.deleteFolder = [folders](QString name) -> base::Task<bool> {
      std::vector<base::Json> known;
      const auto outcome = co_await folders->remove(name, name, name, std::move(known));
      // Any outcome other than deleted is reported to the page as false.
      co_return outcome == LibraryFolders::DeleteOutcome::deleted;
    };
    d.isPinned = [prefs](const QString& name) {
      return prefs->getBool(QStringLiteral("pinned_folder_") + name).value_or(false);
    };
    // Only pinned folders have an entry: unpinning removes the key instead of storing false, and
    // reading a missing key gives false. The folder "A" uses the key "pinned_folder_A".
    d.setPinned = [prefs](const QString& name, bool pinned) {
      if (pinned) prefs->setBool(QStringLiteral("pinned_folder_") + name, true);
      else prefs->remove(QStringLiteral("pinned_folder_") + name);
    };
    d.nodesPage = [en = &e, ui = &w](const QString& subject, const QString& kind) {
      // Built directly and not by a registered name; the result is null when the note store is
      // missing.
      return makeNodeListPage(*en, *ui, subject, kind);
    };
    d.hooks = listHooks(&w, holder);
    d.watch = [store](QWidget* page, std::function<void()> changed) {
      QObject::connect(store, &notes::StorageService::notesChanged, page, std::move(changed));
    };
    // Without a kind in the arguments the page lists flashcard subjects.
    auto page = std::make_unique<ReviewSubjectListPage>(QString::fromStdString(args.value("kind", std::string("flashcard"))), std::move(d));
    *holder = page.get();
    return page;
  });

}

}  // namespace hz::library
