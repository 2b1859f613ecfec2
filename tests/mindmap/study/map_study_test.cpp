// The map as the study tools read it: the outline sent to the AI (main tree only, in order,
// headings capped at six levels) and the cards the map's own rules make, with their paths.
#include "base/json.h"
#include "mindmap/study/map_flashcard_rules.h"
#include "mindmap/study/map_outline.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;

namespace {

// Each topic gets a fresh random id, so equal texts still make distinct nodes. The note text is
// stored as the node's content.
RavelNode topic(const char* text, std::vector<RavelNode> children = {}, const char* note = "") {
  RavelNode n(QUuid::createUuid().toString(), QString::fromUtf8(text));
  n.content = QString::fromUtf8(note);
  n.children = std::move(children);
  return n;
}

// Takes the node by value and returns it, so it can wrap a topic call inside a larger tree.
// Without a table argument tableData stays unset, which is different from a table text that cannot
// be parsed.
RavelNode annotated(RavelNode n, QeltType type, const char* content, std::optional<QString> table = std::nullopt) {
  QeltAnnotation a = QeltAnnotation::create(type, QString::fromUtf8(content));
  a.tableData = std::move(table);
  n.qeltAnnotations.push_back(std::move(a));
  return n;
}

// front → back of each card, in order.
std::vector<std::pair<QString, QString>> cardsOf(const RavelNode& root) {
  // Keeps only the two texts, so the rule cases can be compared without the random ids. The time
  // passed in does not reach either text.
  std::vector<std::pair<QString, QString>> out;
  for (const Json& c : mapFlashcardRules(root, 1000))
    out.emplace_back(hz::base::jsonString(c, "front"), hz::base::jsonString(c, "back"));
  return out;
}

using Cards = std::vector<std::pair<QString, QString>>;

}  // namespace

// Each case compares the complete outline text, so a stray blank line or an extra heading fails
// just as a missing topic does.
TEST(StudyOutline, OnlyTheMainTreeInOrderWithCappedDepth) {
  struct Case {
    const char* name;
    MindMapDocument doc;
    QString expected;
  };
  // Builds the chain from the bottom up: it starts at the leaf L7, wraps it in L6 to L2, and puts
  // L1 on top, giving seven levels.
  auto deep = [] {
    RavelNode n = topic("L7");
    // The argument is built before the assignment, so n is moved into its new parent and then
    // replaced by that parent.
    for (const char* t : {"L6", "L5", "L4", "L3", "L2"}) n = topic(t, {std::move(n)});
    return topic("L1", {std::move(n)});
  };
  std::vector<Case> cases;
  {
    MindMapDocument d;
    // Two texts that are easily mixed up: the note on 病因 is part of the outline, the annotation on
    // the centre is not. Bold markup in a title becomes Markdown bold.
    d.rootNode = annotated(topic("心衰", {topic("病因", {}, "心肌损害"), topic("<b>治疗</b>")}), QeltType::vok, "注释不发送");
    d.floatingNodes.push_back(topic("浮动主题"));
    d.drawingStrokes.push_back(Json{{"points", Json::array({1, 2, 3})}, {"color", 4278190080u}});
    d.subMaps.emplace_back(QStringLiteral("sub1"), QStringLiteral(R"({"rootNode":{"id":"s","text":"推导子图"}})"));
    cases.push_back({"ink, sub-maps, free topics and annotations stay out", std::move(d),
                     QStringLiteral("# 心衰\n\n## 病因\n\n心肌损害\n\n## **治疗**\n")});
  }
  {
    MindMapDocument d;
    // The empty topic sits between two named ones, so the case shows that it leaves no bare
    // heading behind and that 乙 keeps its place and level.
    d.rootNode = topic("根", {topic("甲", {topic("甲一")}), topic(""), topic("乙")});
    cases.push_back({"child order, untitled topics skipped", std::move(d), QStringLiteral("# 根\n\n## 甲\n\n### 甲一\n\n## 乙\n")});
  }
  {
    MindMapDocument d;
    d.rootNode = deep();
    // L7 gets six marks like its parent L6, so the text is kept although the difference in depth
    // is lost.
    cases.push_back({"depth capped at six", std::move(d),
                     QStringLiteral("# L1\n\n## L2\n\n### L3\n\n#### L4\n\n##### L5\n\n###### L6\n\n###### L7\n")});
  }
  for (const Case& c : cases) EXPECT_EQ(studyOutline(c.doc), c.expected) << c.name;
}

