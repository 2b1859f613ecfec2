// The store of a note-backed map: the one place such a map is saved, whichever page opened
// it. Saves keep the note's other parts, follow the root topic's name without ever landing
// on another note, follow a rename made elsewhere, never bring back a note deleted while it
// was open, and answer the reason of a failure alone.
#include "notes/core/note_document_store.h"

#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "base/async_scope.h"
#include "editing/core/document_session.h"
#include "editing/fake_document.h"
#include "editing/fake_editor_clock.h"
#include "editing/map_kind.h"

#include <gtest/gtest.h>

using hz::base::Json;
using hz::notes::NoteAddress;
using hz::notes::NoteContent;
using hz::notes::NoteDocumentOptions;
using hz::notes::NoteDocuments;
using hz::test::awaitTask;

namespace {

QString mapRooted(const char* root) { return QStringLiteral(R"({"rootNode":{"text":"%1"}})").arg(QString::fromUtf8(root)); }

std::optional<Json> noteAt(hz::test::NotesFixture& f, const char* node) {
  return awaitTask(f.store().loadContent(QStringLiteral("B"), QString(), QString::fromUtf8(node)));
}

}  // namespace

TEST(NoteDocumentStore, TheNoteFollowsItsRootButNeverOntoAnotherNote) {
  hz::test::NotesFixture f;
  NoteContent a;
  a.ravel = mapRooted("A").toStdString();
  a.hasRavel = true;
  a.vok = "a-parts";
  a.isPinned = true;
  awaitTask(f.store().saveContent("B", "", "A", a));
  NoteContent other;
  other.ravel = mapRooted("C").toStdString();
  awaitTask(f.store().saveContent("B", "", "C", other));
  auto doc = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "A"});

  struct Step {
    const char* name;
    QString map;
    const char* title;  // where the note is afterwards
  };
  const Step steps[] = {
      {"renamed: the note moves with its parts and pin", QStringLiteral(R"({"rootNode":{"text":" B "}})"), "B"},
      {"renamed onto another note: it stays", mapRooted("C"), "B"},
      {"an emptied root keeps the title", QStringLiteral(R"({"rootNode":{"text":"  "}})"), "B"},
      {"a bare node's text counts as its root", QStringLiteral(R"({"text":"D"})"), "D"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(awaitTask(doc->save(s.map)), std::nullopt);
    EXPECT_EQ(doc->address().nodeTitle, QString::fromUtf8(s.title));
    const auto stored = noteAt(f, s.title);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["ravel"], s.map.toStdString());
    EXPECT_EQ((*stored)["vok"], "a-parts");
    EXPECT_EQ((*stored)["is_pinned"], true);
  }
  EXPECT_FALSE(noteAt(f, "A"));
  EXPECT_FALSE(noteAt(f, "B"));
  EXPECT_EQ((*noteAt(f, "C"))["ravel"], mapRooted("C").toStdString());
}

TEST(NoteDocumentStore, ANewNoteNeverLandsOnOneThatExists) {
  hz::test::NotesFixture f;
  NoteContent lung;
  lung.ravel = mapRooted("肺").toStdString();
  lung.vok = "kept";
  awaitTask(f.store().saveContent("B", "", "肺", lung));
  NoteDocumentOptions isNew;
  isNew.isNew = true;

  ASSERT_TRUE(noteAt(f, "肺")) << "stored first";
  auto taken = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "肺"}, isNew);
  EXPECT_EQ(awaitTask(taken->save(mapRooted("肺"))), QStringLiteral("「B」中已有同名导图「肺」，请修改中心主题后再保存"));
  EXPECT_EQ((*noteAt(f, "肺"))["vok"], "kept");
  // Renamed to a free name first, it is stored there, and the note it was named after stays.
  EXPECT_EQ(awaitTask(taken->save(mapRooted("心"))), std::nullopt);
  ASSERT_TRUE(noteAt(f, "肺"));
  EXPECT_EQ((*noteAt(f, "肺"))["vok"], "kept");
  ASSERT_TRUE(noteAt(f, "心"));
  EXPECT_TRUE((*noteAt(f, "心"))["vok"].is_null());

  auto fresh = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "肝"}, isNew);
  EXPECT_EQ(awaitTask(fresh->save(mapRooted("肝"))), std::nullopt);
  EXPECT_TRUE(fresh->hasSaved());
  // Its later saves are saves of a note that exists.
  EXPECT_EQ(awaitTask(fresh->save(mapRooted("肝"))), std::nullopt);
}

