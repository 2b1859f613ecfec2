// Finding a cited note (renames, chapters, extensions, the cloud), the focus keyword, and the
// saves of a note opened from a citation.
#include "assistant/citations/note_resolver.h"

#include "accounts/core/account_scope.h"
#include "engine/engine.h"
#include "flashcards/core/card_database.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/note_card_store.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"
#include "notes/core/note_document_store.h"

#include <gtest/gtest.h>

using namespace hz::assistant;
using hz::base::Json;
using hz::test::awaitTask;

// Each row is one rule for turning cited text into a search topic: strip the leading marks, pass
// over generic or very short lines, and bound the length. The `what` text names the row that
// fails.
TEST(CitationKeyword, RefinesCitedTextToATopic) {
  struct Case {
    const char* what;
    std::optional<QString> text;
    std::optional<QString> expected;
  };
  // This line has 41 characters, so the rows that use it show the cut to 25.
  const QString longLine = QStringLiteral("急性心肌梗死后心室重构的分子机制包括神经内分泌激活与心肌细胞凋亡以及细胞外基质改变");
  // In the row about lines under three characters, "1. 肺" shrinks to one character once its number
  // is gone, so the next line is taken. In the last row, nine generic words of two characters and
  // eight line breaks make 26 characters; all lines are rejected, and the cut to 25 drops the
  // final character.
  const std::vector<Case> cases = {
      {"no text", std::nullopt, std::nullopt},
      {"blank text", QStringLiteral("  \n "), std::nullopt},
      {"a Chinese outline number", QStringLiteral("一、肺炎的病因"), QStringLiteral("肺炎的病因")},
      {"a decimal outline number", QStringLiteral(" 3.2 心力衰竭 "), QStringLiteral("心力衰竭")},
      {"a Markdown heading", QStringLiteral("## **糖尿病"), QStringLiteral("糖尿病")},
      {"only marks: the text itself", QStringLiteral("##"), QStringLiteral("##")},
      {"a full-width space is a mark", QStringLiteral("　二、哮喘"), QStringLiteral("哮喘")},
      {"a generic first line is skipped", QStringLiteral("概述\n三、急性心肌梗死的诊断标准与分型"),
       QStringLiteral("急性心肌梗死的诊断标准与分型")},
      {"lines under three characters are skipped", QStringLiteral("1. 肺\n高血压的一线药物选择原则\n其他内容"),
       QStringLiteral("高血压的一线药物选择原则")},
      {"a long single line gives its first 25 characters", QStringLiteral("#### ") + longLine, longLine.left(25)},
      {"a line of 26 to 30 characters is kept whole", QStringLiteral("慢性阻塞性肺疾病急性加重期的抗感染治疗与呼吸支持"),
       QStringLiteral("慢性阻塞性肺疾病急性加重期的抗感染治疗与呼吸支持")},
      {"long lines fall back to the first sentence",
       QStringLiteral("概述。") + longLine + QStringLiteral("；其次是其他"), longLine.left(25)},
      {"a short first sentence is taken whole",
       QStringLiteral("贫血的分类。") + longLine, QStringLiteral("贫血的分类")},
      {"nothing left: the trimmed text cut to 25",
       QStringLiteral("概述\n诊断\n治疗\n检查\n病因\n机制\n分类\n定义\n简介"),
       QStringLiteral("概述\n诊断\n治疗\n检查\n病因\n机制\n分类\n定义\n简介").left(25)},
  };
  for (const Case& c : cases) EXPECT_EQ(refineTargetKeyword(c.text), c.expected) << c.what;
}

TEST(CitationKeyword, ExtensionsAndDocumentText) {
  EXPECT_EQ(stripDocumentExtension("心衰.PDF"), "心衰");
  // The space after the extension keeps it from matching at the end of the string. The space
  // itself is trimmed from the result.
  EXPECT_EQ(stripDocumentExtension("心衰.qmind "), "心衰.qmind");  // only a trailing extension
  EXPECT_EQ(stripDocumentExtension("讲义.Pptx"), "讲义");
  // One extension is removed per call, so ".docx" stays.
  EXPECT_EQ(stripDocumentExtension("a.docx.txt"), "a.docx");
  // A map stored as a string is returned as it is; one stored as an object, as in the next check,
  // is written out as JSON text.
  EXPECT_EQ(noteDocumentText(Json{{"ravel", "{\"x\":1}"}}), "{\"x\":1}");
  EXPECT_EQ(noteDocumentText(Json{{"ravel", Json{{"x", 1}}}}), "{\"x\":1}");
  // Without a "ravel" field the record itself is taken to be the map.
  EXPECT_EQ(noteDocumentText(Json{{"rootNode", Json{{"text", "r"}}}}), "{\"rootNode\":{\"text\":\"r\"}}");
  // A null "ravel" counts as absent, so the whole record is written out, the null included.
  EXPECT_EQ(noteDocumentText(Json{{"ravel", nullptr}, {"a", 1}}), "{\"ravel\":null,\"a\":1}");
}

