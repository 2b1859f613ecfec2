/*
 * Checks tree lookups, selection rules, marquee hits and the commands that add topics, against one
 * small sample map. Most tests walk a table: a row starts from a new map, runs one function, and
 * the document is then compared as a one-line outline that shows structure, folding and added
 * topics together. The selection is kept apart from the document in a SelectionOwner, so commands
 * receive both and the tests look at both. Changing the sample map shifts the expected outlines,
 * counts and positions throughout.
 */
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor/mind_map_marquee_controller.h"
#include "mindmap/editor/selection_rules.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace hz::mindmap;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Id and text differ on purpose in case, a1 against A1, so a function that returns one for the
// other is noticed.
RavelNode node(const char* id, std::vector<RavelNode> children = {}, bool expanded = true) {
  RavelNode n(u8(id), u8(id).toUpper());
  n.children = std::move(children);
  n.isExpanded = expanded;
  return n;
}

// r ─ a (a1, a2), b, c folded (c1); a floating tree f (f1); a summary over a…b whose topic
// sn has the children sn1, sn2.
MindMapDocument sampleMap() {
  MindMapDocument d;
  d.title = u8("样图");
  // Only c starts folded, which gives the expanding tests something to open and the marquee a
  // hidden branch.
  d.rootNode = node("r", {node("a", {node("a1"), node("a2")}), node("b"), node("c", {node("c1")}, false)});
  RavelNode f = node("f", {node("f1")});
  // The expected place of a new floating sibling, (120, 280), is counted from this point.
  f.position = QPointF(100, 200);
  d.floatingNodes.push_back(f);
  RavelSummary s;
  s.id = u8("s");
  s.parentId = u8("r");
  s.startNodeId = u8("a");
  s.endNodeId = u8("b");
  // The summary topic sn is a tree root of its own and hangs under none of the topics that the
  // summary spans.
  s.summaryNode = node("sn", {node("sn1"), node("sn2")});
  d.summaries.push_back(s);
  return d;
}

// The trees in one line: ids, "~" before a folded topic, "+" for a topic the command added
// (followed by its text when it has one); main tree | floating trees | summary topics.
QString outline(const RavelNode& n, const QStringList& added) {
  // A folded topic without children prints like an open one, since there is nothing to hide.
  // Leaves therefore never carry the mark.
  QString out = n.isExpanded || n.children.empty() ? QString() : u8("~");
  // Generated ids cannot be written into a table, so an added topic is shown by its text: the
  // callout prints as +标注, a topic without text as a bare plus sign.
  out += added.contains(n.id) ? u8("+") + n.text : n.id;
  if (!n.children.empty()) {
    QStringList parts;
    for (const RavelNode& c : n.children) parts << outline(c, added);
    out += u8("(") + parts.join(u8(",")) + u8(")");
  }
  return out;
}

QString outline(const MindMapDocument& d, const QStringList& added = {}) {
  QStringList floating, summaries;
  for (const RavelNode& f : d.floatingNodes) floating << outline(f, added);
  for (const RavelSummary& s : d.summaries) summaries << outline(s.summaryNode, added);
  // Both bars are printed even when a part is empty, so a topic that moves between the three parts
  // always changes the string.
  return outline(d.rootNode, added) + u8("|") + floating.join(u8(",")) + u8("|") + summaries.join(u8(","));
}

// ---------------------------------------------------------------- tree lookups

