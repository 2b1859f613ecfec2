// Writing rewrite and restructure results into a map, as tables of maps before and after:
// which topics go, which are reused with their ids, where annotations end up, which lines and
// summaries survive; and the groups the commands build from a map.
#include "mindmap/ai_rewrite/ai_rewrite_apply.h"

#include "rewrite_shapes.h"
#include "mindmap/submaps/sub_map_table.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using test::rewriteNodes;
using test::rewriteShape;
using test::rewriteTree;

// Shapes read id:title[content](children), with siblings split by commas. A star stands for a
// topic whose id the test does not fix, which is how new topics appear in the expected maps.
MindMapDocument applyDoc(const QString& shape) {
  MindMapDocument doc;
  doc.rootNode = rewriteTree(shape);
  return doc;
}

// "g0>parent:topic,topic|path/of/titles;g1>…"
QString groupsText(const std::vector<AiRewriteGroup>& groups) {
  QStringList got;
  for (const AiRewriteGroup& g : groups) {
    QStringList ids;
    for (const RavelNode& n : g.nodes) ids << n.id;
    got << g.id + QLatin1Char('>') + g.rootNodeId + QLatin1Char(':') + ids.join(QLatin1Char(',')) + QLatin1Char('|') +
               g.path.join(QLatin1Char('/'));
  }
  // No groups give an empty string, so a case expects "nothing to do" by an empty text.
  return got.join(QLatin1Char(';'));
}

// Builds by hand the reply for one group. The old topics are copied in the order of the map,
// whatever the order of oldIds, and ids that are not direct children of the root are passed over.
// rootId must exist in the map, as the result of the search is used unchecked.
AiRewriteResult oneGroup(const MindMapDocument& doc, const QString& rootId, const QStringList& oldIds, const QString& fresh) {
  AiRewriteGroup g;
  g.id = QStringLiteral("g0");
  g.rootNodeId = rootId;
  const RavelNode* root = doc.findNode(rootId);
  g.rootTitle = root->text;
  for (const RavelNode& c : root->children)
    if (oldIds.contains(c.id)) g.nodes.push_back(c);
  g.rewritten = rewriteNodes(fresh);
  return AiRewriteResult{{g}, {}};
}