namespace {

const char* const kMap = R"({"rootNode":{"text":"心力衰竭","children":[{"text":"治疗"}]}})";

// A resolver over the fixture's note store, aliases and cloud. The fixture is declared first
// because the resolver is built from its services and must be gone before they are.
struct Notes {
  hz::test::NotesFixture f;
  hz::notes::StorageService& store() { return f.store(); }
  hz::notes::NoteAliasService& aliases() { return f.engine().get<hz::notes::NoteAliasService>(); }
  NoteResolver resolver{f.store(), f.engine().get<hz::notes::NoteAliasService>(), &f.cloud()};

  void save(const QString& book, const QString& chapter, const QString& node, const char* ravel = kMap) {
    hz::notes::NoteContent c;
    c.ravel = ravel;
    c.hasRavel = true;
    // The node's name goes into this part, so a test can tell which note's record a lookup
    // returned.
    c.vok = "vok-" + node.toStdString();
    awaitTask(store().saveContent(book, chapter, node, c));
  }
  NoteLookup lookup(const QString& book, const QString& chapter, const QString& node,
                    std::optional<QString> target = std::nullopt) {
    return awaitTask(resolver.lookup(book, chapter, node, std::move(target)));
  }
};

}  // namespace

TEST(CitationLookup, RenamedNoteOpensThroughItsAliasAtTheTopic) {
  Notes n;
  n.save("内科学", "心血管", "心力衰竭（新版）");
  // The present title comes first and the former one second; the lookup below asks for the former
  // one.
  awaitTask(n.aliases().recordRenameNode("内科学", "心力衰竭（新版）", "内科学", "心力衰竭"));
  // The book is padded with spaces and the target carries an outline number. Both have to be
  // cleaned, since the result expects the plain book title and the focus "治疗".
  const NoteLookup r = n.lookup(" 内科学 ", "心血管", "心力衰竭", QStringLiteral("四、治疗"));
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.found->book, "内科学");
  EXPECT_EQ(r.found->chapter, "心血管");
  EXPECT_EQ(r.found->node, "心力衰竭（新版）");
  EXPECT_EQ(r.found->content, kMap);
  EXPECT_EQ(r.found->focus, QStringLiteral("治疗"));
  EXPECT_EQ(r.found->record.value("vok", ""), "vok-心力衰竭（新版）");
}

TEST(CitationLookup, ChaptersExtensionsAndBooklessNotes) {
  Notes n;
  n.save("外科学", "", "阑尾炎");
  n.save("外科学", "默认章节", "疝");
  n.save("", "", "无书之图");
  // Book and node share a title here while the chapter differs, which the last row of the table
  // needs.
  n.save("病理学", "炎症", "病理学");
  struct Case {
    const char* what;
    QString book, chapter, node;
    QString book2, chapter2, node2;
  };
  // The first three strings of a row are the citation, the last three the note expected. The
  // chapter "腹部" is not stored, so the first two rows can succeed only through a fallback: first
  // to an empty chapter, then to "默认章节".
  const std::vector<Case> cases = {
      {"a cited chapter falls back to the empty one", "外科学", "腹部", "阑尾炎", "外科学", "", "阑尾炎"},
      {"and to the named default chapter", "外科学", "腹部", "疝", "外科学", "默认章节", "疝"},
      {"an extension in any case is stripped", "外科学", "", "阑尾炎.PDF", "外科学", "", "阑尾炎"},
      {"a note without a book opens under the fallback book", "", "", "无书之图", "综合医学", "", "无书之图"},
      {"a book equal to the node is searched without a book", "病理学", "", "病理学", "病理学", "炎症", "病理学"},
  };
  for (const Case& c : cases) {
    const NoteLookup r = n.lookup(c.book, c.chapter, c.node);
    ASSERT_TRUE(r.found) << c.what;
    EXPECT_EQ(r.found->book, c.book2) << c.what;
    EXPECT_EQ(r.found->chapter, c.chapter2) << c.what;
    EXPECT_EQ(r.found->node, c.node2) << c.what;
    // These lookups pass no target text, so there is nothing to focus on.
    EXPECT_FALSE(r.found->focus) << c.what;
  }
  // The book equal to the node counted as no book: the picker prefers the node title.
  const NoteLookup missing = n.lookup("不存在", "", "不存在");
  // A failed lookup still returns what the picker needs: the cited node, a preferred book and the
  // notes to choose from.
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.preferredBook, "不存在");
  EXPECT_EQ(missing.citedNode, "不存在");
  // With the book left out of the search, all four saved notes are offered.
  EXPECT_EQ(missing.candidates.size(), 4u);
}