TEST(EditorTree, ParentsAndPathsFollowTheParentRule) {
  MindMapDocument d = sampleMap();
  struct Case {
    const char* id;
    const char* parent;          // "" for none
    const char* floatingParent;  // "" for none
  } cases[] = {
      {"a1", "a", ""}, {"a", "r", ""},  {"r", "", ""},      {"f", "", ""},       {"f1", "f", "f"},
      {"sn", "", ""},  {"sn1", "sn", "sn"}, {"gone", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const RavelNode* p = parentOf(d, u8(c.id));
    // A missing parent is compared as an empty string, so the pointer is not dereferenced for
    // roots.
    EXPECT_EQ(p ? p->id : QString(), u8(c.parent));
    const RavelNode* fp = findFloatingParent(d, u8(c.id));
    EXPECT_EQ(fp ? fp->id : QString(), u8(c.floatingParent));
  }
  ASSERT_TRUE(findNodeAnywhere(d, u8("sn1")));
  EXPECT_EQ(findNodeAnywhere(d, u8("sn"))->text, u8("SN"));

  auto ids = [](const std::optional<std::vector<const RavelNode*>>& path) {
    QStringList out;
    if (path) {
      for (const RavelNode* n : *path) out << n->id;
    }
    return out.join(u8(","));
  };
  EXPECT_EQ(ids(pathTo(d.rootNode, u8("a2"))), u8("r,a,a2"));
  EXPECT_EQ(ids(pathTo(d.rootNode, u8("r"))), u8("r"));
  // The search stays within the tree it is given, and f1 hangs in a floating one.
  EXPECT_FALSE(pathTo(d.rootNode, u8("f1")));

  // The first function leaves out the topic itself, the second puts it first; for a leaf that is
  // the difference between an empty list and one id.
  EXPECT_TRUE(allChildIds(*d.findNode(u8("a1"))).isEmpty());
  EXPECT_EQ(allSubtreeIds(*d.findNode(u8("a1"))), QStringList{u8("a1")});
  EXPECT_EQ(allSubtreeIds(*d.findNode(u8("a"))), (QStringList{u8("a"), u8("a1"), u8("a2")}));
  QStringList order;
  // The walk starts at the given topic, so r, b and c are missing, but it then still goes on
  // through all floating trees and summary topics.
  for (const RavelNode* n : allNodesInPreOrder(d, *d.findNode(u8("a")))) order << n->id;
  EXPECT_EQ(order.join(u8(",")), u8("a,a1,a2,f,f1,sn,sn1,sn2"));
}

TEST(EditorTree, AncestorTextsArePlainAndSkipEmptyParents) {
  MindMapDocument d = sampleMap();
  d.rootNode.text = u8("<b>心</b>&nbsp;脏");
  // This text is empty once its tags are removed, so a drops out and only the root remains above
  // a1. In the root's text the tags go too and the entity is decoded.
  d.findNode(u8("a"))->text = u8("<i></i>");
  EXPECT_EQ(ancestorTexts(d, u8("a1")), QStringList{u8("心 脏")});
  EXPECT_TRUE(ancestorTexts(d, u8("r")).isEmpty());
  // For a topic in a floating tree the chain ends at that tree's root; the main root is not added.
  EXPECT_EQ(ancestorTexts(d, u8("f1")), QStringList{u8("F")});
}

TEST(EditorTree, ExpandingToALevelCountsDepthFromEachTreeRoot) {
  // A topic is open when its depth, counted from 0 at its tree root, is below the level. Level 1
  // opens r and f and folds a; level 2 opens a and c as well. Levels 90 and 99 lie beyond any
  // depth in this map and share the message for everything expanded.
  struct Case {
    int level;
    const char* outline;
    const char* message;
  } cases[] = {
      {0, "~r(~a(a1,a2),b,~c(c1))|~f(f1)|sn(sn1,sn2)", "已折叠全部子节点"},
      {1, "r(~a(a1,a2),b,~c(c1))|f(f1)|sn(sn1,sn2)", "已将导图展示至第 1 级主题"},
      {2, "r(a(a1,a2),b,c(c1))|f(f1)|sn(sn1,sn2)", "已将导图展示至第 2 级主题"},
      {90, "r(a(a1,a2),b,c(c1))|f(f1)|sn(sn1,sn2)", "已展开全部节点"},
      {99, "r(a(a1,a2),b,c(c1))|f(f1)|sn(sn1,sn2)", "已展开全部节点"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    MindMapDocument d = sampleMap();
    // Even level 0 expects sn open, so levels leave summary trees alone. Setting the flag here
    // keeps that expectation independent of the sample.
    d.summaries[0].summaryNode.isExpanded = true;
    // Each row has something to change: levels 0 and 1 fold a, and the higher ones open c.
    EXPECT_TRUE(expandToLevel(d, c.level));
    EXPECT_EQ(outline(d), u8(c.outline));
    EXPECT_FALSE(expandToLevel(d, c.level));  // nothing left to change: no undo step
    EXPECT_EQ(expandToLevelMessage(c.level), u8(c.message));
  }
}

TEST(EditorTree, FindAndExpandOpensThePathToTheBestMatch) {
  // The search is trimmed and ignores case, since the topic's text is C1. A hit opens the folded c
  // above it; a miss leaves the folding as it was.
  struct Case {
    const char* search;
    const char* found;    // "" for none
    const char* outline;  // afterwards
  } cases[] = {
      {"  c1 ", "c1", "r(a(a1,a2),b,c(c1))|f(f1)|sn(sn1,sn2)"},
      {"没有这个", "", "r(a(a1,a2),b,~c(c1))|f(f1)|sn(sn1,sn2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    MindMapDocument d = sampleMap();
    const RavelNode* hit = findAndExpandNode(d.rootNode, u8(c.search));
    EXPECT_EQ(hit ? hit->id : QString(), u8(c.found));
    EXPECT_EQ(outline(d), u8(c.outline));
  }
}

TEST(EditorTree, FindAndExpandScoresNotesAtNineTenthsAndPrefersTheEarlierTie) {
  MindMapDocument d = sampleMap();
  // The exact text stands in a note and the longer one in a topic's text, so the weighting decides
  // which of the two wins.
  d.findNode(u8("c1"))->content = u8("钠通道");
  d.findNode(u8("a2"))->text = u8("钠通道开放");
  // A scorer that gives 100 to an exact text and 95 to a text that contains the search.
  const SimilarityScore score = [](const QString& cand, const QString& search, int, bool) {
    if (cand == search) return 100;
    return cand.contains(search) ? 95 : 0;
  };
  // c1's note scores 90 and a2's text 95: a2 wins. Raised to 106 the note's 95.4 → 95 ties
  // with a2 and the earlier topic (a2) stays.
  RavelNode* hit = findAndExpandNode(d.rootNode, u8("钠通道"), score);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, u8("a2"));
  // The weighted 95.4 has to be cut to a whole number before it is compared. Kept as a fraction it
  // would beat 95, and c1 would win here.
  const SimilarityScore higher = [](const QString& cand, const QString& search, int, bool) {
    if (cand == search) return 106;
    return cand.contains(search) ? 95 : 0;
  };
  hit = findAndExpandNode(d.rootNode, u8("钠通道"), higher);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, u8("a2"));
  const SimilarityScore highest = [](const QString& cand, const QString& search, int, bool) {
    if (cand == search) return 110;
    return cand.contains(search) ? 95 : 0;
  };
  hit = findAndExpandNode(d.rootNode, u8("钠通道"), highest);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, u8("c1"));  // 99 beats 95
  // The winner lies in the branch that was folded, so its parent has been opened on the way.
  EXPECT_TRUE(d.findNode(u8("c"))->isExpanded);
}

