/*
 * Checks moving topics by drag, from the geometry that picks a drop target to the edit that
 * rearranges the tree. Several tests build a small document from an outline string, run a command
 * and write the result back as an outline, so a wrong parent, a wrong order or a lost topic shows
 * up as a text difference. A drag session runs begin, move, then drop; drop takes no point, so the
 * target comes from the last move. The closing test covers deletion instead, and the state in
 * which a command leaves the selection it was given.
 */
#include "mindmap/edit_samples.h"

#include "mindmap/edit/edit_delete_cut.h"
#include "mindmap/edit/edit_drag.h"

#include <QHash>

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using hz::test::outlineDoc;
using hz::test::outlineOf;

// R on the left; A, B, C stacked on the right, 70 apart; B's child B1 is folded away.
struct DragScene {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B(B1),C)"));
  // B1 has a rectangle although its parent is folded, so a miss at its place must come from the
  // folding and not from a failed lookup.
  QHash<QString, QRectF> rects{
      {QStringLiteral("R"), QRectF(0, 0, 100, 40)},     {QStringLiteral("A"), QRectF(200, -100, 80, 30)},
      {QStringLiteral("B"), QRectF(200, 0, 80, 30)},    {QStringLiteral("C"), QRectF(200, 100, 80, 30)},
      {QStringLiteral("B1"), QRectF(400, 0, 80, 30)},
  };
  DragScene() { doc.findNode(QStringLiteral("B"))->isExpanded = false; }
  // The returned function holds a pointer to this scene, so the scene must outlive it. It looks in
  // rects on each call, so rectangles added later are seen too; an unknown id gives nullopt.
  CardRectFn fn() const {
    return [this](const QString& id) -> std::optional<QRectF> {
      if (!rects.contains(id)) return std::nullopt;
      return rects.value(id);
    };
  }
};

TEST(EditDrag, DropTargetZonesAndScores) {
  struct Case {
    const char* name;
    QPointF p;
    bool vertical;
    QStringList excluded;
    const char* current;
    const char* target;  // "" for none
    SnapMode mode;
    // The line lies halfway between two neighbours, or 20 beyond an end card. Between B (bottom
    // 30) and C (top 100) it is at 65, below C (bottom 130) at 150, above A (top -100) at -120. A
    // child drop has no line.
    std::optional<double> line;
    bool afterLast;
  };
  // The tie cases rest on distance. At y 65 the point is 35 from both B and C, so B, visited
  // first, wins unless C is already the target. At y 57.5 it is 27.5 from B and 42.5 from C; the
  // current target's bonus of 15 only evens that out, and B wins again.
  const Case cases[] = {
      {"inside a card", {240, 15}, false, {}, "", "B", SnapMode::child, std::nullopt, false},
      {"just below a middle card", {240, 40}, false, {}, "", "B", SnapMode::siblingBelow, 65, false},
      {"below the last card", {240, 140}, false, {}, "", "C", SnapMode::siblingBelow, 150, true},
      {"above the first card", {240, -105}, false, {}, "", "A", SnapMode::siblingAbove, -120, false},
      {"above a later card", {240, 95}, false, {}, "", "C", SnapMode::siblingAbove, 65, false},
      {"the root's wide zone", {60, 60}, false, {}, "", "R", SnapMode::child, std::nullopt, false},
      {"a folded topic is no target", {450, 15}, false, {}, "", "", SnapMode::none, std::nullopt, false},
      {"an excluded topic is no target", {240, 15}, false, {"B"}, "", "", SnapMode::none, std::nullopt, false},
      {"equal scores: the first visited", {240, 65}, false, {}, "", "B", SnapMode::siblingBelow, 65, false},
      {"the current target keeps its place", {240, 65}, false, {}, "C", "C", SnapMode::siblingAbove, 65, false},
      {"a bonus of exactly 15 ties", {240, 57.5}, false, {}, "C", "B", SnapMode::siblingBelow, 65, false},
      {"right of the card, horizontal", {330, 160}, false, {}, "", "C", SnapMode::siblingBelow, 150, true},
      {"right of the card, vertical", {330, 160}, true, {}, "", "C", SnapMode::child, std::nullopt, false},
      {"below the card, vertical", {240, 160}, true, {}, "", "C", SnapMode::child, std::nullopt, false},
  };
  DragScene scene;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QSet<QString> excluded(c.excluded.begin(), c.excluded.end());
    // The vertical flag changes the mode, not the card found: at (330, 160) both settings choose
    // C, but one inserts below it and the other makes a child.
    const DropTarget t = detectDropTarget(scene.doc, scene.fn(), c.p, excluded, QString::fromUtf8(c.current), c.vertical);
    EXPECT_EQ(t.nodeId, QString::fromUtf8(c.target));
    EXPECT_EQ(t.mode, c.mode);
    EXPECT_EQ(t.insertLineY, c.line);
    EXPECT_EQ(t.afterLast, c.afterLast);
  }
}

