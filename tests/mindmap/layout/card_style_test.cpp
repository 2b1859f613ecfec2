#include "base/lanes.h"
#include "mindmap/layout/card_measure.h"
#include "mindmap/layout/card_style.h"
#include "mindmap/model/mind_map_document.h"
#include "mindmap/layout/tree_layout.h"

#include <QColor>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

const MapTheme kLight{false, 0xFF2196F3, std::nullopt};
const MapTheme kDark{true, 0xFF2196F3, std::nullopt};

double lightness(Argb c) { return QColor::fromRgba(c).lightnessF(); }

TEST(CardStyle, PaletteChildTakesItsColourTintedAndDarkenedText) {
  RavelNode n("a", "x");
  n.colorIndex = 3;
  const CardColors c = cardColors(n, false, false, kLight, 0xFF000000);
  EXPECT_EQ(c.branch, 0xFFA67177u);
  EXPECT_EQ(c.fill, 0x1AA67177u);  // 10 % alpha replaces the colour's own
  EXPECT_EQ(c.defaultBorder, 0xFFA67177u);
  EXPECT_NEAR(lightness(c.derivedText), lightness(0xFFA67177) - 0.3, 0.01);
  const CardColors dark = cardColors(n, false, false, kDark, 0xFF000000);
  EXPECT_NEAR(lightness(dark.derivedText), lightness(0xFFA67177) + 0.3, 0.01);
  n.colorIndex = 12;  // outside the palette: no colour
  EXPECT_TRUE(cardColors(n, false, false, kLight, 0).usesDefaultColor);
}

TEST(CardStyle, DefaultChildFollowsTheTheme) {
  const RavelNode n("a", "x");
  const CardColors light = cardColors(n, false, false, kLight, 0);
  EXPECT_EQ(light.fill, 0xFFFFFFFFu);
  EXPECT_EQ(light.defaultBorder, 0xFFE0E0E0u);
  EXPECT_EQ(light.derivedText, 0xDD000000u);
  const CardColors dark = cardColors(n, false, false, kDark, 0);
  EXPECT_EQ(dark.fill, 0xFF2D2D30u);
  EXPECT_EQ(dark.defaultBorder, 0xFF616161u);
  EXPECT_EQ(dark.derivedText, 0xFFFFFFFFu);
  EXPECT_EQ(cardColors(n, false, true, kLight, 0).defaultBorder, kLight.editorTheme);  // selected
}

