// A layout spread over threads: the same blocks and signatures as one thread's walk, the texts
// measured on the way kept for the canvas, and later updates reusing what it laid out.

#include "layout_support.h"
#include "mindmap/layout/layout_ahead.h"
#include "support/held_lane.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace hz::mindmap::test {
namespace {

// Nine branches four levels deep with what changes a block's shape on the way: own layouts,
// folded topics, summaries above and below where the walk is split, boundaries, floating
// trees with children, a selected and an edited topic.
MindMapDocument spreadMap(MindMapLayout layout) {
  MindMapDocument doc;
  doc.layout = layout;
  int made = 0;
  std::function<RavelNode(int, int)> grow = [&](int depth, int width) {
    RavelNode n(QStringLiteral("n%1").arg(made), QString((made * 7) % 11 + 1, QLatin1Char(static_cast<char>('a' + depth))));
    ++made;
    if (depth < 4)
      for (int i = 0; i < width; ++i) n.children.push_back(grow(depth + 1, 3 + (made + i) % 4));
    return n;
  };
  doc.rootNode = grow(0, 9);
  RavelNode& root = doc.rootNode;
  root.children[2].branchLayout = MindMapLayout::treeRight;
  root.children[5].branchLayout = MindMapLayout::down;
  root.children[6].children[1].branchLayout = MindMapLayout::left;
  root.children[7].isExpanded = false;
  root.children[3].children[0].isExpanded = false;
  root.children[4].children[2].children[1].isExpanded = false;
  auto summary = [&](const RavelNode& parent, int from, int to, const QString& id) {
    RavelNode topic(id, QStringLiteral("小结 ") + id);
    topic.children.push_back(RavelNode(id + QStringLiteral("c"), QStringLiteral("要点")));
    doc.summaries.push_back(RavelSummary{id, parent.id, parent.children[static_cast<size_t>(from)].id,
                                         parent.children[static_cast<size_t>(to)].id, topic});
  };
  summary(root, 0, 2, QStringLiteral("s0"));                          // across the balanced top
  summary(root.children[1], 0, 1, QStringLiteral("s1"));              // above the split
  summary(root.children[1].children[2], 1, 2, QStringLiteral("s2"));  // inside a piece
  summary(root.children[2].children[1], 0, 2, QStringLiteral("s3"));  // in a tree layout
  summary(root.children[1].children[2], 0, 2, QStringLiteral("s4"));  // around s2
  auto boundary = [&](const RavelNode& parent, int at) {
    const QString& id = parent.children[static_cast<size_t>(at)].id;
    doc.boundaries.push_back(RavelBoundary{QStringLiteral("b") + id, parent.id, id, id});
  };
  boundary(root, 4);
  boundary(root.children[8].children[0], 1);
  RavelNode floating(QStringLiteral("f"), QStringLiteral("浮动"));
  for (int i = 0; i < 3; ++i) floating.children.push_back(grow(3, 2));
  floating.position = QPointF(30000, 30000);
  doc.floatingNodes.push_back(std::move(floating));
  doc.floatingNodes.push_back(RavelNode(QStringLiteral("g"), QStringLiteral("孤")));
  return doc;
}

LayoutState spreadState(const MindMapDocument& doc) {
  LayoutState state;
  state.selected.insert(doc.rootNode.id);
  state.selected.insert(doc.rootNode.children[4].children[1].children[0].id);
  state.editingId = doc.rootNode.children[8].children[2].children[1].id;
  state.editingText = QStringLiteral("正在编辑的文字");
  return state;
}

void expectSameBlock(const NodeBlock& a, const NodeBlock& b) {
  SCOPED_TRACE(a.nodeId.toStdString());
  ASSERT_EQ(a.nodeId, b.nodeId);
  EXPECT_EQ(a.signature, b.signature);
  EXPECT_EQ(a.layout, b.layout);
  EXPECT_EQ(a.rootOrFloating, b.rootOrFloating);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.bounds, b.bounds);
  EXPECT_EQ(a.card, b.card);
  EXPECT_EQ(a.parts.size, b.parts.size);
  EXPECT_EQ(a.parts.text, b.parts.text);
  ASSERT_EQ(a.decorations.size(), b.decorations.size());
  for (size_t i = 0; i < a.decorations.size(); ++i) {
    const Decoration& x = a.decorations[i];
    const Decoration& y = b.decorations[i];
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.color, y.color);
    EXPECT_EQ(x.rect, y.rect);
    EXPECT_EQ(x.path, y.path);
    EXPECT_EQ(x.dashes, y.dashes);
    EXPECT_EQ(x.count, y.count);
    EXPECT_EQ(x.expanded, y.expanded);
  }
  ASSERT_EQ(a.children.size(), b.children.size());
  for (size_t i = 0; i < a.children.size(); ++i) {
    EXPECT_EQ(a.children[i].offset, b.children[i].offset);
    EXPECT_EQ(a.children[i].index, b.children[i].index);
    EXPECT_EQ(a.children[i].summary, b.children[i].summary);
    expectSameBlock(*a.children[i].block, *b.children[i].block);
  }
}