// ---------------------------------------------------------------- selection

TEST(MapSelectionRules, StepsGiveTheCurrentTopicAndTheIdsInOrder) {
  struct Step {
    // Steps share one signature so that a run can mix plain selection calls with rules that need
    // the document.
    std::function<void(hz::editing::SelectionOwner&, MindMapDocument&)> act;
    const char* current;
    const char* ids;
    const char* what;
  };
  // Each inner list is one sequence: a step starts from the state the step before left, so rows
  // cannot be reordered or run alone. Ids keep the order in which they were selected, so a,
  // switched off and on again, ends last in b,c,a. Siblings are listed in map order instead, and b
  // stays current among a,b,c.
  const std::vector<std::vector<Step>> runs = {
      {
          {[](auto& s, auto&) { s.selectSingle(u8("a")); }, "a", "a", "select a"},
          {[](auto& s, auto&) { s.toggle(u8("b")); }, "b", "a,b", "toggle b on"},
          {[](auto& s, auto&) { s.toggle(u8("c")); }, "c", "a,b,c", "toggle c on"},
          {[](auto& s, auto&) { s.toggle(u8("c")); }, "b", "a,b", "toggle the current off"},
          {[](auto& s, auto&) { s.toggle(u8("b")); }, "a", "a", "toggle off again"},
          {[](auto& s, auto&) { s.toggle(u8("a")); }, "", "", "toggle the last off"},
      },
      {
          {[](auto& s, auto&) { s.selectSingle(u8("b")); }, "b", "b", "select b"},
          {[](auto& s, auto& d) { selectSiblings(d, s); }, "b", "a,b,c", "its siblings, b kept current"},
          {[](auto& s, auto&) { s.toggle(u8("a")); }, "c", "b,c", "toggle a non-current off: last id current"},
          {[](auto& s, auto&) { s.toggle(u8("a")); }, "a", "b,c,a", "back on"},
          {[](auto& s, auto&) { s.deselect(u8("b")); }, "a", "c,a", "deselect a non-current: current stays"},
          {[](auto& s, auto&) { s.deselect(u8("a")); }, "c", "c", "deselect the current: last id"},
          {[](auto& s, auto&) { s.clear(); }, "", "", "clear"},
      },
      {
          {[](auto& s, auto& d) { selectAllTopics(d, s); }, "r", "r,a,a1,a2,b,c,c1,f,f1,sn,sn1,sn2", "all, folded too"},
          {[](auto& s, auto&) { s.selectSingle(u8("sn1")); }, "sn1", "sn1", "a summary child"},
          {[](auto& s, auto& d) { selectSiblings(d, s); }, "sn1", "sn1,sn2", "siblings under the summary topic"},
          {[](auto& s, auto&) { s.selectSingle(u8("f")); }, "f", "f", "a floating root"},
          {[](auto& s, auto& d) { selectSiblings(d, s); }, "f", "f", "has no parent: nothing"},
      },
  };
  for (const auto& run : runs) {
    // The map and the selection are renewed for each run, not for each step.
    MindMapDocument d = sampleMap();
    hz::editing::SelectionOwner s;
    for (const Step& step : run) {
      // Names the step in a failure message, because the loop gives the same line for all of them.
      SCOPED_TRACE(step.what);
      step.act(s, d);
      EXPECT_EQ(s.primaryId(), u8(step.current));
      EXPECT_EQ(s.ids().join(u8(",")), u8(step.ids));
    }
  }
}

