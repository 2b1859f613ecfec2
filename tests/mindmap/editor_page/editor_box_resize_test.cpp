// A topic's card box resized with the mouse on the editor page: its right edge, its corner and
// a text card's width handle dragged, double clicks that restore the automatic size. Each drag
// and each double click is one undo step; a read-only page changes nothing.
#include "cards_page.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/annotations/annotation_resize.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::mindmap::boxresize::Handle;

namespace {

class BoxResizePage : public cardspage::CardsPage {
 protected:
  double scale() { return canvas()->viewTransform().s; }
  QRectF box() { return *canvas()->annotationBoxSceneRect(QStringLiteral("a")); }
  // The middle of a handle's area of the box of topic "a", in the canvas.
  QPoint handlePoint(Handle h) {
    const QRectF b = box();
    QRectF area;
    if (h == Handle::right) area = boxresize::rightArea(b.size());
    else if (h == Handle::bottom) area = boxresize::bottomArea(b.size());
    else area = boxresize::cornerArea(b.size());
    return canvas()->viewTransform().map(area.center() + b.topLeft()).toPoint();
  }
  QPoint cardWidthPoint() {
    const QRectF card = *canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("v1"));
    return canvas()->viewTransform().map(QPointF(card.right(), card.center().y())).toPoint();
  }
  void drag(QPoint from, QPoint by) {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(canvas(), from + by * i / 4);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from + by);
  }
};

TEST_F(BoxResizePage, DraggingTheRightEdgeAndTheCornerStoresTheBoxSizeInOneStepEach) {
  open();
  // Zoomed in: a pointer movement is worth less of the map.
  canvas()->setZoomScale(1.6);
  ASSERT_DOUBLE_EQ(scale(), 1.6);
  canvas()->selectSingleNode(QStringLiteral("a"));
  ASSERT_TRUE(canvas()->rect().contains(handlePoint(Handle::corner) + QPoint(40, 30)));
  const QSizeF measured = box().size();
  ASSERT_LT(measured.width(), 220);  // a short card: the right edge starts from 220

  struct Case {
    Handle handle;
    QPoint by;
    double width, height;  // expected; a height of 0: none stored
  };
  const Case cases[] = {
      {Handle::right, QPoint(60, 25), 220 + 60 / scale(), 0},
      {Handle::corner, QPoint(40, 30), measured.width() + 40 / scale(), measured.height() + 30 / scale()},
  };
  const QByteArray start = page->currentText();
  for (const Case& c : cases) {
    const QPoint at = handlePoint(c.handle);
    EXPECT_EQ(canvas()->annotationHandleAt(at), std::make_pair(QStringLiteral("a"), c.handle));
    const int before = steps();
    drag(at, c.by);
    EXPECT_FALSE(canvas()->isResizingAnnotationBox());
    ASSERT_TRUE(node("a").qeltCustomWidth.has_value());
    EXPECT_NEAR(*node("a").qeltCustomWidth, c.width, 1e-6);
    EXPECT_EQ(node("a").qeltCustomHeight.has_value(), c.height > 0);
    if (c.height > 0) {
      EXPECT_NEAR(node("a").qeltCustomHeight.value_or(0), c.height, 1e-6);
    }
    // The box is laid out at the stored size, and the drag was one step.
    EXPECT_NEAR(box().width(), c.width, 1e-6);
    EXPECT_EQ(steps(), before + 1);
    page->undo();
    EXPECT_EQ(page->currentText(), start);
  }
  // A press and release on a handle without moving changes nothing and makes no step; it
  // selects the topic, as a tap on its box does.
  canvas()->selectSingleNode(QStringLiteral("b"));
  const int before = steps();
  const QPoint at = handlePoint(Handle::right);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at);
  EXPECT_EQ(steps(), before);
  EXPECT_FALSE(node("a").qeltCustomWidth.has_value());
  EXPECT_EQ(canvas()->selection().ids(), QStringList{QStringLiteral("a")});
}