// On a rainbow map a topic without a colour of its own takes its main branch's colour in
// turn; its own palette or custom colour, the root and topics on no branch keep theirs.
TEST(CardStyle, RainbowMapsColourEachMainBranchInTurn) {
  MapTheme rainbow = kLight;
  rainbow.rainbow = true;
  RavelNode plain("a", "x");
  RavelNode palette("p", "x");
  palette.colorIndex = 3;
  RavelNode custom("c", "x");
  custom.customColorValue = 0xFF112233;
  struct Case {
    const char* name;
    const RavelNode* node;
    bool rootOrFloating;
    const MapTheme* theme;
    int branch;
    Argb branchColor;
    bool usesDefault;
  } cases[] = {
      {"first branch", &plain, false, &rainbow, 0, kBranchPalette[1], false},
      {"second branch", &plain, false, &rainbow, 1, kBranchPalette[2], false},
      {"tenth branch wraps", &plain, false, &rainbow, 9, kBranchPalette[1], false},
      {"no branch", &plain, false, &rainbow, -1, kLight.editorTheme, true},
      {"flag off", &plain, false, &kLight, 1, kLight.editorTheme, true},
      {"own palette colour", &palette, false, &rainbow, 1, 0xFFA67177, false},
      {"own custom colour", &custom, false, &rainbow, 1, 0xFF112233, false},
      {"root", &plain, true, &rainbow, 0, 0xFF000000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CardColors colors = cardColors(*c.node, c.rootOrFloating, false, *c.theme, 0xFF000000, c.branch);
    EXPECT_EQ(colors.branch, c.branchColor);
    EXPECT_EQ(colors.usesDefaultColor, c.usesDefault);
    if (!c.usesDefault && !c.rootOrFloating) {
      EXPECT_EQ(colors.fill, withAlpha(c.branchColor, 0.10));
      EXPECT_EQ(colors.defaultBorder, c.branchColor);
    }
  }
}

TEST(CardStyle, RootTakesTheThemeColourAndUnderlinedRootsGoNearBlack) {
  RavelNode root("r", "root");
  const Argb theme = rootThemeColor(root, kLight);
  EXPECT_EQ(theme, kLight.editorTheme);
  const CardColors c = cardColors(root, true, false, kLight, theme);
  EXPECT_EQ(c.fill, theme);
  EXPECT_EQ(c.defaultBorder, theme);
  EXPECT_EQ(c.derivedText, 0xFFFFFFFFu);
  EXPECT_EQ(nodeFont(root, true).font.weight(), QFont::Bold);
  root.shape = QStringLiteral("underline");
  EXPECT_EQ(rootThemeColor(root, kLight), 0xFF0F172Au);
  EXPECT_EQ(rootThemeColor(root, kDark), 0xFFF1F5F9u);
  EXPECT_EQ(cardColors(root, true, false, kLight, 0xFF0F172A).derivedText, 0xDD000000u);
  MapTheme custom = kLight;
  custom.customThemeColor = 0xFF123456;
  EXPECT_EQ(rootThemeColor(root, custom), 0xFF123456u);
  root.colorIndex = 2;
  EXPECT_EQ(rootThemeColor(root, custom), kBranchPalette[2]);
}

TEST(CardStyle, NodeThemeColourIsInheritedFromTheNearestAncestor) {
  MindMapDocument doc;
  doc.rootNode = RavelNode("r", "root");
  doc.rootNode.children.push_back(RavelNode("a", "a"));
  doc.rootNode.children[0].borderColor = 0xFF00FF00;
  doc.rootNode.children[0].children.push_back(RavelNode("b", "b"));
  const RavelNode* b = &doc.rootNode.children[0].children[0];
  EXPECT_EQ(nodeThemeColor(doc, b, kLight), 0xFF00FF00u);
  EXPECT_EQ(nodeThemeColor(doc, nullptr, kLight), kLight.editorTheme);
}

TEST(CardStyle, LooksOfShapesSelectionAndFills) {
  RavelNode n("a", "x");
  const CardColors colors = cardColors(n, false, false, kLight, 0);
  n.shape = QStringLiteral("underline");
  CardLook u = cardLook(n, colors, false, kLight);
  EXPECT_FALSE(u.background);
  EXPECT_DOUBLE_EQ(u.paddingH, 8);
  EXPECT_DOUBLE_EQ(u.borderWidth, 1.5);
  n.shape = QStringLiteral("bubble");
  EXPECT_EQ(cardLook(n, colors, false, kLight).radii, (std::array<double, 4>{16, 16, 16, 4}));
  n.shape.reset();
  const CardLook selected = cardLook(n, cardColors(n, false, true, kLight, 0), true, kLight);
  EXPECT_DOUBLE_EQ(selected.borderWidth, 2.5);
  EXPECT_EQ(selected.borderColor, kLight.editorTheme);
  EXPECT_DOUBLE_EQ(selected.paddingH, 11);
  RavelNode root("r", "r");
  const CardColors rc = cardColors(root, true, true, kLight, 0xFF4C758F);
  EXPECT_NEAR(lightness(cardLook(root, rc, true, kLight).borderColor), lightness(0xFF4C758F) - 0.15, 0.01);
  // A white fill shown in the dark theme becomes the dark page colour.
  n.fillColor = 0xFFFFFFFF;
  EXPECT_EQ(*cardLook(n, colors, false, kDark).background, 0xFF2D2D30u);
  EXPECT_EQ(*cardLook(n, colors, false, kLight).background, 0xFFFFFFFFu);
}

TEST(CardStyle, DisplayTextIndentsFirstLinesAndShowsThePlaceholder) {
  RavelNode n("a", QStringLiteral("A\n  B\n\nC"));
  n.firstLineIndent = 2;
  EXPECT_EQ(displayText(n).markup, QStringLiteral("\u3000\u3000A\n  B\n\n\u3000\u3000C"));
  RavelNode empty("e", QString());
  EXPECT_TRUE(displayText(empty).placeholder);
  EXPECT_EQ(displayText(empty).markup, kNodePlaceholder);
  empty.imageUrl = QStringLiteral("/tmp/x.png");
  EXPECT_TRUE(displayText(empty).markup.isEmpty());
}

// Text 7 px a character, lines as tall as the node's line height.
class FakeText : public TextMeasure {
 public:
  QSizeF measure(const QString& markup, const NodeFontSpec& font, double maxWidth) override {
    const QStringList lines = markup.split(QLatin1Char('\n'));
    double w = 0;
    int count = 0;
    for (const QString& l : lines) {
      double lw = 7.0 * l.size();
      int wraps = 1;
      if (maxWidth > 0 && lw > maxWidth) {
        wraps = static_cast<int>(std::ceil(lw / maxWidth));
        lw = maxWidth;
      }
      w = std::max(w, lw);
      count += wraps;
    }
    return {w, count * font.linePx()};
  }
  QSizeF plainSize(const QString& text, const QFont&) override { return {6.0 * text.size(), 12}; }
};

class FakeContent : public CardContent {
 public:
  Picture pic;
  Picture picture(const RavelNode&) override { return pic; }
  Formula formula(const QString&, double) override { return {true, QSizeF(50, 20), QString()}; }
  quint64 stamp(const RavelNode&) override { return 0; }
};

TEST(CardMeasure, SizesFollowTheCardsComposition) {
  FakeText text;
  FakeContent content;
  CardMeasurer m(text, content);
  RavelNode n("a", QString());
  CardParts p = m.measure(n, {});
  // The placeholder, 21 + 8 px wide, in 12 + 1.5 px on each side: the minimum card.
  EXPECT_EQ(p.size, QSizeF(120, 44));
  EXPECT_TRUE(p.placeholder);
  EXPECT_EQ(p.text.size(), QSizeF(29, 17.5));
  EXPECT_DOUBLE_EQ(p.text.center().y(), 22);  // centred in the card
  // A picture of unset height while it loads, and no text part: the estimated card, its
  // placeholder narrowed into it.
  n.imageUrl = QStringLiteral("https://example.org/a.png");
  p = m.measure(n, {});
  EXPECT_TRUE(p.text.isNull());
  EXPECT_EQ(p.picture.size(), QSizeF(140 - 27, 122));
  EXPECT_EQ(p.size, QSizeF(140, 44 + 120 + 12));
  // Selected on a writable map: the toolbar above the picture.
  p = m.measure(n, {false, true, true, std::nullopt});
  EXPECT_EQ(p.toolbarItems.size(), 4u);
  EXPECT_DOUBLE_EQ(p.picture.top() - p.pictureToolbar.bottom(), 6);
  // A fixed width wraps the text inside it.
  RavelNode wide("w", QString(100, QLatin1Char('x')));
  wide.customWidth = 300;
  p = m.measure(wide, {});
  EXPECT_DOUBLE_EQ(p.size.width(), 300);
  EXPECT_DOUBLE_EQ(p.text.width(), 300 - 27);
  EXPECT_DOUBLE_EQ(p.text.height(), 3 * 17.5);
  // Badges: to-do box, link mark, two chips in one row, 4 px apart.
  RavelNode b("b", QStringLiteral("title"));
  b.isTodo = true;
  b.hyperlink = QStringLiteral("https://example.org");
  b.tags = {QStringLiteral("重点"), QStringLiteral("考点")};
  p = m.measure(b, {});
  EXPECT_EQ(p.todo.size(), QSizeF(14, 14));
  EXPECT_DOUBLE_EQ(p.link.left(), p.todo.right() + 4);
  ASSERT_EQ(p.tags.size(), 2u);
  EXPECT_EQ(p.tags[0].size(), QSizeF(22, 15));
  EXPECT_DOUBLE_EQ(p.badges.top() - p.text.bottom(), 4);
  // A root with a voice memo and a formula.
  RavelNode r("r", QStringLiteral("root"));
  r.voiceMemoPath = QStringLiteral("/tmp/memo.m4a");
  r.equation = QStringLiteral("E=mc^2");
  p = m.measure(r, {true, false, true, std::nullopt});
  EXPECT_EQ(p.formula.size(), QSizeF(50, 20));
  EXPECT_DOUBLE_EQ(p.voice.top() - p.formula.bottom(), 8);
  EXPECT_DOUBLE_EQ(p.formula.center().x(), p.size.width() / 2);  // centred for a root
}

// Until its picture has loaded a card measures what the layout estimates for a picture card
// (at least 140 wide; the text card plus the picture's height and 12, or 38 with the
// toolbar), so that it keeps its place when the picture arrives; the loading box fits inside.
TEST(CardMeasure, ALoadingPictureCardHasTheEstimatedSize) {
  FakeText text;
  FakeContent content;
  CardMeasurer m(text, content);
  RavelNode n("a", QStringLiteral("急性心肌梗死"));  // 42 × 17.5
  n.imageUrl = QStringLiteral("https://example.org/a.png");
  CardParts p = m.measure(n, {});
  EXPECT_EQ(p.size, QSizeF(140, 176));
  EXPECT_EQ(p.picture.height(), 122) << "the placeholder is as high as the picture";
  EXPECT_TRUE(QRectF(QPointF(0, 0), p.size).contains(p.picture));
  EXPECT_TRUE(QRectF(QPointF(0, 0), p.size).contains(p.text));
  EXPECT_GE(p.picture.top(), p.text.bottom());
  // Selected on a writable map: the toolbar's room; the card is as wide as the toolbar.
  p = m.measure(n, {false, true, true, std::nullopt});
  EXPECT_DOUBLE_EQ(p.size.height(), 44 + 120 + 38);
  EXPECT_GE(p.size.width(), 140);
  EXPECT_TRUE(QRectF(QPointF(0, 0), p.size).contains(p.pictureToolbar));
  EXPECT_GE(p.pictureToolbar.top(), p.text.bottom());
  // A taller picture and a long text widen and heighten it as the estimate does.
  n.imageHeight = 200;
  n.text = QString(40, QLatin1Char('x'));  // 280 wide
  p = m.measure(n, {});
  EXPECT_DOUBLE_EQ(p.size.height(), 44 + 200 + 12);
  EXPECT_GE(p.size.width(), 280 + 30);
  EXPECT_EQ(p.picture.height(), 202);
  // Once loaded the picture decides: its own width at its height.
  content.pic = {CardContent::PictureState::ready, QSizeF(400, 200)};
  p = m.measure(n, {});
  EXPECT_EQ(p.picture.size(), QSizeF(402, 202));
}

TEST(CardMeasure, PictureSizeClasses) {
  EXPECT_EQ(pictureSizeLabel(139), QStringLiteral("小图"));
  EXPECT_DOUBLE_EQ(nextPictureHeight(139), 180);
  EXPECT_EQ(pictureSizeLabel(180), QStringLiteral("中图"));
  EXPECT_DOUBLE_EQ(nextPictureHeight(180), 260);
  EXPECT_EQ(pictureSizeLabel(260), QStringLiteral("大图"));
  EXPECT_DOUBLE_EQ(nextPictureHeight(260), 100);
  // A ready picture keeps its aspect at its height, narrowed into a fixed-width card.
  const CardContent::Picture ready{CardContent::PictureState::ready, QSizeF(400, 200)};
  EXPECT_EQ(pictureBoxSize(ready, 120, std::nullopt), QSizeF(240, 120));
  EXPECT_EQ(pictureBoxSize(ready, 120, 100.0), QSizeF(100, 120));
  EXPECT_EQ(pictureBoxSize({CardContent::PictureState::elsewhere, {}}, 120, std::nullopt), QSizeF(170, 90));
}

// A full text cache lets the least recently used size go, one at a time, never all at once;
// its room follows the map's size.
TEST(CardMeasure, TextCacheKeepsRecentSizesWhenFull) {
  struct Case {
    const char* name;
    qsizetype topics;
    int room;
  };
  const Case cases[] = {
      {"small map: the default room", 100, QtTextMeasure::kCacheLimit},
      {"large map: room for each topic twice", 15000, 30000},
  };
  NodeFontSpec font;
  font.font.setPixelSize(14);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QtTextMeasure m;
    m.fitToMap(c.topics);
    EXPECT_EQ(m.capacity(), c.room);
    for (int i = 0; i < c.room; ++i) m.measure(QString::number(i), font, -1);
    EXPECT_EQ(m.cacheSize(), c.room);
    m.measure(QStringLiteral("0"), font, -1);  // the oldest, used again
    m.measure(QStringLiteral("one more"), font, -1);
    EXPECT_EQ(m.cacheSize(), c.room);
    EXPECT_TRUE(m.holds(QStringLiteral("0"), font, -1));
    EXPECT_FALSE(m.holds(QStringLiteral("1"), font, -1));  // now the least recently used
    EXPECT_TRUE(m.holds(QStringLiteral("2"), font, -1));
    EXPECT_TRUE(m.holds(QString::number(c.room - 1), font, -1));
    EXPECT_TRUE(m.holds(QStringLiteral("one more"), font, -1));
  }
  // Lines are as tall as the forced line height, whatever their inline sizes.
  QtTextMeasure m;
  EXPECT_DOUBLE_EQ(m.measure(QStringLiteral("<font size=\"40\">A</font>\nb"), font, -1).height(), 2 * 17.5);
}

