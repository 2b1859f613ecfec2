#include "kit/ui/glass_menu_parts.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace hz::kit {

DropdownHoverLayer::DropdownHoverLayer(QWidget* parent, const double* t) : QWidget(parent), t_(t) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DropdownHoverLayer::paintEvent(QPaintEvent*) {
  if (*t_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  p.setPen(QPen(dark ? withAlpha(Qt::white, 0.28 * *t_) : withAlpha(Qt::black, 0.16 * *t_), 1));
  p.setBrush(dark ? withAlpha(Qt::white, 0.12 * *t_) : withAlpha(Qt::black, 0.08 * *t_));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

MenuCard::MenuCard(QWidget* parent, Style style) : QWidget(parent), style_(style) {}

void MenuCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  const AppColors colors = colorsFor(this);
  const QRectF r(rect());
  if (style_ == Style::Single) {
    const QPainterPath path = roundedPath(r, 10);
    paintGlassBackdrop(p, this, path, 16);
    p.setPen(dark ? QPen(colors.borderColor(true), 0.8) : QPen(withAlpha(Qt::black, 0.1), 0.6));
    p.setBrush(dark ? withAlpha(colors.cardBackground(true), 0.96) : withAlpha(Qt::white, 0.96));
    p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), 10, 10);
  } else {
    const QPainterPath path = roundedPath(r, 16);
    paintGlassBackdrop(p, this, path, 12);
    p.setPen(dark ? QPen(colors.borderColor(true), 0.8) : QPen(withAlpha(Qt::black, 0.05), 0.5));
    p.setBrush(dark ? withAlpha(colors.cardBackground(true), 0.88) : withAlpha(Qt::white, 0.9));
    p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), 16, 16);
  }
}

void MenuCard::mousePressEvent(QMouseEvent* e) { e->accept(); }
void MenuCard::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

MenuTapTarget::MenuTapTarget(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(140);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hoverT_ = v.toDouble();
    update();
  });
}

void MenuTapTarget::enterEvent(QEnterEvent* e) {
  anim_->stop();
  anim_->setStartValue(hoverT_);
  anim_->setEndValue(1.0);
  anim_->start();
  QWidget::enterEvent(e);
}

void MenuTapTarget::leaveEvent(QEvent* e) {
  anim_->stop();
  anim_->setStartValue(hoverT_);
  anim_->setEndValue(0.0);
  anim_->start();
  QWidget::leaveEvent(e);
}

void MenuTapTarget::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

void MenuTapTarget::mouseReleaseEvent(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  e->accept();
  if (pressed_ && inside) {
    pressed_ = false;
    Q_EMIT tapped();
    return;
  }
  pressed_ = false;
}

void MenuTapTarget::paintHover(QPainter& p, const QRectF& r, double radius, const QColor& restingFill) {
  const bool dark = isDark(this);
  const QColor hoverFill = dark ? withAlpha(Qt::white, 0.15) : withAlpha(Qt::black, 0.08);
  const QColor hoverBorder = dark ? withAlpha(Qt::white, 0.16) : withAlpha(Qt::black, 0.08);
  const QColor fill = AppColors::lerp(restingFill, hoverFill, hoverT_);
  p.setBrush(fill);
  p.setPen(hoverT_ > 0 ? QPen(withAlpha(hoverBorder, hoverBorder.alphaF() * hoverT_), 0.8) : Qt::NoPen);
  p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), radius, radius);
}

// --- Single-choice rows -----------------------------------------------------------------

MenuEntryRow::MenuEntryRow(GlassDropdownItem item, bool selected, bool compact, QWidget* parent)
    : MenuTapTarget(parent), item_(std::move(item)), selected_(selected), compact_(compact) {
  setObjectName(QStringLiteral("GlassMenuEntry"));
  setAccessibleName(item_.label);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

QRectF MenuEntryRow::labelRect(const QRectF& inner) const {
  double left = inner.left();
  double right = inner.right();
  if (!compact_ && item_.icon) left += 14 + 6;
  if (!compact_ && selected_) right -= 14 + 6;
  return QRectF(left, inner.top(), std::max(1.0, right - left), inner.height());
}

int MenuEntryRow::heightForWidth(int w) const {
  const double mx = compact_ ? 2 : 4, px = compact_ ? 4 : 10;
  const QRectF inner(mx + px, 2 + 7, std::max(1.0, w - 2 * (mx + px)), 1000);
  const QFontMetricsF fm(kitFont(12, selected_ ? 600 : 400));
  const QRectF lr = labelRect(inner);
  const QRectF b = fm.boundingRect(QRectF(0, 0, lr.width(), 1000), Qt::TextWordWrap, item_.label);
  const double content = std::max({b.height(), fm.height(), (!compact_ && item_.icon) ? 14.0 : 0.0});
  return static_cast<int>(std::ceil(content + 14 + 4));
}

QSize MenuEntryRow::sizeHint() const { return QSize(160, heightForWidth(160)); }

void MenuEntryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  const QColor primary = colorsFor(this).primary();
  const double mx = compact_ ? 2 : 4, px = compact_ ? 4 : 10;
  const QRectF box = QRectF(rect()).adjusted(mx, 2, -mx, -2);
  const QColor resting = selected_ ? withAlpha(primary, dark ? 0.18 : 0.08) : QColor(Qt::transparent);
  paintHover(p, box, 7, resting);
  const QRectF inner = box.adjusted(px, 7, -px, -7);
  const QRectF lr = labelRect(inner);
  if (!compact_ && item_.icon) {
    const QColor ic = selected_ ? primary
                      : item_.iconColor ? *item_.iconColor
                      : item_.color    ? *item_.color
                      : dark           ? withAlpha(Qt::white, 0.7)
                                       : withAlpha(Qt::black, 0.87);
    paintKitIcon(p, *item_.icon, QRectF(inner.left(), inner.center().y() - 7, 14, 14), ic);
  }
  const QColor lc = selected_ ? primary : item_.color ? *item_.color : dark ? QColor(Qt::white) : withAlpha(Qt::black, 0.87);
  p.setPen(lc);
  p.setFont(kitFont(12, selected_ ? 600 : 400));
  p.drawText(lr, Qt::TextWordWrap | Qt::AlignVCenter | (compact_ ? Qt::AlignHCenter : Qt::AlignLeft), item_.label);
  if (!compact_ && selected_) paintKitIcon(p, KitIcon::Check, QRectF(inner.right() - 14, inner.center().y() - 7, 14, 14), primary);
}

