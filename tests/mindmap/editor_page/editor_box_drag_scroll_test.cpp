// A card box of a fixed height scrolled by dragging inside it: up and down the cards follow
// the pointer and stop at the ends; a sideways drag or a card already held leaves them; the
// press is neither a click nor a card drag. Scrolling changes no document (no step), read-only pages included.
#include "cards_page.h"
#include "mindmap/page_modules/map_annotation_cards.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

// Three cards one below the other in a box 30 high: only the first shows whole.
const QString kTallBoxMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心",)"
    R"("qeltCustomHeight":30,"qeltAnnotations":[{"id":"v1","type":"vok","content":"联系"},)"
    R"({"id":"v2","type":"tesk","content":"要点"},{"id":"v3","type":"kivrel","content":"构想"}]}]}})");

class BoxDragScrollPage : public cardspage::CardsPage {
 protected:
  QRectF box() { return *canvas()->annotationBoxSceneRect(QStringLiteral("a")); }
  QRectF cardRect(const char* id) { return *canvas()->annotationSceneRect(QStringLiteral("a"), QString::fromLatin1(id)); }
  QPoint inBox(double dy = 0) {
    const QRectF b = box();
    return canvas()->viewTransform().map(QPointF(b.left() + 12, b.center().y() + dy)).toPoint();
  }
  void drag(QPoint from, QPoint by) {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(canvas(), from + by * i / 4);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from + by);
  }
};

TEST_F(BoxDragScrollPage, DraggingUpAndDownScrollsTheCardsAndStopsAtTheEnds) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    open(readOnly, kTallBoxMap);
    const QByteArray text = page->currentText();
    const int before = steps();
    const QRectF boxRect = box();
    const QRectF first = cardRect("v1");
    const hz::scene::ViewTransform view = canvas()->viewTransform();
    QSignalSpy menus(canvas(), &MindMapCanvas::annotationMenuRequested);
    QSignalSpy focused(canvas(), &MindMapCanvas::annotationFocused);
    const double s = view.s;

    struct Step {
      int dy;             // pointer movement, screen pixels
      double wantOffset;  // how far the first card moved up, map units (< 0: to the end)
    };
    const double end = cardRect("v3").bottom() + 1 - boxRect.bottom();  // the farthest it goes
    ASSERT_GT(end, 0);
    const Step steps_[] = {
        {-10, 10 / s},  // up by 10 pixels: the cards move up with the pointer
        {-400, -1},     // far up: they stop with the last card at the bottom
        {400, 0},       // far down: back to the start, no farther
    };
    double offset = 0;
    for (const Step& st : steps_) {
      drag(inBox(), QPoint(0, st.dy));
      offset = st.wantOffset < 0 ? end : std::min(st.wantOffset, end);
      EXPECT_NEAR(first.top() - cardRect("v1").top(), offset, 1e-6) << st.dy;
      // The map stays; the press was no click on a card and no card drag.
      EXPECT_EQ(canvas()->viewTransform(), view);
    }
    EXPECT_EQ(menus.count(), 0);
    EXPECT_EQ(focused.count(), 0);
    EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
    EXPECT_EQ(page->currentText(), text);
    EXPECT_EQ(this->steps(), before);
    TearDown();
  }
}

TEST_F(BoxDragScrollPage, SidewaysDragsAndHeldCardsDoNotScrollTheBox) {
  open(false, kTallBoxMap);
  const double inside = cardRect("v1").top() - box().top();
  drag(inBox(), QPoint(60, 10));
  EXPECT_NEAR(cardRect("v1").top() - box().top(), inside, 1e-6);
  // A card held first is picked up to go to another topic: moving it scrolls nothing.
  const QPoint from = inBox(-6);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
  ASSERT_TRUE(hz::test::waitUntil([&] { return !canvas()->cardDrag().annotationId.isEmpty(); }, 3000));
  QTest::mouseMove(canvas(), from + QPoint(0, -20));
  EXPECT_NEAR(cardRect("v1").top() - box().top(), inside, 1e-6);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from + QPoint(0, -20));
}

}  // namespace