// The fonts a layout's own card fonts give are those of nodeFont() and cardLabelFont() for every
// style, each asked for after the others: a style that differs in one field gets a font of
// its own.
TEST(CardMeasure, CardFontsAreTheFontsOfEachStyle) {
  struct Case {
    const char* name;
    std::function<void(RavelNode&)> style;
    bool rootOrFloating = false;
  };
  const Case cases[] = {
      {"plain", [](RavelNode&) {}},
      {"family", [](RavelNode& n) { n.fontFamily = QStringLiteral("Noto Serif CJK SC"); }},
      {"empty family", [](RavelNode& n) { n.fontFamily = QString(); }},
      {"size", [](RavelNode& n) { n.fontSize = 20; }},
      {"half size", [](RavelNode& n) { n.fontSize = 20.4; }},
      {"no size", [](RavelNode& n) { n.fontSize = 0; }},
      {"line height", [](RavelNode& n) { n.lineHeight = 1.6; }},
      {"letter spacing", [](RavelNode& n) { n.letterSpacing = 2; }},
      {"no letter spacing", [](RavelNode& n) { n.letterSpacing = 0; }},
      {"bold", [](RavelNode& n) { n.isBold = true; }},
      {"root", [](RavelNode&) {}, true},
      {"bold root", [](RavelNode& n) { n.isBold = true; }, true},
      {"italic", [](RavelNode& n) { n.isItalic = true; }},
      {"underline", [](RavelNode& n) { n.isUnderline = true; }},
      {"strike", [](RavelNode& n) { n.isStrikethrough = true; }},
      {"all", [](RavelNode& n) {
         n.fontFamily = QStringLiteral("Noto Serif CJK SC");
         n.fontSize = 18;
         n.lineHeight = 1.5;
         n.letterSpacing = 1;
         n.isBold = n.isItalic = n.isUnderline = n.isStrikethrough = true;
       }},
  };
  CardFonts fonts;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (round ? " (again)" : ""));
      RavelNode n("n", "x");
      c.style(n);
      const NodeFontSpec made = fonts.node(n, c.rootOrFloating), expected = nodeFont(n, c.rootOrFloating);
      EXPECT_TRUE(made.font == expected.font);
      EXPECT_EQ(made.font.resolveMask(), expected.font.resolveMask());
      EXPECT_EQ(made.fontSize, expected.fontSize);
      EXPECT_EQ(made.lineHeight, expected.lineHeight);
    }
    for (double px : {10.0, 11.0, 12.0, 12.4, 14.0}) {
      for (int weight : {400, 700}) {
        SCOPED_TRACE(std::to_string(px) + " px, weight " + std::to_string(weight));
        const QFont made = fonts.label(px, weight), expected = cardLabelFont(px, weight);
        EXPECT_TRUE(made == expected);
        EXPECT_EQ(made.resolveMask(), expected.resolveMask());
      }
    }
  }
}

