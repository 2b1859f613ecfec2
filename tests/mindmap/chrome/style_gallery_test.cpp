// The style tab's looks: the gallery's presets and their previews, the quick presets, the
// layout chips.
#include "mindmap/chrome/style_gallery.h"

#include <gtest/gtest.h>

#include <set>

using namespace hz::mindmap;

namespace {

// r: a (a1), b; floating f.
MindMapDocument galleryMap() {
  // Root and a carry colours of their own so that clearing them can be seen; a1 and b have none.
  // The floating topic has its own shape and connector, which shows whether a change stays inside
  // the main tree.
  MindMapDocument doc;
  doc.rootNode = RavelNode(QStringLiteral("r"), QStringLiteral("心脏"));
  RavelNode a(QStringLiteral("a"), QStringLiteral("左心"));
  a.children.push_back(RavelNode(QStringLiteral("a1"), QStringLiteral("左心房")));
  a.fillColor = 0xFF112233;
  // The child list gets a copy of a, so its child and fill have to be set before this line.
  doc.rootNode.children.push_back(a);
  doc.rootNode.children.push_back(RavelNode(QStringLiteral("b"), QStringLiteral("右心")));
  doc.rootNode.fillColor = 0xFF445566;
  doc.rootNode.customColorValue = 0xFF778899;
  RavelNode f(QStringLiteral("f"), QStringLiteral("附注"));
  f.shape = QStringLiteral("bubble");
  f.connectorStyle = QStringLiteral("straight");
  doc.floatingNodes.push_back(f);
  return doc;
}

const MindMapStylePreset& presetById(const char* id) {
  for (const MindMapStylePreset& p : mindMapStylePresets())
    if (p.id == QLatin1String(id)) return p;
  // A misspelt id throws, which gtest reports as a failure of the test that asked for it.
  throw std::runtime_error(id);
}

}  // namespace

// The lists are compared in order, not only by content. The five light, two dark and two outline
// presets add up to the nine of "all", so each preset belongs to exactly one of the three
// categories.
TEST(StyleGallery, CategoriesKeepTheTableOrder) {
  const struct {
    const char* key;
    QStringList ids;
  } cases[] = {
      {"all",
       {"modern_flow", "logical_bracket", "minimal_outline", "capsule_rainbow", "business_straight", "dark_cyber_neon",
        "dark_bracket", "soft_bubble", "academic_outline"}},
      {"light", {"modern_flow", "logical_bracket", "capsule_rainbow", "business_straight", "soft_bubble"}},
      {"dark", {"dark_cyber_neon", "dark_bracket"}},
      {"outline", {"minimal_outline", "academic_outline"}},
  };
  for (const auto& c : cases) {
    QStringList ids;
    for (const MindMapStylePreset* p : presetsInCategory(QString::fromLatin1(c.key))) ids << p->id;
    EXPECT_EQ(ids, c.ids) << c.key;
  }
  // The labels follow the order of the keys above, with the filter for all presets first.
  QStringList labels;
  for (const GalleryFilter& f : galleryFilters()) labels << f.label;
  EXPECT_EQ(labels, (QStringList{"全部", "浅色清新", "暗黑极客", "极简大纲"}));
}

TEST(StyleGallery, APresetWritesItsShapesConnectorsRainbowAndThemeColour) {
  const MindMapStylePreset& p = presetById("academic_outline");
  // The gallery's preset is turned into the look that is written to a map; root and other topics
  // get separate shapes, here rect and underline.
  const StylePreset look = p.toStylePreset();
  EXPECT_EQ(look.displayName, QStringLiteral("学术下划线括号"));
  EXPECT_EQ(look.nodeShape, QStringLiteral("underline"));
  EXPECT_EQ(look.rootShape, QStringLiteral("rect"));
  EXPECT_EQ(look.connectorStyle, QStringLiteral("bracket"));
  EXPECT_FALSE(look.isRainbow);
  EXPECT_EQ(look.primaryColor, 0xFF334155u);
}

