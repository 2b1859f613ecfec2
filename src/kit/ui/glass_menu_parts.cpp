/*
 * Draws the pieces the glass menus are assembled from: the trigger's hover layer, the card behind
 * the entries, and the rows and cells. Entries share one base that animates hover and turns a
 * press and release into a tapped signal; they know nothing of the menu's selection logic and only
 * paint the state they hold. Each paint reads the style afresh, so colours and metrics follow the
 * current style, while the row animation's duration is fixed at construction. Single-choice rows
 * also compute their height for a given width, and that calculation must stay in step with how
 * they paint.
 */
#include "kit/ui/glass_menu_parts.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace hz::kit {

// `t` belongs to the trigger, which animates it and calls update() on this layer; it must remain
// valid as long as the layer can paint. Being transparent for the mouse, the layer leaves clicks
// and hover to the widgets under it.
DropdownHoverLayer::DropdownHoverLayer(QWidget* parent, const double* t) : QWidget(parent), t_(t) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DropdownHoverLayer::paintEvent(QPaintEvent*) {
  if (*t_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const double radius = s.metrics.menu.triggerHoverRadius;
  p.setPen(QPen(fadedBy(s.colors.menu.triggerHoverBorder, *t_), 1));
  p.setBrush(fadedBy(s.colors.menu.triggerHover, *t_));
  // The half-pixel inset keeps the 1 px outline, which is centred on its path, inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

MenuCard::MenuCard(QWidget* parent, Style style) : QWidget(parent), style_(style) {}

void MenuCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitColors::Menu& c = s.colors.menu;
  const KitMetrics::Menu& m = s.metrics.menu;
  const bool single = style_ == Style::Single;
  const double radius = single ? m.radius : m.multiRadius;
  const Stroke& border = single ? c.border : c.multiBorder;
  const QRectF r(rect());
  // Comes first because the fill and the border are painted over it.
  paintGlassBackdrop(p, this, roundedPath(r, radius), single ? m.backdropBlur : m.multiBackdropBlur);
  p.setPen(QPen(border.color, border.width));
  p.setBrush(single ? c.fill : c.multiFill);
  // The same inset in both themes, whatever the border's width.
  p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), radius, radius);
}

// QWidget ignores mouse events by default and passes them to its parent. Accepting them here keeps
// a click on the card's padding from reaching the route around it.
void MenuCard::mousePressEvent(QMouseEvent* e) { e->accept(); }
void MenuCard::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

MenuTapTarget::MenuTapTarget(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the widget when the pointer enters or leaves, in addition to the updates the
  // animation asks for.
  setAttribute(Qt::WA_Hover);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(styleFor(this).metrics.menu.rowHoverMs);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hoverT_ = v.toDouble();
    update();
  });
}

void MenuTapTarget::enterEvent(QEnterEvent* e) {
  anim_->stop();
  // Starting from the present value keeps quick moves across the rows smooth: coming back at 0.6
  // continues from 0.6 instead of flashing back to 0.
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
    // The flag is reset and the event accepted before the signal goes out, and nothing of this
    // object is used afterwards, because a slot may close the whole menu.
    pressed_ = false;
    Q_EMIT tapped();
    return;
  }
  pressed_ = false;
}

// Blends from the entry's resting fill to the hover colour, so a selected row starts from its own
// tint and a plain one from transparent. It leaves its pen and brush set on the painter; callers
// choose their own pen before drawing text.
void MenuTapTarget::paintHover(QPainter& p, const QRectF& r, double radius, const QColor& restingFill) {
  const KitColors::Menu c = styleFor(this).colors.menu;
  const QColor fill = AppColors::lerp(restingFill, c.rowHover, hoverT_);
  p.setBrush(fill);
  p.setPen(hoverT_ > 0 ? QPen(fadedBy(c.rowHoverBorder, hoverT_), 0.8) : Qt::NoPen);
  // 0.4 is half the 0.8 pen width, so the outline stays within `r`.
  p.drawRoundedRect(r.adjusted(0.4, 0.4, -0.4, -0.4), radius, radius);
}

// --- Single-choice rows -----------------------------------------------------------------