// Measures through a canvas's measure and counts the texts it had to lay out itself.
class MissCounter : public TextMeasure {
 public:
  explicit MissCounter(QtTextMeasure& inner) : inner_(inner) {}
  QSizeF measure(const QString& markup, const NodeFontSpec& font, double maxWidth) override {
    if (!inner_.holds(markup, font, maxWidth)) ++misses;
    return inner_.measure(markup, font, maxWidth);
  }
  QSizeF plainSize(const QString& text, const QFont& font) override { return inner_.plainSize(text, font); }
  int misses = 0;

 private:
  QtTextMeasure& inner_;
};

// Texts measured ahead on workers are the ones the first layout asks for, with the sizes it
// would measure itself: the layout runs without measuring a text and places every card alike.
// Thirty chapters of seventy topics, some of fixed width, the last chapter folded.
MindMapDocument chapterMap() {
  MindMapDocument doc;
  doc.rootNode = RavelNode("root", "心血管系统 **root**");
  for (int i = 0; i < 30; ++i) {
    RavelNode branch("b" + QString::number(i), "第 " + QString::number(i) + " 章\n循环");
    if (i % 7 == 0) branch.customWidth = 160;
    if (i == 29) branch.isExpanded = false;  // its topics are not shown
    for (int j = 0; j < 70; ++j) {
      RavelNode leaf("l" + QString::number(i) + "_" + QString::number(j),
                     j % 5 == 0 ? QString("*ACE* inhibitor %1").arg(j) : QString("topic %1-%2 血压").arg(i).arg(j));
      if (j % 11 == 0) leaf.customWidth = 130;
      branch.children.push_back(std::move(leaf));
    }
    doc.rootNode.children.push_back(std::move(branch));
  }
  doc.floatingNodes.push_back(RavelNode("f", "floating 浮动"));
  return doc;
}