TEST(MapSelectionRules, SiblingAndSelectAllOutcomesAndNotices) {
  MindMapDocument d = sampleMap();
  hz::editing::SelectionOwner s;
  s.selectSingle(u8("r"));
  auto root = selectSiblings(d, s);
  EXPECT_EQ(root.outcome, SiblingOutcome::rootHasNone);
  EXPECT_EQ(selectSiblingsMessage(root), u8("中心主题无同级主题"));
  // A refused request must not switch on multiple selection; the successful one below does.
  EXPECT_FALSE(s.multiSelectMode());
  s.selectSingle(u8("a1"));
  auto kids = selectSiblings(d, s);
  EXPECT_EQ(selectSiblingsMessage(kids), u8("已全选同级共 2 个主题"));
  EXPECT_TRUE(s.multiSelectMode());
  // Without a current topic the first selected id is the start.
  setMarqueeSelection(s, {u8("b")});
  // Clearing the current topic keeps the selected ids, so b can still serve as the start. Its
  // siblings with itself are a, b and c.
  s.setPrimary(QString());
  EXPECT_EQ(selectSiblings(d, s).count, 3);
  const int all = selectAllTopics(d, s);
  // The expected number comes from the walk over the map, 12 topics in the sample, so folded,
  // floating and summary topics are included.
  EXPECT_EQ(all, static_cast<int>(allNodesInPreOrder(d, d.rootNode).size()));
  EXPECT_EQ(selectAllMessage(all), QStringLiteral("已全选所有主题 (%1 个节点)").arg(all));
  EXPECT_TRUE(s.multiSelectMode());  // select-all leaves the mode as it was
}