void expectSameLayout(const TreeLayout& a, const TreeLayout& b) {
  ASSERT_TRUE(a.root() && b.root());
  expectSameBlock(*a.root(), *b.root());
  ASSERT_EQ(a.floating().size(), b.floating().size());
  for (size_t i = 0; i < a.floating().size(); ++i) expectSameBlock(*a.floating()[i], *b.floating()[i]);
  EXPECT_EQ(a.cacheSize(), b.cacheSize());
}

// Sizes that follow the text, one sizer a thread.
struct Helpers {
  FixedSizer sizers[3];
  TreeLayout layouts[3]{TreeLayout(sizers[0]), TreeLayout(sizers[1]), TreeLayout(sizers[2])};
  Helpers() {
    for (FixedSizer& s : sizers) s.widthFromText = true;
  }
  std::vector<TreeLayout*> all() { return {&layouts[0], &layouts[1], &layouts[2]}; }
};

// Whether the helpers' lane is free, held (every piece left to the laying thread) or absent.
TEST(LayoutSpread, EqualsTheWalkOfOneThreadAndLaysOutEachTopicOnce) {
  enum class LaneState { free, held, none };
  hz::base::Lane lane(QStringLiteral("layout"), 3);
  for (const LaneState kind : {LaneState::free, LaneState::held, LaneState::none}) {
    for (MindMapLayout layout : {MindMapLayout::balancedRight, MindMapLayout::balancedLeft, MindMapLayout::down,
                                 MindMapLayout::treeRight}) {
      SCOPED_TRACE(testing::Message() << "lane " << static_cast<int>(kind) << ", layout " << static_cast<int>(layout));
      const MindMapDocument doc = spreadMap(layout);
      const LayoutState state = spreadState(doc);
      FixedSizer oneSizer, spreadSizer;
      oneSizer.widthFromText = spreadSizer.widthFromText = true;
      TreeLayout one(oneSizer), spread(spreadSizer);
      Helpers helpers;
      one.update(doc, state);
      {
        std::optional<hz::test::HeldLane> held;
        if (kind == LaneState::held) held.emplace(lane);
        spread.updateSpread(doc, state, helpers.all(), kind == LaneState::none ? nullptr : &lane);
      }

      expectSameLayout(spread, one);
      EXPECT_EQ(spread.lastStats().built, one.lastStats().built);
      EXPECT_EQ(spread.lastStats().reused, one.lastStats().reused);
      for (const TreeLayout& h : helpers.layouts) EXPECT_EQ(h.cacheSize(), 0);
      MapScene a, b;
      a.rebuild(doc, spread);
      b.rebuild(doc, one);
      ASSERT_EQ(a.cards().size(), b.cards().size());
      for (size_t i = 0; i < a.cards().size(); ++i) EXPECT_EQ(a.cards()[i].cardRect(), b.cards()[i].cardRect());
    }
  }
}