TEST(EditDrag, VerticalLayouts) {
  // Walking the whole list means that a layout added to it must answer false here, or be named in
  // this condition.
  for (MindMapLayout l : kAllLayouts)
    EXPECT_EQ(isVerticalSnapLayout(l),
              l == MindMapLayout::treeRight || l == MindMapLayout::down || l == MindMapLayout::logicDown);
}

TEST(EditDrag, EdgeScrollSpeedGrowsWithDepthIntoTheBand) {
  const QRectF view(100, 50, 800, 600);
  const struct {
    QPointF p;
    // The sign is that of the content's movement: positive near the top and left edges, negative
    // near the bottom. At the top the band is 85 deep, as y 134 is 84 below the edge and still 1
    // inside it. The speed stays between 3.2 and 40 there, even 200 beyond the edge.
    QPointF v;
  } rows[] = {
      {{500, 60}, {0, 24}},                    // 10 inside the top edge
      {{500, 640}, {0, -24}},                  // 10 inside the bottom edge
      {{500, 134}, {0, 3.2}},                  // 1 inside the band: the least speed
      {{500, 50 - 200}, {0, 40}},              // beyond the edge: the greatest
      {{105, 350}, {16.0 * 60 / 45, 0}},       // 5 inside the left edge
      {{500, 350}, {0, 0}},
  };
  for (const auto& r : rows) {
    // The velocity depends on the point and the view alone, so the rows are independent of each
    // other.
    const QPointF v = edgeScrollVelocity(r.p, view);
    EXPECT_NEAR(v.x(), r.v.x(), 1e-9) << r.p.x() << "," << r.p.y();
    EXPECT_NEAR(v.y(), r.v.y(), 1e-9) << r.p.x() << "," << r.p.y();
  }
}

TEST(EditDrag, MoversAreTheTopLevelSelection) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A(A1),B,C)"));
  editing::SelectionOwner sel;
  sel.set({QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("C")}, QStringLiteral("C"));
  // A1 was pressed, but its ancestor A is selected as well and carries it along, so A stands in
  // for it.
  EXPECT_EQ(dragMovers(doc, sel, QStringLiteral("A1")), (QStringList{"A", "C"}));
  // Pressing a topic outside the selection has a side effect: the selection becomes that topic
  // alone, and A and C are not dragged.
  EXPECT_EQ(dragMovers(doc, sel, QStringLiteral("B")), QStringList{"B"});
  EXPECT_EQ(sel.ids(), QStringList{"B"});
}

