// The drop preview while topics are dragged: its geometry for each mode, and the layout it
// follows when topics carry layouts of their own.

#include "layout_support.h"
#include "mindmap/layout/snap_target.h"

#include <gtest/gtest.h>

#include <optional>

namespace hz::mindmap {
namespace {

using test::Laid;
using test::documentOf;
using test::node;

constexpr double kGhostWidth = 100;

TEST(DropPreview, GhostAndJointForEachModeAndLayoutKind) {
  const QRectF R(100, 200, 80, 40);
  struct Case {
    const char* name;
    SnapMode mode;
    MindMapLayout layout;
    std::optional<double> insertY;
    bool appendAfterLast;
    QRectF ghost;
    std::optional<QPointF> dot;
    QRectF connectorBounds;
    bool tail;
  };
  const Case cases[] = {
      // A child: below and indented under a downward topic, with an elbow from its left.
      {"child downward", SnapMode::child, MindMapLayout::treeRight, {}, false, QRectF(126, 254, 100, 24),
       QPointF(120, 266), QRectF(120, 240, 6, 26), false},
      {"child down", SnapMode::child, MindMapLayout::down, {}, false, QRectF(126, 254, 100, 24), QPointF(120, 266),
       QRectF(120, 240, 6, 26), false},
      // A child beside the target: 25 px off its far side, on its centre line.
      {"child left", SnapMode::child, MindMapLayout::left, {}, false, QRectF(-25, 208, 100, 24), {},
       QRectF(75, 220, 25, 0), false},
      {"child right", SnapMode::child, MindMapLayout::right, {}, false, QRectF(205, 208, 100, 24), {},
       QRectF(180, 220, 25, 0), false},
      // A sibling below the last child of a downward parent: stub, extended trunk, tail.
      {"last sibling downward", SnapMode::siblingBelow, MindMapLayout::treeRight, 260.0, true,
       QRectF(100, 248, 100, 24), QPointF(80, 260), QRectF(80, 220, 20, 40), true},
      {"sibling downward", SnapMode::siblingBelow, MindMapLayout::logicDown, 255.0, false, QRectF(100, 243, 100, 24),
       QPointF(80, 255), QRectF(80, 255, 20, 0), true},
      // Without an insertion line: 20 px above the target.
      {"sibling above left", SnapMode::siblingAbove, MindMapLayout::left, {}, false, QRectF(-25, 168, 100, 24), {},
       QRectF(75, 180, 125, 40), false},
      {"sibling above right", SnapMode::siblingAbove, MindMapLayout::right, {}, false, QRectF(100, 168, 100, 24), {},
       QRectF(80, 180, 20, 40), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapTarget t;
    t.nodeId = QStringLiteral("t");
    t.mode = c.mode;
    t.rect = R;
    t.insertLineY = c.insertY;
    t.appendAfterLast = c.appendAfterLast;
    const DropPreview p = dropPreview(t, c.layout, kGhostWidth);
    EXPECT_EQ(p.ghost, c.ghost);
    EXPECT_EQ(p.dot, c.dot);
    const QRectF bounds = p.connector.boundingRect();
    EXPECT_NEAR(bounds.left(), c.connectorBounds.left(), 1e-9);
    EXPECT_NEAR(bounds.top(), c.connectorBounds.top(), 1e-9);
    EXPECT_NEAR(bounds.right(), c.connectorBounds.right(), 1e-9);
    EXPECT_NEAR(bounds.bottom(), c.connectorBounds.bottom(), 1e-9);
    EXPECT_EQ(!p.tail.isEmpty(), c.tail);
    if (c.tail) {
      const QRectF tail = p.tail.boundingRect();
      EXPECT_DOUBLE_EQ(tail.left(), c.ghost.right() + 8);
      EXPECT_LE(tail.right(), c.ghost.right() + 80);
      EXPECT_GE(p.tail.toSubpathPolygons().size(), 8);  // dashes, not one line
    }
    EXPECT_EQ(p.halo, c.mode == SnapMode::child ? R.adjusted(-3, -3, 3, 3) : QRectF());
  }
  SnapTarget none;
  none.nodeId = QStringLiteral("t");
  none.rect = R;
  EXPECT_TRUE(dropPreview(none, MindMapLayout::right, kGhostWidth).ghost.isNull());
}

// Where a topic's laid-out children are, seen from its card.
enum class Side { below, left, right, unclear };

Side sideOfChildren(const Laid& laid, const RavelNode& n) {
  const QRectF r = laid.card(n.id);
  bool below = true, left = true, right = true;
  for (const RavelNode& c : n.children) {
    const QRectF k = laid.card(c.id);
    below = below && k.top() >= r.bottom();
    left = left && k.right() <= r.left();
    right = right && k.left() >= r.right();
  }
  return below ? Side::below : left ? Side::left : right ? Side::right : Side::unclear;
}

Side sideOfGhost(const QRectF& r, const QRectF& ghost) {
  if (ghost.top() >= r.bottom()) return Side::below;
  if (ghost.right() <= r.left()) return Side::left;
  if (ghost.left() >= r.right()) return Side::right;
  return Side::unclear;
}

// A new child's ghost lies where the target's children are, whether the target follows the
// map's layout or has one of its own.
TEST(DropPreview, ChildGhostLiesWhereTheTargetsChildrenAre) {
  struct Case {
    MindMapLayout map;
    std::optional<MindMapLayout> own;
  };
  const Case cases[] = {
      {MindMapLayout::right, MindMapLayout::treeRight}, {MindMapLayout::right, MindMapLayout::down},
      {MindMapLayout::right, MindMapLayout::logicDown}, {MindMapLayout::right, MindMapLayout::left},
      {MindMapLayout::treeRight, MindMapLayout::right}, {MindMapLayout::left, MindMapLayout::treeRight},
      {MindMapLayout::down, MindMapLayout::left},        {MindMapLayout::treeRight, std::nullopt},
      {MindMapLayout::left, std::nullopt},               {MindMapLayout::balancedRight, std::nullopt},
      {MindMapLayout::balancedLeft, MindMapLayout::treeRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(layoutName(c.map)) + " / " + (c.own ? layoutName(*c.own) : "inherited"));
    // Under a balanced top the second of two children goes to the other side than the first.
    RavelNode a = node(QStringLiteral("A"), {node(QStringLiteral("A1")), node(QStringLiteral("A2"))});
    a.branchLayout = c.own;
    MindMapDocument doc = documentOf(node(QStringLiteral("R"), {node(QStringLiteral("X")), a}), c.map);
    Laid laid;
    laid.run(doc);
    const RavelNode& placed = doc.rootNode.children[1];
    const Side children = sideOfChildren(laid, placed);
    ASSERT_NE(children, Side::unclear);
    SnapTarget t;
    t.nodeId = placed.id;
    t.mode = SnapMode::child;
    t.rect = laid.card(placed.id);
    const DropPreview p = dropPreview(t, dropPreviewLayout(doc, laid.scene, t), kGhostWidth);
    EXPECT_EQ(sideOfGhost(t.rect, p.ghost), children);
  }
}

// A sibling joins its parent's arrangement: the parent's layout, not the target's own, and
// under a balanced top the side the target is on.
TEST(DropPreview, SiblingFollowsTheParentsLayout) {
  RavelNode a1 = node(QStringLiteral("A1"), {node(QStringLiteral("A1a"))});
  a1.branchLayout = MindMapLayout::left;
  RavelNode a = node(QStringLiteral("A"), {a1, node(QStringLiteral("A2"))});
  a.branchLayout = MindMapLayout::treeRight;
  RavelNode b = node(QStringLiteral("B"), {node(QStringLiteral("B1"))});
  b.branchLayout = MindMapLayout::down;
  MindMapDocument doc = documentOf(node(QStringLiteral("R"), {a, b}), MindMapLayout::balancedRight);
  Laid laid;
  laid.run(doc);
  const bool aLeft = laid.card(QStringLiteral("A")).center().x() < laid.card(QStringLiteral("R")).center().x();
  const bool bLeft = laid.card(QStringLiteral("B")).center().x() < laid.card(QStringLiteral("R")).center().x();
  ASSERT_NE(aLeft, bLeft);  // one on each side
  struct Case {
    const char* id;
    SnapMode mode;
    MindMapLayout expected;
  };
  const Case cases[] = {
      {"A1", SnapMode::siblingBelow, MindMapLayout::treeRight},  // the parent's, not its own left
      {"A1", SnapMode::siblingAbove, MindMapLayout::treeRight},
      {"A1", SnapMode::child, MindMapLayout::left},
      {"A", SnapMode::child, MindMapLayout::treeRight},
      {"A", SnapMode::siblingBelow, aLeft ? MindMapLayout::left : MindMapLayout::right},
      {"B", SnapMode::siblingAbove, bLeft ? MindMapLayout::left : MindMapLayout::right},
      {"B1", SnapMode::siblingBelow, MindMapLayout::down},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SnapTarget t;
    t.nodeId = QString::fromLatin1(c.id);
    t.mode = c.mode;
    t.rect = laid.card(t.nodeId);
    ASSERT_FALSE(t.rect.isNull());
    EXPECT_EQ(dropPreviewLayout(doc, laid.scene, t), c.expected);
  }
}

}  // namespace
}  // namespace hz::mindmap