MenuGridCell::MenuGridCell(GlassDropdownItem item, bool selected, QWidget* parent)
    : MenuTapTarget(parent), item_(std::move(item)), selected_(selected) {
  setFixedSize(36, 36);
  setToolTip(item_.label);
  setAccessibleName(item_.label);
  setAccessibleDescription(selected_ ? QStringLiteral("selected") : QString());
}

void MenuGridCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  const QColor primary = colorsFor(this).primary();
  const QColor resting = selected_ ? withAlpha(primary, dark ? 0.28 : 0.14) : QColor(Qt::transparent);
  paintHover(p, QRectF(rect()).adjusted(2, 2, -2, -2), 8, resting);
  const QColor ic = selected_ ? primary : item_.iconColor ? *item_.iconColor : dark ? withAlpha(Qt::white, 0.7) : withAlpha(Qt::black, 0.87);
  if (item_.icon) paintKitIcon(p, *item_.icon, QRectF(11, 11, 14, 14), ic);
}

// --- Multiple-choice rows ---------------------------------------------------------------

MultiMenuRow::MultiMenuRow(std::optional<GlassDropdownItem> item, QWidget* parent)
    : MenuTapTarget(parent), item_(std::move(item)) {
  setObjectName(item_ ? QStringLiteral("GlassMultiEntry") : QStringLiteral("GlassMultiSelectAll"));
}

QSize MultiMenuRow::sizeHint() const {
  // Rows: 2 + 10 + 20 + 10 + 2; the select-all row is 2 + 10 + text + 10 + 2.
  if (item_) return QSize(220, 44);
  return QSize(220, static_cast<int>(std::ceil(QFontMetricsF(kitFont(14, 600)).height())) + 24);
}

void MultiMenuRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  const QColor primary = colorsFor(this).primary();
  const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
  paintHover(p, box, 10, Qt::transparent);
  if (!item_) {
    p.setPen(primary);
    p.setFont(kitFont(14, 600));
    p.drawText(box.adjusted(16, 10, -16, -10), Qt::AlignCenter, text_);
    return;
  }
  const QRectF inner = box.adjusted(14, 10, -14, -10);
  const auto& c = item_->color;
  const auto& i = item_->iconColor;
  double x = inner.left();
  if (item_->icon) {
    QColor ic;
    if (selected_) ic = i ? *i : c ? *c : primary;
    else if (i || c) ic = withAlpha(i ? *i : *c, 0.55);
    else ic = dark ? withAlpha(Qt::white, 0.7) : withAlpha(Qt::black, 0.87);
    paintKitIcon(p, *item_->icon, QRectF(x, inner.center().y() - 10, 20, 20), ic);
    x += 20 + 12;
  }
  const QColor lc = selected_ ? (c ? *c : primary)
                              : (c ? withAlpha(*c, 0.55) : dark ? QColor(Qt::white) : withAlpha(Qt::black, 0.87));
  p.setPen(lc);
  p.setFont(kitFont(15, selected_ ? 600 : 400));
  p.drawText(QRectF(x, inner.top(), inner.right() - 20 - 8 - x, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(p.font()).elidedText(item_->label, Qt::ElideRight, static_cast<int>(inner.right() - 28 - x)));
  const QColor bc = selected_ ? (c ? *c : i ? *i : primary) : (dark ? withAlpha(Qt::white, 0.38) : withAlpha(Qt::black, 0.38));
  paintKitIcon(p, selected_ ? KitIcon::CheckBox : KitIcon::CheckBoxBlank,
               QRectF(inner.right() - 20, inner.center().y() - 10, 20, 20), bc);
}

}  // namespace hz::kit

#include "moc_glass_menu_parts.cpp"