MenuEntryRow::MenuEntryRow(GlassDropdownItem item, bool selected, bool compact, QWidget* parent)
    : MenuTapTarget(parent), item_(std::move(item)), selected_(selected), compact_(compact) {
  setObjectName(QStringLiteral("GlassMenuEntry"));
  setAccessibleName(item_.label);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The enclosing layout asks for heightForWidth() only when this flag is set. Without it the menu
  // would be sized from sizeHint() at the hint width, and labels that wrap at the real width could
  // be cut off.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

// The icon takes space on the left and the check mark on the right; a compact row has neither.
// With an inner width of 100, icons of 14 and gaps of 6, a selected entry with an icon keeps 60
// for its label. The floor of 1 keeps the rectangle valid in very narrow rows.
QRectF MenuEntryRow::labelRect(const KitMetrics::Menu& m, const QRectF& inner) const {
  double left = inner.left();
  double right = inner.right();
  if (!compact_ && item_.icon) left += m.rowIcon + m.rowIconGap;
  if (!compact_ && selected_) right -= m.rowIcon + m.rowIconGap;
  return QRectF(left, inner.top(), std::max(1.0, right - left), inner.height());
}

// Shared by measuring and painting, since the selected font may wrap a label differently from the
// plain one.
QFont MenuEntryRow::labelFont(const KitStyle& s) const {
  return kitFont(selected_ ? s.fonts.menu.selectedEntry : s.fonts.menu.entry);
}

// Repeats the margins and padding of paintEvent(), so a change to one must be made in the other.
// The height of 1000 is merely ample room, leaving the width as the limit for wrapping. Example:
// two text lines totalling 32, with vertical padding 4 and margin 2, give 32 + 8 + 4 = 44.
int MenuEntryRow::heightForWidth(int w) const {
  const KitStyle s = styleFor(this);
  const KitMetrics::Menu& m = s.metrics.menu;
  const double mx = compact_ ? m.compactRowMarginH : m.rowMarginH;
  const double px = compact_ ? m.compactRowPaddingH : m.rowPaddingH;
  const QRectF inner(mx + px, m.rowMarginV + m.rowPaddingV, std::max(1.0, w - 2 * (mx + px)), 1000);
  const QFontMetricsF fm(labelFont(s));
  const QRectF lr = labelRect(m, inner);
  const QRectF b = fm.boundingRect(QRectF(0, 0, lr.width(), 1000), Qt::TextWordWrap, item_.label);
  // The font height keeps an empty label one line tall, and the icon height stops a small font
  // from squeezing the icon.
  const double content = std::max({b.height(), fm.height(), (!compact_ && item_.icon) ? m.rowIcon : 0.0});
  return static_cast<int>(std::ceil(content + 2 * m.rowPaddingV + 2 * m.rowMarginV));
}

QSize MenuEntryRow::sizeHint() const {
  const int w = styleFor(this).metrics.menu.rowHintWidth;
  return QSize(w, heightForWidth(w));
}

void MenuEntryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitColors& c = s.colors;
  const KitMetrics::Menu& m = s.metrics.menu;
  const double mx = compact_ ? m.compactRowMarginH : m.rowMarginH;
  const double px = compact_ ? m.compactRowPaddingH : m.rowPaddingH;
  const QRectF box = QRectF(rect()).adjusted(mx, m.rowMarginV, -mx, -m.rowMarginV);
  const QColor resting = selected_ ? c.menu.selectedRow : QColor(Qt::transparent);
  paintHover(p, box, m.rowRadius, resting);
  const QRectF inner = box.adjusted(px, m.rowPaddingV, -px, -m.rowPaddingV);
  const QRectF lr = labelRect(m, inner);
  const double icon = m.rowIcon;
  if (!compact_ && item_.icon) {
    // Selection overrides the entry's own colours. Otherwise the icon's colour wins, then the
    // label's: an entry with only a red `color` gets a red icon too.
    const QColor ic = selected_ ? c.primary : item_.iconColor ? *item_.iconColor : item_.color.value_or(c.textSecondary);
    paintKitIcon(p, *item_.icon, QRectF(inner.left(), inner.center().y() - icon / 2, icon, icon), ic);
  }
  const QColor lc = selected_ ? c.primary : item_.color.value_or(c.text);
  p.setPen(lc);
  p.setFont(labelFont(s));
  p.drawText(lr, Qt::TextWordWrap | Qt::AlignVCenter | (compact_ ? Qt::AlignHCenter : Qt::AlignLeft), item_.label);
  if (!compact_ && selected_)
    paintKitIcon(p, KitIcon::Check, QRectF(inner.right() - icon, inner.center().y() - icon / 2, icon, icon), c.primary);
}

MenuGridCell::MenuGridCell(GlassDropdownItem item, bool selected, QWidget* parent)
    : MenuTapTarget(parent), item_(std::move(item)), selected_(selected) {
  const int cell = styleFor(this).metrics.menu.cell;
  setFixedSize(cell, cell);
  // A cell shows only its icon, so the label is available through the tooltip and the accessible
  // name alone.
  setToolTip(item_.label);
  setAccessibleName(item_.label);
  setAccessibleDescription(selected_ ? QStringLiteral("selected") : QString());
}

void MenuGridCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitColors& c = s.colors;
  const KitMetrics::Menu& m = s.metrics.menu;
  const QColor resting = selected_ ? c.menu.selectedCell : QColor(Qt::transparent);
  const double inset = m.cellInset;
  paintHover(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m.cellRadius, resting);
  // Unlike a list row, a cell does not fall back to the entry's `color`; only `iconColor` tints
  // it.
  const QColor ic = selected_ ? c.primary : item_.iconColor.value_or(c.textSecondary);
  // Centres the icon: a cell of 40 with an icon of 20 starts it at 10 from the left and top.
  const double at = (m.cell - m.cellIcon) / 2;
  if (item_.icon) paintKitIcon(p, *item_.icon, QRectF(at, at, m.cellIcon, m.cellIcon), ic);
}

// --- Multiple-choice rows ---------------------------------------------------------------

MultiMenuRow::MultiMenuRow(std::optional<GlassDropdownItem> item, QWidget* parent)
    : MenuTapTarget(parent), item_(std::move(item)) {
  // An absent item is what makes this the select-all row; sizeHint() and paintEvent() branch on
  // the same test.
  setObjectName(item_ ? QStringLiteral("GlassMultiEntry") : QStringLiteral("GlassMultiSelectAll"));
}

QSize MultiMenuRow::sizeHint() const {
  // A row is its icon inside its margin and padding; the select-all row is its text.
  const KitStyle s = styleFor(this);
  const KitMetrics::Menu& m = s.metrics.menu;
  if (item_) return QSize(m.multiWidth, m.multiRowHeight);
  const double around = 2 * (m.multiRowMarginV + m.multiRowPaddingV);
  return QSize(m.multiWidth, static_cast<int>(std::ceil(QFontMetricsF(kitFont(s.fonts.menu.selectAll)).height())) +
                                 static_cast<int>(around));
}

void MultiMenuRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitColors& colors = s.colors;
  const KitMetrics::Menu& m = s.metrics.menu;
  const QColor primary = colors.primary;
  const QRectF box = QRectF(rect()).adjusted(m.multiRowMarginH, m.multiRowMarginV, -m.multiRowMarginH, -m.multiRowMarginV);
  // The resting fill is transparent even for a selected row: here selection shows in the text, the
  // icon and the check box.
  paintHover(p, box, m.multiRowRadius, Qt::transparent);
  if (!item_) {
    p.setPen(primary);
    p.setFont(kitFont(s.fonts.menu.selectAll));
    p.drawText(box.adjusted(m.selectAllPaddingH, m.multiRowPaddingV, -m.selectAllPaddingH, -m.multiRowPaddingV),
               Qt::AlignCenter, text_);
    return;
  }
  const QRectF inner = box.adjusted(m.multiRowPaddingH, m.multiRowPaddingV, -m.multiRowPaddingH, -m.multiRowPaddingV);
  const double icon = m.multiRowIcon;
  const double muted = colors.menu.unselectedAlpha;
  const auto& c = item_->color;
  const auto& i = item_->iconColor;
  double x = inner.left();
  if (item_->icon) {
    QColor ic;
    // The icon prefers `iconColor` to `color`. Unselected entries keep their own hue at reduced
    // alpha; those without any colour turn to the secondary text colour.
    if (selected_) ic = i ? *i : c ? *c : primary;
    else if (i || c) ic = withAlpha(i ? *i : *c, muted);
    else ic = colors.textSecondary;
    paintKitIcon(p, *item_->icon, QRectF(x, inner.center().y() - icon / 2, icon, icon), ic);
    x += icon + m.multiRowIconGap;
  }
  // The label looks at `color` only, so an entry with just an `iconColor` keeps the normal text
  // colour until it is selected.
  const QColor lc = selected_ ? (c ? *c : primary) : (c ? withAlpha(*c, muted) : colors.text);
  p.setPen(lc);
  // Must be set before the drawText() call below, whose eliding measures with the painter's
  // current font.
  p.setFont(kitFont(selected_ ? s.fonts.menu.selectedMultiEntry : s.fonts.menu.multiEntry));
  // The check box's space is reserved on every row, so toggling never moves the label's right
  // limit. With an inner width of 188, icons of 16 and gaps of 8, the label runs from 24 to 164
  // and is elided beyond 140 px.
  const double textRight = inner.right() - icon - m.checkBoxGap;
  p.drawText(QRectF(x, inner.top(), textRight - x, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(p.font()).elidedText(item_->label, Qt::ElideRight, static_cast<int>(textRight - x)));
  // The order is reversed compared with the entry's icon: the ticked box takes `color` first,
  // matching the label, and `iconColor` only after it.
  const QColor bc = selected_ ? (c ? *c : i ? *i : primary) : colors.textFaint;
  paintKitIcon(p, selected_ ? KitIcon::CheckBox : KitIcon::CheckBoxBlank,
               QRectF(inner.right() - icon, inner.center().y() - icon / 2, icon, icon), bc);
}

}  // namespace hz::kit

#include "moc_glass_menu_parts.cpp"
