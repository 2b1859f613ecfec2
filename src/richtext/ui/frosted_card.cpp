/*
 * Paints a rounded surface from back to front, with the blurred backdrop and the fill sharing one
 * path, so the order of the calls matters.
 */
#include "richtext/ui/frosted_card.h"

#include "kit/ui/kit_paint.h"

#include <QPainter>

namespace hz::richtext {

FrostedCard::FrostedCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void FrostedCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QRectF r = QRectF(rect());
  const QPainterPath path = kit::roundedPath(r, radius_);
  kit::paintGlassBackdrop(p, this, path, s.metrics.dialog.backdropBlur);
  p.setPen(Qt::NoPen);
  p.setBrush(s.colors.dialog.fill);
  p.drawPath(path);
  if (s.colors.dark) {
    const kit::Stroke border = s.colors.dialog.border;
    // A stroke is centred on its outline, so the outline moves in by half the width: 0.5 for a
    // width of 1.
    const double half = border.width / 2;
    p.setPen(QPen(border.color, border.width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(half, half, -half, -half), radius_, radius_);
  }
}

}  // namespace hz::richtext

#include "moc_frosted_card.cpp"