TEST(AiRewriteApply, RewriteReplacesChosenTopicsInPlace) {
  struct Case {
    const char* name;
    QString before;
    QStringList old;
    QString fresh;
    QString after;
  };
  const Case cases[] = {
      {"two of three replaced where the first stood", "r:R(a:A,b:B(b1:B1),c:C)", {"b", "c"}, "*:N(*:M)",
       "r:R(a:A,*:N(*:M))"},
      {"not adjacent: at the first one", "r:R(a:A,b:B,c:C)", {"a", "c"}, "*:X,*:Y", "r:R(*:X,*:Y,b:B)"},
      {"content and ids come from the reply only", "r:R(a:A[旧])", {"a"}, "*:A", "r:R(*:A)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = applyDoc(c.before);
    // Collapsed beforehand so that the check below proves that applyRewrite opens the parent of
    // the new topics.
    doc.rootNode.isExpanded = false;
    editing::SelectionOwner sel;
    // Starts on an old topic, which some cases remove; afterwards the selection has to consist of
    // the new topics instead.
    sel.set({QStringLiteral("a")}, {});
    const AiRewriteResult result = oneGroup(doc, QStringLiteral("r"), c.old, c.fresh);
    const QString first = applyRewrite(doc, result, sel);
    EXPECT_EQ(rewriteShape(doc.rootNode), c.after);
    EXPECT_TRUE(doc.rootNode.isExpanded);
    // New topics enter the map with the ids they carry in the reply, so the returned id can be
    // compared with it directly.
    EXPECT_EQ(first, result.groups[0].rewritten[0].id);
    EXPECT_EQ(sel.primaryId(), first);
    // Only the top level of the reply is selected: for N with M below it, that is N alone.
    EXPECT_EQ(sel.ids().size(), static_cast<qsizetype>(result.groups[0].rewritten.size()));
  }
}

// The annotations of an old topic go to the first new topic with its plain title; a second
// holder gets copies with their own ids and sub-maps, so editing one never reaches the other.
TEST(AiRewriteApply, AnnotationsCarriedWithoutSharedIds) {
  // a and c share the plain title 甲, one of them in bold. a comes first in pre-order, so its card
  // is the one to be carried over.
  MindMapDocument doc = applyDoc(QStringLiteral("r:R(a:<b>甲</b>,b:乙(c:甲))"));
  const QString subMap = newSubMapId();
  putSubMap(doc.subMaps, subMap, QStringLiteral(R"({"id":"s","text":"链"})"));
  QeltAnnotation card(QStringLiteral("card1"), QeltType::ravel, QStringLiteral("甲 → 乙"));
  card.subMapId = subMap;
  doc.findNode(QStringLiteral("a"))->qeltAnnotations = {card};
  // The later 甲 (without annotations) is not the source.
  doc.findNode(QStringLiteral("c"))->qeltAnnotations = {QeltAnnotation(QStringLiteral("card2"), QeltType::vok, QStringLiteral("x"))};
  editing::SelectionOwner sel;
  applyRewrite(doc, oneGroup(doc, QStringLiteral("r"), {"a", "b"}, QStringLiteral("*:甲,*:组(*:甲,*:乙)")), sel);
  // The new map holds 甲 first, then 组 with a second 甲 and 乙 below it.
  const RavelNode& first = doc.rootNode.children[0];
  const RavelNode& second = doc.rootNode.children[1].children[0];
  ASSERT_EQ(first.qeltAnnotations.size(), 1u);
  // The first holder takes the card unchanged, with its id and its link to the sub-map.
  EXPECT_EQ(first.qeltAnnotations[0], card);
  ASSERT_EQ(second.qeltAnnotations.size(), 1u);
  const QeltAnnotation& copy = second.qeltAnnotations[0];
  EXPECT_NE(copy.id, card.id);
  EXPECT_EQ(copy.content, card.content);
  ASSERT_TRUE(copy.subMapId && *copy.subMapId != subMap);
  ASSERT_TRUE(findSubMap(doc.subMaps, *copy.subMapId));
  // The copy points to an entry of its own with equal content, so the sub-map table has to gain an
  // entry and not just a second link.
  EXPECT_EQ(*findSubMap(doc.subMaps, *copy.subMapId), *findSubMap(doc.subMaps, subMap));
  // The old 乙 had no annotations; those of its child c do not pass to it.
  EXPECT_TRUE(doc.rootNode.children[1].children[1].qeltAnnotations.empty());
}

TEST(AiRewriteApply, RewritePlans) {
  // The root title carries markup to show that the paths in the groups hold plain titles: R, not
  // the tagged form.
  MindMapDocument doc = applyDoc(QStringLiteral("r:<b>R</b>(a:A(a1:A1,a2:A2),b:B,c:C)"));
  RavelNode floating = rewriteTree(QStringLiteral("f:F(f1:F1)"));
  doc.floatingNodes.push_back(floating);
  struct Case {
    const char* name;
    QStringList selected;
    QString current, passed;
    QString groups;  // id>parent:topics;…
    QString refusal;
  };
  // In the second case a2 lies inside the chosen a and is covered by it, and a stands before c as
  // in the map, although c was selected first. In the third, the passed a1 replaces the whole
  // selection of b and c.
  const Case cases[] = {
      {"the current topic", {"b"}, "b", "", "g0>r:b|R", ""},
      {"several, ancestors first, in the parent's order", {"c", "a2", "a"}, "a", "", "g0>r:a,c|R", ""},
      {"a passed topic outside the selection", {"b", "c"}, "c", "a1", "g0>a:a1|R/A", ""},
      {"two parents", {"a1", "b"}, "b", "", "g0>a:a1|R/A;g1>r:b|R", ""},
      {"the root alone", {"r"}, "r", "", "", "中心主题不能整体改写，请框选它下面的主题"},
      {"a floating topic", {"f"}, "f", "", "", "浮动主题暂不支持 AI 改写"},
      {"inside a floating tree", {"f1"}, "f1", "", "g0>f:f1|F", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The candidates are settled first from selection, current and passed topic; the plan then
    // groups them by parent. Each case ends in either groups or a refusal.
    const RewritePlan plan = planRewrite(doc, rewriteCandidates(doc, c.selected, c.current, c.passed));
    EXPECT_EQ(groupsText(plan.groups), c.groups);
    EXPECT_EQ(plan.refusal, c.refusal);
  }
}

TEST(AiRewriteApply, RestructureReusesOldTopics) {
  struct Case {
    const char* name;
    QString before;
    QString fresh;  // the new children of a
    QString after;
  };
  // In the first case D exists as d1 below x and as d2 below y. d1 comes first in pre-order and
  // moves up to a, while x, y and d2 go because the reply does not name them.
  const Case cases[] = {
      {"the first of two same titles in pre-order is reused", "r:R(a:A(x:X(d1:D),y:Y(d2:D)))", "*:D", "r:R(a:A(d1:D))"},
      {"blank content keeps the old one, other content replaces it", "r:R(a:A(x:X[旧],y:Y[旧]))", "*:X[ ],*:Y[新]",
       "r:R(a:A(x:X[旧],y:Y[新]))"},
      {"a new title enters with a fresh id and holds reused topics", "r:R(a:A(x:X,y:Y))", "*:组(*:Y,*:X)",
       "r:R(a:A(*:组(y:Y,x:X)))"},
      {"titles compare without markup and white space", "r:R(a:A(x:<b>心 衰</b>))", "*:心衰", "r:R(a:A(x:<b>心 衰</b>))"},
      {"topics above the fixed level stay", "r:R(a:A(x:X),b:B(z:Z))", "*:X", "r:R(a:A(x:X),b:B(z:Z))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = applyDoc(c.before);
    // No old ids are passed: applyRestructure finds the topics to reuse below the group's root in
    // the map itself, not in the group's nodes.
    AiRewriteResult result = oneGroup(doc, QStringLiteral("a"), {}, c.fresh);
    EXPECT_TRUE(applyRestructure(doc, result));
    EXPECT_EQ(rewriteShape(doc.rootNode), c.after);
  }
}

TEST(AiRestructureApply, KeepsPropertiesOfReusedTopics) {
  MindMapDocument doc = applyDoc(QStringLiteral("r:R(a:A(x:X(d:D)))"));
  RavelNode& d = *doc.findNode(QStringLiteral("d"));
  d.qeltAnnotations = {QeltAnnotation(QStringLiteral("k"), QeltType::kivrel, QStringLiteral("口诀"))};
  d.tags = {QStringLiteral("重点")};
  d.isBold = true;
  d.isExpanded = false;
  // Copied before the call, because d refers into the tree that is about to be rearranged and must
  // not be used afterwards.
  const RavelNode kept = d;
  applyRestructure(doc, oneGroup(doc, QStringLiteral("a"), {}, QStringLiteral("*:D,*:X")));
  RavelNode reused = doc.rootNode.children[0].children[0];
  // Being expanded is the one property that may change. It is set back on the copy so that the
  // rest can be compared as a whole.
  EXPECT_TRUE(reused.isExpanded);
  reused.isExpanded = false;
  EXPECT_EQ(reused, kept);
}

TEST(AiRestructureApply, LinesAndSummariesFollowTheirTopics) {
  MindMapDocument doc = applyDoc(QStringLiteral("r:R(a:A(x:X,y:Y,z:Z),b:B(q:Q,w:W))"));
  doc.floatingNodes.push_back(rewriteTree(QStringLiteral("f:F")));
  auto line = [](const char* id, const char* from, const char* to) {
    RavelConnection c;
    c.id = QString::fromLatin1(id);
    c.startNodeId = QString::fromLatin1(from);
    c.endNodeId = QString::fromLatin1(to);
    return c;
  };
  auto summary = [](const char* id, const char* parent, const char* from, const char* to) {
    RavelSummary s;
    s.id = QString::fromLatin1(id);
    s.parentId = QString::fromLatin1(parent);
    s.startNodeId = QString::fromLatin1(from);
    s.endNodeId = QString::fromLatin1(to);
    // The summary's own topic gets the id t_ plus the summary's id; this is how a line can end at
    // t_kept.
    s.summaryNode = RavelNode(QStringLiteral("t_") + s.id, QStringLiteral("概要"));
    return s;
  };
  // Only z leaves the map, so only the line from z goes. A line needs both ends to exist, not to
  // stay where they were: x moves and keeps its lines, and the topic of a surviving summary is a
  // valid end too.
  doc.connections = {line("dropped", "z", "f"), line("moved", "x", "y"), line("other", "q", "f"),
                     line("toSummary", "x", "t_kept")};
  // away spans x to y below a. Once x sits under 组 the two are no longer siblings there, so the
  // summary goes although both topics live on. kept lies below b and is not touched.
  doc.summaries = {summary("away", "a", "x", "y"), summary("kept", "b", "q", "w")};
  // x moves under a new group; y stays a child of a; z is dropped.
  applyRestructure(doc, oneGroup(doc, QStringLiteral("a"), {}, QStringLiteral("*:组(*:X),*:Y")));
  QStringList lines, summaries;
  for (const RavelConnection& c : doc.connections) lines << c.id;
  for (const RavelSummary& s : doc.summaries) summaries << s.id;
  EXPECT_EQ(lines, (QStringList{"moved", "other", "toSummary"}));
  EXPECT_EQ(summaries, QStringList{"kept"});
}

TEST(AiRestructureApply, GroupsOfALevel) {
  const MindMapDocument doc =
      applyDoc(QStringLiteral("r:R(a:A(a1:A1(z:Z),a2:A2),b:B(b1:B1),c:C(c1:C1(c2:C2)))"));
  // Depth counts the steps below the root: C, C1 and C2 make 3.
  EXPECT_EQ(mapDepth(doc), 3);
  EXPECT_EQ(mapDepth(applyDoc(QStringLiteral("r:R(a:A,b:B)"))), 1);
  struct Case {
    int level;
    QString groups;  // id>fixed:children|path
  };
  // A topic of the level forms a group when there is something below it to arrange. c has a single
  // child too, but c1 has a child of its own, so c counts where b does not.
  const Case cases[] = {
      {0, "g0>r:a,b,c|R"},
      {1, "g0>a:a1,a2|R/A;g1>c:c1|R/C"},  // b has a single leaf
      {2, ""},                             // a1 has a single leaf, c1 too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(groupsText(restructureGroups(doc, c.level)), c.groups);
  }
  // The root level has a name of its own; deeper levels are named by their number.
  EXPECT_EQ(levelName(0), QStringLiteral("中心主题"));
  EXPECT_EQ(levelName(2), QStringLiteral("2 级主题"));
}

}  // namespace
}  // namespace hz::mindmap