TEST(MapFlashcardRules, EachRuleGivesItsCard) {
  // The first column labels the rows and the others supply the answers. Cells come both as objects
  // with a value and as plain text. Two rows by two answer columns make four cells; the blank 对象 A
  // in the second row is skipped, leaving three cards. The first row has an empty label and is
  // called by its position, 第 1 项.
  const QString table = QStringLiteral(
      R"({"columns":[{"title":"对比维度","field":"k"},{"title":"对象 A","field":"a"},{"title":"对象 B","field":"b"}],)"
      R"("rows":[{"k":{"value":""},"a":{"value":"甲值"},"b":"乙值"},{"k":"第二行","a":{"value":" "},"b":{"value":"丙"}}]})");
  struct Case {
    const char* name;
    RavelNode root;
    Cards expected;
  };
  std::vector<Case> cases;
  // A full-width colon splits the title into question and answer, and the path stands in brackets
  // before it. The centre also gets a card that lists its children by their full titles.
  cases.push_back({"a colon title under the centre", topic("心脏", {topic("心衰：心输出量下降")}),
                   {{QStringLiteral("请问「心脏」主要包含哪些方面/要点？"), QStringLiteral("• 心衰：心输出量下降")},
                    {QStringLiteral("【心脏】心衰 是什么？"), QStringLiteral("心输出量下降")}}});
  // The ASCII colon splits a title in the same way.
  cases.push_back({"a colon at the centre has no brackets", topic("心衰:泵衰竭"),
                   {{QStringLiteral("心衰 是什么？"), QStringLiteral("泵衰竭")}}});
  // The empty part after the colon suppresses the topic's card even though it has a child. The
  // path of that child's card still shows the title with its colon.
  cases.push_back({"nothing after the colon: no own card, children still visited",
                   topic("心脏", {topic("分类：", {topic("左心衰：肺淤血")})}),
                   {{QStringLiteral("请问「心脏」主要包含哪些方面/要点？"), QStringLiteral("• 分类：")},
                    {QStringLiteral("【心脏 › 分类：】左心衰 是什么？"), QStringLiteral("肺淤血")}}});
  // The two symptoms appear only as bullets on their parent's card; having no body, they get no
  // cards themselves.
  cases.push_back({"an aspect word with children as bullets", topic("肺炎", {topic("临床表现", {topic("发热"), topic("咳嗽")})}),
                   {{QStringLiteral("请问「肺炎」主要包含哪些方面/要点？"), QStringLiteral("• 临床表现")},
                    {QStringLiteral("【肺炎】请问「临床表现」的核心要点是什么？"), QStringLiteral("• 发热\n• 咳嗽")}}});
  cases.push_back({"a question title keeps its words", topic("为什么会水肿", {}, "钠水潴留"),
                   {{QStringLiteral("为什么会水肿"), QStringLiteral("钠水潴留")}}});
  // Blanks around the note are trimmed before it becomes the answer.
  cases.push_back({"a plain title with a note", topic("心脏", {topic("二尖瓣", {}, "  位于左心  ")}),
                   {{QStringLiteral("请问「心脏」主要包含哪些方面/要点？"), QStringLiteral("• 二尖瓣")},
                    {QStringLiteral("【心脏】请问「二尖瓣」主要包含哪些方面/要点？"), QStringLiteral("位于左心")}}});
  // The question takes its aspects from the header row of the Markdown table. The answer is the
  // note, an empty line, and then the annotation unchanged.
  cases.push_back({"an annotated topic names its table's header cells",
                   annotated(topic("休克", {}, "循环衰竭"), QeltType::vok, "| 类型 | 机制 |\n| --- | --- |\n| 低血容量 | 失血 |"),
                   {{QStringLiteral("请从「类型、机制」等方面，简述「休克」的核心内容："),
                     QStringLiteral("循环衰竭\n\n| 类型 | 机制 |\n| --- | --- |\n| 低血容量 | 失血 |")}}});
  cases.push_back({"an annotated topic without a table", annotated(topic("休克"), QeltType::kivrel, "口诀"),
                   {{QStringLiteral("请简述「休克」的核心内容与机制："), QStringLiteral("口诀")}}});
  // The centre's card lists its children; the bare leaf gives none of its own.
  cases.push_back({"a bare leaf gives nothing", topic("心脏", {topic("瓣膜")}),
                   {{QStringLiteral("请问「心脏」主要包含哪些方面/要点？"), QStringLiteral("• 瓣膜")}}});
  // An empty annotation is no body: the topic has no card of its own, only its table's.
  cases.push_back({"summary table rows: empty label numbered, empty cells skipped",
                   topic("心脏", {annotated(topic("心衰"), QeltType::tesk, "", table)}),
                   {{QStringLiteral("请问「心脏」主要包含哪些方面/要点？"), QStringLiteral("• 心衰")},
                    {QStringLiteral("【心脏 › 心衰 › 表格要点】「第 1 项」的「对象 A」是什么？"), QStringLiteral("甲值")},
                    {QStringLiteral("【心脏 › 心衰 › 表格要点】「第 1 项」的「对象 B」是什么？"), QStringLiteral("乙值")},
                    {QStringLiteral("【心脏 › 心衰 › 表格要点】「第二行」的「对象 B」是什么？"), QStringLiteral("丙")}}});
  // The single column serves as the row label, so no cell is left to ask about.
  cases.push_back({"a one-column table gives no table cards",
                   annotated(topic("心衰"), QeltType::tesk, "",
                             QStringLiteral(R"({"columns":[{"title":"甲","field":"a"}],"rows":[{"a":"x"}]})")),
                   {}});
  // Table text that does not parse yields no cards and no exception.
  cases.push_back({"a broken table ends quietly", annotated(topic("心衰"), QeltType::tesk, "", QStringLiteral("{not json")), {}});
  for (const Case& c : cases) EXPECT_EQ(cardsOf(c.root), c.expected) << c.name;
}