// What it laid out serves the next walks as a walk of its own would: nothing built again
// when nothing changed, only the path of a changed topic after typing or an edit.
TEST(LayoutSpread, LaterUpdatesReuseItsBlocks) {
  MindMapDocument doc = spreadMap(MindMapLayout::balancedRight);
  const LayoutState state = spreadState(doc);
  FixedSizer sizer;
  sizer.widthFromText = true;
  TreeLayout spread(sizer);
  Helpers helpers;
  hz::base::Lane lane(QStringLiteral("layout"), 3);
  spread.updateSpread(doc, state, helpers.all(), &lane);

  spread.update(doc, state);
  EXPECT_EQ(spread.lastStats().built, 0);

  RavelNode& deep = doc.rootNode.children[6].children[2].children[1].children[0];
  deep.text = QStringLiteral("打字 typed");
  ASSERT_TRUE(spread.updateText(doc, state, deep.id));
  EXPECT_EQ(spread.lastStats().built, 5);  // the topic and its four ancestors

  doc.rootNode.children[1].children[2].isExpanded = false;
  spread.update(doc, state);
  EXPECT_EQ(spread.lastStats().built, 3);

  FixedSizer freshSizer;
  freshSizer.widthFromText = true;
  TreeLayout fresh(freshSizer);
  fresh.update(doc, state);
  expectSameLayout(spread, fresh);
}

// Every topic of a subtree styled by `style`, given its depth below the subtree's top.
void styleAll(RavelNode& node, const std::function<void(RavelNode&, int)>& style, int depth = 0) {
  style(node, depth);
  for (RavelNode& c : node.children) styleAll(c, style, depth + 1);
}

// The map above with fonts of many styles, whole branches and single topics, on both sides of
// where the walk is split.
MindMapDocument styledSpreadMap() {
  MindMapDocument doc = spreadMap(MindMapLayout::balancedRight);
  RavelNode& root = doc.rootNode;
  styleAll(root.children[0], [](RavelNode& n, int d) { n.isBold = d % 2 == 0; });
  styleAll(root.children[1], [](RavelNode& n, int d) { n.fontSize = 12 + 3 * d; });
  styleAll(root.children[2], [](RavelNode& n, int d) {
    if (d > 0) n.fontFamily = QStringLiteral("Noto Serif CJK SC");
  });
  styleAll(root.children[3], [](RavelNode& n, int d) { n.letterSpacing = d == 2 ? 0 : d; });
  styleAll(root.children[4], [](RavelNode& n, int d) {
    n.isItalic = d == 1;
    n.isUnderline = d == 2;
    n.isStrikethrough = d == 3;
  });
  styleAll(root.children[5], [](RavelNode& n, int d) { n.lineHeight = 1 + 0.2 * d; });
  root.children[6].children[0].isBold = true;
  root.children[8].children[1].children[0].fontSize = 11;
  styleAll(doc.floatingNodes[0], [](RavelNode& n, int d) { n.isItalic = d > 0; });
  return doc;
}

// Laid out ahead over threads with nothing measured yet: every shown text's size is kept
// for the canvas, and the layout is the one made after measuring on one thread, and the one
// a canvas makes on one thread, each card's fonts made as it is measured.
TEST(LayoutSpread, LaidOutAheadItKeepsEveryTextItMeasured) {
  struct Case {
    const char* name;
    MindMapDocument doc;
  };
  const Case cases[] = {{"plain", spreadMap(MindMapLayout::balancedRight)}, {"styled", styledSpreadMap()}};
  hz::base::Lane lane(QStringLiteral("layout"), 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MindMapDocument& doc = c.doc;
    LayoutAhead spread(doc, std::make_unique<QtTextMeasure>(), &lane, 4);
    auto measured = std::make_unique<QtTextMeasure>();
    ASSERT_TRUE(measureCardTextsAhead(doc, *measured, nullptr, 0));
    LayoutAhead one(doc, std::move(measured));
    expectSameLayout(spread.layout(), one.layout());

    LayoutAhead::NoCanvasContent content;
    QtTextMeasure canvasSizes;
    CardMeasurer canvasSizer(canvasSizes, content);
    TreeLayout canvas(canvasSizer);
    LayoutState state;
    state.selected.insert(doc.rootNode.id);
    canvas.update(doc, state);
    expectSameLayout(spread.layout(), canvas);

    std::vector<TextRequest> texts;
    collectCardTextRequests(doc, texts);
    ASSERT_GT(texts.size(), 500u);
    int missing = 0;
    for (const TextRequest& t : texts) missing += spread.sizes().holds(t.markup, t.font, t.maxWidth) ? 0 : 1;
    EXPECT_EQ(missing, 0);
  }
}

}  // namespace
}  // namespace hz::mindmap::test