TEST(EditDrag, ReparentAndReorder) {
  struct Case {
    const char* name;
    const char* before;
    QStringList movers;
    const char* target;
    SnapMode mode;
    const char* after;  // nullptr: nothing moves
  };
  // Several movers land in the order given, not in document order: B, A below D yields D, B, A. A
  // mover whose ancestor also moves stays inside its branch, and a target inside the moved branch
  // is refused, since the branch would end up under itself.
  const Case cases[] = {
      {"as a child", "R(A(A1),B,C,D)", {"D"}, "B", SnapMode::child, "R(A(A1),B(D),C)"},
      {"above the first", "R(A(A1),B,C,D)", {"D"}, "A", SnapMode::siblingAbove, "R(D,A(A1),B,C)"},
      {"below a middle one", "R(A(A1),B,C,D)", {"A"}, "C", SnapMode::siblingBelow, "R(B,C,A(A1),D)"},
      {"below the last", "R(A(A1),B,C,D)", {"B", "A"}, "D", SnapMode::siblingBelow, "R(C,D,B,A(A1))"},
      {"a descendant goes with its branch", "R(A(A1),B,C,D)", {"A", "A1"}, "D", SnapMode::child, "R(B,C,D(A(A1)))"},
      {"onto its own descendant", "R(A(A1),B)", {"A"}, "A1", SnapMode::child, nullptr},
      {"onto itself", "R(A,B)", {"A"}, "A", SnapMode::siblingBelow, nullptr},
      {"the root never moves", "R(A);F", {"R"}, "F", SnapMode::child, nullptr},
      {"a floating topic joins a tree", "R(A,B);F(F1)", {"F"}, "B", SnapMode::child, "R(A,B(F(F1)))"},
      {"beside a floating top becomes its child", "R;F;G", {"F"}, "G", SnapMode::siblingAbove, "R;G(F)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = outlineDoc(QString::fromUtf8(c.before));
    editing::SelectionOwner sel;
    const EditOutcome out = executeNodesReparentOrReorder(doc, sel, c.movers, QString::fromUtf8(c.target), c.mode);
    EXPECT_EQ(out.changed, c.after != nullptr);
    // A refused move must leave the outline exactly as it was, so the before text doubles as the
    // expected result.
    EXPECT_EQ(outlineOf(doc), QString::fromUtf8(c.after ? c.after : c.before));
    if (c.after) {
      EXPECT_FALSE(sel.ids().isEmpty());
      EXPECT_EQ(sel.primaryId(), sel.ids().last());
    }
  }
}

TEST(EditDrag, ASummaryTopicIsNeverMovedIntoATree) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B)"));
  // ST hangs on the summary and not in the tree, which is why the outline does not show it before
  // or after the move.
  doc.summaries.push_back(RavelSummary{QStringLiteral("S"), QStringLiteral("R"), QStringLiteral("A"),
                                       QStringLiteral("B"), RavelNode(QStringLiteral("ST"), QStringLiteral("概要"))});
  editing::SelectionOwner sel;
  EXPECT_FALSE(executeNodesReparentOrReorder(doc, sel, {QStringLiteral("ST")}, QStringLiteral("B"), SnapMode::child).changed);
  EXPECT_EQ(outlineOf(doc), QStringLiteral("R(A,B)"));
  EXPECT_EQ(doc.summaries.size(), 1u);
}