// Here the titles differ and no alias exists, so the first lookup can only offer candidates.
// Remembering the pick makes the same citation resolve the next time.
TEST(CitationLookup, AMappingPickedOnceResolvesDirectlyAfterwards) {
  Notes n;
  n.save("生理学", "", "血液循环");
  NoteLookup first = n.lookup("生理学", "", "循环生理");
  ASSERT_FALSE(first.found);
  ASSERT_EQ(first.candidates.size(), 1u);
  // The stored note is named first, then the citation as the failed lookup reported it. Passing
  // those reported values ties the mapping to what the next lookup will search for.
  awaitTask(n.resolver.rememberMapping("生理学", "血液循环", first.preferredBook, first.citedNode));
  const NoteLookup again = n.lookup("生理学", "", "循环生理");
  ASSERT_TRUE(again.found);
  EXPECT_EQ(again.found->node, "血液循环");
}

TEST(CitationLookup, TombstonesAndEmptyMapsDoNotCount) {
  Notes n;
  // The record exists and is flagged as having a map, but "{}" holds no nodes, so the lookup
  // treats the note as not found.
  n.save("药理学", "", "空图", "{}");
  EXPECT_FALSE(n.lookup("药理学", "", "空图").found);
  n.save("药理学", "", "已删");
  awaitTask(n.store().deleteContent("药理学", "", "已删"));
  const NoteLookup r = n.lookup("药理学", "", "已删");
  EXPECT_FALSE(r.found);
  // Neither the deleted note nor the empty map saved before it is offered as a candidate.
  EXPECT_TRUE(r.candidates.empty());
}

// The lookup has to find the note in the cloud without storing it. The first save then creates the
// local record, which must carry over the parts the editor does not touch.
TEST(CitationLookup, ACloudOnlyNoteOpensAndItsFirstSaveKeepsEveryPart) {
  Notes n;
  n.f.signIn();
  const Json cloud{{"bookTitle", "儿科学"}, {"chapterTitle", "新生儿"}, {"nodeTitle", "黄疸"}, {"ravel", kMap},
                   {"hasRavel", true}, {"vok", "v"}, {"tesk", "[{\"front\":\"f\"}]"}, {"kivrel", "[1]"},
                   {"quiz", "[2]"}, {"favorites", Json{{"n1", true}}}, {"is_pinned", true}};
  // Placed in the cloud alone; the local store has no record of this note.
  n.f.api.put("儿科学", "新生儿", "黄疸", cloud);
  // The book listing fails, so only the direct cloud reads can find it.
  n.f.transport->intercept = [](const hz::net::HttpRequest& r) -> std::optional<hz::net::HttpResponse> {
    // Returning nothing lets a request go through as usual, so only the book listing is answered
    // with status 500.
    if (r.url.path() != QLatin1String("/api/content/book")) return std::nullopt;
    hz::net::HttpResponse res;
    res.status = 500;
    return res;
  };
  const NoteLookup r = n.lookup("儿科学", "新生儿", "黄疸");
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.found->node, "黄疸");
  // Not written here by the lookup.
  EXPECT_FALSE(awaitTask(n.store().loadContent("儿科学", "新生儿", "黄疸")));

  // The map saves through its note document, opened with the record found in the cloud.
  hz::notes::NoteDocumentOptions options;
  // No local record exists yet, so the cloud record is handed to the document as the source of the
  // parts it does not edit.
  options.opened = r.found->record;
  auto doc = n.f.engine().get<hz::notes::NoteDocuments>().open(
      hz::notes::NoteAddress{r.found->book, r.found->chapter, r.found->node}, options);
  const QString edited = R"({"rootNode":{"text":"黄疸","children":[]}})";
  // save() answers with an optional error, so an empty value means success.
  EXPECT_EQ(awaitTask(doc->save(edited)), std::nullopt);
  const auto stored = awaitTask(n.store().loadContent("儿科学", "新生儿", "黄疸"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value("ravel", ""), edited.toStdString());
  // The map was replaced by the edit, so it is checked on its own above; each part listed here
  // must equal the cloud's value.
  for (const char* part : {"vok", "tesk", "kivrel", "quiz", "favorites", "is_pinned"})
    EXPECT_EQ((*stored)[part], cloud[part]) << part;
}

