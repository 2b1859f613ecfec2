// The rewrite route's client without a network: the node JSON both ways, the outline, and how
// replies of every shape land in the groups.
#include "mindmap/ai_rewrite/ai_rewrite_service.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using base::Json;

// Gives every topic the id "old", so ids repeat inside a group and tests built on it can match
// groups by id but not topics. Titles go in unchanged, markup included, and path and rewritten
// keep their defaults.
AiRewriteGroup svcGroup(const char* id, std::initializer_list<const char*> titles) {
  AiRewriteGroup g;
  g.id = QString::fromUtf8(id);
  for (const char* t : titles) g.nodes.emplace_back(QStringLiteral("old"), QString::fromUtf8(t));
  return g;
}

TEST(AiRewriteService, NodeJsonBothWays) {
  // The title carries markup and a trailing blank while the content carries markup alone. Titles
  // are expected to go out as plain text, so "<b>心衰</b> " becomes "心衰", but the content keeps its
  // tags.
  RavelNode n(QStringLiteral("a"), QStringLiteral("<b>心衰</b> "));
  n.content = QStringLiteral("<i>射血</i>分数");
  n.children.emplace_back(QStringLiteral("b"), QStringLiteral("<font color=\"#f00\">左心</font>"));
  // Compares the dumped text, so key order counts too. The id stays out of the JSON, and a topic
  // without content or children still writes both keys with empty values.
  EXPECT_EQ(base::dumpJsonText(AiRewriteService::nodeToJson(n)),
            QStringLiteral(R"({"title":"心衰","content":"<i>射血</i>分数","children":[{"title":"左心","content":"","children":[]}]})"));

  // Reading tidies both texts: the emoji goes, and the line break with the blank after it becomes
  // one space, which gives "心衰 分型". The raw string hands the parser a JSON \n escape. Among the
  // children, 3 and "x" are no objects and are passed over.
  const RavelNode back = AiRewriteService::nodeFromJson(
      *base::parseJson(QStringLiteral(R"({"title":"心衰😀\n 分型","content":" 😀射血 ","children":[3,{"title":"左心"},"x"]})")));
  EXPECT_EQ(back.text, QStringLiteral("心衰 分型"));
  EXPECT_EQ(back.content, QStringLiteral("射血"));
  ASSERT_EQ(back.children.size(), 1u);
  EXPECT_EQ(back.children[0].text, QStringLiteral("左心"));
  // 36 characters is a UUID's text with hyphens and without braces. The reply carries no ids, so
  // each topic read from it needs a new one, and parent and child must differ.
  EXPECT_EQ(back.id.size(), 36);
  EXPECT_NE(back.id, back.children[0].id);
  EXPECT_TRUE(back.qeltAnnotations.empty() && back.tags.isEmpty());
}

TEST(AiRewriteService, OutlineIndentsFourSpacesALevel) {
  RavelNode a(QStringLiteral("a"), QStringLiteral("<b>A</b>"));
  RavelNode b(QStringLiteral("b"), QStringLiteral("B"));
  b.children.emplace_back(QStringLiteral("c"), QStringLiteral("C"));
  a.children.push_back(b);
  EXPECT_EQ(AiRewriteService::outline({a}), QStringLiteral("• A\n    • B\n        • C\n"));
  EXPECT_EQ(AiRewriteService::outline({}), QString());
}

TEST(AiRewriteService, RequestBodyKeysInOrder) {
  // Only id, path and nodes of a group are expected in the body, after the instruction. The bold
  // title arrives as plain "钠", as in the single-topic test.
  AiRewriteGroup g = svcGroup("g0", {"<b>钠</b>"});
  g.path = QStringList{QStringLiteral("生理"), QStringLiteral("离子")};
  EXPECT_EQ(base::dumpJsonText(AiRewriteService::requestBody({g}, QStringLiteral("合并"))),
            QStringLiteral(R"({"instruction":"合并","groups":[{"id":"g0","path":["生理","离子"],"nodes":[{"title":"钠","content":"","children":[]}]}]})"));
}

