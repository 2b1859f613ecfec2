/*
 * Shows one cached picture over its parent window and turns mouse, wheel and key input into
 * panning, zooming and quarter turns. pictureRect() gives the fitted, unzoomed rectangle in widget
 * coordinates and transform_ maps it to where it appears; painting and hit testing both use that
 * pair. Wheel and drag change transform_ at once, while double click and reset run zoomAnimation_
 * towards a target. Construction has to be followed by open(), since appear_ stays 0, and the
 * painting fully transparent, until its animation runs.
 */
#include "mindmap/canvas/image_viewer.h"

#include "kit/ui/kit_paint.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/canvas/canvas_ink.h"
#include "scene/ui/canvas_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace hz::mindmap {

namespace {

double axisScale(const QTransform& t) { return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())); }

// Blends the six affine entries one by one, which is enough because rotation lives in
// quarterTurns_ and transform_ holds scaling and translation alone. Halfway from identity to a
// scale of 2.5 with offset -300 gives 1.75 and -150.
QTransform lerp(const QTransform& a, const QTransform& b, double t) {
  auto m = [t](double x, double y) { return x + (y - x) * t; };
  return QTransform(m(a.m11(), b.m11()), m(a.m12(), b.m12()), m(a.m21(), b.m21()), m(a.m22(), b.m22()),
                    m(a.dx(), b.dx()), m(a.dy(), b.dy()));
}

}  // namespace

ImageViewer::ImageViewer(PictureCache& pictures, QString address, QWidget* window)
    : QWidget(window), pictures_(pictures), address_(std::move(address)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAccessibleName(QStringLiteral("图片全屏预览"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  if (window) {
    setGeometry(window->rect());
    window->installEventFilter(this);
  }
  zoomAnimation_.setDuration(250);
  zoomAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  appearAnimation_.setDuration(220);
  appearAnimation_.setStartValue(0.0);
  appearAnimation_.setEndValue(1.0);
  connect(&appearAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    appear_ = v.toDouble();
    update();
  });
  connect(&pictures_, &PictureCache::pictureChanged, this, [this](const QString& a) {
    if (a == address_) update();
  });
  pictures_.lookup(address_);
}

void ImageViewer::open() {
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  appearAnimation_.start();
}

bool ImageViewer::eventFilter(QObject* watched, QEvent* e) {
  // A child widget does not follow its parent's size by itself. The event is not consumed, so the
  // window still handles its own resize.
  if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, e);
}

// Reset and close are offset from this button, so moving it moves the group. In a window 1000 wide
// they start at 864, 900 and 936.
QRectF ImageViewer::rotateButton() const { return QRectF(width() - 20 - 3 * 36 - 8, 16 + 4, 36, 36); }
QRectF ImageViewer::resetButton() const { return rotateButton().translated(36, 0); }
QRectF ImageViewer::closeButton() const { return rotateButton().translated(72, 0); }

// Shrinks the picture to leave at least 20 at each side and 60 above and below, but never enlarges
// it. An unknown size becomes 320 by 200, room for the arc or message. In a 1000 by 800 window,
// 1920 by 1080 becomes 960 by 540 at (20, 130).
QRectF ImageViewer::pictureRect() const {
  QSizeF size(pictures_.lookup(address_).natural);
  if (size.isEmpty()) size = QSizeF(320, 200);
  if (quarterTurns_ % 2) size.transpose();
  const QSizeF area = QSizeF(this->size()) - QSizeF(40, 120);
  if (size.width() > area.width() || size.height() > area.height()) size.scale(area, Qt::KeepAspectRatio);
  return QRectF(QPointF(width() / 2.0, height() / 2.0) - QPointF(size.width() / 2, size.height() / 2), size);
}

void ImageViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(appear_));
  p.fillRect(rect(), QColor(0, 0, 0, 224));
  // OutBack overshoots, so the picture grows slightly past 1 before settling. The bar is painted
  // after restore() and only fades in.
  const double grow = 0.94 + 0.06 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(appear_);
  const QPointF c(width() / 2.0, height() / 2.0);
  p.save();
  p.translate(c);
  p.scale(grow, grow);
  p.translate(-c);
  p.setTransform(transform_, true);
  const QRectF r = pictureRect();
  const PictureCache::Entry& e = pictures_.lookup(address_);
  const QColor soft(255, 255, 255, 179);
  p.setFont(kit::kitFont(14));
  p.setPen(soft);
  if (e.state == CardContent::PictureState::ready) {
    const QImage image = pictures_.pixels(address_);
    if (!image.isNull()) {
      p.translate(r.center());
      p.rotate(90.0 * quarterTurns_);
      QSizeF size = r.size();
      // r already has the turned proportions and the painter's axes are turned too, so the sides
      // are swapped back: with r 400 by 800, the image is drawn 800 by 400 along the rotated axes.
      if (quarterTurns_ % 2) size.transpose();
      p.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), image);
    } else {
      p.drawArc(QRectF(r.center() - QPointF(12, 12), QSizeF(24, 24)), 90 * 16, -270 * 16);
    }
  } else if (e.state == CardContent::PictureState::loading) {
    p.setPen(QPen(soft, 2));
    p.drawArc(QRectF(r.center() - QPointF(12, 12), QSizeF(24, 24)), 90 * 16, -270 * 16);
  } else {
    const QString text = e.state == CardContent::PictureState::failed      ? QStringLiteral("云端高清图片加载失败，请检查网络")
                         : e.state == CardContent::PictureState::unreadable ? QStringLiteral("本地图片读取失败")
                                                                            : QStringLiteral("本地图片文件不存在");
    p.drawText(r, Qt::AlignCenter, text);
  }
  p.restore();
  // The top bar: a hint on the left, rotate / reset / close on the right.
  const QColor border(255, 255, 255, 61);
  p.setFont(kit::kitFont(11));
  const QString hint = QStringLiteral("双击或捏合放大 · 点击空白退出");
  const double hintW = QFontMetricsF(p.font()).horizontalAdvance(hint) + 24 + 20;
  const QRectF pill(20, 16 + 6, hintW, 32);
  p.setPen(QPen(border, 0.8));
  p.setBrush(QColor(0, 0, 0, 140));
  p.drawRoundedRect(pill, 16, 16);
  scene::paintCanvasIcon(p, scene::CanvasIcon::touch, QRectF(pill.left() + 12, pill.center().y() - 7, 14, 14), soft);
  p.setPen(soft);
  p.drawText(pill.adjusted(32, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, hint);
  const QRectF buttons = rotateButton().united(closeButton()).adjusted(-4, -4, 4, 4);
  p.setPen(QPen(border, 0.8));
  p.setBrush(QColor(0, 0, 0, 166));
  p.drawRoundedRect(buttons, 22, 22);
  const QColor white(255, 255, 255, 230);
  scene::paintCanvasIcon(p, scene::CanvasIcon::rotate, rotateButton().adjusted(8, 8, -8, -8), white);
  scene::paintCanvasIcon(p, scene::CanvasIcon::restore, resetButton().adjusted(8, 8, -8, -8), white);
  scene::paintCanvasIcon(p, scene::CanvasIcon::close, closeButton().adjusted(8, 8, -8, -8), white);
}

void ImageViewer::animateTo(const QTransform& target) {
  // Each call connects a lambda holding its own start and target, so the previous one is cut off
  // first; otherwise several would write transform_ on every step. An interrupted zoom continues
  // from where it had got to.
  zoomAnimation_.stop();
  zoomAnimation_.disconnect(this);
  const QTransform from = transform_;
  zoomAnimation_.setStartValue(0.0);
  zoomAnimation_.setEndValue(1.0);
  connect(&zoomAnimation_, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& v) {
    transform_ = lerp(from, target, v.toDouble());
    update();
  });
  zoomAnimation_.start();
}

void ImageViewer::handleDoubleTap(QPointF at) {
  if (axisScale(transform_) > 1.3) {
    animateTo(QTransform());
    return;
  }
  // The offset is (1 - 2.5) times the pointer, so that point maps to itself: x = 200 gives 500 -
  // 300 = 200. The target is absolute and replaces the current pan and zoom.
  animateTo(QTransform(2.5, 0, 0, 2.5, -1.5 * at.x(), -1.5 * at.y()));
}

void ImageViewer::resetZoom() { animateTo(QTransform()); }

void ImageViewer::closeViewer() {
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  close();
}

void ImageViewer::mousePressEvent(QMouseEvent* e) {
  pressAt_ = e->position();
  dragged_ = false;
  pressOnPicture_ = transform_.mapRect(pictureRect()).contains(e->position());
  e->accept();
}

void ImageViewer::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPointF d = e->position() - pressAt_;
  // Less than 4 pixels of travel still counts as a click. Beyond that pressAt_ follows the
  // pointer, so d is a step and not the whole distance. A drag begun beside the picture moves
  // nothing, yet keeps the release from closing the viewer.
  if (!dragged_ && std::hypot(d.x(), d.y()) < 4) return;
  dragged_ = true;
  pressAt_ = e->position();
  if (pressOnPicture_) {
    transform_ *= QTransform::fromTranslate(d.x(), d.y());
    update();
  }
}

void ImageViewer::mouseReleaseEvent(QMouseEvent* e) {
  if (dragged_) return;
  const QPointF at = e->position();
  // Buttons are tested first, so they work with the zoomed picture beneath them. The bar ends at y
  // = 60; the limit of 70 keeps a near miss from closing the viewer.
  if (rotateButton().contains(at)) rotate();
  else if (resetButton().contains(at)) resetZoom();
  else if (closeButton().contains(at)) closeViewer();
  else if (!pressOnPicture_ && at.y() > 70) closeViewer();
}

void ImageViewer::mouseDoubleClickEvent(QMouseEvent* e) {
  if (transform_.mapRect(pictureRect()).contains(e->position())) handleDoubleTap(e->position());
}

void ImageViewer::wheelEvent(QWheelEvent* e) {
  const double factor = std::pow(1.0015, e->angleDelta().y());
  // A wheel delta of 120 gives a factor of about 1.2. The ratio comes from the clamped value, so
  // from 5.5 it leads to 6, not 6.6.
  const double next = std::clamp(axisScale(transform_) * factor, 0.5, 6.0);
  const double ratio = next / axisScale(transform_);
  const QPointF at = e->position();
  // Moves the pointer to the origin, scales and moves back, all appended after the existing zoom,
  // so the spot under the pointer stays in place.
  transform_ *= QTransform::fromTranslate(-at.x(), -at.y()) * QTransform::fromScale(ratio, ratio) *
                QTransform::fromTranslate(at.x(), at.y());
  update();
}

void ImageViewer::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) closeViewer();
  else QWidget::keyPressEvent(e);
}

}  // namespace hz::mindmap