TEST(CardMeasure, TextsMeasuredAheadServeTheFirstLayoutUnchanged) {
  const MindMapDocument doc = chapterMap();
  base::Lane lane(QStringLiteral("layout"), 2);
  QtTextMeasure ahead;
  ASSERT_TRUE(measureCardTextsAhead(doc, ahead, &lane, 2));
  EXPECT_FALSE(measureCardTextsAhead(doc, ahead, &lane, 2, 1000000));  // too few cards for that bound

  FakeContent content;
  QtTextMeasure adopted, fresh;
  adopted.adopt(ahead);
  MissCounter adoptedCount(adopted), freshCount(fresh);
  CardMeasurer adoptedSizer(adoptedCount, content), freshSizer(freshCount, content);
  TreeLayout withAhead(adoptedSizer), without(freshSizer);
  withAhead.update(doc, LayoutState{});
  without.update(doc, LayoutState{});
  EXPECT_EQ(adoptedCount.misses, 0);
  EXPECT_GT(freshCount.misses, 1000);  // distinct texts of the shown topics
  // Same geometry: the blocks' sizes, the trees' and every card's.
  ASSERT_TRUE(withAhead.root() && without.root());
  EXPECT_EQ(withAhead.root()->size, without.root()->size);
  EXPECT_EQ(withAhead.floating().size(), 1u);
  EXPECT_EQ(withAhead.floating()[0]->size, without.floating()[0]->size);
  for (const RavelNode& branch : doc.rootNode.children) {
    for (const RavelNode& leaf : branch.children) {
      CardState state;
      const auto request = cardTextRequest(leaf, state);
      ASSERT_TRUE(request);
      EXPECT_EQ(adopted.measure(request->shown.markup, request->font, request->maxWidth),
                fresh.measure(request->shown.markup, request->font, request->maxWidth));
    }
  }
}