TEST(AiRewriteService, RepliesOfEveryShape) {
  struct Case {
    const char* name;
    int status;
    const char* reply;
    QString groups;    // ids in the result, with the number of new topics
    QString warnings;
    QString error;     // the thrown text; empty when the reply reads
  };
  // One row for each reply shape. A broken item inside a list is skipped, while a wrong type for
  // groups, nodes or warnings throws. A warning that is no string is kept as text, so ["看看",3]
  // reads as "看看|3".
  const Case cases[] = {
      {"ids not sent are ignored, groups left out are missing", 200,
       R"({"groups":[{"id":"zz","nodes":[{"title":"x"}]},{"id":"g1","nodes":[{"title":"a"},{"title":"b"}]}]})", "g1:2", "", ""},
      {"an empty node list is no group", 200, R"({"groups":[{"id":"g0","nodes":[]}],"warnings":["看看",3]})", "", "看看|3", ""},
      {"items that are not objects are skipped", 200, R"({"groups":[1,{"id":"g0","nodes":[2,{"title":"a"}]}]})", "g0:1", "", ""},
      {"no groups at all", 200, R"({})", "", "", ""},
      {"400 with detail", 400, R"({"detail":"缺少 groups"})", "", "", "缺少 groups"},
      {"error wins over detail", 500, R"({"error":"坏了","detail":"细节"})", "", "", "坏了"},
      {"502 with a list", 502, R"(["bad gateway"])", "", "", "AI 改写失败（HTTP 502）"},
      {"a list reply on success", 200, R"([1])", "", "", "改写回复不是 JSON 对象"},
      {"groups that are not a list", 200, R"({"groups":{}})", "", "", "改写回复的 groups 不是列表"},
      {"nodes that are not a list", 200, R"({"groups":[{"id":"g0","nodes":"a"}]})", "", "", "改写回复的 nodes 不是列表"},
      {"warnings that are not a list", 200, R"({"warnings":"a"})", "", "", "改写回复的 warnings 不是列表"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AiRewriteGroup> groups{svcGroup("g0", {"a"}), svcGroup("g1", {"b"})};
    // A leftover from an earlier reply. The first row mentions only g1 and expects "g1:2", so the
    // stale topic in g0 must not pass for an answer.
    groups[0].rewritten.emplace_back(QStringLiteral("stale"), QStringLiteral("旧"));
    try {
      const AiRewriteResult r = AiRewriteService::readReply(groups, c.status, *base::parseJson(QString::fromUtf8(c.reply)));
      // Reached only when nothing was thrown, so a row that expects an error fails here. An
      // unexpected throw fails in the handler, where its text is compared with an empty one.
      EXPECT_TRUE(c.error.isEmpty());
      QStringList got;
      for (const AiRewriteGroup& g : r.groups) got << QStringLiteral("%1:%2").arg(g.id).arg(g.rewritten.size());
      EXPECT_EQ(got.join(QLatin1Char(',')), c.groups);
      EXPECT_EQ(r.warnings.join(QLatin1Char('|')), c.warnings);
    } catch (const std::exception& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), c.error);
    }
  }
  // A mentioned group with no topics is emptied.
  std::vector<AiRewriteGroup> groups{svcGroup("g0", {"a"})};
  groups[0].rewritten.emplace_back(QStringLiteral("stale"), QStringLiteral("旧"));
  // The reply is read into the caller's own vector, so the check looks at groups and not at the
  // returned result, which leaves such a group out.
  AiRewriteService::readReply(groups, 200, *base::parseJson(QStringLiteral(R"({"groups":[{"id":"g0","nodes":[]}]})")));
  EXPECT_TRUE(groups[0].rewritten.empty());
}

}  // namespace
}  // namespace hz::mindmap