// Branch colours: rainbow presets take their three colours in turn, the others the first.
TEST(StyleGalleryPreview, BranchColoursGridAndShapes) {
  for (const MindMapStylePreset& p : mindMapStylePresets()) {
    SCOPED_TRACE(p.id.toStdString());
    const PresetPreview v = presetPreview(p, 200, 120);
    // Asserted, since the loop below indexes the three branches.
    ASSERT_EQ(v.branches.size(), 3);
    for (int i = 0; i < 3; ++i) {
      // A rainbow preset gives branch 2 the colour at index 2; without rainbow all three branches
      // take index 0.
      const Argb want = p.branchColors[p.isRainbowMode ? i : 0];
      EXPECT_EQ(v.branches[i].color.rgba(), want) << i;
      // Every connector runs from the root's right edge to the branch node's left edge.
      EXPECT_EQ(v.branches[i].connector.elementAt(0), QPointF(52, 60));
      // In a preview of 200 by 120 the branches start at x 154, and their middles lie at y 36, 60
      // and 84, so the second connector ends level with the root.
      EXPECT_EQ(v.branches[i].connector.currentPosition(), QPointF(200 - 46, 60 - 24 + 24 * i));
      // A branch has either an underline or a box, never both and never neither.
      EXPECT_EQ(v.branches[i].underline.has_value(), p.branchShape == QLatin1String("underline"));
      EXPECT_EQ(v.branches[i].box.has_value(), p.branchShape != QLatin1String("underline"));
    }
    // Only the dark category draws a white grid; red alone is enough to tell it from the others.
    const bool whiteGrid = p.category == QLatin1String("dark");
    EXPECT_EQ(v.gridColor.red() == 255, whiteGrid);
    // The grid has to stay faint: an alpha below 16 of 255.
    EXPECT_LT(v.gridColor.alpha(), 16);
    EXPECT_EQ(v.rootBox.has_value(), p.rootShape != QLatin1String("underline"));
  }
}

TEST(StyleGalleryPreview, RootRadiusGridLinesAndTheOutlineLook) {
  // Root and branch radii are listed separately because they differ in three of the four presets;
  // dark_bracket uses 2 for both.
  const struct {
    const char* id;
    double rootRadius;
    double branchRadius;
  } cases[] = {{"capsule_rainbow", 10, 7}, {"dark_bracket", 2, 2}, {"soft_bubble", 8, 3.5}, {"modern_flow", 4, 3.5}};
  for (const auto& c : cases) {
    const PresetPreview v = presetPreview(presetById(c.id), 200, 120);
    EXPECT_EQ(v.rootRadius, c.rootRadius) << c.id;
    EXPECT_EQ(v.branches[0].radius, c.branchRadius) << c.id;
  }
  // Lines every 16 from 12 while inside: x 12 … 188 (12 lines), y 12 … 108 (7 lines).
  EXPECT_EQ(presetPreview(presetById("modern_flow"), 200, 120).gridLines.size(), 12 + 7);
  // In the outline look the root is two lines instead of a box. The lower one ends at x 52, where
  // the connectors begin.
  const PresetPreview outline = presetPreview(presetById("minimal_outline"), 200, 120);
  EXPECT_FALSE(outline.rootBox);
  ASSERT_EQ(outline.rootLines.size(), 2);
  EXPECT_EQ(outline.rootLines[0], QLineF(14, 68, 52, 68));
  EXPECT_EQ(outline.rootLines[1], QLineF(18, 60, 48, 60));
  for (const PresetPreview::Branch& b : outline.branches) EXPECT_FALSE(b.box);
}