TEST_F(BoxResizePage, HoldingAHandleOverACardPicksUpNeitherTheCardNorTheTopic) {
  open();
  canvas()->selectSingleNode(QStringLiteral("a"));
  const QRectF b = box();
  // Over the card's right end, inside the right edge's strip.
  const QPoint at = canvas()->viewTransform().map(QPointF(b.right() - 6, b.top() + 5)).toPoint();
  ASSERT_EQ(canvas()->annotationHandleAt(at).second, Handle::right);
  ASSERT_TRUE(canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("v1"))->contains(canvas()->sceneAt(at)));
  qint64 nowUs = 1'000'000'000;
  canvas()->setClock([&nowUs] { return nowUs; });
  QTest::mousePress(canvas(), Qt::LeftButton, {}, at);
  // Past the card's hold and the topic's long press.
  nowUs += 800'000;
  canvas()->runDueHolds();
  EXPECT_TRUE(canvas()->cardDrag().annotationId.isEmpty());
  EXPECT_FALSE(canvas()->isDragging());
  QTest::mouseMove(canvas(), at + QPoint(30, 0));
  EXPECT_TRUE(canvas()->isResizingAnnotationBox());
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at + QPoint(30, 0));
  EXPECT_TRUE(node("a").qeltCustomWidth.has_value());
  EXPECT_EQ(page->menus().openMenu(), nullptr);
}

TEST_F(BoxResizePage, ATextCardsWidthHandleSetsTheBoxWidthOnlyWhileItsTopicIsSelected) {
  open();
  canvas()->selectSingleNode(QStringLiteral("b"));
  EXPECT_NE(canvas()->annotationHandleAt(cardWidthPoint()).second, Handle::cardWidth);
  // The box's own handles respond unselected too (they are only not drawn).
  EXPECT_EQ(canvas()->annotationHandleAt(handlePoint(Handle::right)).second, Handle::right);
  canvas()->selectSingleNode(QStringLiteral("a"));
  EXPECT_EQ(canvas()->annotationHandleAt(cardWidthPoint()), std::make_pair(QStringLiteral("a"), Handle::cardWidth));
  const int before = steps();
  drag(cardWidthPoint(), QPoint(30, 0));
  // From the text limit (220) + 12.
  EXPECT_NEAR(node("a").qeltCustomWidth.value_or(0), 232 + 30 / scale(), 1e-6);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());

  // While the card is edited the box has no handles, and the card's own handle still drags
  // without ending the editing.
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  ASSERT_EQ(page->cards().editingAnnotationId(), "v1");
  EXPECT_EQ(canvas()->annotationHandleAt(handlePoint(Handle::corner)).second, Handle::none);
  EXPECT_EQ(canvas()->annotationHandleAt(handlePoint(Handle::bottom)).second, Handle::none);
  const double width = *node("a").qeltCustomWidth;
  drag(cardWidthPoint(), QPoint(-40, 0));
  EXPECT_NEAR(node("a").qeltCustomWidth.value_or(0), width - 40 / scale(), 1e-6);
  EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
}

TEST_F(BoxResizePage, ADoubleClickOnAHandleRestoresTheAutomaticSize) {
  open();
  canvas()->selectSingleNode(QStringLiteral("a"));
  struct Case {
    Handle handle;
    bool widthCleared, heightCleared;
    QString toast;  // empty: none
  };
  const Case cases[] = {
      {Handle::right, true, false, QStringLiteral("已恢复伴随区域自适应宽度")},
      {Handle::bottom, false, true, QString()},
      {Handle::corner, true, true, QStringLiteral("已恢复伴随区域自适应尺寸")},
  };
  for (const Case& c : cases) {
    page->edits().applyEdit([](MindMapDocument& doc, hz::editing::SelectionOwner&) {
      RavelNode* a = doc.findNode(QStringLiteral("a"));
      a->qeltCustomWidth = 300;
      a->qeltCustomHeight = 90;
      return EditOutcome::changedWith();
    });
    toasts.clear();
    const int before = steps();
    QTest::mouseDClick(canvas(), Qt::LeftButton, {}, handlePoint(c.handle));
    EXPECT_EQ(node("a").qeltCustomWidth.has_value(), !c.widthCleared) << c.toast.toStdString();
    EXPECT_EQ(node("a").qeltCustomHeight.has_value(), !c.heightCleared) << c.toast.toStdString();
    EXPECT_EQ(steps(), before + 1) << c.toast.toStdString();
    EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
    // The box follows its card again in what was restored.
    if (c.widthCleared) {
      EXPECT_LT(box().width(), 220);
    }
    if (c.heightCleared) {
      EXPECT_LT(box().height(), 90);
    }
  }
}

