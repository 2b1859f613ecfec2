// The study-annotation collections gathered from fixture notes: annotations and note parts per
// module, cards and questions left out, sub-maps of the reasoning module, tables split out.
#include "personal/core/study_collections.h"

#include <gtest/gtest.h>

using namespace hz::personal;
using hz::base::Json;

namespace {

// Builds three notes whose mind maps are JSON text inside JSON, gathers them by module key and
// checks which entries come back, in what order and with which text, table or sub-map id. The
// gathering tests call fixture() afresh, so one that edits its entries does not affect another.
// They read entries by position, which makes the order of notes, nodes and annotations in the
// fixture part of the expectations: an annotation added in the middle shifts the indices after it.
// Table splitting and search work on gathered entries, while the recogniser for cards and
// questions is checked on plain strings.
Json node(const char* text, Json annotations, Json children = Json::array()) {
  return Json{{"text", text}, {"qeltAnnotations", std::move(annotations)}, {"children", std::move(children)}};
}

// The map is dumped to text because a note holds it as a string, so gathering has to parse it a
// second time.
QString mapOf(Json root) { return QString::fromStdString(Json{{"rootNode", std::move(root)}}.dump()); }

std::vector<CollectionNote> fixture() {
  const Json cards = Json::array({Json{{"front", "Q"}, {"back", "A"}}});
  const QString heart = mapOf(node("心力衰竭", Json::array(),
      Json::array({
          node("病因", Json::array({Json{{"type", "vok"}, {"content", "与冠心病相关"}},
                                    Json{{"type", "VOK"}, {"content", cards.dump()}},  // study cards, not a note text
                                    Json{{"type", "tesk"}, {"content", ""}, {"tableData", "|a|b|\n|---|---|\n|1|2|"}}})),
          node("机制 -> 代偿", Json::array({Json{{"type", "ravel"}, {"content", "机制推导：前负荷增加 → 心室扩张"}, {"subMapId", " sm-1 "}}})),
          node("临床表现", Json::array({Json{{"type", "dorv"}, {"content", "旧名字的关联"}},
                                        Json{{"type", "kivrel"}, {"content", "口诀：端坐呼吸"}, {"subMapId", "sm-2"}}})),
      })));
  std::vector<CollectionNote> notes;
  notes.push_back({QStringLiteral("内科学"), QStringLiteral("第二章 循环"), QStringLiteral("心衰"),
                   Json{{"ravel", heart.toStdString()},
                        {"vok", "对照如下：\n| 项目 | 左心 |\n| --- | --- |\n| 症状 | 呼吸困难 |\n以上为要点"},
                        {"tesk", R"({"columns":["a"],"rows":[["1"]]})"},
                        {"kivrel", "{\"rootNode\":{}}"}}});
  // This note keeps its parts one level down, under "content", and its map is the four-letter text
  // "null", which parses as JSON but has no root node.
  notes.push_back({QStringLiteral("内科学"), QStringLiteral("第一章 呼吸"), QStringLiteral("肺炎"),
                   Json{{"content", Json{{"dorv", "肺炎的关联延展"}, {"quiz", "[]"}, {"ravel", "null"}}}}});
  // Neither the unparsable map nor the empty association text may produce an entry, so this note's
  // title appears in none of the lists below.
  notes.push_back({QStringLiteral("外科学"), QStringLiteral("第一章"), QStringLiteral("坏图"), Json{{"ravel", "{not json"}, {"vok", ""}}});
  return notes;
}

QStringList topics(const std::vector<CollectionEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) out << e.topic;
  return out;
}

}  // namespace

TEST(Collections, TheAssociationModuleGathersAnnotationsAndPartsUnderEitherName) {
  const auto entries = gatherCollection(QStringLiteral("vok"), fixture());
  // Annotations in the map's order, then the note's own part; the study cards are left out.
  EXPECT_EQ(topics(entries), (QStringList{QStringLiteral("病因"), QStringLiteral("临床表现"), QStringLiteral("心衰"), QStringLiteral("肺炎")}));
  EXPECT_EQ(entries[3].annotationText, QStringLiteral("肺炎的关联延展")) << "a part stored as dorv";
  EXPECT_EQ(entries[1].annotationText, QStringLiteral("旧名字的关联")) << "an annotation of type dorv";
  EXPECT_EQ(entries[0].book, QStringLiteral("内科学"));
  EXPECT_FALSE(entries[0].mapText.isEmpty()) << "the entry opens its map";
  EXPECT_TRUE(entries[3].mapText.isEmpty()) << "a note whose map is \"null\" has none";
  // Just the number of entries is compared here; their order and texts are checked above for the
  // key "vok".
  EXPECT_TRUE(gatherCollection(QStringLiteral("dorv"), fixture()).size() == entries.size());
}

