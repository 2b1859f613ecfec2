// The subtree cache: after any edit an update that reuses blocks places everything exactly
// where a layout from nothing does, and an edit of one topic rebuilds only its path.

#include "layout_support.h"

#include <gtest/gtest.h>

#include <random>

namespace hz::mindmap::test {
namespace {

struct Rng {
  std::mt19937 gen;
  explicit Rng(unsigned seed) : gen(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
  bool chance(int percent) { return pick(0, 99) < percent; }
};

int nextId = 0;

RavelNode randomTree(Rng& rng, int depth) {
  RavelNode n(QStringLiteral("n%1").arg(nextId++), QString(rng.pick(1, 8), QLatin1Char('x')));
  if (depth < 3) {
    const int kids = rng.pick(0, 4);
    for (int i = 0; i < kids; ++i) n.children.push_back(randomTree(rng, depth + 1));
  }
  return n;
}

void collect(RavelNode& n, std::vector<RavelNode*>& out) {
  out.push_back(&n);
  for (RavelNode& c : n.children) collect(c, out);
}

std::vector<RavelNode*> allNodes(MindMapDocument& doc) {
  std::vector<RavelNode*> out;
  collect(doc.rootNode, out);
  for (RavelNode& f : doc.floatingNodes) collect(f, out);
  return out;
}

void randomEdit(Rng& rng, MindMapDocument& doc, LayoutState& state) {
  std::vector<RavelNode*> nodes = allNodes(doc);
  RavelNode& n = *nodes[static_cast<size_t>(rng.pick(0, static_cast<int>(nodes.size()) - 1))];
  switch (rng.pick(0, 12)) {
    case 0: n.text = QString(rng.pick(0, 12), QLatin1Char('y')); break;
    case 1: n.isExpanded = !n.isExpanded; break;
    case 2: n.children.push_back(RavelNode(QStringLiteral("n%1").arg(nextId++), QStringLiteral("new"))); break;
    case 3:
      if (!n.children.empty()) n.children.erase(n.children.begin() + rng.pick(0, static_cast<int>(n.children.size()) - 1));
      break;
    case 4:
      if (rng.chance(30)) n.branchLayout.reset();
      else n.branchLayout = kAllLayouts[static_cast<size_t>(rng.pick(0, 8))];
      break;
    case 5:
      if (n.children.size() >= 2) {
        const int a = rng.pick(0, static_cast<int>(n.children.size()) - 1);
        const int b = rng.pick(0, static_cast<int>(n.children.size()) - 1);
        doc.summaries.push_back(RavelSummary{QStringLiteral("s%1").arg(nextId++), n.id,
                                             n.children[static_cast<size_t>(a)].id,
                                             n.children[static_cast<size_t>(b)].id,
                                             RavelNode(QStringLiteral("n%1").arg(nextId++), QStringLiteral("sum"))});
      }
      break;
    case 6:
      if (!doc.summaries.empty()) doc.summaries.erase(doc.summaries.begin() + rng.pick(0, static_cast<int>(doc.summaries.size()) - 1));
      break;
    case 7:
      if (rng.chance(50) || doc.boundaries.empty()) doc.boundaries.push_back(RavelBoundary{"b", n.id, n.id, n.id});
      else doc.boundaries.pop_back();
      break;
    case 8:
      if (rng.chance(50)) state.selected.insert(n.id);
      else state.selected.clear();
      break;
    case 9:
      state.editingId = rng.chance(70) ? n.id : QString();
      state.editingText = QString(rng.pick(0, 9), QLatin1Char('e'));
      break;
    case 10: doc.layout = kAllLayouts[static_cast<size_t>(rng.pick(0, 8))]; break;
    case 11:
      if (n.children.size() >= 2) std::swap(n.children.front(), n.children.back());
      break;
    case 12:
      if (doc.floatingNodes.size() < 3 && rng.chance(60)) {
        RavelNode f = randomTree(rng, 2);
        f.position = QPointF(rng.pick(0, 30000), rng.pick(0, 30000));
        doc.floatingNodes.push_back(std::move(f));
      } else if (!doc.floatingNodes.empty()) {
        doc.floatingNodes.erase(doc.floatingNodes.begin());
      }
      break;
  }
}

// Everything placed, as text: card rectangles and every decoration's geometry.
QStringList describe(const MapScene& scene) {
  QStringList out;
  for (const SceneCard& c : scene.cards()) {
    const QRectF r = c.cardRect();
    out << QStringLiteral("%1 %2,%3 %4x%5").arg(c.node->id).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    for (const Decoration& d : c.block->decorations) {
      QString line = QStringLiteral("  %1 %2 %3").arg(int(d.kind)).arg(int(d.color)).arg(d.count);
      const QRectF dr = d.rect.translated(c.origin);
      line += QStringLiteral(" [%1,%2,%3,%4]").arg(dr.x()).arg(dr.y()).arg(dr.width()).arg(dr.height());
      for (const QPolygonF& poly : d.path.translated(c.origin).toSubpathPolygons())
        for (QPointF p : poly) line += QStringLiteral(" %1:%2").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4);
      out << line;
    }
  }
  return out;
}

TEST(LayoutIncremental, EqualsAFullLayoutAfterRandomEdits) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    Rng rng(seed);
    MindMapDocument doc;
    doc.rootNode = randomTree(rng, 0);
    doc.layout = MindMapLayout::right;
    LayoutState state;
    FixedSizer incrementalSizer;
    incrementalSizer.widthFromText = true;
    TreeLayout incremental(incrementalSizer);
    MapScene incrementalScene;
    int reused = 0;
    for (int step = 0; step < 150; ++step) {
      randomEdit(rng, doc, state);
      incremental.update(doc, state);
      incrementalScene.rebuild(doc, incremental);
      reused += incremental.lastStats().reused;

      FixedSizer fullSizer;
      fullSizer.widthFromText = true;
      TreeLayout full(fullSizer);
      MapScene fullScene;
      full.update(doc, state);
      fullScene.rebuild(doc, full);
      ASSERT_EQ(describe(incrementalScene), describe(fullScene)) << "seed " << seed << " step " << step;
      ASSERT_EQ(incremental.cacheSize(), full.cacheSize());
    }
    EXPECT_GT(reused, 0);  // the cache did take part
  }
}

