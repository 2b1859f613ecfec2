// Geometry of every layout on small trees, worked out by hand from the rules of rows and
// columns: card, 24 × 20 connector strip, children; gaps 40 (horizontal) and 20 (vertical).

#include "layout_support.h"

#include <gtest/gtest.h>

namespace hz::mindmap::test {
namespace {

struct Expect {
  const char* id;
  QRectF local;  // relative to the root block
};

struct LayoutCase {
  const char* name;
  MindMapLayout layout;
  QSizeF blockSize;
  QPointF rootOrigin;  // the root block in the scene
  std::vector<Expect> cards;
};

// Root 100 × 40; A 60 × 30; B 80 × 50.
class TwoChildren : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TwoChildren, PlacesCardsStripAndChildren) {
  const LayoutCase& c = GetParam();
  Laid laid;
  laid.sizer.sizes = {{"R", {100, 40}}, {"A", {60, 30}}, {"B", {80, 50}}};
  laid.run(documentOf(node("R", {node("A"), node("B")}), c.layout));
  const SceneCard& root = laid.scene.cards().front();
  EXPECT_EQ(root.block->size, c.blockSize);
  EXPECT_EQ(root.origin, c.rootOrigin);
  for (const Expect& e : c.cards) EXPECT_EQ(laid.local(e.id), e.local) << c.name << " " << e.id;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TwoChildren,
    ::testing::Values(
        // Row [card, strip, column of children (left-aligned, 40 apart)], centred across.
        LayoutCase{"right", MindMapLayout::right, {204, 120}, {20000, 19940},
                   {{"R", {0, 40, 100, 40}}, {"A", {124, 0, 60, 30}}, {"B", {124, 70, 80, 50}}}},
        LayoutCase{"logicRight", MindMapLayout::logicRight, {204, 120}, {20000, 19940},
                   {{"R", {0, 40, 100, 40}}, {"A", {124, 0, 60, 30}}, {"B", {124, 70, 80, 50}}}},
        // Reversed: children right-aligned, then the strip, then the card; the tree ends at
        // the anchor.
        LayoutCase{"left", MindMapLayout::left, {204, 120}, {19796, 19940},
                   {{"R", {104, 40, 100, 40}}, {"A", {20, 0, 60, 30}}, {"B", {0, 70, 80, 50}}}},
        // Column [card, strip, row of children (top-aligned, 20 apart)].
        LayoutCase{"down", MindMapLayout::down, {160, 114}, {19920, 20000},
                   {{"R", {30, 0, 100, 40}}, {"A", {0, 64, 60, 30}}, {"B", {80, 64, 80, 50}}}},
        LayoutCase{"logicDown", MindMapLayout::logicDown, {160, 114}, {19920, 20000},
                   {{"R", {30, 0, 100, 40}}, {"A", {0, 64, 60, 30}}, {"B", {80, 64, 80, 50}}}},
        // Children bottom-aligned above the strip, which is above the card.
        LayoutCase{"up", MindMapLayout::up, {160, 114}, {19920, 19886},
                   {{"R", {30, 74, 100, 40}}, {"A", {0, 20, 60, 30}}, {"B", {80, 0, 80, 50}}}},
        // Card on top; items 40 in from the left and the top of a column inset 20.
        LayoutCase{"treeRight", MindMapLayout::treeRight, {140, 200}, {20000, 20000},
                   {{"R", {0, 0, 100, 40}}, {"A", {60, 80, 60, 30}}, {"B", {60, 150, 80, 50}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutGeometry, ConnectorRunsFromTheNearEdgeToEachChild) {
  Laid laid;
  laid.sizer.sizes = {{"R", {100, 40}}, {"A", {60, 30}}, {"B", {80, 50}}};
  MindMapDocument doc = documentOf(node("R", {node("A"), node("B")}), MindMapLayout::right);
  doc.rootNode.connectorStyle = QStringLiteral("straight");
  laid.run(doc);
  const NodeBlock& block = *laid.scene.cards().front().block;
  const Decoration& connector = block.decorations.front();
  ASSERT_EQ(connector.kind, Decoration::Kind::connector);
  // Strip at (100, 50, 24, 20): from (100, 60) to (124, 15) and (124, 95).
  const QList<QPolygonF> lines = connector.path.toSubpathPolygons();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QPolygonF({QPointF(100, 60), QPointF(124, 15)}));
  EXPECT_EQ(lines[1], QPolygonF({QPointF(100, 60), QPointF(124, 95)}));
  EXPECT_DOUBLE_EQ(connector.alpha, 0.6);
  // The collapse button sits 4 px off the card, over the connector.
  auto button = std::find_if(block.decorations.begin(), block.decorations.end(),
                             [](const Decoration& d) { return d.kind == Decoration::Kind::collapseButton; });
  ASSERT_NE(button, block.decorations.end());
  EXPECT_EQ(button->rect, QRectF(104, 50, 20, 20));
  EXPECT_FALSE(button->beforeChildren);
}

TEST(LayoutGeometry, TreeElbowsJoinEachChildAtItsCardMiddle) {
  Laid laid;
  laid.sizer.sizes = {{"R", {100, 40}}, {"A", {60, 30}}, {"B", {80, 50}}};
  laid.run(documentOf(node("R", {node("A"), node("B")}), MindMapLayout::treeRight));
  const NodeBlock& block = *laid.scene.cards().front().block;
  std::vector<QList<QPolygonF>> elbows;
  QRectF handle;
  for (const Decoration& d : block.decorations) {
    if (d.kind == Decoration::Kind::elbow) elbows.push_back(d.path.toSubpathPolygons());
    if (d.kind == Decoration::Kind::treeHandle) handle = d.rect;
  }
  ASSERT_EQ(elbows.size(), 2u);
  // A's item spans y 40 … 110 of the block; trunk at x 40, joining at 40 + 40 + 15.
  EXPECT_EQ(elbows[0][0], QPolygonF({QPointF(40, 39.5), QPointF(40, 110.5)}));
  EXPECT_EQ(elbows[0][1], QPolygonF({QPointF(40, 95), QPointF(62.5, 95)}));
  // The last child's trunk stops where it joins: 110 + 40 + 25.
  EXPECT_EQ(elbows[1][0], QPolygonF({QPointF(40, 109.5), QPointF(40, 175)}));
  // The handle straddles the card's lower edge, centred on the trunk.
  EXPECT_EQ(handle, QRectF(31, 32, 18, 18));
}

struct BadgeCase {
  const char* name;
  MindMapLayout layout;
  QSizeF blockSize;
  QRectF card;
  QRectF badge;
};

class CollapsedNode : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(CollapsedNode, ShowsTheChildCountBadgeOnTheFarSide) {
  const BadgeCase& c = GetParam();
  Laid laid;
  MindMapDocument doc = documentOf(node("R", {node("A"), node("B"), node("C")}), c.layout);
  doc.rootNode.isExpanded = false;
  laid.run(doc);
  const NodeBlock& block = *laid.scene.cards().front().block;
  EXPECT_EQ(block.size, c.blockSize);
  EXPECT_EQ(block.card, c.card);
  ASSERT_EQ(block.decorations.size(), 1u);
  const bool tree = c.layout == MindMapLayout::treeRight;
  EXPECT_EQ(block.decorations[0].kind, tree ? Decoration::Kind::treeHandle : Decoration::Kind::childBadge);
  EXPECT_EQ(block.decorations[0].count, tree ? 0 : 3);
  EXPECT_FALSE(block.decorations[0].expanded);
  EXPECT_EQ(block.decorations[0].rect, c.badge);
  EXPECT_EQ(laid.scene.cards().size(), 1u);  // hidden children are not placed
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CollapsedNode,
    ::testing::Values(BadgeCase{"right", MindMapLayout::right, {130, 40}, {0, 0, 100, 40}, {107, 10, 20, 20}},
                      BadgeCase{"left", MindMapLayout::left, {130, 40}, {30, 0, 100, 40}, {3, 10, 20, 20}},
                      BadgeCase{"down", MindMapLayout::down, {100, 70}, {0, 0, 100, 40}, {40, 47, 20, 20}},
                      BadgeCase{"up", MindMapLayout::up, {100, 70}, {0, 30, 100, 40}, {40, 3, 20, 20}},
                      // The tree handle, plus-sign, hangs below the card in a 60 × 18 slot.
                      BadgeCase{"treeRight", MindMapLayout::treeRight, {100, 58}, {0, 0, 100, 40}, {31, 32, 18, 18}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutGeometry, BalancedRootPutsTheFirstHalfOnTheFirstSide) {
  for (MindMapLayout layout : {MindMapLayout::balancedRight, MindMapLayout::balancedLeft}) {
    Laid laid;
    laid.sizer.fallback = {80, 30};
    laid.sizer.sizes = {{"R", {100, 40}}};
    laid.run(documentOf(node("R", {node("1"), node("2"), node("3"), node("4"), node("5")}), layout));
    const SceneCard& root = laid.scene.cards().front();
    // Row [left group 80 × 100, strip, card, strip, right group 80 × 170], centred on 170.
    EXPECT_EQ(root.block->size, QSizeF(308, 170));
    EXPECT_EQ(root.origin, QPointF(20000 - 154, 20000 - 85));
    EXPECT_EQ(laid.local("R"), QRectF(104, 65, 100, 40));
    const bool rightFirst = layout == MindMapLayout::balancedRight;
    const QString first[] = {"1", "2", "3"}, second[] = {"5", "4"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(laid.local(first[i]), QRectF(rightFirst ? 228 : 0, 70 * i, 80, 30)) << i;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(laid.local(second[i]), QRectF(rightFirst ? 0 : 228, 35 + 70 * i, 80, 30)) << i;
    // Both connectors and both buttons are in the root theme colour.
    int connectors = 0;
    for (const Decoration& d : root.block->decorations) {
      if (d.kind == Decoration::Kind::connector || d.kind == Decoration::Kind::collapseButton) {
        EXPECT_EQ(d.color, ColorRole::rootTheme);
        connectors += d.kind == Decoration::Kind::connector;
      }
    }
    EXPECT_EQ(connectors, 2);
  }
}

TEST(LayoutGeometry, BalancedRootWithOneChildUsesOneSide) {
  Laid laid;
  laid.sizer.sizes = {{"R", {100, 40}}, {"A", {80, 30}}};
  laid.run(documentOf(node("R", {node("A")}), MindMapLayout::balancedRight));
  const SceneCard& root = laid.scene.cards().front();
  EXPECT_EQ(root.block->size, QSizeF(204, 40));
  EXPECT_EQ(laid.local("R"), QRectF(0, 0, 100, 40));
  EXPECT_EQ(laid.local("A"), QRectF(124, 5, 80, 30));
}

TEST(LayoutGeometry, BalancedAwayFromATreeTopIsDrawnAsRight) {
  Laid laid;
  laid.sizer.fallback = {80, 30};
  MindMapDocument doc = documentOf(node("R", {node("A", {node("x"), node("y")})}), MindMapLayout::right);
  doc.rootNode.children[0].branchLayout = MindMapLayout::balancedLeft;
  laid.run(doc);
  const QRectF a = laid.card("A"), x = laid.card("x"), y = laid.card("y");
  EXPECT_EQ(x.left(), a.right() + 24);
  EXPECT_EQ(y.left(), a.right() + 24);
  EXPECT_EQ(y.top() - x.bottom(), 40);
  // A floating topic without children whose own layout is balanced is a plain card.
  doc.floatingNodes.push_back(node("F"));
  doc.floatingNodes[0].branchLayout = MindMapLayout::balancedLeft;
  doc.floatingNodes[0].position = QPointF(1000, 2000);
  laid.run(doc);
  EXPECT_EQ(laid.card("F"), QRectF(1000, 2000, 80, 30));
}

TEST(LayoutGeometry, SummaryBracesARunAndFacesItsTopic) {
  Laid laid;
  laid.sizer.fallback = {80, 30};
  laid.sizer.sizes = {{"R", {100, 40}}, {"S", {60, 20}}};
  MindMapDocument doc = documentOf(node("R", {node("1"), node("2"), node("3"), node("4"), node("5")}),
                                   MindMapLayout::right);
  // Given end before start: the same run.
  doc.summaries.push_back(RavelSummary{"s", "R", "4", "2", node("S")});
  laid.run(doc);
  // Items: 1 alone (70 with its gap), the braced run 2 … 4 (170) with S centred beside its
  // 30 px strip, then 5.
  EXPECT_EQ(laid.local("1"), QRectF(124, 0, 80, 30));
  EXPECT_EQ(laid.local("2"), QRectF(124, 70, 80, 30));
  EXPECT_EQ(laid.local("4"), QRectF(124, 210, 80, 30));
  EXPECT_EQ(laid.local("S"), QRectF(234, 145, 60, 20));
  EXPECT_EQ(laid.local("5"), QRectF(124, 280, 80, 30));
  const NodeBlock& block = *laid.scene.cards().front().block;
  auto brace = std::find_if(block.decorations.begin(), block.decorations.end(),
                            [](const Decoration& d) { return d.kind == Decoration::Kind::brace; });
  ASSERT_NE(brace, block.decorations.end());
  // The tip points at the summary card's middle.
  const QRectF bounds = brace->path.controlPointRect();
  EXPECT_DOUBLE_EQ(bounds.right(), 234);
  const QPointF tip = brace->path.pointAtPercent(0.5);
  EXPECT_NEAR(tip.x(), 234, 1e-6);
  EXPECT_NEAR(tip.y(), 155, 1e-6);
  // The connector reaches the five children, not the summary topic.
  EXPECT_EQ(block.decorations.front().path.toSubpathPolygons().size(), 5);
}

TEST(LayoutGeometry, NestedSummariesDrawInsideARunExceptInTheTreeLayout) {
  for (MindMapLayout layout : {MindMapLayout::right, MindMapLayout::treeRight}) {
    const bool nested = layout == MindMapLayout::right;
    Laid laid;
    laid.sizer.fallback = {80, 30};
    const RavelNode root = node("R", {node("1"), node("2"), node("3"), node("4")});
    MindMapDocument inside = documentOf(root, layout);
    inside.summaries.push_back(RavelSummary{"outer", "R", "1", "4", node("O")});
    inside.summaries.push_back(RavelSummary{"inner", "R", "2", "3", node("I")});
    // Its end is no child of R: drawn nowhere.
    inside.summaries.push_back(RavelSummary{"bad", "R", "1", "zz", node("Bad")});
    laid.run(inside);
    EXPECT_TRUE(laid.scene.cardRect("O"));
    EXPECT_FALSE(laid.scene.cardRect("Bad"));
    EXPECT_EQ(laid.scene.cardRect("I").has_value(), nested);
    // Two runs from the same child: the farther one here, the other one level down.
    MindMapDocument sameStart = documentOf(root, layout);
    sameStart.summaries.push_back(RavelSummary{"short", "R", "1", "2", node("Sh")});
    sameStart.summaries.push_back(RavelSummary{"outer", "R", "1", "4", node("O")});
    laid.run(sameStart);
    EXPECT_TRUE(laid.scene.cardRect("O"));
    EXPECT_EQ(laid.scene.cardRect("Sh").has_value(), nested);
    if (nested) {
      EXPECT_LT(laid.card("Sh").right(), laid.card("O").left());
    }
  }
}

TEST(LayoutGeometry, TreeSummaryCardMiddleIsSixteenBelowTheRunMiddle) {
  Laid laid;
  laid.sizer.fallback = {80, 30};
  laid.sizer.sizes = {{"R", {100, 40}}, {"S", {60, 20}}};
  MindMapDocument doc = documentOf(node("R", {node("1"), node("2")}), MindMapLayout::treeRight);
  doc.summaries.push_back(RavelSummary{"s", "R", "1", "2", node("S")});
  laid.run(doc);
  // The run's items (70 each) make a group 140 tall at block y 40: middle 110, card at 126.
  EXPECT_EQ(laid.local("S").center().y(), 40 + 70 + 16);
  EXPECT_EQ(laid.local("S").left(), 20 + 120 + 30);
  // A summary card taller than the group by more than 32 px moves the group down instead.
  laid.sizer.sizes["S"] = {60, 300};
  laid.run(doc);
  EXPECT_EQ(laid.local("S").top(), 40);
  EXPECT_EQ(laid.local("S").center().y() - 16, laid.local("1").top() - 40 + 70);
}

TEST(LayoutGeometry, BoundaryWrapsTheSubtreeInAFourPixelMarginAndFramesItEightOutside) {
  Laid laid;
  laid.sizer.fallback = {80, 30};
  MindMapDocument doc = documentOf(node("R", {node("A", {node("x")})}), MindMapLayout::right);
  doc.boundaries.push_back(RavelBoundary{"b", "R", "A", "A"});
  laid.run(doc);
  const SceneCard& a = laid.scene.cards()[1];
  ASSERT_EQ(a.node->id, "A");
  // Row [card 80, strip 24, x 80] is 184 × 30; with the margin 192 × 38.
  EXPECT_EQ(a.block->size, QSizeF(192, 38));
  EXPECT_EQ(a.block->card, QRectF(4, 4, 80, 30));
  const Decoration& frame = a.block->decorations.front();
  ASSERT_EQ(frame.kind, Decoration::Kind::boundary);
  EXPECT_EQ(frame.rect, QRectF(-8, -8, 208, 54));
  EXPECT_EQ(frame.path.boundingRect(), QRectF(-8, -8, 208, 54));
  // 6 px dashes every 12 px around the frame.
  const QList<QPolygonF> dashes = frame.dashes.toSubpathPolygons();
  ASSERT_GT(dashes.size(), 40);
  EXPECT_NEAR(polylineLength(dashes[0]), 6, 1e-6);
  // No frame around a leaf or a collapsed node.
  doc.rootNode.children[0].isExpanded = false;
  laid.run(doc);
  for (const Decoration& d : laid.scene.cards()[1].block->decorations)
    EXPECT_NE(d.kind, Decoration::Kind::boundary);
}

TEST(LayoutGeometry, OwnBranchLayoutAppliesToTheWholeSubtreeBelow) {
  Laid laid;
  laid.sizer.fallback = {80, 30};
  MindMapDocument doc = documentOf(node("R", {node("A", {node("x", {node("p")}), node("y")})}), MindMapLayout::right);
  doc.rootNode.children[0].branchLayout = MindMapLayout::down;
  laid.run(doc);
  const QRectF a = laid.card("A"), x = laid.card("x"), y = laid.card("y"), p = laid.card("p");
  EXPECT_EQ(x.top(), a.bottom() + 24);
  EXPECT_EQ(y.top(), x.top());
  EXPECT_EQ(y.left(), x.right() + 20);
  EXPECT_EQ(p.top(), x.bottom() + 24);  // x inherits down
}

TEST(LayoutGeometry, RootAnchorAndRootOffsetPlaceTheTree) {
  Laid laid;
  MindMapDocument doc = documentOf(node("R"), MindMapLayout::right);
  doc.rootOffsetX = 30;
  doc.rootOffsetY = -10;
  laid.run(doc);
  EXPECT_EQ(laid.card("R"), QRectF(20030, 20000 - 20 - 10, 100, 40));
  // A tree far to the right grows the canvas to its edge plus 512.
  doc.floatingNodes.push_back(node("F"));
  doc.floatingNodes[0].position = QPointF(45000, 100);
  laid.run(doc);
  EXPECT_EQ(laid.scene.canvasSize(), QSizeF(45000 + 100 + 512, 40000));
}

TEST(LayoutGeometry, AnnotationColumnBesideTheCardMovesTheTreeJoin) {
  Laid laid;
  laid.sizer.fallback = {80, 30};
  laid.sizer.sizes = {{"R", {100, 40}}, {"A", {120, 44}}};
  laid.sizer.columns = {{"A", {200, 74}}};
  MindMapDocument doc = documentOf(node("R", {node("A", {node("x")})}), MindMapLayout::treeRight);
  doc.rootNode.children[0].qeltAnnotations.push_back(QeltAnnotation(QStringLiteral("q"), QeltType::vok, {}));
  laid.run(doc);
  const SceneCard& a = laid.scene.cards()[1];
  // Row [card, 8, column] centred on 74: the card at y 15; bottom gap 15 → handle at -17,
  // and a trunk extension of 8 px from -8 to 0.
  EXPECT_EQ(a.block->card, QRectF(0, 15, 120, 44));
  EXPECT_EQ(a.block->annotation, QRectF(128, 0, 200, 74));
  bool trunk = false;
  for (const Decoration& d : a.block->decorations) {
    if (d.kind == Decoration::Kind::treeHandle) {
      EXPECT_EQ(d.rect, QRectF(31, 74 - 17, 18, 18));
    }
    if (d.kind == Decoration::Kind::trunk) {
      trunk = true;
      EXPECT_EQ(d.rect, QRectF(39, 74 - 8, 2, 8));
    }
  }
  EXPECT_TRUE(trunk);
  // The elbow of R joins A at the card's middle: 40 + 15 + 22.
  const NodeBlock& root = *laid.scene.cards()[0].block;
  for (const Decoration& d : root.decorations) {
    if (d.kind == Decoration::Kind::elbow) {
      EXPECT_EQ(d.path.toSubpathPolygons()[1][0].y(), 40 + 40 + 37);
    }
  }
}

}  // namespace
}  // namespace hz::mindmap::test