TEST(MapSelectionRules, TopLevelAndAllSelectedViews) {
  struct Case {
    const char* ids;      // selected, in order
    const char* current;  // "" for none
    const char* topLevel;
    const char* all;
  } cases[] = {
      {"a,a1", "a1", "a", "a,a1"},
      {"a1,a", "a", "a", "a1,a"},
      {"a1,b,a2", "a2", "a1,b,a2", "a1,b,a2"},
      {"sn,sn1", "sn", "sn", "sn,sn1"},  // a summary topic's child lies under it
      {"gone", "b", "b", "b"},          // stale ids fall back to the current topic
      {"", "b", "b", "b"},
      {"", "", "", ""},
      {"gone,c1", "c1", "c1", "c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    MindMapDocument d = sampleMap();
    hz::editing::SelectionOwner s;
    // Skipping empty parts turns an empty string into an empty list; otherwise it would select one
    // topic with an empty id.
    const QStringList ids = u8(c.ids).split(QLatin1Char(','), Qt::SkipEmptyParts);
    setMarqueeSelection(s, ids);
    // This has to follow the line above, which makes the last id current. The rows with sn or b as
    // current topic need another one.
    s.setPrimary(u8(c.current));
    auto join = [](const std::vector<RavelNode*>& nodes) {
      QStringList out;
      for (const RavelNode* n : nodes) out << n->id;
      return out.join(u8(","));
    };
    // Setting the current topic must not add it to the ids, or the rows in which b is current but
    // not selected would test something else.
    ASSERT_EQ(s.ids(), ids);
    EXPECT_EQ(join(topLevelSelected(d, s)), u8(c.topLevel));
    EXPECT_EQ(join(allSelected(d, s)), u8(c.all));
  }
}

// ---------------------------------------------------------------- marquee

TEST(Marquee, HitsFollowTheWalkAndSkipFoldedBranchesAndSummaries) {
  MindMapDocument d = sampleMap();
  // Cards in a column, 10 high with gaps of 10: r at y 0, a at 20, a1 at 40, …
  std::map<QString, QRectF> cards;
  double y = 0;
  // The position in this list gives the height on the canvas: b starts at 80, c at 100, c1 at 120,
  // f at 140, f1 at 160 and sn at 180.
  for (const char* id : {"r", "a", "a1", "a2", "b", "c", "c1", "f", "f1", "sn", "sn1"}) {
    cards[u8(id)] = QRectF(0, y, 50, 10);
    y += 20;
  }
  // The controller asks for rectangles through this callback, so the test needs no layout. A topic
  // without a card gives no rectangle and cannot be hit.
  const auto cardRect = [&](const RavelNode& n) -> std::optional<QRectF> {
    const auto it = cards.find(n.id);
    if (it == cards.end()) return std::nullopt;
    return it->second;
  };
  // The last two numbers of a rectangle are width and height. The third one reaches from 95 to 135
  // and covers c1 at 120 as well, so only the fold keeps c1 out. The fourth reaches from 135 to
  // 335 and covers sn and sn1 too. In the fifth the hit a is already in the base and is not added
  // again.
  struct Case {
    QRectF rect;
    const char* base;
    const char* selection;
  } cases[] = {
      {QRectF(10, 15, 20, 30), "", "a,a1"},                // meets a (20–30) and a1 (40–50)
      {QRectF(10, 30, 20, 10), "", ""},                    // touches a's bottom and a1's top only
      {QRectF(10, 95, 20, 40), "", "c"},                   // c1 lies in a folded branch
      {QRectF(-5, 135, 20, 200), "", "f,f1"},              // the summary topics are never hit
      {QRectF(10, 15, 20, 10), "b,a", "b,a"},              // the base first, no repeats
      {QRectF(10, -5, 20, 30), "f1", "f1,r,a"},            // hits after the base, in walk order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    const QStringList base = u8(c.base).split(QLatin1Char(','), Qt::SkipEmptyParts);
    EXPECT_EQ(MindMapMarqueeController::selectionFor(d, c.rect, base, cardRect).join(u8(",")), u8(c.selection));
  }
}

TEST(Marquee, ASelectionWithTheSameIdsIsNoChange) {
  hz::editing::SelectionOwner s;
  EXPECT_TRUE(setMarqueeSelection(s, {u8("a"), u8("b")}));
  EXPECT_EQ(s.primaryId(), u8("b"));
  // The ids are compared without regard to order, so the reversed pair reports no change and the
  // stored order stays a,b.
  EXPECT_FALSE(setMarqueeSelection(s, {u8("b"), u8("a")}));
  EXPECT_EQ(s.ids(), (QStringList{u8("a"), u8("b")}));
  EXPECT_TRUE(setMarqueeSelection(s, {u8("a")}));
  EXPECT_EQ(s.primaryId(), u8("a"));
  // Clearing a selection that held a topic is a change, and it takes the current topic away too.
  EXPECT_TRUE(setMarqueeSelection(s, {}));
  EXPECT_TRUE(s.primaryId().isEmpty());
}

// ---------------------------------------------------------------- adding topics

struct AddCase {
  // This also becomes the end of the test's name, where GoogleTest accepts only letters, digits
  // and underscores and no duplicates.
  const char* name;
  const char* selected;  // the selection before, in order; the last one current
  AddCommand command;
  // An empty string marks a command that must refuse, with document and selection left as they
  // were.
  const char* after;     // the outline afterwards ("" when nothing may change)
  bool selectsNew;       // the new topic is selected alone afterwards
  AddResult::Reveal reveal;
};

// GoogleTest finds this function by argument lookup and prints a failing row by its name; without
// it the row would appear as raw bytes.
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddCommands : public ::testing::TestWithParam<AddCase> {};

// State is recorded before the command runs and compared afterwards in one of two ways. A row with
// an empty outline must leave map and selection alone and ends early. Any other row must report a
// change, match its outline, use new ids and leave the selection that the row asks for.
TEST_P(AddCommands, PlacementSelectionAndIds) {
  const AddCase& c = GetParam();
  MindMapDocument d = sampleMap();
  const QString before = outline(d);
  QStringList beforeIds;
  // The walk includes floating trees and summary topics, so an id that repeats one from there is
  // noticed as well.
  for (const RavelNode* n : allNodesInPreOrder(d, d.rootNode)) beforeIds << n->id;
  hz::editing::SelectionOwner s;
  // The last id becomes current, which decides the outcome for commands that start from the
  // current topic.
  setMarqueeSelection(s, u8(c.selected).split(QLatin1Char(','), Qt::SkipEmptyParts));
  const QStringList wasIds = s.ids();
  const QString wasCurrent = s.primaryId();

  const AddResult r = c.command(d, s);
  if (QString(u8(c.after)).isEmpty()) {
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(outline(d), before);
    EXPECT_EQ(s.ids(), wasIds);
    return;
  }
  ASSERT_TRUE(r.changed);
  // The reported ids tell the outline which topics to print with a plus sign. A topic that was
  // added but not reported would show its raw id and fail the comparison.
  EXPECT_EQ(outline(d, r.added), u8(c.after));
  EXPECT_EQ(r.reveal, c.reveal);
  // Fresh ids: each one new to the document and found exactly once now.
  QStringList afterIds;
  for (const RavelNode* n : allNodesInPreOrder(d, d.rootNode)) afterIds << n->id;
  for (const QString& id : r.added) {
    EXPECT_FALSE(beforeIds.contains(id)) << id.toStdString();
    EXPECT_EQ(afterIds.count(id), 1) << id.toStdString();
  }
  if (c.selectsNew) {
    EXPECT_EQ(s.ids(), QStringList{r.newId});
    EXPECT_EQ(s.primaryId(), r.newId);
  } else {
    // Adding several children at once is such a case: the topics appear, but the selection stays
    // on the parent.
    EXPECT_EQ(s.ids(), wasIds);
    EXPECT_EQ(s.primaryId(), wasCurrent);
  }
}

using R = AddResult::Reveal;
// Only commands that may create a floating topic are given this colour, so adding a child or a
// parent takes none.
const Argb kTheme = 0xFF3366CC;

// These short forms take plain literals, which keeps each row of the table to one call.
AddResult child(MindMapDocument& d, hz::editing::SelectionOwner& s, const char* id) { return addChild(d, s, u8(id)); }
AddResult sibling(MindMapDocument& d, hz::editing::SelectionOwner& s, const char* id) { return addSibling(d, s, u8(id), kTheme); }
AddResult parent(MindMapDocument& d, hz::editing::SelectionOwner& s, const char* id) { return addParentNode(d, s, u8(id)); }
AddResult parentSibling(MindMapDocument& d, hz::editing::SelectionOwner& s, const char* id) {
  return addSiblingOfParent(d, s, u8(id), kTheme);
}

// A sibling of r or sn becomes a child, since a root has nothing beside it, while a sibling of f
// becomes another floating tree. Grouping keeps the selection order: c,a gives +(~c(c1),a(a1,a2))
// at the place of a. With a1 and b, which have different parents, only b is wrapped. Several
// children come from the lines of a text, trimmed and without blanks: two topics from four lines.
// New floating topics and the callout are revealed by editing.
INSTANTIATE_TEST_SUITE_P(
    Table, AddCommands,
    ::testing::Values(
        AddCase{"child", "a", [](auto& d, auto& s) { return child(d, s, "a"); },
                "r(a(a1,a2,+),b,~c(c1))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"child_unfolds", "c", [](auto& d, auto& s) { return child(d, s, "c"); },
                "r(a(a1,a2),b,c(c1,+))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"child_of_missing", "a", [](auto& d, auto& s) { return child(d, s, "gone"); }, "", false, R::none},
        AddCase{"sibling", "a1", [](auto& d, auto& s) { return sibling(d, s, "a1"); },
                "r(a(a1,+,a2),b,~c(c1))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"sibling_of_root", "r", [](auto& d, auto& s) { return sibling(d, s, "r"); },
                "r(a(a1,a2),b,~c(c1),+)|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"sibling_of_summary_topic", "sn", [](auto& d, auto& s) { return sibling(d, s, "sn"); },
                "r(a(a1,a2),b,~c(c1))|f(f1)|sn(sn1,sn2,+)", true, R::aboveBars},
        AddCase{"sibling_under_summary_topic", "sn1", [](auto& d, auto& s) { return sibling(d, s, "sn1"); },
                "r(a(a1,a2),b,~c(c1))|f(f1)|sn(sn1,+,sn2)", true, R::aboveBars},
        AddCase{"sibling_of_floating_root", "f", [](auto& d, auto& s) { return sibling(d, s, "f"); },
                "r(a(a1,a2),b,~c(c1))|f(f1),+|sn(sn1,sn2)", true, R::byEditing},
        AddCase{"sibling_in_floating_tree", "f1", [](auto& d, auto& s) { return sibling(d, s, "f1"); },
                "r(a(a1,a2),b,~c(c1))|f(f1,+)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"parent", "a1", [](auto& d, auto& s) { return parent(d, s, "a1"); },
                "r(a(+(a1),a2),b,~c(c1))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"parent_of_folded", "c", [](auto& d, auto& s) { return parent(d, s, "c"); },
                "r(a(a1,a2),b,+(~c(c1)))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"parent_of_root", "r", [](auto& d, auto& s) { return parent(d, s, "r"); }, "", false, R::none},
        AddCase{"parent_of_floating_root", "f", [](auto& d, auto& s) { return parent(d, s, "f"); }, "", false,
                R::none},
        AddCase{"parent_of_summary_topic", "sn", [](auto& d, auto& s) { return parent(d, s, "sn"); }, "", false,
                R::none},
        AddCase{"parent_sibling", "a1", [](auto& d, auto& s) { return parentSibling(d, s, "a1"); },
                "r(a(a1,a2),+,b,~c(c1))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"parent_sibling_under_root", "b", [](auto& d, auto& s) { return parentSibling(d, s, "b"); },
                "r(a(a1,a2),b,~c(c1),+)|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"parent_sibling_under_floating_root", "f1",
                [](auto& d, auto& s) { return parentSibling(d, s, "f1"); },
                "r(a(a1,a2),b,~c(c1))|f(f1),+|sn(sn1,sn2)", true, R::byEditing},
        AddCase{"parent_sibling_under_summary_topic", "sn2",
                [](auto& d, auto& s) { return parentSibling(d, s, "sn2"); },
                "r(a(a1,a2),b,~c(c1))|f(f1)|sn(sn1,sn2,+)", true, R::aboveBars},
        AddCase{"parent_sibling_of_root", "r", [](auto& d, auto& s) { return parentSibling(d, s, "r"); }, "", false,
                R::none},
        AddCase{"group_in_selection_order", "c,a", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); },
                "r(+(~c(c1),a(a1,a2)),b)|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"group_of_two_leaves", "a2,a1", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); },
                "r(a(+(a2,a1)),b,~c(c1))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"group_of_one_branch", "a,a1", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); },
                "r(+(a(a1,a2)),b,~c(c1))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        // b lies under the selected root, so only the root is top-level: nothing to wrap.
        AddCase{"group_under_selected_root", "r,b", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); },
                "", false, R::none},
        // The root leaves the group; one floating branch remains and gets its parent.
        AddCase{"group_without_root", "r,f1", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); },
                "r(a(a1,a2),b,~c(c1))|f(+(f1))|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"group_of_different_parents", "a1,b", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); },
                "r(a(a1,a2),+(b),~c(c1))|f(f1)|sn(sn1,sn2)", true, R::aboveBars},
        AddCase{"group_of_root_alone", "r", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); }, "",
                false, R::none},
        AddCase{"group_of_floating_roots", "f", [](auto& d, auto& s) { return addParentNodeForSelected(d, s); }, "",
                false, R::none},
        AddCase{"callout", "a", [](auto& d, auto& s) { return addCallout(d, s); },
                "r(a(a1,a2,+标注),b,~c(c1))|f(f1)|sn(sn1,sn2)", true, R::byEditing},
        AddCase{"callout_without_current", "", [](auto& d, auto& s) { return addCallout(d, s); }, "", false, R::none},
        AddCase{"several_children", "b",
                [](auto& d, auto& s) { return addMultipleChildren(d, s.primaryId(), u8("a\n\n  b  \n   ")); },
                "r(a(a1,a2),b(+a,+b),~c(c1))|f(f1)|sn(sn1,sn2)", false, R::none},
        AddCase{"several_children_blank", "b",
                [](auto& d, auto& s) { return addMultipleChildren(d, s.primaryId(), u8(" \n \n")); }, "", false, R::none},
        AddCase{"floating_at_point", "a",
                [](auto& d, auto& s) { return addFloatingNode(d, s, QPointF(5, 6), kTheme); },
                "r(a(a1,a2),b,~c(c1))|f(f1),+|sn(sn1,sn2)", true, R::byEditing}),
    [](const ::testing::TestParamInfo<AddCase>& i) { return std::string(i.param.name); });