TEST(Collections, TablesAreSplitOutOfTextsAndTableJsonIsKeptAsTable) {
  const auto vok = gatherCollection(QStringLiteral("vok"), fixture());
  const CollectionEntry& part = vok[2];
  ASSERT_EQ(part.topic, QStringLiteral("心衰"));
  const SplitText split = separateMarkdownTable(part.annotationText);
  EXPECT_EQ(split.before, QStringLiteral("对照如下："));
  EXPECT_EQ(split.table, QStringLiteral("| 项目 | 左心 |\n| --- | --- |\n| 症状 | 呼吸困难 |"));
  EXPECT_EQ(split.after, QStringLiteral("以上为要点"));
  EXPECT_EQ(entryTable(part), split.table);

  const auto tesk = gatherCollection(QStringLiteral("tesk"), fixture());
  // One table comes from an annotation with empty content and a tableData field, the other from
  // the note's own part, which holds columns and rows as JSON.
  ASSERT_EQ(tesk.size(), 2u);
  EXPECT_EQ(tesk[0].topic, QStringLiteral("病因"));
  EXPECT_TRUE(tesk[0].annotationText.isEmpty());
  EXPECT_EQ(entryTable(tesk[0]), QStringLiteral("|a|b|\n|---|---|\n|1|2|"));
  EXPECT_TRUE(tesk[1].annotationText.isEmpty()) << "a part holding table JSON is a table";
  EXPECT_TRUE(entryTable(tesk[1]).startsWith(QLatin1Char('{')));
  // A text without a table stays whole.
  EXPECT_EQ(separateMarkdownTable(QStringLiteral(" 只是文字 ")).before, QStringLiteral("只是文字"));
}

TEST(Collections, TheCreativeModuleSkipsAPartHoldingAMap) {
  const auto kivrel = gatherCollection(QStringLiteral("kivrel"), fixture());
  // The first note's own kivrel part is a map with an empty root, so the annotation on 临床表现 is
  // what remains.
  EXPECT_EQ(topics(kivrel), QStringList{QStringLiteral("临床表现")});
}

TEST(Collections, TheReasoningModuleListsChapterMapsAndSubMaps) {
  const auto ravel = gatherCollection(QStringLiteral("ravel"), fixture());
  ASSERT_EQ(ravel.size(), 3u) << "the broken map and the note without one give nothing";
  EXPECT_EQ(ravel[0].topic, QStringLiteral("心力衰竭"));
  EXPECT_FALSE(ravel[0].isSubMap);
  // The first step comes from the annotation's content, not from the node's text: 机制推导：前负荷增加 →
  // 心室扩张 is cut at the arrow, while the node itself reads 机制 -> 代偿. The id is trimmed too, from "
  // sm-1 " to "sm-1".
  EXPECT_EQ(ravel[1].topic, QStringLiteral("机制推导: 前负荷增加")) << "a node with an arrow takes the first step";
  EXPECT_EQ(ravel[1].subMapId, QStringLiteral("sm-1"));
  // This annotation is of type kivrel, so it is the sub-map id and not the type that brings it
  // into the reasoning list. Its content has no arrow, and the topic falls back to the node's
  // text.
  EXPECT_EQ(ravel[2].topic, QStringLiteral("机制推导: 临床表现"));
  EXPECT_TRUE(ravel[2].isSubMap);
}

TEST(Collections, SearchMatchesTopicsTitlesAndTextInAnyCase) {
  auto entries = gatherCollection(QStringLiteral("vok"), fixture());
  entries[3].annotationText = QStringLiteral("Pneumonia notes");
  EXPECT_EQ(searchCollection(entries, QStringLiteral("PNEUMONIA")).size(), 1u);
  EXPECT_EQ(searchCollection(entries, QStringLiteral("第二章")).size(), 3u);
  // The map text of the first entry also holds 呼吸, inside 端坐呼吸, so a count of 2 shows that the
  // search leaves map texts out.
  EXPECT_EQ(searchCollection(entries, QStringLiteral("呼吸")).size(), 2u) << "the chapter and the text";
  EXPECT_EQ(searchCollection(entries, QStringLiteral("  ")).size(), entries.size());
}

TEST(Collections, CardsAndQuestionsAreRecognised) {
  const std::pair<const char*, bool> cases[] = {
      {R"([{"front":"a","back":"b"}])", true}, {R"([{"options":[]}])", true}, {R"({"quizList":[]})", true},
      {R"({"flashcards":[]})", true},         {R"([])", false},              {R"([1,2])", false},
      {R"({"text":"x"})", false},             {"普通文字", false},            {"[broken", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(isFlashcardOrQuiz(QString::fromUtf8(text)), want) << text;
}