TEST(LayoutIncremental, TypingRebuildsTheTopicAndItsAncestorsOnly) {
  MindMapDocument doc = documentOf(
      node("R", {node("A", {node("a1"), node("a2", {node("deep")})}), node("B", {node("b1"), node("b2")})}),
      MindMapLayout::right);
  Laid laid;
  laid.sizer.widthFromText = true;
  laid.run(doc);
  EXPECT_EQ(laid.layout.lastStats().built, 8);
  const NodeBlock* siblingBefore = laid.scene.cards()[static_cast<size_t>(laid.scene.cardIndex(QStringLiteral("B")))].block;

  laid.state.editingId = QStringLiteral("deep");
  laid.state.editingText = QStringLiteral("typed text");
  laid.run(doc);
  EXPECT_EQ(laid.layout.lastStats().built, 4);  // deep, a2, A, R
  EXPECT_EQ(laid.layout.lastStats().reused, 4);
  // The sibling's block object is reused as it was.
  EXPECT_EQ(laid.scene.cards()[static_cast<size_t>(laid.scene.cardIndex(QStringLiteral("B")))].block, siblingBefore);
  EXPECT_EQ(laid.card("deep").width(), 40 + 10 * 10);

  // Nothing changed: nothing is built.
  laid.run(doc);
  EXPECT_EQ(laid.layout.lastStats().built, 0);
}

// One more of the same character typed into a run of it changes the card: the layout's
// signature of a text holds its length (a run's hash alone may not tell the lengths apart).
TEST(LayoutIncremental, ARunOfOneCharacterOneLongerIsLaidOutAgain) {
  for (int length : {1, 7, 8, 12, 13, 15, 16, 24, 31}) {
    SCOPED_TRACE(length);
    MindMapDocument doc = documentOf(node("r", {node("a"), node("b")}), MindMapLayout::right);
    doc.rootNode.children[1].text = QString(length, QLatin1Char('s'));
    Laid laid;
    laid.sizer.widthFromText = true;
    laid.run(doc);
    doc.rootNode.children[1].text += QLatin1Char('s');
    ASSERT_TRUE(laid.layout.updateText(doc, laid.state, QStringLiteral("b")));
    EXPECT_EQ(laid.layout.lastStats().built, 2);  // the topic and the root
    EXPECT_TRUE(laid.scene.replace(doc, laid.layout));
    EXPECT_EQ(laid.card("b").width(), 40 + 10 * (length + 1));
  }
}