TEST(AddFloating, PositionAndColourFollowTheRoot) {
  // The new topic takes its colour from the main root, not from the floating topic beside it. A
  // custom colour wins over the palette index, which goes back to 0; the index wins over a fill; a
  // fill is used as custom colour and as fill. The theme colour serves only when the root has none
  // of these.
  struct Case {
    const char* name;
    std::function<void(RavelNode&)> root;
    std::optional<Argb> custom;
    int colorIndex;
    std::optional<Argb> fill;
  } cases[] = {
      {"theme", [](RavelNode&) {}, kTheme, 0, std::nullopt},
      {"custom", [](RavelNode& r) { r.customColorValue = 0xFF112233; r.colorIndex = 4; }, 0xFF112233, 0,
       std::nullopt},
      {"palette", [](RavelNode& r) { r.colorIndex = 4; r.fillColor = 0xFF445566; }, std::nullopt, 4, std::nullopt},
      {"fill", [](RavelNode& r) { r.fillColor = 0xFF445566; }, 0xFF445566, 0, 0xFF445566},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument d = sampleMap();
    // The root has to be coloured before the command runs, because the command reads it while
    // creating the topic.
    c.root(d.rootNode);
    hz::editing::SelectionOwner s;
    const AddResult r = addSibling(d, s, u8("f"), kTheme);
    ASSERT_TRUE(r.changed);
    // The new topic is appended, so it is the last one; the reference holds as long as the list is
    // not changed.
    const RavelNode& added = d.floatingNodes.back();
    EXPECT_EQ(added.id, r.newId);
    // The sibling f lies at (100, 200), so the new topic is placed 20 to the right and 80 below.
    EXPECT_EQ(added.position, QPointF(120, 280));
    EXPECT_TRUE(added.text.isEmpty());
    EXPECT_EQ(added.customColorValue, c.custom);
    EXPECT_EQ(added.colorIndex, c.colorIndex);
    EXPECT_EQ(added.fillColor, c.fill);
  }
}

