/*
 * Maps an item's kind to its accent colour, glyph and label, and paints the card and tile that
 * carry the accent. The label helpers wrap the kit's sized label, the caption adding a text colour
 * that follows the theme. Both widgets hold just their accent and content, and ask for the style
 * again in every paint, so a theme change needs a repaint and no stored state.
 */
#include "extensions/ui/extension_visuals.h"

#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace hz::extensions {

// The plugin case leaves the switch and shares the final return, so a value outside the enum also
// gets the plugin's blue.
QColor accentOf(ExtensionCategory c) {
  switch (c) {
    case ExtensionCategory::skill: return QColor(0x8B, 0x5C, 0xF6);
    case ExtensionCategory::automation: return QColor(0x10, 0xB9, 0x81);
    case ExtensionCategory::plugin: break;
  }
  return QColor(0x3B, 0x82, 0xF6);
}

QString glyphOf(ExtensionCategory c) {
  switch (c) {
    case ExtensionCategory::skill: return QStringLiteral("✦");
    case ExtensionCategory::automation: return QStringLiteral("⟳");
    case ExtensionCategory::plugin: break;
  }
  return QStringLiteral("▣");
}

QString kindLabel(ExtensionCategory c) {
  switch (c) {
    case ExtensionCategory::skill: return QStringLiteral("芮可技能");
    case ExtensionCategory::automation: return QStringLiteral("自动化流程");
    case ExtensionCategory::plugin: break;
  }
  return QStringLiteral("专项工具");
}

bool isOwnItem(const ExtensionItem& item) { return item.source == ExtensionSource::userCustom; }
// Ownership wins over the flag: a user-made item with isOfficial set is still not verified.
bool isVerified(const ExtensionItem& item) { return !isOwnItem(item) && item.isOfficial; }

QLabel* extensionLabel(const QString& text, int px, bool bold, QWidget* parent, const char* name) {
  auto* l = kit::sizedLabel(text, px, bold, parent);
  l->setWordWrap(true);
  // Plain text keeps markup in an item's name or description from being rendered; it shows as
  // typed.
  l->setTextFormat(Qt::PlainText);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

QLabel* extensionCaption(const QString& text, int px, QWidget* parent, const char* name) {
  auto* l = extensionLabel(text, px, false, parent, name);
  kit::followTextColor(l, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  return l;
}

AccentCard::AccentCard(QColor accent, QWidget* parent, std::function<void()> onTap)
    : QWidget(parent), accent_(accent), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
}

void AccentCard::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kit::withAlpha(accent_, s.colors.dark ? 0.45 : 0.25), 1));
  p.setBrush(s.colors.card);
  // The half-pixel inset centres the 1 px border inside the widget, so its outer half isn't
  // clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void AccentCard::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the card cancels the tap.
  if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    const auto tap = onTap_;  // the tap may rebuild the list this card is in
    tap();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

IconTile::IconTile(QColor accent, QString glyph, int side, QWidget* parent)
    : QWidget(parent), accent_(accent), glyph_(std::move(glyph)) {
  setFixedSize(side, side);
}

void IconTile::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kit::blendOver(kit::withAlpha(accent_, s.colors.dark ? 0.28 : 0.14), s.colors.card));
  // Corner and glyph scale with the side: a 40 px tile gets a radius of 10.8 and an 18 px glyph.
  p.drawRoundedRect(QRectF(rect()), width() * 0.27, width() * 0.27);
  QFont f = font();
  f.setPixelSize(width() * 0.45);
  f.setBold(true);
  p.setFont(f);
  p.setPen(kit::readableOn(accent_, s.colors.card, 3.0));
  p.drawText(rect(), Qt::AlignCenter, glyph_);
}

}  // namespace hz::extensions