TEST_F(BoxResizePage, AReadOnlyPageHasNoHandles) {
  open(true);
  canvas()->selectSingleNode(QStringLiteral("a"));
  const QByteArray start = page->currentText();
  for (Handle h : {Handle::right, Handle::bottom, Handle::corner}) {
    const QPoint at = handlePoint(h);
    EXPECT_EQ(canvas()->annotationHandleAt(at).second, Handle::none);
    drag(at, QPoint(50, 50));
    QTest::mouseDClick(canvas(), Qt::LeftButton, {}, at);
  }
  EXPECT_EQ(canvas()->annotationHandleAt(cardWidthPoint()).second, Handle::none);
  drag(cardWidthPoint(), QPoint(50, 0));
  EXPECT_FALSE(node("a").qeltCustomWidth.has_value());
  EXPECT_FALSE(node("a").qeltCustomHeight.has_value());
  EXPECT_EQ(page->currentText(), start);
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(BoxResizePage, TheHandlesShowWhileTheTopicIsSelected) {
  open();
  // The middle of the right edge's bar, just outside the box, over the bare page.
  const auto barPixel = [&] {
    const QRectF b = box();
    const QPointF at = boxresize::rightBar(b.size()).center() + b.topLeft() + QPointF(0.5, 0);
    const QImage shot = canvas()->grab().toImage();
    return shot.pixelColor(canvas()->viewTransform().map(at).toPoint() * shot.devicePixelRatio());
  };
  qint64 nowUs = 1'000'000'000;
  canvas()->setClock([&nowUs] { return nowUs; });
  const auto opacity = [&] { return static_cast<const CanvasPaintSource*>(canvas())->annotationHandleOpacity(node("a")); };
  canvas()->selectSingleNode(QStringLiteral("b"));
  nowUs += 250'000;
  ASSERT_EQ(opacity(), 0.0);
  const QColor unselected = barPixel();
  canvas()->selectSingleNode(QStringLiteral("a"));
  // Faded in after 150 ms: the bar darkens the light page.
  EXPECT_LT(opacity(), 1.0);
  nowUs += 250'000;
  ASSERT_EQ(opacity(), 1.0);
  const QColor selected = barPixel();
  EXPECT_LT(selected.lightness() + 20, unselected.lightness())
      << selected.name().toStdString() << " " << unselected.name().toStdString();
  canvas()->selectSingleNode(QStringLiteral("b"));
  nowUs += 250'000;
  ASSERT_EQ(opacity(), 0.0);
  EXPECT_EQ(barPixel(), unselected);
}

TEST_F(BoxResizePage, TheWheelScrollsCardsAFixedHeightHides) {
  // Three cards one below the other in a box 30 high: only the first shows whole.
  open(false, QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心",)"
                             R"("qeltCustomHeight":30,"qeltAnnotations":[{"id":"v1","type":"vok","content":"联系"},)"
                             R"({"id":"v2","type":"tesk","content":"要点"},{"id":"v3","type":"kivrel","content":"构想"}]}]}})"));
  const QRectF boxRect = box();
  ASSERT_DOUBLE_EQ(boxRect.height(), 30);
  const QRectF third = *canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("v3"));
  ASSERT_GT(third.top(), boxRect.bottom());
  const QPoint over = canvas()->viewTransform().map(QPointF(boxRect.left() + 10, boxRect.center().y())).toPoint();
  const auto wheel = [&](int notches, QPoint at) {
    QWheelEvent e(at, canvas()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas(), &e);
  };
  const hz::scene::ViewTransform view = canvas()->viewTransform();
  // Down far enough: the cards stop with the last one at the box's bottom, the map stays.
  wheel(-10, over);
  EXPECT_EQ(canvas()->viewTransform(), view);
  const QRectF shown = *canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("v3"));
  EXPECT_NEAR(shown.bottom() + 1, boxRect.bottom(), 1e-6);
  // The card scrolled into view is the one a click there finds.
  QSignalSpy focused(canvas(), &MindMapCanvas::annotationFocused);
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvas()->viewTransform().map(shown.center() - QPointF(10, 0)).toPoint());
  ASSERT_EQ(focused.count(), 1);
  EXPECT_EQ(focused.at(0).at(1).toString(), "v3");
  // Back up to the start, and no farther.
  wheel(10, over);
  EXPECT_EQ(canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("v1"))->topLeft(),
            boxRect.topLeft() + QPointF(4, 1));
  EXPECT_EQ(canvas()->viewTransform(), view);
  // Away from the box the wheel moves the map.
  wheel(-1, QPoint(20, 20));
  EXPECT_NE(canvas()->viewTransform(), view);
}

}  // namespace