// A measure that counts the texts it had to lay out itself and hands texts to be measured
// ahead on to the canvas's measure.
class AheadCounter : public TextMeasure {
 public:
  explicit AheadCounter(QtTextMeasure& inner) : inner_(inner) {}
  QSizeF measure(const QString& markup, const NodeFontSpec& font, double maxWidth) override {
    if (!inner_.holds(markup, font, maxWidth)) ++misses;
    return inner_.measure(markup, font, maxWidth);
  }
  QSizeF plainSize(const QString& text, const QFont& font) override { return inner_.plainSize(text, font); }
  void measureAhead(std::vector<TextRequest> requests, base::Lane* lane, int helpers) override {
    ++aheadRuns;
    inner_.measureAhead(std::move(requests), lane, helpers);
  }
  int misses = 0;
  int aheadRuns = 0;

 private:
  QtTextMeasure& inner_;
};

// Every fifth topic carries an annotation column of one text card, measured through the
// same measure (as the canvas's cards are).
class AnnotatedContent : public FakeContent {
 public:
  explicit AnnotatedContent(TextMeasure& text) : text_(text) {}
  QSizeF annotationColumn(const RavelNode& node) override {
    if (!annotated(node)) return {};
    const TextRequest r = request(node);
    return text_.measure(r.markup, r.font, r.maxWidth);
  }
  void annotationTexts(const RavelNode& node, std::vector<TextRequest>& out) override {
    if (annotated(node)) out.push_back(request(node));
  }
  static void annotate(MindMapDocument& doc) {
    for (RavelNode& branch : doc.rootNode.children)
      for (size_t j = 0; j < branch.children.size(); j += 5)
        branch.children[j].qeltAnnotations.push_back(QeltAnnotation::create(QeltType::tesk, "note"));
  }