TEST(EditDrag, ADragSessionFromPressToDrop) {
  struct Case {
    const char* name;
    const char* node;
    QPointF press, release;
    const char* after;
    bool changed;
  };
  // Only a floating top can be dropped on empty canvas, where it takes a new position. A tree
  // topic dropped there stays put, and the root shifts the map's offset instead of joining another
  // topic.
  const Case cases[] = {
      {"onto another topic", "C", {240, 115}, {240, 15}, "R(A,B(B1,C));F", true},
      {"a tree topic onto empty canvas", "C", {240, 115}, {900, 900}, "R(A,B(B1),C);F", false},
      {"a floating top onto empty canvas", "F", {610, 510}, {700, 800}, "R(A,B(B1),C);F", true},
      {"a floating top onto a topic", "F", {610, 510}, {240, 15}, "R(A,B(B1,F),C)", true},
      {"the root", "R", {50, 20}, {150, 20}, "R(A,B(B1),C);F", true},
      {"the root, back where it was", "R", {50, 20}, {50, 20}, "R(A,B(B1),C);F", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DragScene scene;
    scene.doc.floatingNodes.push_back(RavelNode(QStringLiteral("F"), QStringLiteral("F")));
    scene.doc.floatingNodes.back().position = {600, 500};
    // The card must be registered under F's own id, at the position set above, or the lookup would
    // not know the floating topic.
    scene.rects.insert(QStringLiteral("F"), QRectF(600, 500, 80, 30));
    scene.doc.layout = MindMapLayout::right;
    editing::SelectionOwner sel;
    NodeDrag drag;
    drag.begin(scene.doc, sel, QString::fromUtf8(c.node), c.press);
    ASSERT_TRUE(drag.isActive());
    // The midpoint comes first so that a session with more than one move is tested; the release
    // point must be the last one, as it decides the drop.
    drag.move(scene.doc, (c.press + c.release) / 2, scene.fn());
    drag.move(scene.doc, c.release, scene.fn());
    const EditOutcome out = drag.drop(scene.doc, sel);
    EXPECT_EQ(outlineOf(scene.doc), QString::fromUtf8(c.after));
    EXPECT_EQ(out.changed, c.changed);
    EXPECT_FALSE(drag.isActive());
    if (QString::fromUtf8(c.node) == QStringLiteral("R")) {
      // The offset starts at zero, so it equals the pointer's travel: 150 - 50 = 100, or 0 when
      // the root is released where it was pressed.
      EXPECT_EQ(scene.doc.rootOffsetX, c.release.x() - c.press.x());
    }
    if (QString::fromUtf8(c.name) == QStringLiteral("a floating top onto empty canvas")) {
      // The topic moves by the pointer's travel and does not jump to the pointer: (600, 500) plus
      // (90, 290) gives (690, 790).
      EXPECT_EQ(scene.doc.floatingNodes[0].position, QPointF(600, 500) + (c.release - c.press));
    }
  }
}

TEST(EditDrag, ACancelledDragMovesNoTopic) {
  DragScene scene;
  editing::SelectionOwner sel;
  NodeDrag drag;
  drag.begin(scene.doc, sel, QStringLiteral("C"), {240, 115});
  drag.move(scene.doc, {240, 15}, scene.fn());
  // A real target is in place before the cancel; without it, the drop below would change nothing
  // for the wrong reason.
  EXPECT_EQ(drag.target().nodeId, QStringLiteral("B"));
  drag.cancel();
  // A drop after cancel is allowed and reports no change, so a late release event does no harm to
  // the tree.
  EXPECT_FALSE(drag.drop(scene.doc, sel).changed);
  EXPECT_EQ(outlineOf(scene.doc), QStringLiteral("R(A,B(B1),C)"));
}

TEST(EditSelectionOwner, ACommandChangesThePagesSelection) {
  MindMapDocument doc = outlineDoc(QStringLiteral("R(A,B,C)"));
  editing::SelectionOwner page;
  page.set({QStringLiteral("A"), QStringLiteral("C")}, QStringLiteral("C"));
  page.setMultiSelectMode(true);
  page.setEditingId(QStringLiteral("C"));
  EXPECT_EQ(deleteSelectedNodes(doc, page).toast, QStringLiteral("已批量删除 2 个主题"));
  EXPECT_TRUE(page.editingId().isEmpty());
  // With both selected topics gone the selection falls back to their parent R, not to the
  // remaining sibling B, so no deleted id stays selected.
  EXPECT_EQ(page.ids(), QStringList{"R"});
  EXPECT_EQ(page.primaryId(), QStringLiteral("R"));
  EXPECT_FALSE(page.multiSelectMode());
}

}  // namespace
}  // namespace hz::mindmap
