/*
 * Paints a checkable pill button by hand, taking its colours from the theme and the checked state
 * at every paint.
 */
#include "extensions/ui/tab_chip.h"

#include "kit/core/kit_style.h"
#include "kit/ui/widget_style.h"

#include <QPainter>

namespace hz::extensions {

TabChip::TabChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
}

// Leaves 14 px on each side of the text: a 40 px text gives a chip of 68 by 30, and its ends are
// then rounded with a radius of 15.
QSize TabChip::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 28, 30}; }

void TabChip::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? s.colors.primary : kit::withAlpha(s.colors.text, s.colors.dark ? 0.10 : 0.06));
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.setPen(isChecked() ? s.colors.onPrimary : s.colors.textSecondary);
  p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace hz::extensions
