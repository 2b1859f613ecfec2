// One note-backed map opened from every page that opens one: the workspace's recent maps, a
// folder, a citation and the personal chapter maps hand the editor the same note document and
// the same card store, so a save of the map or of its cards stores the same record and a
// failing save tells the same reason whichever page the map came from; a search hit opens it
// read-only, with nothing to save it.
#include "assistant/citations_ui/note_navigator.h"
#include "editing/core/document_store.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "kit/kit_test_host.h"
#include "library/core/library_search.h"
#include "library/ui/folder_detail_page.h"
#include "library/ui/learning_page.h"
#include "library/workspace/recent_files.h"
#include "library/workspace/recent_sources.h"
#include "library/workspace_ui/workspace_page.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "personal/ui/note_map_opening.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "map_window_support.h"
#include "support/await_task.h"
#include "support/note_kind_claims.h"
#include "support/test_env.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using hz::base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// Four openers and one search hit drive the real pages until each hands its editor parameters to
// the recorder; the parity test then calls save on the captured stores directly, so no real editor
// takes part. A Window holds the services and one filled note for a single opening. The steps of a
// case lean on one another: the save that renames the note comes first, then a refused save, then
// the cards.
const QString kBook = QStringLiteral("内科学");
const QString kNode = QStringLiteral("心衰");
const QString kOpened = QStringLiteral(R"({"rootNode":{"id":"r","text":"心衰","children":[{"id":"c","text":"利尿"}]}})");
// The edit renames the root: where the note is stored afterwards is part of the rules.
const QString kEdited = QStringLiteral(R"({"rootNode":{"id":"r","text":"慢性心衰","children":[{"id":"c","text":"利尿"}]}})");

using RecordingEditors = hz::test::RecordingMapEditors;

// A window's notes with one stored map and the editors it would open.
struct Window {
  // Members are destroyed in reverse order of declaration, so the host and the widgets parented to
  // it go while the editors and the fixture they point at still exist.
  hz::test::NotesFixture f;
  RecordingEditors editors;
  hz::kit::test::Host host;
  // What a stored note is, as the areas claim it.
  hz::engine::ui::DocumentTypeRegistry types;

  Window() {
    hz::test::claimStoredNotes(types);
    hz::notes::StorageService* store = &f.store();
    // The clock is fixed at 7 so that card times compare exactly: the last check expects
    // nextReviewTime 7 for k1, which is stored without one.
    f.engine().services().provide<hz::flashcards::NoteCardStores>([store](hz::engine::Engine&) {
      return std::make_unique<hz::flashcards::NoteCardStores>(*store, nullptr, [] { return qint64(7); });
    });
    hz::notes::NoteContent c;
    c.ravel = kOpened.toStdString();
    c.hasRavel = true;
    c.vok = "关联";
    c.kivrel = R"([{"question":"q"}])";
    c.tesk = R"([{"id":"k1","front":"利尿剂","back":"呋塞米","interval":4,"repetitions":2}])";
    c.favorites = Json{{"r", true}};
    c.isPinned = true;
    awaitTask(f.store().saveContent(kBook, QString(), kNode, c));
  }
  // The push callbacks the openers pass do nothing with a page, so recorded pages are deleted
  // here. A QPointer is null once its page has gone another way, and deleting null does nothing.
  ~Window() {
    for (const QPointer<QWidget>& p : editors.pages) delete p.data();
  }
  // Taken from the engine, not built here: fromPersonal passes no stores, only the engine, so the
  // other openers have to use the engine's instances for the pages to share them.
  hz::notes::NoteDocuments& documents() { return f.engine().get<hz::notes::NoteDocuments>(); }
  hz::flashcards::NoteCardStores& cards() { return f.engine().get<hz::flashcards::NoteCardStores>(); }
  // The record as stored, without the times of the write.
  std::optional<Json> record(const QString& node) {
    // Without the times, records that different Windows wrote at different moments can be compared
    // with ==.
    return hz::test::withoutWriteTimes(awaitTask(f.store().loadRawContent(kBook, QString(), node)));
  }
};

using Opener = std::function<void(Window& w)>;

