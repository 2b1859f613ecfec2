/*
 * Paints the update dialog's small widgets by hand with QPainter. The constructors set font and
 * size policy, the size hints measure the label with that font, and the paint events repeat the
 * same paddings, so a number in a size hint and its twin in the paint event must change together.
 * Colours are looked up while painting and not stored, so a new theme shows at the next repaint,
 * whereas the fonts are taken once at construction. The progress bar alone holds changing state:
 * an optional value, and an endless animation that takes over while there is none.
 */
#include "update/ui/update_widgets.h"

#include "kit/ui/kit_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace hz::update {

UpdateProgressBar::UpdateProgressBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The animated value is the stripe's phase from 0 to 1, not a progress; a loop count of -1
  // repeats it until stop(). It starts here because a new bar has no value yet.
  running_.setStartValue(0.0);
  running_.setEndValue(1.0);
  running_.setDuration(1200);
  running_.setLoopCount(-1);
  connect(&running_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  running_.start();
}

// Switches between the two modes. The value is stored unclamped, so progress() returns just what
// was passed in.
void UpdateProgressBar::setProgress(std::optional<double> value) {
  value_ = value;
  // A known value needs no timer. Without one the stripe starts only from a stopped state, so
  // repeated empty calls do not disturb its phase.
  if (value_) running_.stop();
  else if (running_.state() != QAbstractAnimation::Running) running_.start();
  // Explicit, since a stopped animation no longer triggers repaints.
  update();
}

void UpdateProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = kit::styleFor(this).colors.primary;
  const QRectF r(rect());
  const double radius = r.height() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(kit::withAlpha(primary, 0.15));
  p.drawRoundedRect(r, radius, radius);
  p.setBrush(primary);
  if (value_) {
    // Clamped for painting only: 0.5 fills 100 of 200 px, 1.4 fills the bar and no more.
    p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * std::clamp(*value_, 0.0, 1.0), r.height()), radius, radius);
    return;
  }
  // A stripe of a third of the width sweeping across.
  const double t = running_.currentValue().toDouble();
  const double w = r.width() / 3;
  // The path runs from just outside the left edge to just outside the right one, so the jump back
  // is invisible. At width 300 the stripe is 100 wide and x goes from -100 through 100 to 300.
  const double x = -w + t * (r.width() + w);
  p.setClipRect(r);
  p.drawRoundedRect(QRectF(x, r.top(), w, r.height()), radius, radius);
}

UpdateMainButton::UpdateMainButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(kit::kitFont(kit::styleFor(this).fonts.dialog.action));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// 16 before the label, 4 between it and the 18 px arrow, 16 after.
QSize UpdateMainButton::sizeHint() const { return QSize(fontMetrics().horizontalAdvance(text()) + 16 + 4 + 18 + 16, 40); }

void UpdateMainButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  QColor fill = s.colors.primary;
  QColor label = s.colors.onPrimary;
  // Disabled is tested first, so a disabled button never gets the pressed shade.
  if (!isEnabled()) {
    fill = s.colors.disabledFill;
    label = s.colors.textFaint;
  } else if (isDown()) {
    // QColor::darker takes a percentage; values above 100 darken.
    fill = fill.darker(s.metrics.dialog.pressedDarkness);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
  p.setPen(label);
  p.setFont(font());
  // Mirrors sizeHint: at 154 px wide the label gets 16 to 116 and the arrow 120 to 138, leaving 16
  // after it.
  const QRect textRect = rect().adjusted(16, 0, -16 - 18 - 4, 0);
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
  kit::paintKitIcon(p, kit::KitIcon::ArrowForward, QRectF(width() - 16 - 18, (height() - 18) / 2.0, 18, 18), label);
}

UpdateTextButton::UpdateTextButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(kit::kitFont(kit::styleFor(this).fonts.dialog.action));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The 28 is 14 px on either side of the label, which is painted centred.
QSize UpdateTextButton::sizeHint() const { return QSize(fontMetrics().horizontalAdvance(text()) + 28, 40); }

void UpdateTextButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  if (isEnabled() && (isDown() || underMouse())) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.menu.rowHover);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
  const QColor label = isEnabled() ? c.textCaption : c.textFaint;
  p.setPen(label);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

RocketMark::RocketMark(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

void RocketMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QColor primary = c.primary;
  p.setPen(Qt::NoPen);
  p.setBrush(kit::withAlpha(primary, 0.14));
  p.drawRoundedRect(QRectF(rect()), 12, 12);
  // A rocket leaning to the upper right: body, window, fins and flame.
  p.translate(20, 20);
  // Everything below is drawn upright around (0, 0) and turned 45 degrees clockwise, so the nose
  // at (0, -12) ends up at about (28.5, 11.5) of the 40 px square.
  p.rotate(45);
  p.setBrush(primary);
  QPainterPath body;
  body.moveTo(0, -12);
  body.cubicTo(5, -8, 5, 2, 4, 7);
  body.lineTo(-4, 7);
  body.cubicTo(-5, 2, -5, -8, 0, -12);
  p.drawPath(body);
  QPainterPath fins;
  fins.moveTo(-4, 1);
  fins.lineTo(-8, 8);
  fins.lineTo(-4, 7);
  // A second subpath for the right fin; filling closes both open outlines along the body's sides.
  fins.moveTo(4, 1);
  fins.lineTo(8, 8);
  fins.lineTo(4, 7);
  p.drawPath(fins);
  p.setBrush(c.onPrimary);
  p.drawEllipse(QPointF(0, -3), 1.9, 1.9);
  p.setBrush(c.warning);
  QPainterPath flame;
  flame.moveTo(-2.5, 8.5);
  // The flame starts at 8.5 and the body ends at 7, which leaves a narrow gap between them.
  flame.lineTo(0, 13);
  flame.lineTo(2.5, 8.5);
  flame.closeSubpath();
  p.drawPath(flame);
}

VersionChip::VersionChip(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  setFont(kit::kitFont(kit::FontSpec{12, 600}));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// 7 px on the left and right of the text, 3 above and below.
QSize VersionChip::sizeHint() const { return QSize(fontMetrics().horizontalAdvance(text_) + 14, fontMetrics().height() + 6); }

void VersionChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = kit::styleFor(this).colors.primary;
  p.setPen(Qt::NoPen);
  p.setBrush(kit::withAlpha(primary, 0.12));
  p.drawRoundedRect(QRectF(rect()), 6, 6);
  // The tint passed here is the fill used above; change both together, or the text colour is
  // chosen for another background.
  p.setPen(kit::readableTextOn(this, primary, kit::withAlpha(primary, 0.12)));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text_);
}

NoteDot::NoteDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

void NoteDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kit::styleFor(this).colors.primary);
  p.drawEllipse(QRectF(rect()));
}

}  // namespace hz::update

#include "moc_update_widgets.cpp"
