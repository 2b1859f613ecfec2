#include "kit/ui/page_parts.h"

#include "kit/ui/widget_style.h"
#include "kit/ui/widget_theme.h"

#include <QLabel>
#include <QPainter>

namespace hz::kit {

QLabel* pageText(const QString& text, QWidget* parent, double size, int weight, bool secondary) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(kitFont(size, weight));
  followTextColor(l, [secondary](const KitStyle& s) { return secondary ? s.colors.pageTextSecondary : s.colors.pageText; });
  return l;
}

QLabel* cardText(const QString& text, QWidget* parent, double size, int weight, bool secondary) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(kitFont(size, weight));
  followTextColor(l, [secondary](const KitStyle& s) { return secondary ? s.colors.textCaption : s.colors.text; });
  return l;
}

void WideButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitColors c = styleFor(this).colors;
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? c.primary : c.disabledFill);
  p.drawRoundedRect(QRectF(rect()), 14, 14);
  p.setPen(isEnabled() ? c.onPrimary : c.textCaption);
  p.setFont(kitFont(15, 600));
  p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace hz::kit