TEST(MapFlashcardRules, CardsCarryPathFreshIdsAndADueState) {
  const RavelNode root = topic("心脏", {topic("心衰：泵衰竭"), topic("心律失常", {topic("房颤：不规则")})});
  // Both runs use the same tree and the same time, so the ids are what sets their cards apart.
  const Json first = mapFlashcardRules(root, 1234);
  const Json second = mapFlashcardRules(root, 1234);
  // 心脏 (its children), 心衰, 心律失常 (its child), 房颤.
  ASSERT_EQ(first.size(), 4u);
  // Cards come parent first, then each child with its whole branch, so 房颤 is the fourth. Its path
  // ends at its parent and leaves out its own title.
  EXPECT_EQ(first[3]["path_context"], "心脏 › 心律失常");
  // The time passed to the rules becomes the first review time, so a new card is due at once. The
  // fallback values in these checks differ from the expected ones, so a missing member fails
  // instead of passing by chance.
  EXPECT_EQ(first[3].value("nextReviewTime", 0), 1234);
  EXPECT_EQ(first[3].value("interval", -1), 0);
  EXPECT_EQ(first[3].value("easeFactor", 0.0), 2.5);
  EXPECT_EQ(first[3].value("repetitions", -1), 0);
  // Collected in iteration order, so the comparison covers the order of the members as well as
  // their names.
  std::vector<std::string> keys;
  for (const auto& [k, v] : first[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "front", "back", "path_context", "nextReviewTime", "interval",
                                            "easeFactor", "repetitions"}));
  // Two runs never share a card id.
  EXPECT_NE(first[0]["id"], second[0]["id"]);
  // Ids must also differ within a single run, not just between runs.
  EXPECT_NE(first[0]["id"], first[1]["id"]);
}