// Two writers work on one note: the document saves the map and the card saver saves the cards.
// Every part gets a value beforehand, so a part dropped by either save would show up in the checks
// at the end.
TEST(CitationSaves, EditsAndCardsKeepEveryOtherPart) {
  Notes n;
  hz::notes::NoteContent c;
  c.ravel = kMap;
  c.hasRavel = true;
  c.vok = "v";
  c.tesk = "[]";
  c.kivrel = "[{\"question\":\"q\"}]";
  c.quiz = "[{\"question\":\"q\"}]";
  c.flashcards = "[]";
  c.favorites = Json{{"node-1", true}};
  c.isPinned = true;
  awaitTask(n.store().saveContent("内科学", "", "肺炎", c));
  const NoteLookup r = n.lookup("内科学", "", "肺炎");
  ASSERT_TRUE(r.found);
  hz::flashcards::FlashcardService::Options o;
  // The delay is far longer than the test runs, so the scheduled push does not fire.
  o.pushDelay = std::chrono::hours(1);  // no upload during the test
  hz::flashcards::FlashcardService cardStore(n.f.prefs(), n.f.engine().get<hz::accounts::AccountScopedDb>(), nullptr,
                                             &n.store(), o);
  hz::flashcards::NoteCardStores cardStores(n.store(), &cardStore);

  const QString edited = R"({"rootNode":{"text":"肺炎","children":[{"text":"新"}]}})";
  auto doc = n.f.engine().get<hz::notes::NoteDocuments>().open(
      hz::notes::NoteAddress{r.found->book, r.found->chapter, r.found->node});
  // The saver gets the record read before the edit, whose map is the old one, together with the
  // open document. Saving the cards must not bring that old map back.
  const auto saver = cardStores.open(doc, r.found->record);
  ASSERT_EQ(awaitTask(doc->save(edited)), std::nullopt);
  // The cards saved after an edit leave the edited map in place.
  const QString cards = R"([{"front":"病原体","back":"肺炎链球菌"}])";
  ASSERT_EQ(awaitTask(saver->save(cards)), std::nullopt);

  const auto stored = awaitTask(n.store().loadContent("内科学", "", "肺炎"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value("ravel", ""), edited.toStdString());
  // The cards go into "tesk"; the separate "flashcards" part keeps its "[]".
  EXPECT_EQ(stored->value("tesk", ""), cards.toStdString());
  EXPECT_EQ(stored->value("vok", ""), "v");
  EXPECT_EQ(stored->value("flashcards", ""), "[]");
  EXPECT_EQ(stored->value("kivrel", ""), "[{\"question\":\"q\"}]");
  EXPECT_EQ(stored->value("quiz", ""), "[{\"question\":\"q\"}]");
  EXPECT_EQ((*stored)["favorites"], (Json{{"node-1", true}}));
  EXPECT_EQ((*stored)["is_pinned"], true);
  // The cards also reach the card store under the note's titles.
  const Json rows = cardStore.db().noteCardRows("内科学", "肺炎");
  ASSERT_TRUE(rows.is_array());
  // One card was saved, so one row is expected under the note's book and node titles.
  ASSERT_EQ(rows.size(), 1u);
  // The back of the card is searched for in the row's JSON text, which avoids depending on the
  // names of the columns.
  EXPECT_NE(rows.dump().find("肺炎链球菌"), std::string::npos);
}