void fromWorkspace(Window& w) {
  hz::library::RecentFilesService::Deps fd;
  fd.prefs = &w.f.prefs();
  hz::library::RecentFilesService files(std::move(fd));
  hz::library::RecentsCache cache;
  hz::library::RecentListSources s;
  s.files = &files;
  s.store = &w.f.store();
  s.prefs = &w.f.prefs();
  hz::library::WorkspacePage::Deps d;
  d.recents = hz::library::recentListDeps(s, &cache);
  d.store = &w.f.store();
  d.documents = &w.documents();
  d.cards = &w.cards();
  d.prefs = &w.f.prefs();
  d.recentFiles = &files;
  d.editors = &w.editors;
  d.push = [](QWidget*) {};
  hz::library::WorkspacePage page(std::move(d), &w.host);
  hz::library::RecentMapItem item;
  item.bookTitle = kBook;
  item.nodeTitle = kNode;
  awaitTask(page.openMap(item));
  // The fetch must be over before returning, because the page's recents were given files and
  // cache, which end with this function.
  ASSERT_TRUE(waitUntil([&] { return !page.recents().isFetching(); }));
}

void fromFolder(Window& w) {
  hz::library::FolderDetailPage::Deps d;
  d.store = &w.f.store();
  d.documents = &w.documents();
  d.cards = &w.cards();
  d.editors = &w.editors;
  d.types = &w.types;
  d.push = [](QWidget*) {};
  auto* page = new hz::library::FolderDetailPage(kBook, std::move(d), &w.host);
  awaitTask(page->reload());
  // The index counts listed entries, so reload has to finish first; the book holds one note, which
  // makes 0 the map.
  awaitTask(page->open(0));
}

void fromCitation(Window& w) {
  hz::assistant::NoteNavigator::Deps d;
  d.store = &w.f.store();
  d.documents = &w.documents();
  d.cards = &w.cards();
  d.aliases = &w.f.engine().get<hz::notes::NoteAliasService>();
  d.cloud = &w.f.cloud();
  d.editors = &w.editors;
  d.pushEditor = [](QWidget*) {};
  auto* from = new QWidget(&w.host);
  auto* nav = new hz::assistant::NoteNavigator(from, std::move(d));
  const std::optional<Json> record = awaitTask(w.f.store().loadContent(kBook, QString(), kNode));
  nav->navigateToMindMapEditor(kBook, QString(), kOpened, kNode, std::nullopt, record.value_or(Json::object()));
}

// This page gets no editor maker passed to it, only the engine, so the recorder has to be
// registered there before openNoteMap runs.
void fromPersonal(Window& w) {
  RecordingEditors* editors = &w.editors;
  w.f.engine().services().provide<hz::seams::MindMapEditorSeam>([editors](hz::engine::Engine&) {
    // The factory gives away what it returns, while the recorder is a member of the Window; a
    // forwarder holding a plain pointer keeps it from being owned twice.
    struct Forward : hz::seams::MindMapEditorSeam {
      RecordingEditors* to;
      explicit Forward(RecordingEditors* e) : to(e) {}
      std::unique_ptr<QWidget> createEditor(hz::seams::MindMapEditorParams p) override { return to->createEditor(std::move(p)); }
    };
    return std::make_unique<Forward>(editors);
  });
  hz::engine::ui::WindowUi ui(w.f.engine());
  auto* from = new QWidget(&w.host);
  hz::personal::NoteMapTarget t;
  t.book = kBook;
  t.node = kNode;
  t.title = kNode;
  awaitTask(hz::personal::openNoteMap(w.f.engine(), ui, from, t));
}

}  // namespace