// Typing lays out only the topic's path; every placement still equals a full layout, in
// every map layout, in floating trees and beside summaries.
TEST(LayoutIncremental, TypingAlongThePathPlacesAsAFullLayout) {
  for (MindMapLayout layout : {MindMapLayout::right, MindMapLayout::balancedRight, MindMapLayout::down,
                               MindMapLayout::treeRight, MindMapLayout::left}) {
    SCOPED_TRACE(static_cast<int>(layout));
    Rng rng(7 + static_cast<unsigned>(layout));
    MindMapDocument doc;
    doc.layout = layout;
    doc.rootNode = randomTree(rng, 0);
    doc.floatingNodes.push_back(randomTree(rng, 1));
    while (doc.rootNode.children.size() < 2) doc.rootNode.children.push_back(randomTree(rng, 1));
    RavelSummary sum;
    sum.id = QStringLiteral("s1");
    sum.parentId = doc.rootNode.id;
    sum.startNodeId = doc.rootNode.children[0].id;
    sum.endNodeId = doc.rootNode.children[1].id;
    sum.summaryNode = RavelNode(QStringLiteral("sumtopic"), QStringLiteral("sum"));
    doc.summaries.push_back(sum);
    Laid laid;
    laid.sizer.widthFromText = true;
    laid.run(doc);
    for (int step = 0; step < 40; ++step) {
      std::vector<RavelNode*> nodes = allNodes(doc);
      RavelNode& n = *nodes[static_cast<size_t>(rng.pick(0, static_cast<int>(nodes.size()) - 1))];
      // Typing while editing (the editor's text) or into the stored text. Starting or
      // ending an edit lays out in full, as the canvas does.
      const bool editing = rng.chance(50);
      if (editing && laid.state.editingId != n.id) {
        laid.state.editingId = n.id;
        laid.state.editingText = n.text;
        laid.run(doc);
      } else if (!editing && !laid.state.editingId.isEmpty()) {
        laid.state.editingId.clear();
        laid.state.editingText.reset();
        laid.run(doc);
      }
      if (editing) laid.state.editingText = QString(rng.pick(0, 14), QLatin1Char('t'));
      else n.text = QString(rng.pick(0, 14), QLatin1Char('s'));
      ASSERT_TRUE(laid.layout.updateText(doc, laid.state, n.id)) << step;
      EXPECT_TRUE(laid.scene.replace(doc, laid.layout));  // placed again in place
      EXPECT_LE(laid.layout.lastStats().built, 4);  // the topic and at most three ancestors

      Laid full;
      full.sizer.widthFromText = true;
      full.state = laid.state;
      full.run(doc);
      ASSERT_EQ(describe(laid.scene), describe(full.scene)) << "step " << step;
      // The index finds what a fresh one finds, in windows across the map.
      const QRectF all = full.scene.cardsBounds();
      std::vector<int> a, b;
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
          const QRectF window(all.left() + all.width() * i / 6, all.top() + all.height() * j / 6, 60, 45);
          laid.scene.itemsIn(window, a);
          full.scene.itemsIn(window, b);
          ASSERT_EQ(a, b) << "step " << step << " window " << i << "," << j;
        }
    }
  }
}