TEST(AddFloating, TheWindowCentreMapsThroughPanAndZoom) {
  struct Case {
    double scale;
    QPointF pan;
    QPointF expected;
  } cases[] = {{1, {0, 0}, {400, 300}}, {2, {100, -50}, {150, 175}}, {0.5, {-200, 0}, {1200, 600}}};
  for (const Case& c : cases) {
    QTransform t;
    // QTransform applies the call made last to a point first, so points are scaled and then
    // panned. In the other order the pan would be scaled too, and the expected values would no
    // longer fit.
    t.translate(c.pan.x(), c.pan.y());
    t.scale(c.scale, c.scale);
    const QPointF p = windowCentreOnCanvas(QSizeF(800, 600), t);
    EXPECT_NEAR(p.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(p.y(), c.expected.y(), 1e-9);
  }
}

TEST(AddCommandsIds, FreshIdsAvoidEveryRecordOfTheDocument) {
  MindMapDocument d = sampleMap();
  // A boundary and a connection are records with ids of their own but no topics, so a check
  // against topics alone would miss them.
  RavelBoundary b;
  b.id = u8("frame");
  d.boundaries.push_back(b);
  RavelConnection line;
  line.id = u8("line");
  d.connections.push_back(line);
  // Kept beside the document, this set proves that the ids differ from each other even if a lookup
  // in the map failed to find one.
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString id = freshNodeId(d);
    EXPECT_FALSE(d.findNode(id));
    EXPECT_NE(id, u8("frame"));
    EXPECT_NE(id, u8("line"));
    // This is the id of the summary record itself; its topic has the separate id sn.
    EXPECT_NE(id, u8("s"));
    d.floatingNodes.emplace_back(id, QString());  // taken from now on
    EXPECT_FALSE(seen.contains(id));
    seen.insert(id);
  }
}

}  // namespace