// Each page gets a new Window, since the first save renames the note and would leave the next page
// nothing to open under kNode.
TEST(NoteMapOpeners, AMapSavesTheSameFromEveryPageThatOpensIt) {
  struct Case {
    const char* page;
    Opener open;
  };
  const Case cases[] = {
      {"workspace", fromWorkspace}, {"folder", fromFolder}, {"citation", fromCitation}, {"personal", fromPersonal}};
  // The workspace case runs first and sets these, so it is compared with itself; the other three
  // pages are held to it.
  std::optional<Json> firstRecord;
  std::optional<QString> firstFailure;
  std::optional<Json> firstCardsRecord;
  std::optional<QString> firstCardsFailure;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Window w;
    c.open(w);
    ASSERT_EQ(w.editors.params.size(), 1u);
    const hz::seams::MindMapEditorParams& p = w.editors.params.front();
    ASSERT_TRUE(p.store) << "the map would not be saved";
    EXPECT_EQ(awaitTask(p.store->save(kEdited)), std::nullopt);
    // The note follows its root, with every other part, and nothing stays behind.
    EXPECT_FALSE(awaitTask(w.f.store().loadContent(kBook, QString(), kNode)));
    const std::optional<Json> stored = w.record(QStringLiteral("慢性心衰"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["vok"], "关联");
    if (!firstRecord) firstRecord = stored;
    EXPECT_EQ(*stored, *firstRecord);

    w.f.refuseNoteWrites();
    // kOpened carries the old root text, so this save would also move the note back. Once refused,
    // it must leave the record under 慢性心衰 unchanged.
    const std::optional<QString> failure = awaitTask(p.store->save(kOpened));
    // Writes have to be allowed again before the card save below, which is expected to succeed.
    w.f.refuseNoteWrites(false);
    ASSERT_TRUE(failure);
    if (!firstFailure) firstFailure = failure;
    EXPECT_EQ(*failure, *firstFailure);
    EXPECT_EQ(w.record(QStringLiteral("慢性心衰")), firstRecord);

    // The cards made from the map go to the note where the map now is, keeping what was learned.
    ASSERT_TRUE(p.cardStore) << "the map's cards would not be kept";
    // The first card has k1's front with a new back and the second is new to the note, so one save
    // covers both updating and adding.
    const QString cards = QStringLiteral(R"([{"front":"利尿剂","back":"托拉塞米"},{"front":"强心","back":"地高辛"}])");
    // This card store was handed out before the rename and is not told the new name here, yet it
    // must write to the renamed note.
    EXPECT_EQ(awaitTask(p.cardStore->save(cards)), std::nullopt);
    const std::optional<Json> withCards = w.record(QStringLiteral("慢性心衰"));
    ASSERT_TRUE(withCards);
    EXPECT_EQ((*withCards)["vok"], "关联");
    EXPECT_EQ((*withCards)["ravel"], (*firstRecord)["ravel"]);
    if (!firstCardsRecord) firstCardsRecord = withCards;
    EXPECT_EQ(*withCards, *firstCardsRecord);
    w.f.refuseNoteWrites();
    const std::optional<QString> cardsFailure = awaitTask(p.cardStore->save(cards));
    w.f.refuseNoteWrites(false);
    ASSERT_TRUE(cardsFailure);
    if (!firstCardsFailure) firstCardsFailure = cardsFailure;
    EXPECT_EQ(*cardsFailure, *firstCardsFailure);
    // Writes are allowed at this point, so the refusal comes from the text itself and has its own
    // message.
    EXPECT_EQ(awaitTask(p.cardStore->save(QStringLiteral("不是列表"))), QStringLiteral("生成的闪卡不是列表"));
  }
  const Json learned = *hz::base::parseJson(hz::base::toQt((*firstCardsRecord)["tesk"].get<std::string>()));
  ASSERT_EQ(learned.size(), 2u);
  // Matched by its front, k1 keeps its id, interval 4 and repetitions 2, takes the new back, and
  // gains easeFactor 2.5 and the clock's 7, which it was stored without.
  EXPECT_EQ(learned[0], (Json{{"front", "利尿剂"}, {"back", "托拉塞米"}, {"id", "k1"}, {"interval", 4},
                              {"easeFactor", 2.5}, {"repetitions", 2}, {"nextReviewTime", 7}}));
  // The editor shows it after its own "保存失败: ".
  EXPECT_EQ(firstFailure, QStringLiteral("本地笔记保存失败"));
}

TEST(NoteMapOpeners, ASearchHitOpensTheMapWithNothingToSaveIt) {
  Window w;
  hz::library::LearningPage::Deps d;
  d.folders.store = &w.f.store();
  d.folders.cloud = &w.f.cloud();
  d.folders.prefs = &w.f.prefs();
  // The map kind as the mind-map area registers it.
  hz::engine::ui::DocumentTypeRegistry types;
  std::vector<QWidget*> pushed;
  // The callback only notes the pointer; the page is still deleted by the Window through its
  // recorded pages.
  types.addNoteKind(hz::engine::ui::note_kinds::kMindMap,
                    hz::mindmap::mapNoteOpener(&w.editors, [&pushed](QWidget*, QWidget* page) { pushed.push_back(page); }));
  hz::test::claimStoredNotes(types);
  d.types = &types;
  hz::library::LearningPage page(std::move(d), &w.host);
  hz::library::SearchHit hit;
  hit.bookTitle = kBook;
  hit.nodeTitle = kNode;
  hit.category = QStringLiteral("导图");
  hit.matchedNodeText = QStringLiteral("利尿");
  awaitTask(page.openHit(hit));
  ASSERT_EQ(w.editors.params.size(), 1u);
  // Both halves count: the flag marks the editor read-only, and the absent store leaves nothing to
  // call save on.
  EXPECT_TRUE(w.editors.params.front().readOnly);
  EXPECT_FALSE(w.editors.params.front().store);
  EXPECT_EQ(w.editors.params.front().focusNodeText, QStringLiteral("利尿"));
  EXPECT_EQ(w.editors.params.front().content, kOpened) << "the map part as stored";
  EXPECT_EQ(pushed.size(), 1u);
}
