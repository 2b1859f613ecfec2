/*
 * Shows the target's zoom and turns mouse input on the bar into calls on that target. The bar
 * keeps no scale of its own: the percentage and the thumb are read from the target's transform at
 * each paint. Painting, hit testing and the tooltip share partRect, so a part is drawn where it
 * reacts. A press remembers its part; the slider acts during press and move, the other parts on
 * release.
 */
#include "scene/ui/zoom_bar.h"

#include "kit/ui/kit_paint.h"
#include "scene/ui/canvas_icons.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace hz::scene {

namespace {
// With 2 px between the parts the width is 2 × 6 + 3 × 28 + 76 + 44 + 4 × 2 = 224. sizeHint and
// partRect each add this up, so a changed gap has to be changed in both.
constexpr double kPad = 6, kButton = 28, kSlider = 76, kLabelW = 44, kLabelH = 22, kHeight = 40;
constexpr double kMin = 0.3, kMax = 2.0;
}  // namespace

// The target is kept by reference and has to outlive the bar. Mouse tracking delivers moves
// without a pressed button, which the hover cursor needs.
ZoomBar::ZoomBar(ZoomTarget& target, QWidget* parent) : QWidget(parent), c_(target) {
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  resize(sizeHint());
}

QSize ZoomBar::sizeHint() const {
  return QSize(static_cast<int>(kPad * 2 + kButton * 3 + kSlider + kLabelW + 4 * 2), static_cast<int>(kHeight));
}

void ZoomBar::place() {
  if (!parentWidget()) return;
  const QSize s = sizeHint();
  // In a 1000 × 700 parent the bar lands at (752, 636). The position is computed once, so it has
  // to be placed again when the parent's size changes.
  setGeometry(parentWidget()->width() - 24 - s.width(), parentWidget()->height() - 24 - s.height(), s.width(), s.height());
  raise();
}

QRectF ZoomBar::partRect(Part part) const {
  double x = kPad;
  const double cy = kHeight / 2;
  const auto button = [&](double at) { return QRectF(at, cy - kButton / 2, kButton, kButton); };
  switch (part) {
    case Part::minus: return button(x);
    case Part::slider: return QRectF(x + kButton + 2, cy - 10, kSlider, 20);
    case Part::plus: return button(x + kButton + 2 + kSlider + 2);
    case Part::label: return QRectF(x + kButton * 2 + kSlider + 6, cy - kLabelH / 2, kLabelW, kLabelH);
    case Part::centre: return button(x + kButton * 2 + kSlider + kLabelW + 8);
    case Part::none: break;
  }
  return {};
}

// The percentage is not limited to the slider's range: at a scale of 2.5 it reads 250% while the
// thumb stays at the right end.
QString ZoomBar::label() const { return QString::number(std::lround(100 * c_.viewTransform().s)) + QLatin1Char('%'); }

double ZoomBar::sliderValue() const { return std::clamp(c_.viewTransform().s, kMin, kMax); }

ZoomBar::Part ZoomBar::partAt(QPointF p) const {
  // The enlarged areas overlap between neighbours, and the first in this order wins: x = 35 at
  // mid-height lies in both minus and slider and counts as minus.
  for (Part part : {Part::minus, Part::slider, Part::plus, Part::label, Part::centre})
    if (partRect(part).adjusted(-2, -4, 2, 4).contains(p)) return part;
  return Part::none;
}

void ZoomBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = c_.zoomBarDark();
  // The half-pixel inset centres the 1 px outline on pixels and keeps it inside the widget.
  const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  kit::paintBoxShadow(p, bar.adjusted(2, 2, -2, -2), 16, QColor(0, 0, 0, dark ? 60 : 28), QPointF(0, 2), 8);
  p.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 20), 1));
  p.setBrush(QColor::fromRgba(dark ? 0xEE252526 : 0xF0FFFFFF));
  p.drawRoundedRect(bar, 16, 16);
  const QColor ink = dark ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 190);
  const QColor accent = c_.zoomBarAccent();
  auto icon = [&](Part part, CanvasIcon glyph, QColor color) {
    const QRectF r = partRect(part);
    paintCanvasIcon(p, glyph, QRectF(r.center() - QPointF(9, 9), QSizeF(18, 18)), color);
  };
  icon(Part::minus, CanvasIcon::minus, ink);
  icon(Part::plus, CanvasIcon::plus, ink);
  icon(Part::centre, CanvasIcon::centerFocus, accent);
  const QRectF slider = partRect(Part::slider);
  const double t = (sliderValue() - kMin) / (kMax - kMin);
  const double y = slider.center().y();
  // The inset of 6 equals the thumb's radius, so the thumb stays inside the slider at both ends.
  // At 100 %, t = 0.7 / 1.7 ≈ 0.41 and thumbX ≈ 42 + 0.41 × 64 ≈ 68.
  const double thumbX = slider.left() + 6 + t * (slider.width() - 12);
  QColor track = accent;
  track.setAlphaF(0.25f);
  p.setPen(QPen(track, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(slider.left() + 6, y), QPointF(slider.right() - 6, y));
  p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(slider.left() + 6, y), QPointF(thumbX, y));
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawEllipse(QPointF(thumbX, y), 6, 6);
  // Qt 6.4 sets no font features: the fixed 44 px box keeps the label from moving instead.
  p.setFont(kit::kitFont(11, 700));
  p.setPen(ink);
  p.drawText(partRect(Part::label), Qt::AlignCenter, label());
}

void ZoomBar::slideTo(double x) {
  const QRectF slider = partRect(Part::slider);
  // The inverse of the thumb's position in paintEvent, with the same inset: x = 74 gives t = 0.5
  // and a scale of 1.15. Clamping lets a drag run past either end.
  const double t = std::clamp((x - slider.left() - 6) / (slider.width() - 12), 0.0, 1.0);
  c_.setZoomScale(kMin + t * (kMax - kMin));
}

void ZoomBar::mousePressEvent(QMouseEvent* e) {
  pressed_ = partAt(e->position());
  if (pressed_ == Part::slider) slideTo(e->position().x());
  e->accept();
}

void ZoomBar::mouseMoveEvent(QMouseEvent* e) {
  // Depends on where the press began, not on the pointer's present part, so a drag continues
  // outside the slider.
  if (pressed_ == Part::slider) slideTo(e->position().x());
  setCursor(partAt(e->position()) == Part::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
  e->accept();
}

void ZoomBar::mouseReleaseEvent(QMouseEvent* e) {
  const Part part = partAt(e->position());
  // Sliding off a button before release cancels it. The slider falls to the default because it has
  // already acted.
  if (part == pressed_) {
    switch (part) {
      case Part::minus: c_.zoomOut(); break;
      case Part::plus: c_.zoomIn(); break;
      case Part::label: c_.zoomReset(); break;
      case Part::centre: c_.fitWholeMap(); break;
      default: break;
    }
  }
  pressed_ = Part::none;
  e->accept();
}

QString ZoomBar::centreToolTip() const {
  const QString text = QStringLiteral("自适应居中，显示整张导图");
  return fitKey_.isEmpty() ? text : text + QStringLiteral(" (") + fitKey_ + QLatin1Char(')');
}

bool ZoomBar::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    // Only the centre button has a tip; elsewhere an open one is hidden, so it does not linger
    // over another part.
    if (partAt(help->pos()) == Part::centre) QToolTip::showText(help->globalPos(), centreToolTip(), this);
    else QToolTip::hideText();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace hz::scene
