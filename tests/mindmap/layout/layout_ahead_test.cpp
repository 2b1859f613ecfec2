/*
 * Checks that a map layout computed on a worker and then adopted by a canvas matches one the
 * canvas computes from scratch. Both tests lay out the same sample map ahead, change the document
 * only afterwards, and compare the adopted result with a fresh TreeLayout block by block and then
 * card by card through MapScene. The counts of built and reused cards show that the adopted work
 * was really used, since equal geometry alone would also come from building everything again.
 */
#include "mindmap/layout/layout_ahead.h"

#include "base/lanes.h"
#include "mindmap/layout/map_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace hz::mindmap {
namespace {

// What a canvas knows of pictures and formulas: both ready, stamped as a canvas stamps them.
class CanvasContent : public CardContent {
 public:
  // Picture and formula sizes are fixed, so the layouts under comparison see equal content and can
  // differ only in how they were reached.
  Picture picture(const RavelNode&) override { return {PictureState::ready, QSizeF(300, 150)}; }
  Formula formula(const QString&, double) override { return {true, QSizeF(80, 24), QString()}; }
  quint64 stamp(const RavelNode& node) override {
    // Gives 0 for a topic with neither, 5 for a picture, 1 for a formula and 5 * 1000003 + 1 for
    // both, so the four kinds of content never share a stamp.
    quint64 h = node.imageUrl ? 5 : 0;
    if (node.equation) h = h * 1000003 + 1;
    return h;
  }
};

// Builds 12 branches, b0 to b11, of 40 leaves each, named l<branch>_<leaf>. The numbers expected
// in the tests depend on these ids and positions, so adding, moving or folding topics here means
// recounting them.
MindMapDocument sampleMap() {
  MindMapDocument doc;
  doc.layout = MindMapLayout::balancedRight;
  doc.rootNode = RavelNode("root", "循环系统 **总论**");
  for (int i = 0; i < 12; ++i) {
    RavelNode branch("b" + QString::number(i), "第 " + QString::number(i) + " 章\n血压");
    // With b11 folded, 440 of the 480 leaves are under open branches.
    if (i == 11) branch.isExpanded = false;
    if (i == 4) branch.branchLayout = MindMapLayout::down;
    for (int j = 0; j < 40; ++j) {
      RavelNode leaf("l" + QString::number(i) + "_" + QString::number(j), QString("*ACE* 抑制剂 %1-%2").arg(i).arg(j));
      // Leaves 0, 9, 18, 27 and 36 of a branch get a custom width; leaves 0, 13, 26 and 39 get a
      // tag. Leaf 0 therefore has both.
      if (j % 9 == 0) leaf.customWidth = 140;
      if (j % 13 == 0) leaf.tags = QStringList{QStringLiteral("考点")};
      branch.children.push_back(std::move(leaf));
    }
    doc.rootNode.children.push_back(std::move(branch));
  }
  // The picture is on l2_5 and the formula on l6_1. They sit in different branches, so what the
  // canvas has to build reaches the root by two separate paths.
  doc.rootNode.children[2].children[5].imageUrl = QStringLiteral("https://example.invalid/heart.png");
  doc.rootNode.children[6].children[1].equation = QStringLiteral("MAP = CO \\times SVR");
  RavelSummary summary;
  summary.id = "s";
  summary.parentId = "b3";
  summary.startNodeId = "l3_0";
  summary.endNodeId = "l3_4";
  summary.summaryNode = RavelNode("st", "小结");
  doc.summaries.push_back(summary);
  RavelBoundary boundary;
  boundary.id = "bd";
  boundary.parentId = "b7";
  boundary.startNodeId = "l7_2";
  boundary.endNodeId = "l7_6";
  doc.boundaries.push_back(boundary);
  doc.floatingNodes.push_back(RavelNode("f", "浮动 floating"));
  return doc;
}

// Walks both trees in step. An ASSERT leaves only the current call, so a mismatch ends the
// comparison of that subtree while its siblings are still compared. The nested traces name the
// path from the top block to the failing one.
void expectSameBlocks(const NodeBlock& a, const NodeBlock& b) {
  SCOPED_TRACE(a.nodeId.toStdString());
  ASSERT_EQ(a.nodeId, b.nodeId);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.bounds, b.bounds);
  EXPECT_EQ(a.card, b.card);
  EXPECT_EQ(a.parts.text, b.parts.text);
  EXPECT_EQ(a.parts.picture, b.parts.picture);
  EXPECT_EQ(a.parts.formula, b.parts.formula);
  EXPECT_EQ(a.decorations.size(), b.decorations.size());
  // Must be fatal: the loop below indexes both lists by the size of the first.
  ASSERT_EQ(a.children.size(), b.children.size());
  for (size_t i = 0; i < a.children.size(); ++i) {
    EXPECT_EQ(a.children[i].offset, b.children[i].offset);
    expectSameBlocks(*a.children[i].block, *b.children[i].block);
  }
}