// Typing goes on after the tree changed around the typed topic (the way to it found last
// may now lead elsewhere or through a collapsed topic): it is found again, or a full update
// is asked for, and every placement still equals a full layout.
TEST(LayoutIncremental, TypingAfterTheTreeChangedAroundTheTopic) {
  const struct {
    const char* name;
    void (*change)(MindMapDocument&);
    bool shown;  // the typed topic is still in a tree
  } cases[] = {
      {"a sibling inserted before its ancestor",
       [](MindMapDocument& d) { d.rootNode.children.insert(d.rootNode.children.begin(), node("new", {node("x"), node("z", {node("y")})})); },
       true},
      {"its ancestor moved to another parent",
       [](MindMapDocument& d) {
         RavelNode a = d.rootNode.children[0];
         d.rootNode.children.erase(d.rootNode.children.begin());
         d.rootNode.children[0].children.push_back(std::move(a));
       },
       true},
      {"a topic of the same depth put in its place",
       [](MindMapDocument& d) { d.rootNode.children[0].children[1].children[0] = node("other"); }, false},
      {"its ancestor collapsed", [](MindMapDocument& d) { d.rootNode.children[0].isExpanded = false; }, false},
      {"its tree made a floating one",
       [](MindMapDocument& d) {
         RavelNode a = d.rootNode.children[0];
         d.rootNode.children.erase(d.rootNode.children.begin());
         a.position = QPointF(30000, 30000);
         d.floatingNodes.push_back(std::move(a));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = documentOf(
        node("R", {node("A", {node("a1"), node("a2", {node("deep")})}), node("B", {node("b1"), node("b2")})}),
        MindMapLayout::right);
    Laid laid;
    laid.sizer.widthFromText = true;
    laid.run(doc);
    auto type = [&](const QString& text) {
      RavelNode* typed = doc.findNode(QStringLiteral("deep"));
      if (typed) typed->text = text;
      return laid.layout.updateText(doc, laid.state, QStringLiteral("deep"));
    };
    ASSERT_TRUE(type(QStringLiteral("first keys")));
    laid.scene.replace(doc, laid.layout);
    ASSERT_TRUE(type(QStringLiteral("first keys and more")));
    laid.scene.replace(doc, laid.layout);

    c.change(doc);
    laid.run(doc);  // the change itself is laid out in full, as the canvas does
    ASSERT_EQ(type(QStringLiteral("typed after the change")), c.shown);
    if (c.shown) EXPECT_TRUE(laid.scene.replace(doc, laid.layout));
    else laid.run(doc);
    Laid full;
    full.sizer.widthFromText = true;
    full.run(doc);
    EXPECT_EQ(describe(laid.scene), describe(full.scene));
  }
}

TEST(LayoutIncremental, TypingOffTheTreesAsksForAFullUpdate) {
  MindMapDocument doc = documentOf(node("R", {node("A", {node("a1")}), node("B")}), MindMapLayout::right);
  doc.rootNode.children[0].isExpanded = false;
  RavelSummary sum;
  sum.parentId = QStringLiteral("R");
  sum.startNodeId = QStringLiteral("A");
  sum.endNodeId = QStringLiteral("B");
  sum.summaryNode = node("S");
  doc.summaries.push_back(sum);
  Laid laid;
  LayoutState state;
  EXPECT_FALSE(laid.layout.updateText(doc, state, QStringLiteral("B")));  // nothing laid out yet
  laid.run(doc);
  const struct {
    const char* id;
    bool done;
  } cases[] = {{"B", true}, {"a1", false}, {"S", false}, {"gone", false}, {"R", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(laid.layout.updateText(doc, state, QString::fromLatin1(c.id)), c.done);
  }
  // A floating topic added since the last update is not known to the path walk.
  doc.floatingNodes.push_back(node("F"));
  EXPECT_FALSE(laid.layout.updateText(doc, state, QStringLiteral("F")));
}

TEST(LayoutIncremental, CacheHoldsOnlyWhatIsShown) {
  MindMapDocument doc = documentOf(node("R", {node("A", {node("a1"), node("a2")}), node("B")}), MindMapLayout::right);
  Laid laid;
  laid.run(doc);
  EXPECT_EQ(laid.layout.cacheSize(), 5);
  doc.rootNode.children[0].isExpanded = false;
  laid.run(doc);
  EXPECT_EQ(laid.layout.cacheSize(), 3);
  doc.rootNode.children.pop_back();
  laid.run(doc);
  EXPECT_EQ(laid.layout.cacheSize(), 2);
}

// However large the map, a walk with nothing changed builds nothing: the cache's room is
// what the map shows, it is never emptied whole.
TEST(LayoutIncremental, LargeMapIsReusedWhole) {
  RavelNode root = node("R");
  for (int i = 0; i < 250; ++i) {
    RavelNode branch = node(QStringLiteral("b%1").arg(i));
    for (int j = 0; j < 200; ++j) branch.children.push_back(node(QStringLiteral("b%1-%2").arg(i).arg(j)));
    root.children.push_back(std::move(branch));
  }
  MindMapDocument doc = documentOf(std::move(root), MindMapLayout::right);
  Laid laid;
  laid.layout.update(doc, laid.state);
  const int shown = 1 + 250 + 250 * 200;  // past 50,000
  EXPECT_EQ(laid.layout.cacheSize(), shown);
  laid.layout.update(doc, laid.state);
  EXPECT_EQ(laid.layout.lastStats().built, 0);
  EXPECT_EQ(laid.layout.lastStats().reused, shown);
  // Turning read-only keeps every block: no card changes with it.
  laid.state.readOnly = true;
  laid.layout.update(doc, laid.state);
  EXPECT_EQ(laid.layout.lastStats().built, 0);
}

}  // namespace
}  // namespace hz::mindmap::test