// A note deleted while its editor is open: the editor hears of it, and no save brings it back.
TEST(NoteDocumentStore, ANoteDeletedWhileOpenIsNotStoredAgain) {
  hz::test::NotesFixture f;
  NoteContent c;
  c.ravel = mapRooted("N").toStdString();
  c.hasRavel = true;
  c.vok = "v";
  awaitTask(f.store().saveContent("B", "", "N", c));
  auto doc = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "N"});
  int removed = 0;
  hz::editing::DocumentStoreEvents events;
  events.removed = [&removed] { ++removed; };
  doc->follow(events);
  EXPECT_EQ(awaitTask(doc->load()), mapRooted("N"));
  awaitTask(f.store().deleteContent("B", "", "N"));
  EXPECT_EQ(removed, 1);

  EXPECT_EQ(awaitTask(doc->save(mapRooted("N"))), QStringLiteral("「N」已被删除，没有再保存"));
  EXPECT_FALSE(noteAt(f, "N"));
  EXPECT_TRUE(doc->isRemoved());
}

// A note opened from a record this computer does not hold (found in the cloud) is stored
// whole by its first save.
TEST(NoteDocumentStore, ANoteOpenedFromTheCloudIsStoredWithItsParts) {
  hz::test::NotesFixture f;
  NoteDocumentOptions options;
  options.opened = Json{{"ravel", mapRooted("N").toStdString()}, {"vok", "v"}, {"kivrel", "[1]"}};
  auto doc = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "N"}, options);
  EXPECT_EQ(awaitTask(doc->save(mapRooted("N"))), std::nullopt);
  const auto stored = noteAt(f, "N");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["vok"], "v");
  EXPECT_EQ((*stored)["kivrel"], "[1]");
}

// A rename made elsewhere in this window (the review lists' 重命名) moves the open store with
// the note: the editor is told the new name, its map's root that carried the old name takes
// the new one, and its saves land on the renamed note, never on the old one.
TEST(NoteDocumentStore, ARenameElsewhereMovesTheOpenStoreWithTheNote) {
  hz::test::NotesFixture f;
  NoteContent c;
  c.ravel = mapRooted("心衰").toStdString();
  c.hasRavel = true;
  c.kivrel = R"([{"question":"q"}])";
  awaitTask(f.store().saveContent("B", "", "心衰", c));
  auto doc = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "心衰"});
  ASSERT_TRUE(awaitTask(doc->load()));
  QStringList told;
  hz::editing::DocumentStoreEvents events;
  events.renamed = [&told](const QString& title) { told << title; };
  doc->follow(events);

  ASSERT_EQ(awaitTask(f.store().renameContent("B", "", "慢性心衰", "心衰")), hz::notes::RenameContentResult::success);
  EXPECT_EQ(told, QStringList{QStringLiteral("慢性心衰")});
  EXPECT_EQ(doc->address().nodeTitle, QStringLiteral("慢性心衰"));
  EXPECT_EQ(hz::notes::NoteDocumentStore::rootText(doc->retitled(mapRooted("心衰"))), QStringLiteral("慢性心衰"));
  EXPECT_EQ(doc->retitled(mapRooted("别的")), mapRooted("别的")) << "a root of its own stays";

  // The editor's map still names the old title (it had changes of its own): saved where the
  // note now is, with the note's questions.
  const QString edited = QStringLiteral(R"({"rootNode":{"text":"心衰","children":[{"text":"利尿"}]}})");
  EXPECT_EQ(awaitTask(doc->save(edited)), std::nullopt);
  EXPECT_FALSE(noteAt(f, "心衰")) << "the old note does not come back";
  const auto renamed = noteAt(f, "慢性心衰");
  ASSERT_TRUE(renamed);
  EXPECT_EQ((*renamed)["kivrel"], R"([{"question":"q"}])");
  EXPECT_EQ(hz::notes::NoteDocumentStore::rootText(QString::fromStdString((*renamed)["ravel"].get<std::string>())),
            QStringLiteral("慢性心衰"));
  EXPECT_TRUE(QString::fromStdString((*renamed)["ravel"].get<std::string>()).contains(QStringLiteral("利尿")));
}

