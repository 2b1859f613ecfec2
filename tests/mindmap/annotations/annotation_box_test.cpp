#include "base/lanes.h"
#include "mindmap/annotations/annotation_box.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables/table_measure.h"

#include "layout_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hz::mindmap {
namespace {

// Text sizes worked out by hand: 10 units a character, wrapped at the width given, every
// line one line height.
class GridMeasure : public TextMeasure {
 public:
  int calls = 0;
  QSizeF measure(const QString& markup, const NodeFontSpec& font, double maxWidth) override {
    ++calls;
    const double natural = 10.0 * markup.size();
    if (maxWidth < 0 || natural <= maxWidth) return {natural, font.linePx()};
    return {maxWidth, std::ceil(natural / maxWidth) * font.linePx()};
  }
  QSizeF plainSize(const QString& text, const QFont&) override { return {10.0 * text.size(), 16}; }
};

QeltAnnotation card(const QString& id, QeltType type, const QString& content) { return {id, type, content}; }

RavelNode topic(const QString& id, std::vector<QeltAnnotation> cards) {
  RavelNode n(id, id);
  n.qeltAnnotations = std::move(cards);
  return n;
}

TEST(AnnotationBox, CardsStackInAColumnWithTheirMeasuredSizes) {
  GridMeasure text;
  AnnotationPlainText plain;
  // A logic chip alone: 76 × 28 inside the box's 4 and 1 of padding.
  EXPECT_EQ(computeAnnotationBox(topic("a", {card("r", QeltType::ravel, "")}), text, plain).size, QSizeF(84, 30));

  // "abcd" at 15 px: 40 wide, one line of 18.75; the card 50.5 × 21.75. An empty card
  // measures its placeholder "点击输入..." (7 characters).
  const RavelNode n = topic("n", {card("v", QeltType::vok, "  abcd  "), card("k", QeltType::kivrel, ""),
                                  card("r", QeltType::ravel, "")});
  const AnnotationBoxGeometry box = computeAnnotationBox(n, text, plain);
  ASSERT_EQ(box.cards.size(), 3u);
  EXPECT_EQ(box.cards[0].rect, QRectF(4, 1, 50.5, 21.75));
  EXPECT_FALSE(box.cards[0].placeholder);
  EXPECT_TRUE(box.cards[1].placeholder);
  EXPECT_EQ(box.cards[1].rect, QRectF(4, 22.75, 80.5, 21.75));
  EXPECT_EQ(box.cards[2].rect, QRectF(4, 44.5, 76, 28));
  EXPECT_EQ(box.size, QSizeF(88.5, 73.5));
  EXPECT_EQ(box.cardAt(QPointF(10, 30)), 1);
  EXPECT_EQ(box.cardAt(QPointF(2, 30)), -1);

  // The text being typed is measured untrimmed.
  const AnnotationBoxGeometry edited = computeAnnotationBox(n, text, plain, {"v", false});
  EXPECT_EQ(edited.cards[0].rect.width(), 90.5);
}

TEST(AnnotationBox, AFixedWidthWrapsTextsWithinItsLimit) {
  struct Case {
    std::optional<double> width;
    double limit;
  };
  for (const Case& c : {Case{std::nullopt, 220}, Case{100, 88}, Case{40, 60}, Case{3000, 2000}}) {
    RavelNode n = topic("n", {card("v", QeltType::vok, QString(40, QLatin1Char('x')))});
    n.qeltCustomWidth = c.width;
    EXPECT_EQ(annotationTextWidthLimit(n), c.limit);
    GridMeasure text;
    AnnotationPlainText plain;
    const AnnotationBoxGeometry box = computeAnnotationBox(n, text, plain);
    // 400 units of text wrap at the limit less 2.5.
    EXPECT_EQ(box.cards[0].rect.height(), std::ceil(400 / (c.limit - 2.5)) * 18.75 + 3) << c.limit;
    if (c.width) {
      EXPECT_EQ(box.size.width(), *c.width);
    }
  }
  // A fixed height is the box's height whatever the cards need.
  RavelNode n = topic("n", {card("r", QeltType::ravel, "")});
  n.qeltCustomHeight = 12;
  GridMeasure text;
  AnnotationPlainText plain;
  const AnnotationBoxGeometry cut = computeAnnotationBox(n, text, plain);
  EXPECT_EQ(cut.size, QSizeF(84, 12));
  // What it hides scrolls: 30 of cards in 12, so up to 18.
  EXPECT_EQ(cut.contentHeight, 30);
  for (auto [offset, kept] : {std::pair{-5.0, 0.0}, {7.0, 7.0}, {40.0, 18.0}}) EXPECT_EQ(cut.clampScroll(offset), kept);
  n.qeltCustomHeight = 50;
  EXPECT_EQ(computeAnnotationBox(n, text, plain).clampScroll(10), 0);
}

TEST(AnnotationBox, AFixedWidthFlowsCardsSideBySideInWrappingRuns) {
  // "abcd" 50.5 × 21.75, a logic chip 76 × 28, "ab" 48 (the narrowest card) × 21.75.
  struct Case {
    std::optional<double> width;
    std::vector<QPointF> at;
    QSizeF size;
  };
  const Case cases[] = {
      // Without a fixed width: one below the other, as wide as the widest card.
      {std::nullopt, {{4, 1}, {4, 22.75}, {4, 50.75}}, {84, 73.5}},
      // 150: two fit in the first run (8 apart); the third wraps 4 below the taller chip.
      {150, {{4, 1}, {62.5, 1}, {4, 33}}, {150, 55.75}},
      // 300: all in one run.
      {300, {{4, 1}, {62.5, 1}, {146.5, 1}}, {300, 30}},
      // 60: each card a run of its own, however narrow the box.
      {60, {{4, 1}, {4, 26.75}, {4, 58.75}}, {60, 81.5}},
  };
  for (const Case& c : cases) {
    RavelNode n = topic("n", {card("v", QeltType::vok, "abcd"), card("r", QeltType::ravel, ""),
                              card("k", QeltType::kivrel, "ab")});
    n.qeltCustomWidth = c.width;
    GridMeasure text;
    AnnotationPlainText plain;
    const AnnotationBoxGeometry box = computeAnnotationBox(n, text, plain);
    ASSERT_EQ(box.cards.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(box.cards[i].rect.topLeft(), c.at[i]) << c.width.value_or(0) << " #" << i;
    EXPECT_EQ(box.size, c.size) << c.width.value_or(0);
    // A text card's text moves with its card.
    EXPECT_EQ(box.cards[2].text.topLeft(), c.at[2] + QPointF(4, 1.5));
  }
}

TEST(AnnotationBox, StyleTakesTheCardThenTheTopicThenTheDefault) {
  RavelNode n = topic("n", {card("v", QeltType::vok, "x")});
  EXPECT_EQ(annotationCardStyle(n, n.qeltAnnotations[0]).fontSize, 15);
  EXPECT_EQ(annotationCardStyle(n, n.qeltAnnotations[0]).color(QeltType::vok, false), withAlpha(0xFF2563EB, 0.95));
  n.qeltFontSize = 20;
  n.qeltTextAlign = QStringLiteral("center");
  EXPECT_EQ(annotationCardStyle(n, n.qeltAnnotations[0]).fontSize, 20);
  EXPECT_EQ(annotationCardStyle(n, n.qeltAnnotations[0]).alignment, Qt::AlignHCenter);
  n.qeltAnnotations[0].fontSize = 11;
  n.qeltAnnotations[0].textAlign = QStringLiteral("diagonal");
  EXPECT_EQ(annotationCardStyle(n, n.qeltAnnotations[0]).fontSize, 11);
  EXPECT_EQ(annotationCardStyle(n, n.qeltAnnotations[0]).alignment, Qt::AlignLeft);
  EXPECT_EQ(annotationKindColor(QeltType::tesk, true), 0xFF34D399u);
  EXPECT_EQ(annotationKindColor(QeltType::ravel, false), 0xFF7C3AEDu);
}

TEST(AnnotationBox, TableCardsTakeTheirColumnWidths) {
  RavelNode n = topic("n", {card("t", QeltType::tesk, "")});
  n.qeltAnnotations[0].tableData = QStringLiteral(R"({"colWidths":[100,150.5],"columns":[{"title":"a"},{"title":"b"}],"rows":[{},{},{}]})");
  GridMeasure text;
  AnnotationPlainText plain;
  const AnnotationBoxGeometry box = computeAnnotationBox(n, text, plain);
  ASSERT_EQ(box.cards.size(), 1u);
  EXPECT_EQ(box.cards[0].form, AnnotationCardGeometry::Form::table);
  // The table's room is its widths plus its frame (6); the box adds its padding (8).
  EXPECT_EQ(box.size.width(), 250.5 + 6 + 8);
  // A fixed width narrower than the table leaves the table whole.
  n.qeltCustomWidth = 100;
  EXPECT_EQ(computeAnnotationBox(n, text, plain).size.width(), 250.5 + 6 + 8);
  // A Markdown pipe table in the text counts as a table too.
  RavelNode md = topic("m", {card("t", QeltType::vok, "| a | b |\n|---|---|\n| 1 | 2 |")});
  EXPECT_EQ(computeAnnotationBox(md, text, plain).cards[0].form, AnnotationCardGeometry::Form::table);
}

TEST(AnnotationBox, MeasurerKeepsABoxUntilWhatItDependsOnChanges) {
  GridMeasure text;
  AnnotationBoxMeasurer measurer(text);
  RavelNode n = topic("n", {card("v", QeltType::vok, "ab")});
  const QSizeF first = measurer.size(n, {});
  EXPECT_EQ(measurer.size(n, {}), first);
  EXPECT_EQ(measurer.computed(), 1);
  for (auto change : std::vector<std::function<void(RavelNode&)>>{
           [](RavelNode& x) { x.qeltAnnotations[0].content = "abc"; },
           [](RavelNode& x) { x.qeltAnnotations[0].type = QeltType::ravel; },
           [](RavelNode& x) { x.qeltFontSize = 30; },
           [](RavelNode& x) { x.qeltAnnotations[0].isBold = true; },
       }) {
    const int before = measurer.computed();
    change(n);
    measurer.size(n, {});
    EXPECT_EQ(measurer.computed(), before + 1);
  }
  // A table being edited is measured on every call.
  RavelNode t = topic("t", {card("x", QeltType::tesk, "")});
  t.qeltAnnotations[0].tableData = newAnnotationTableJson();
  const int before = measurer.computed();
  measurer.size(t, {"x", true});
  measurer.size(t, {"x", true});
  EXPECT_EQ(measurer.computed(), before + 2);
}

// The column beside its topic, through the layout with the real measurer.
struct CardsLaid : test::Laid {
  GridMeasure text;
  AnnotationBoxMeasurer measurer{text};
  struct Sizer : test::FixedSizer {
    AnnotationBoxMeasurer* m = nullptr;
    QSizeF annotationColumn(const RavelNode& node) override { return m->size(node, {}); }
  } cards;
  TreeLayout cardLayout{cards};
  CardsLaid() { cards.m = &measurer; }
  void lay(const MindMapDocument& doc) {
    cardLayout.update(doc, state);
    scene.rebuild(doc, cardLayout);
  }
  QRectF column(const QString& id) const {
    const int i = scene.cardIndex(id);
    const SceneCard& c = scene.cards()[static_cast<size_t>(i)];
    return c.block->annotation.translated(c.origin);
  }
};

TEST(AnnotationBox, ColumnStandsRightAboveOrBelowItsTopic) {
  struct Case {
    std::optional<QString> position;
    QPointF columnFromCard;  // column top-left less card top-left
  };
  // Card 100 × 40, column 84 × 30 (a logic chip).
  for (const Case& c : {Case{std::nullopt, QPointF(108, 5)}, Case{QStringLiteral("right"), QPointF(108, 5)},
                        Case{QStringLiteral("top"), QPointF(8, -34)}, Case{QStringLiteral("bottom"), QPointF(8, 44)}}) {
    RavelNode root = test::node("root");
    root.qeltAnnotations = {card("r", QeltType::ravel, "")};
    root.qeltPosition = c.position;
    CardsLaid laid;
    laid.lay(test::documentOf(root, MindMapLayout::right));
    const QRectF cardRect = laid.card("root"), col = laid.column("root");
    EXPECT_EQ(col.size(), QSizeF(84, 30));
    EXPECT_EQ(col.topLeft() - cardRect.topLeft(), c.columnFromCard) << c.position.value_or("none").toStdString();
  }
}

TEST(AnnotationBox, ChangedCardTextLaysTheTopicOutAgain) {
  RavelNode root = test::node("root", {test::node("a"), test::node("b")});
  root.children[0].qeltAnnotations = {card("v", QeltType::vok, "abcd")};
  MindMapDocument doc = test::documentOf(root, MindMapLayout::right);
  CardsLaid laid;
  laid.lay(doc);
  const double before = laid.column("a").width();
  laid.lay(doc);
  EXPECT_EQ(laid.cardLayout.lastStats().built, 0);
  // Same number of cards, longer text: the topic and its ancestors are built again.
  doc.rootNode.children[0].qeltAnnotations[0].content = "abcdefghij";
  laid.lay(doc);
  EXPECT_EQ(laid.cardLayout.lastStats().built, 2);
  EXPECT_EQ(laid.column("a").width(), before + 60);
  // The topic's box setting alone does too.
  doc.rootNode.children[0].qeltFontSize = 30;
  laid.lay(doc);
  EXPECT_EQ(laid.cardLayout.lastStats().built, 2);
}

// Records each text a box asks for, in the order asked.
class RecordingMeasure : public GridMeasure {
 public:
  std::vector<TextRequest> asked;
  QSizeF measure(const QString& markup, const NodeFontSpec& font, double maxWidth) override {
    asked.push_back({markup, font, maxWidth});
    return GridMeasure::measure(markup, font, maxWidth);
  }
};

TEST(AnnotationBox, TextsMeasuredAheadAreTheOnesTheBoxAsksFor) {
  QeltAnnotation styled = card("s", QeltType::tesk, "**粗**体 与 $x$");
  styled.fontSize = 20;
  styled.isBold = true;
  styled.fontFamily = QStringLiteral("Serif");
  QeltAnnotation table = card("t", QeltType::tesk, "");
  table.tableData = QStringLiteral(R"({"columns":[{"title":"a"}],"rows":[{}]})");
  RavelNode fixed = topic("f", {card("v", QeltType::vok, "  两端有空格  "), card("e", QeltType::kivrel, "   ")});
  fixed.qeltCustomWidth = 150;
  RavelNode topicStyled = topic("d", {card("v", QeltType::vok, "text")});
  topicStyled.qeltFontSize = 11;
  topicStyled.qeltLineHeight = 1.6;
  topicStyled.qeltIsItalic = true;
  const RavelNode cases[] = {
      topic("plain", {card("v", QeltType::vok, "abcd")}),
      topic("mixed", {card("r", QeltType::ravel, ""), styled, table, card("k", QeltType::kivrel, "")}),
      fixed,
      topicStyled,
      topic("none", {}),
  };
  for (const RavelNode& n : cases) {
    SCOPED_TRACE(n.id.toStdString());
    RecordingMeasure text;
    AnnotationPlainText plain;
    computeAnnotationBox(n, text, plain);
    std::vector<TextRequest> ahead;
    collectAnnotationTextRequests(n, plain, ahead);
    ASSERT_EQ(ahead.size(), text.asked.size());
    for (size_t i = 0; i < ahead.size(); ++i) {
      EXPECT_EQ(ahead[i].markup, text.asked[i].markup);
      EXPECT_EQ(ahead[i].font.font, text.asked[i].font.font);
      EXPECT_EQ(ahead[i].font.linePx(), text.asked[i].font.linePx());
      EXPECT_EQ(ahead[i].maxWidth, text.asked[i].maxWidth);
    }
  }
}

TEST(AnnotationBox, TableSizesMeasuredAheadMatchTheTablesMeasuredDirectly) {
  auto tableCard = [](const QString& data, std::optional<double> size, bool bold) {
    QeltAnnotation a = card("t", QeltType::tesk, "");
    a.tableData = data;
    a.fontSize = size;
    a.isBold = bold;
    return a;
  };
  // Six tables, each in three fonts (each font its own size), and one that does not read
  // (drawn as the fallback table): enough to be spread over workers.
  std::vector<QeltAnnotation> cards;
  for (int t = 0; t < 6; ++t) {
    QString rows;
    for (int r = 0; r <= t; ++r) rows += QStringLiteral(R"(%1{"0":"第%2行：一段较长的文字，换行后行高随之变化","1":"短"})").arg(r ? "," : "").arg(r);
    const QString source = QStringLiteral(R"({"columns":[{"title":"**要点**"},{"title":"b"}],"rows":[%1]})").arg(rows);
    cards.push_back(tableCard(source, std::nullopt, false));
    cards.push_back(tableCard(source, 18, false));
    cards.push_back(tableCard(source, 18, true));
  }
  cards.push_back(tableCard(QStringLiteral("{not json"), 14, false));
  const RavelNode n = topic("n", {});
  // One size known already: the rest are measured ahead.
  const QSizeF known = tableCardSize(n, cards[4]);
  std::vector<TableCardRef> refs;
  for (const QeltAnnotation& a : cards) refs.push_back({&n, &a});
  hz::base::Lane lane(QStringLiteral("layout"), 2);
  measureTableCardsAhead(refs, 3, &lane);
  std::vector<QSizeF> direct;
  for (const QeltAnnotation& a : cards) {
    const std::optional<AnnotationTable> parsed = AnnotationTable::parse(a);
    direct.push_back(measureAnnotationTable(parsed ? *parsed : fallbackAnnotationTable(), tableFontFor(a, n)));
    EXPECT_EQ(tableCardSize(n, a), direct.back());
  }
  EXPECT_EQ(known, direct[4]);
  EXPECT_NE(direct[0], direct[1]);
  EXPECT_NE(direct[0], direct[3]);
}

}  // namespace
}  // namespace hz::mindmap
