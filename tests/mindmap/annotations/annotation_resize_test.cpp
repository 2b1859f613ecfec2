#include "mindmap/annotations/annotation_resize.h"

#include <gtest/gtest.h>

namespace hz::mindmap::boxresize {
namespace {

// A box of 200 × 100 holding a text card at (4, 1, 80 × 30), a table card at (4, 40,
// 150 × 50) and a logic chip.
AnnotationBoxGeometry sampleBox() {
  AnnotationBoxGeometry box;
  box.size = {200, 100};
  AnnotationCardGeometry text;
  text.id = QStringLiteral("t");
  text.rect = QRectF(4, 1, 80, 30);
  AnnotationCardGeometry table;
  table.id = QStringLiteral("b");
  table.form = AnnotationCardGeometry::Form::table;
  table.rect = QRectF(4, 40, 150, 50);
  AnnotationCardGeometry chip;
  chip.id = QStringLiteral("r");
  chip.form = AnnotationCardGeometry::Form::ravel;
  chip.rect = QRectF(90, 1, 76, 28);
  box.cards = {text, table, chip};
  return box;
}

TEST(BoxResize, HandlesAreFoundWhereTheirAreasReach) {
  const AnnotationBoxGeometry box = sampleBox();
  struct Case {
    QPointF at;
    bool boxHandles, cardHandles;
    int edited;
    Handle handle;
    int card;
  };
  const Case cases[] = {
      // The right edge: 8 inside to 6 outside, from the top to 12 above the bottom.
      {{193, 50}, true, false, -1, Handle::right, -1},
      {{205.5, 0.5}, true, false, -1, Handle::right, -1},
      {{191.5, 50}, true, false, -1, Handle::none, -1},
      {{206.5, 50}, true, false, -1, Handle::none, -1},
      {{200, 88.5}, true, false, -1, Handle::none, -1},
      // The bottom edge: 8 inside to 6 below, from the left to 12 before the right end.
      {{0.5, 93}, true, false, -1, Handle::bottom, -1},
      {{187.5, 105.5}, true, false, -1, Handle::bottom, -1},
      {{50, 91.5}, true, false, -1, Handle::none, -1},
      {{188.5, 95}, true, false, -1, Handle::none, -1},
      // The corner: 16 square reaching 6 beyond it.
      {{190.5, 90.5}, true, false, -1, Handle::corner, -1},
      {{205.5, 105.5}, true, false, -1, Handle::corner, -1},
      {{206.5, 100}, true, false, -1, Handle::none, -1},
      // No box handles while a card of the box is edited (or the map is read-only).
      {{193, 50}, false, true, -1, Handle::none, -1},
      // A text card's width handle: 10 either side of its right edge, only while selected.
      {{84, 15}, true, true, -1, Handle::cardWidth, 0},
      {{74.5, 1.5}, true, true, -1, Handle::cardWidth, 0},
      {{93.5, 30.5}, true, true, -1, Handle::cardWidth, 0},
      {{73.5, 15}, true, true, -1, Handle::none, -1},
      {{84, 15}, true, false, -1, Handle::none, -1},
      // The edited card keeps its handle unselected, 2 in from its top and bottom.
      {{84, 15}, false, false, 0, Handle::cardWidth, 0},
      {{84, 2}, false, false, 0, Handle::none, -1},
      // Tables and logic chips have none.
      {{154, 60}, true, true, -1, Handle::none, -1},
      {{166, 15}, true, true, -1, Handle::none, -1},
  };
  for (const Case& c : cases) {
    const Hit hit = handleAt(box, c.at, c.boxHandles, c.cardHandles, c.edited);
    EXPECT_EQ(hit.handle, c.handle) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(hit.card, c.card) << c.at.x() << "," << c.at.y();
  }
  // The box's handles lie over a card's where both reach.
  AnnotationBoxGeometry wide = box;
  wide.cards[0].rect = QRectF(4, 1, 192, 30);
  EXPECT_EQ(handleAt(wide, {197, 15}, true, true).handle, Handle::right);
  EXPECT_EQ(handleAt(wide, {188, 15}, true, true).handle, Handle::cardWidth);
  EXPECT_EQ(handleAt(AnnotationBoxGeometry{}, {0, 0}, true, true).handle, Handle::none);
  // Cards scrolled 20 up inside the box: a card's handle moves with it and answers only
  // inside the box.
  struct Scrolled {
    QPointF at;
    Handle handle;
  };
  for (const Scrolled& c : {Scrolled{{84, 5}, Handle::cardWidth}, Scrolled{{84, 20}, Handle::none},
                            Scrolled{{84, -3}, Handle::none}, Scrolled{{193, 50}, Handle::right}})
    EXPECT_EQ(handleAt(box, c.at, true, true, -1, 20).handle, c.handle) << c.at.y();
}

TEST(BoxResize, BarsSitInTheMiddleOfTheirAreas) {
  const QSizeF b(200, 100);
  EXPECT_EQ(rightBar(b), QRectF(197.5, 32, 3, 24));
  EXPECT_EQ(bottomBar(b), QRectF(82, 97.5, 24, 3));
  EXPECT_EQ(cornerDot(b), QRectF(194.5, 94.5, 7, 7));
  EXPECT_EQ(cardWidthBar(QRectF(4, 1, 80, 30), false), QRectF(82.5, 9, 3, 14));
  EXPECT_EQ(cardWidthBar(QRectF(4, 1, 80, 30), true), QRectF(82.5, 7, 3, 18));
}

TEST(BoxResize, DragsStartFromTheStoredOrMeasuredSizeAndStayInBounds) {
  AnnotationBoxGeometry measured;
  measured.size = {150, 80};
  AnnotationBoxGeometry withTable = sampleBox();  // a table 150 wide: the box keeps 158
  struct Case {
    const char* name;
    Handle handle;
    std::optional<double> width, height;  // stored before the drag
    const AnnotationBoxGeometry* box;
    QPointF delta;
    Sizes expected;
  };
  const Case cases[] = {
      // Right edge: from the stored width, else the measured width but at least 220.
      {"right from measured", Handle::right, std::nullopt, std::nullopt, &measured, {30, 99}, {250, std::nullopt}},
      {"right from stored", Handle::right, 300, 50, &measured, {-40, 0}, {260, 50}},
      {"right floor 60", Handle::right, 100, std::nullopt, &measured, {-500, 0}, {60, std::nullopt}},
      {"right floor table", Handle::right, 300, std::nullopt, &withTable, {-500, 0}, {158, std::nullopt}},
      {"right ceiling", Handle::right, 1700, std::nullopt, &measured, {500, 0}, {1800, std::nullopt}},
      // Bottom edge: from the stored or measured height, 24 to 1200; the width stays.
      {"bottom from measured", Handle::bottom, 90, std::nullopt, &measured, {50, 20}, {90, 100}},
      {"bottom floor", Handle::bottom, std::nullopt, 40, &measured, {0, -100}, {std::nullopt, 24}},
      {"bottom ceiling", Handle::bottom, std::nullopt, 1100, &measured, {0, 300}, {std::nullopt, 1200}},
      // Corner: both; its width starts at the measured width without the 220 floor.
      {"corner from measured", Handle::corner, std::nullopt, std::nullopt, &measured, {10, -20}, {160, 60}},
      {"corner bounds", Handle::corner, 1000, 1000, &withTable, {2000, 2000}, {1800, 1200}},
      {"corner table floor", Handle::corner, std::nullopt, std::nullopt, &withTable, {-900, -900}, {158, 24}},
      // A text card's handle: the box width, from the stored width or the text limit + 12
      // (232), 80 to 2000.
      {"card from limit", Handle::cardWidth, std::nullopt, std::nullopt, &measured, {18, 40}, {250, std::nullopt}},
      {"card from stored", Handle::cardWidth, 500, 70, &measured, {-100, 0}, {400, 70}},
      {"card floor", Handle::cardWidth, 100, std::nullopt, &withTable, {-100, 0}, {80, std::nullopt}},
      {"card ceiling", Handle::cardWidth, 1900, std::nullopt, &measured, {500, 0}, {2000, std::nullopt}},
  };
  for (const Case& c : cases) {
    RavelNode node(QStringLiteral("n"), QStringLiteral("n"));
    node.qeltCustomWidth = c.width;
    node.qeltCustomHeight = c.height;
    const Drag drag = startDrag(c.handle, node, *c.box);
    const Sizes got = dragTo(drag, c.delta, {c.width, c.height});
    EXPECT_EQ(got.width, c.expected.width) << c.name;
    EXPECT_EQ(got.height, c.expected.height) << c.name;
  }
  // A table wider than the widest box: the box stays as wide as the table.
  AnnotationBoxGeometry huge = sampleBox();
  huge.cards[1].rect.setWidth(1900);
  RavelNode node(QStringLiteral("n"), QStringLiteral("n"));
  EXPECT_EQ(dragTo(startDrag(Handle::right, node, huge), {50, 0}, {}).width, 1908);
}

TEST(BoxResize, ADoubleClickRestoresWhatItsHandleSets) {
  struct Case {
    Handle handle;
    bool width, height;
    const char* toast;
  };
  const Case cases[] = {{Handle::right, true, false, "已恢复伴随区域自适应宽度"},
                        {Handle::bottom, false, true, ""},
                        {Handle::corner, true, true, "已恢复伴随区域自适应尺寸"},
                        {Handle::cardWidth, true, false, ""}};
  for (const Case& c : cases) {
    const Reset r = resetFor(c.handle);
    EXPECT_EQ(r.width, c.width) << c.toast;
    EXPECT_EQ(r.height, c.height) << c.toast;
    EXPECT_EQ(r.toast, QString::fromUtf8(c.toast));
  }
}

TEST(BoxResize, HandlesFadeWithTheSelection) {
  struct Case {
    bool selected;
    std::optional<qint64> since;
    double opacity;
  };
  const Case cases[] = {{true, std::nullopt, 1}, {false, std::nullopt, 0}, {true, 0, 0},   {true, 75, 0.5},
                        {true, 300, 1},          {false, 0, 1},            {false, 30, 0.8}, {false, 150, 0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(handleOpacity(c.selected, c.since), c.opacity) << c.selected << " " << c.since.value_or(-1);
}

}  // namespace
}  // namespace hz::mindmap::boxresize