// A rename in another window of this computer (its own note store; only the records it
// leaves are shared): the open store follows once the rename records change, and a store that
// does not watch them follows on its next save.
TEST(NoteDocumentStore, ARenameInAnotherWindowIsFollowed) {
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "the window's stores watch the rename records" : "found on the save");
    hz::test::NotesFixture f;
    hz::base::AsyncScope work;
    NoteContent c;
    c.ravel = mapRooted("A").toStdString();
    c.hasRavel = true;
    c.vok = "parts";
    awaitTask(f.store().saveContent("B", "", "A", c));
    hz::notes::NoteWatchServices services{&f.store(), nullptr, nullptr, nullptr, &f.engine().get<hz::notes::NoteAliasService>()};
    std::shared_ptr<hz::notes::NoteDocumentStore> doc =
        watched ? f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "A"})
                : std::make_shared<hz::notes::NoteDocumentStore>(services, work, NoteAddress{"B", "", "A"});
    ASSERT_TRUE(awaitTask(doc->load()));
    QStringList told;
    hz::editing::DocumentStoreEvents events;
    events.renamed = [&told](const QString& title) { told << title; };
    doc->follow(events);

    // What the other window's rename leaves here: the new record, the old one's tombstone and
    // the rename records (written without this window's store hearing of it).
    Json renamed = *noteAt(f, "A");
    renamed["nodeTitle"] = "Z";
    renamed["ravel"] = mapRooted("Z").toStdString();
    awaitTask(f.store().saveRawContent("B", "", "Z", renamed));
    Json gone = renamed;
    gone["nodeTitle"] = "A";
    gone["is_deleted"] = true;
    awaitTask(f.store().saveRawContent("B", "", "A", gone));
    // The records are written by the other window's own alias service.
    hz::notes::NoteAliasService other(f.prefs(), [&f] { return f.store().currentScope(); });
    awaitTask(other.recordRenameNode("B", "Z", "B", "A"));
    if (watched) {
      ASSERT_TRUE(hz::test::waitUntil([&] { return !told.isEmpty(); }));
      EXPECT_EQ(doc->address().nodeTitle, QStringLiteral("Z")) << "before any save";
    } else {
      // This window's alias service read the records before: it reads them again.
      f.engine().get<hz::notes::NoteAliasService>().forgetCache();
    }
    EXPECT_EQ(awaitTask(doc->save(mapRooted("A"))), std::nullopt);
    EXPECT_EQ(told, QStringList{QStringLiteral("Z")});
    EXPECT_FALSE(noteAt(f, "A"));
    const auto z = noteAt(f, "Z");
    ASSERT_TRUE(z);
    EXPECT_EQ(hz::notes::NoteDocumentStore::rootText(QString::fromStdString((*z)["ravel"].get<std::string>())), QStringLiteral("Z"));
    EXPECT_EQ((*z)["vok"], "parts");
  }
}