 private:
  static bool annotated(const RavelNode& node) { return !node.qeltAnnotations.empty(); }
  static TextRequest request(const RavelNode& node) {
    return {"注释 " + node.text, nodeFont(node, false), 200};
  }
  TextMeasure& text_;
};

// A layout made from nothing measures every shown card's texts and annotation texts ahead,
// shared with its lane (a stopped lane leaves them all to the laying thread), so its walk
// measures none itself; the cards are those measured one by one, and a later walk over kept
// blocks measures nothing ahead again.
TEST(CardMeasure, ALayoutFromNothingMeasuresItsTextsAheadWithItsLane) {
  MindMapDocument doc = chapterMap();
  AnnotatedContent::annotate(doc);
  QtTextMeasure plainSizes;
  AnnotatedContent plainContent(plainSizes);
  CardMeasurer plainSizer(plainSizes, plainContent);
  TreeLayout plain(plainSizer);
  plain.update(doc, LayoutState{});
  ASSERT_TRUE(plain.root());

  base::Lane open(QStringLiteral("layout"), 3), stopped(QStringLiteral("layout"), 3);
  stopped.stop();
  const struct {
    const char* name;
    base::Lane* lane;
  } cases[] = {{"on a lane", &open}, {"a stopped lane", &stopped}, {"no lane", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QtTextMeasure sizes;
    AheadCounter counter(sizes);
    AnnotatedContent content(counter);
    CardMeasurer sizer(counter, content, nullptr, c.lane);
    TreeLayout layout(sizer);
    layout.update(doc, LayoutState{});
    EXPECT_EQ(counter.aheadRuns, 1);
    EXPECT_EQ(counter.misses, 0);
    ASSERT_TRUE(layout.root());
    EXPECT_EQ(layout.root()->size, plain.root()->size);
    ASSERT_EQ(layout.floating().size(), 1u);
    EXPECT_EQ(layout.floating()[0]->size, plain.floating()[0]->size);
    for (const RavelNode& branch : doc.rootNode.children) {
      for (const RavelNode& leaf : branch.children) {
        const auto request = cardTextRequest(leaf, CardState{});
        ASSERT_TRUE(request);
        EXPECT_EQ(sizes.measure(request->shown.markup, request->font, request->maxWidth),
                  plainSizes.measure(request->shown.markup, request->font, request->maxWidth));
        if (leaf.qeltAnnotations.empty()) continue;
        EXPECT_EQ(content.annotationColumn(leaf), plainContent.annotationColumn(leaf));
      }
    }
    doc.rootNode.children[3].children[4].text = "改过 changed";
    layout.update(doc, LayoutState{});
    EXPECT_EQ(counter.aheadRuns, 1);
    EXPECT_EQ(layout.lastStats().built, 3);  // the topic, its chapter and the root
    doc.rootNode.children[3].children[4].text = "topic 3-4 血压";
  }
}

}  // namespace
}  // namespace hz::mindmap