TEST(QuickStyles, ApplyStylesTheMainTreeOnly) {
  // One row: the chip's index, the theme it is applied under, the theme colour expected on the
  // map, and whether the topics' own colours are gone afterwards.
  struct Case {
    int chip;
    bool dark;
    std::optional<Argb> theme;
    bool fillsCleared;
  };
  // Chip 1 sets no theme colour and leaves the fills. Chip 2 clears them and picks its theme
  // colour by the dark flag, so it is tried under both.
  const Case cases[] = {{1, false, std::nullopt, false}, {2, true, 0xFFF1F5F9, true}, {2, false, 0xFF0F172A, true}};
  for (const Case& c : cases) {
    const QuickStyle& style = quickStyles()[c.chip];
    SCOPED_TRACE(style.label.toStdString() + (c.dark ? " dark" : " light"));
    // A new map for each case, because applying a style changes the document.
    MindMapDocument doc = galleryMap();
    const EditOutcome out = applyQuickStyle(doc, style, c.dark);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(out.toast, QStringLiteral("已应用「") + style.label + QStringLiteral("」框线组合"));
    // The ids cover the root, its children and a grandchild, so the style has to reach every depth
    // of the tree.
    for (const char* id : {"r", "a", "a1", "b"}) {
      EXPECT_EQ(doc.findNode(QString::fromLatin1(id))->shape, style.shape) << id;
      EXPECT_EQ(doc.findNode(QString::fromLatin1(id))->connectorStyle, style.connector) << id;
    }
    EXPECT_EQ(doc.floatingNodes[0].shape, QStringLiteral("bubble"));
    EXPECT_EQ(doc.floatingNodes[0].connectorStyle, QStringLiteral("straight"));
    EXPECT_EQ(doc.isRainbowMode, style.rainbow);
    EXPECT_EQ(doc.customThemeColor, c.theme);
    // True only when the root's fill, the root's custom colour and the fill of a are all gone.
    EXPECT_EQ(!doc.rootNode.fillColor && !doc.rootNode.customColorValue && !doc.rootNode.children[0].fillColor,
              c.fillsCleared);
    // Asked for the grandchild, so the chip shows as active for any topic the style reached, not
    // just for the root.
    EXPECT_TRUE(quickStyleActive(doc, QStringLiteral("a1"), style));
    // A second tap changes nothing: no undo step.
    EXPECT_FALSE(applyQuickStyle(doc, style, c.dark).changed);
  }
}

TEST(QuickStyles, TheActiveChipComparesTheSelectionElseTheRoot) {
  // The root gets shape and connector of the bracket chip, b only its connector, and a neither.
  MindMapDocument doc = galleryMap();
  doc.rootNode.shape = QStringLiteral("rect");
  doc.rootNode.connectorStyle = QStringLiteral("bracket");
  doc.findNode(QStringLiteral("b"))->connectorStyle = QStringLiteral("bracket");
  const QuickStyle& bracket = quickStyles()[1];
  // An empty id means that nothing is selected, and the root is compared.
  EXPECT_TRUE(quickStyleActive(doc, QString(), bracket));
  // b has no shape of its own: the root's rect counts.
  EXPECT_TRUE(quickStyleActive(doc, QStringLiteral("b"), bracket));
  // a keeps the default bezier connector.
  EXPECT_FALSE(quickStyleActive(doc, QStringLiteral("a"), bracket));
  // Rainbow mode belongs to the whole map and is compared too: shape and connector still match,
  // but the chip is no longer active.
  doc.isRainbowMode = true;
  EXPECT_FALSE(quickStyleActive(doc, QString(), bracket));
}

TEST(LayoutChips, TheTargetIsTheBranchElseTheMap) {
  MindMapDocument doc = galleryMap();
  doc.layout = MindMapLayout::logicRight;
  // Only this branch has a layout of its own, and it differs from the map's, so the source of each
  // answer can be told.
  doc.findNode(QStringLiteral("a"))->branchLayout = MindMapLayout::up;
  // An empty id, the root, a branch without its own layout and an id that is not in the map all
  // fall back to the map's layout.
  const struct {
    const char* selected;
    MindMapLayout want;
  } cases[] = {{"", MindMapLayout::logicRight}, {"r", MindMapLayout::logicRight}, {"a", MindMapLayout::up},
               {"b", MindMapLayout::logicRight}, {"gone", MindMapLayout::logicRight}};
  for (const auto& c : cases) EXPECT_EQ(layoutChipTarget(doc, QString::fromLatin1(c.selected)), c.want) << c.selected;
  // A set drops duplicates, so a size of nine means nine different layouts, not merely nine chips.
  std::set<MindMapLayout> all;
  for (const LayoutChip& chip : layoutChips()) all.insert(chip.layout);
  EXPECT_EQ(all.size(), 9u);
}