// A map laid out ahead on a worker, then taken by a canvas: the canvas builds only the cards
// it knows more of (a picture, a formula), those changed since and the topics above them, and
// ends with the layout it would have made itself.
TEST(LayoutAhead, TakenByACanvasItEqualsTheLayoutMadeThere) {
  // Lives outside the loop because each LayoutAhead is given a pointer to its layout lane.
  hz::base::Executor lanes;
  struct Case {
    const char* name;
    std::function<void(MindMapDocument&)> changeAfterReading;
    int built;  // picture and formula topics, their branches and the root, and what changed
  };
  // As read, l2_5, l6_1, b2, b6 and the root make 5. Typing into l9_3 adds that leaf and b9,
  // giving 7. Folding b0 adds only b0, giving 6, because the root is already counted.
  const Case cases[] = {
      {"as read", [](MindMapDocument&) {}, 5},
      {"a topic typed into since", [](MindMapDocument& d) { d.rootNode.children[9].children[3].text = "改过 changed"; }, 7},
      {"a branch folded since", [](MindMapDocument& d) { d.rootNode.children[0].isExpanded = false; }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = sampleMap();
    // The worker reads doc by reference, so the result has to be taken before the document is
    // changed below.
    std::unique_ptr<LayoutAhead> ahead = lanes.io().run([&doc, &lanes] {
      auto sizes = std::make_unique<QtTextMeasure>();
      base::Lane lane(QStringLiteral("layout"), 1);
      EXPECT_TRUE(measureCardTextsAhead(doc, *sizes, &lane, 1));
      return std::make_unique<LayoutAhead>(doc, std::move(sizes), &lanes.layout());
    }).takeResult();
    c.changeAfterReading(doc);

    LayoutState state;
    state.selected.insert(QStringLiteral("root"));
    CanvasContent content;
    QtTextMeasure adoptedSizes, freshSizes;
    // Sizes and layout are both adopted before the first update(), which is the call that decides
    // what is reused.
    adoptedSizes.adopt(ahead->sizes());
    CardMeasurer adoptedSizer(adoptedSizes, content), freshSizer(freshSizes, content);
    TreeLayout adopted(adoptedSizer), fresh(freshSizer);
    adopted.adopt(ahead->layout());
    adopted.update(doc, state);
    fresh.update(doc, state);

    EXPECT_EQ(adopted.lastStats().built, c.built);
    // The folded case is the tightest. Ten open branches hold 400 leaves, two of them built, so
    // 398 leaves and the nine untouched branches still pass 400.
    EXPECT_GT(adopted.lastStats().reused, 400);
    EXPECT_EQ(adopted.cacheSize(), fresh.cacheSize());  // nothing of the reading is left over
    ASSERT_TRUE(adopted.root() && fresh.root());
    expectSameBlocks(*adopted.root(), *fresh.root());
    ASSERT_EQ(adopted.floating().size(), 1u);
    expectSameBlocks(*adopted.floating()[0], *fresh.floating()[0]);
    // Blocks place their children by offset; the scenes compare the card rectangles that come out
    // of them.
    MapScene a, b;
    a.rebuild(doc, adopted);
    b.rebuild(doc, fresh);
    ASSERT_EQ(a.cards().size(), b.cards().size());
    for (size_t i = 0; i < a.cards().size(); ++i) EXPECT_EQ(a.cards()[i].cardRect(), b.cards()[i].cardRect());
  }
}

// A layout made ahead and checked by its signatures instead of walked (updateAdopted) ends as
// the walk after adopt() ends: the same cards built, the same blocks as a layout made there,
// and, after the next edit, the same cache.
TEST(LayoutAhead, CheckedInsteadOfWalkedItIsTheLayoutTheWalkMakes) {
  hz::base::Executor lanes;
  struct Case {
    const char* name;
    bool plain;  // no picture or formula in the map
    std::function<void(MindMapDocument&)> changeAfterReading;
    QString selected;
    int built;  // -1: as many as the walk builds
  };
  // In a plain map nothing waits for the canvas, so only the change counts: 0 as read, b0 and the
  // root for the fold, b5 and the root for the removed leaf, and l3_7, b3 and the root for the
  // annotation.
  const Case cases[] = {
      {"a plain map as read", true, [](MindMapDocument&) {}, "root", 0},
      {"as read", false, [](MindMapDocument&) {}, "root", 5},
      {"a topic typed into since", false,
       [](MindMapDocument& d) { d.rootNode.children[9].children[3].text = "改过 changed"; }, "root", 7},
      {"a branch folded since", true, [](MindMapDocument& d) { d.rootNode.children[0].isExpanded = false; }, "root", 2},
      {"a topic gone since", true, [](MindMapDocument& d) { d.rootNode.children[5].children.erase(d.rootNode.children[5].children.begin() + 3); },
       "root", 2},
      {"a summary retitled since", true, [](MindMapDocument& d) { d.summaries[0].summaryNode.text = "新的小结"; }, "root", -1},
      {"another topic selected", true, [](MindMapDocument&) {}, "l8_20", -1},
      {"annotation cards beside a topic", true,
       [](MindMapDocument& d) {
         d.rootNode.children[3].children[7].qeltAnnotations.push_back(QeltAnnotation::create(QeltType::vok, "要点"));
       },
       "root", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MindMapDocument doc = sampleMap();
    if (c.plain) {
      doc.rootNode.children[2].children[5].imageUrl.reset();
      doc.rootNode.children[6].children[1].equation.reset();
    }
    auto ahead = [&doc, &lanes] {
      return lanes.io()
          .run([&doc, &lanes] { return std::make_unique<LayoutAhead>(doc, std::make_unique<QtTextMeasure>(), &lanes.layout(), 2); })
          .takeResult();
    };
    // Both readings are made before the change, so the two ways of adopting start from equal,
    // outdated layouts.
    std::unique_ptr<LayoutAhead> forChecked = ahead(), forWalked = ahead();
    c.changeAfterReading(doc);

    LayoutState state;
    state.selected.insert(c.selected);
    CanvasContent content;
    // Only layouts are adopted here, not sizes, so each canvas measures the cards it builds with
    // its own QtTextMeasure.
    QtTextMeasure checkedSizes, walkedSizes, freshSizes;
    CardMeasurer checkedSizer(checkedSizes, content), walkedSizer(walkedSizes, content), freshSizer(freshSizes, content);
    TreeLayout checked(checkedSizer), walked(walkedSizer), fresh(freshSizer);
    checked.adopt(forChecked->layout());
    walked.adopt(forWalked->layout());
    // The predicate is true for topics the reading could lay out completely, and false for those
    // it left to the canvas.
    checked.updateAdopted(doc, state, 3, [](const RavelNode& n) { return !LayoutAhead::NoCanvasContent::leftToCanvas(n); },
                          &lanes.layout());
    walked.update(doc, state);
    fresh.update(doc, state);

    EXPECT_EQ(checked.walks(), walked.walks());
    EXPECT_EQ(checked.lastStats().built, walked.lastStats().built);
    // Cases marked -1 rest on the comparison with the walk alone.
    if (c.built >= 0) EXPECT_EQ(checked.lastStats().built, c.built);
    EXPECT_EQ(checked.lastStats().reused, walked.lastStats().reused);
    ASSERT_TRUE(checked.root() && fresh.root());
    expectSameBlocks(*checked.root(), *fresh.root());
    ASSERT_EQ(checked.floating().size(), 1u);
    expectSameBlocks(*checked.floating()[0], *fresh.floating()[0]);
    MapScene a, b;
    a.rebuild(doc, checked);
    b.rebuild(doc, fresh);
    ASSERT_EQ(a.cards().size(), b.cards().size());
    for (size_t i = 0; i < a.cards().size(); ++i) EXPECT_EQ(a.cards()[i].cardRect(), b.cards()[i].cardRect());

    // The next edit is laid out as it is on a layout made there, and leaves nothing behind.
    doc.rootNode.children[1].children[2].text = "再改 again";
    // An ordinary update() has to work on top of updateAdopted(), so the checked layout now goes
    // through one.
    checked.update(doc, state);
    fresh.update(doc, state);
    expectSameBlocks(*checked.root(), *fresh.root());
    EXPECT_EQ(checked.cacheSize(), fresh.cacheSize());
  }
}

}  // namespace
}  // namespace hz::mindmap
