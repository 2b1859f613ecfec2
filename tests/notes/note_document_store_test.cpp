// The store of a note-backed map: the one place such a map is saved, whichever page opened
// it. Saves keep the note's other parts, follow the root topic's name without ever landing
// on another note, bring back a note deleted while it was open, and answer the reason of a
// failure alone.
#include "notes/core/note_document_store.h"

#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"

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

TEST(NoteDocumentStore, ANoteDeletedWhileOpenComesBackWhole) {
  hz::test::NotesFixture f;
  NoteContent c;
  c.ravel = mapRooted("N").toStdString();
  c.hasRavel = true;
  c.vok = "v";
  c.kivrel = "[1]";
  c.favorites = Json{{"n1", true}};
  awaitTask(f.store().saveContent("B", "", "N", c));
  auto doc = f.engine().get<NoteDocuments>().open(NoteAddress{"B", "", "N"});
  EXPECT_EQ(awaitTask(doc->load()), mapRooted("N"));
  awaitTask(f.store().deleteContent("B", "", "N"));

  EXPECT_EQ(awaitTask(doc->save(mapRooted("N"))), std::nullopt);
  const auto back = noteAt(f, "N");
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["ravel"], mapRooted("N").toStdString());
  EXPECT_EQ((*back)["vok"], "v");
  EXPECT_EQ((*back)["kivrel"], "[1]");
  EXPECT_EQ((*back)["favorites"], (Json{{"n1", true}}));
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
