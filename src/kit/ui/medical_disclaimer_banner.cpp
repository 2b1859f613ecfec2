/*
 * Draws a rounded amber strip with an icon and wrapped text, and reports the height that text
 * needs at a given width. Measuring and painting each lay the text out on their own, so font, wrap
 * mode, line spacing and paddings must stay the same in both, or the text is cut off or leaves a
 * gap.
 */
#include "kit/ui/medical_disclaimer_banner.h"

#include "kit/ui/kit_paint.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace hz::kit {

namespace {

constexpr int kPadH = 10;
constexpr int kPadV = 7;
constexpr int kIcon = 14;
constexpr int kGap = 6;
constexpr double kRadius = 10;

QFont disclaimerFont() { return kitFont(10.5); }

// Wrapped text at 1.25 line height: the lines' total height.
double textHeight(const QString& text, double width) {
  const QFont font = disclaimerFont();
  // Each line gets the same spacing, whatever its own height: a font height of 14 gives 17.5 per
  // line and 52.5 for three lines.
  const double line = QFontMetricsF(font).height() * 1.25;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    // Keeps the line width positive when the widget is narrower than its paddings and icon.
    l.setLineWidth(std::max(1.0, width));
    ++lines;
  }
  layout.endLayout();
  // Counting at least one line keeps the strip from collapsing.
  return std::max(1, lines) * line;
}

}  // namespace

MedicalDisclaimerBanner::MedicalDisclaimerBanner(QString text, QMargins margin, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), margin_(margin) {
  setObjectName(QStringLiteral("MedicalDisclaimerBanner"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Layouts ask for heightForWidth only if the policy says so; the fixed vertical policy then
  // keeps them from stretching the strip.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QColor MedicalDisclaimerBanner::fillColor() const {
  // The dark fill is translucent, about 14 percent, so it blends with the page behind; the light
  // one is opaque.
  return isDark(this) ? QColor(245, 158, 11, 36) : QColor::fromRgba(0xFFFFFBEB);
}
QColor MedicalDisclaimerBanner::borderColor() const {
  return isDark(this) ? QColor(245, 158, 11, 90) : QColor::fromRgba(0xFFFDE68A);
}
QColor MedicalDisclaimerBanner::iconColor() const {
  return isDark(this) ? QColor::fromRgba(0xFFFCD34D) : QColor::fromRgba(0xFFB45309);
}
QColor MedicalDisclaimerBanner::textColor() const {
  return isDark(this) ? QColor::fromRgba(0xFFFDE68A) : QColor::fromRgba(0xFF92400E);
}

QRectF MedicalDisclaimerBanner::textRect(const QRect& strip) const {
  const double left = strip.left() + kPadH + kIcon + kGap;
  // QRect::right() is the last pixel inside, hence the + 1. A strip 360 wide starting at 0 gives a
  // left edge of 30 and a width of 320, the same as heightForWidth computes.
  return QRectF(left, strip.top() + kPadV, strip.right() + 1 - kPadH - left, strip.height() - 2 * kPadV);
}

int MedicalDisclaimerBanner::heightForWidth(int w) const {
  const double textWidth = w - margin_.left() - margin_.right() - 2 * kPadH - kIcon - kGap;
  // The icon sets the minimum height. Rounding up below keeps a fractional last line from being
  // clipped.
  const double h = std::max<double>(kIcon, textHeight(text_, textWidth)) + 2 * kPadV;
  return static_cast<int>(std::ceil(h)) + margin_.top() + margin_.bottom();
}

QSize MedicalDisclaimerBanner::sizeHint() const { return {360, heightForWidth(360)}; }

void MedicalDisclaimerBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect strip = stripRect();
  p.setPen(QPen(borderColor(), 1));
  p.setBrush(fillColor());
  p.drawRoundedRect(QRectF(strip).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  const QFont font = disclaimerFont();
  const double line = QFontMetricsF(font).height() * 1.25;
  // The icon is centred on the first text line and not on the whole strip, so it stays at the top
  // when the text wraps.
  paintKitIcon(p, KitIcon::Info, QRectF(strip.left() + kPadH, strip.top() + kPadV + (line - kIcon) / 2, kIcon, kIcon),
               iconColor());
  const QRectF box = textRect(strip);
  p.setFont(font);
  p.setPen(textColor());
  QTextLayout layout(text_, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    l.setLineWidth(std::max(1.0, box.width()));
    // Centres the glyphs in the wider line spacing.
    l.setPosition(QPointF(0, y + (line - l.height()) / 2));
    y += line;
  }
  layout.endLayout();
  layout.draw(&p, box.topLeft());
}

}  // namespace hz::kit