// The editor page open on a note while the review lists rename it: the page's title and
// document follow at once, and its next save (Ctrl+S) stores the renamed note with its
// questions; the old note does not come back.
TEST(NoteDocumentStore, AnEditorOpenOnANoteFollowsItsRename) {
  hz::test::NotesFixture f;
  NoteContent c;
  c.ravel = mapRooted("心衰").toStdString();
  c.hasRavel = true;
  c.kivrel = R"([{"question":"q"}])";
  awaitTask(f.store().saveContent("B", "", "心衰", c));

  hz::test::FakeDocument doc;
  doc.recorded = mapRooted("心衰");
  doc.titleText = QStringLiteral("心衰");
  hz::test::FakeEditorClock clock;
  hz::editing::DocumentSessionParams p;
  p.kind = hz::test::mapKind();
  p.title = QStringLiteral("心衰");
  p.nodeTitle = QStringLiteral("心衰");
  p.bookTitle = QStringLiteral("B");
  p.openedWithContent = true;
  p.openedText = doc.recorded;
  p.openedContent = doc.recorded;
  p.store = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "心衰"});
  hz::editing::DocumentSessionServices s;
  s.accountScope = [] { return QStringLiteral("guest"); };
  s.clock = &clock;
  QStringList toasts;
  s.toast = [&toasts](const QString& text, hz::kit::ToastKind) { toasts << text; };
  hz::editing::DocumentSession session(std::move(p), doc, std::move(s));
  session.start();

  ASSERT_EQ(awaitTask(f.store().renameContent("B", "", "慢性心衰", "心衰")), hz::notes::RenameContentResult::success);
  EXPECT_EQ(doc.titleText, QStringLiteral("慢性心衰"));
  EXPECT_EQ(hz::notes::NoteDocumentStore::rootText(doc.recorded), QStringLiteral("慢性心衰"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已重命名为「慢性心衰」")));

  doc.edit(QStringLiteral(R"({"rootNode":{"text":"慢性心衰","children":[{"text":"利尿"}]}})"));
  EXPECT_EQ(awaitTask(session.save(false, false)), hz::editing::SaveOutcome::Saved);
  EXPECT_FALSE(noteAt(f, "心衰")) << "the old note does not come back";
  const auto renamed = noteAt(f, "慢性心衰");
  ASSERT_TRUE(renamed);
  EXPECT_EQ((*renamed)["kivrel"], R"([{"question":"q"}])");
  EXPECT_TRUE(QString::fromStdString((*renamed)["ravel"].get<std::string>()).contains(QStringLiteral("利尿")));
}

TEST(NoteDocumentStore, AFailedSaveAnswersItsReasonAndWritesNothing) {
  hz::test::NotesFixture f;
  NoteContent c;
  c.ravel = mapRooted("N").toStdString();
  awaitTask(f.store().saveContent("B", "", "N", c));
  auto doc = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "N"});
  f.refuseNoteWrites();
  // The editor puts "保存失败: " before it: the reason comes alone.
  EXPECT_EQ(awaitTask(doc->save(mapRooted("M"))), QStringLiteral("本地笔记保存失败"));
  EXPECT_FALSE(doc->hasSaved());
  EXPECT_EQ(doc->address().nodeTitle, QStringLiteral("N"));
  f.refuseNoteWrites(false);
  EXPECT_EQ((*noteAt(f, "N"))["ravel"], mapRooted("N").toStdString());
  EXPECT_FALSE(noteAt(f, "M"));
}

TEST(NoteDocumentStore, ASubMapIsStoredByItsId) {
  hz::test::NotesFixture f;
  auto sub = f.engine().get<NoteDocuments>().openSubMap(QStringLiteral("sub-1"));
  EXPECT_EQ(awaitTask(sub->save(mapRooted("机制"))), std::nullopt);
  EXPECT_EQ(awaitTask(sub->load()), mapRooted("机制"));
  auto nameless = f.engine().get<NoteDocuments>().openSubMap(QString());
  EXPECT_EQ(awaitTask(nameless->save(mapRooted("机制"))), QStringLiteral("机制推导导图未能保存"));
}
