/*
 * Implements the trigger of a single-choice glass menu and the overlay route that shows the menu.
 * A tap on the trigger measures the labels, collects all geometry in the coordinates of one
 * overlay host and asks placeDropdown for a position; the route then builds rows or grid cells
 * once, in its constructor. A tapped entry comes back by index, closes the route with its value
 * and is reported through the button's changed signal. The route keeps its own copy of the values
 * and only a guarded pointer to the button, so the button may disappear while the menu is open.
 */
#include "kit/ui/glass_dropdown.h"

#include "kit/ui/glass_menu_parts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace hz::kit {

// --- Spotlight ----------------------------------------------------------------------------

GlassDropdownSpotlight::GlassDropdownSpotlight(QWidget* child, QMargins insets, QWidget* parent)
    : QWidget(parent), insets_(insets) {
  if (child) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
  }
}

// The walk ends at the first spotlight it meets. If that one has no native window yet or has an
// empty size, the result is nullptr, even when a usable spotlight lies further out. `w` itself is
// not examined, only its ancestors.
GlassDropdownSpotlight* GlassDropdownSpotlight::enclosing(const QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (auto* s = qobject_cast<GlassDropdownSpotlight*>(p)) {
      return s->testAttribute(Qt::WA_WState_Created) && !s->size().isEmpty() ? s : nullptr;
    }
  }
  return nullptr;
}

// --- Trigger hover overlay ----------------------------------------------------------------

namespace {

// `t` is a raw pointer that each tick writes through, so it must live as long as `owner`; the
// callers here pass a member of the owner. The owner is also the connection's context, which ends
// the callbacks when it is destroyed.
QVariantAnimation* makeHoverAnimation(QWidget* owner, double* t, int ms, std::function<void()> repaint) {
  auto* a = new QVariantAnimation(owner);
  a->setDuration(ms);
  a->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(a, &QVariantAnimation::valueChanged, owner, [t, repaint](const QVariant& v) {
    *t = v.toDouble();
    repaint();
  });
  return a;
}

void animateTo(QVariantAnimation* a, double from, double to) {
  a->stop();
  a->setStartValue(from);
  a->setEndValue(to);
  a->start();
}

// A widget's rectangle in the overlay its menus are shown in.
QRectF rectInWindow(const QWidget* w) {
  // mapTo needs an ancestor of `w` as its target. Rectangles are comparable only because each is
  // taken relative to the same host.
  QWidget* host = overlayHost(const_cast<QWidget*>(w));
  return QRectF(w->mapTo(host, QPoint(0, 0)), QSizeF(w->size()));
}

}  // namespace

// --- Single-choice button -----------------------------------------------------------------

GlassDropdownButton::GlassDropdownButton(QList<GlassDropdownItem> items, QVariant value, QWidget* child,
                                         std::optional<KitIcon> icon, GlassDropdownOptions options, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), value_(std::move(value)), child_(child), icon_(icon),
      options_(std::move(options)) {
  setCursor(Qt::PointingHandCursor);
  if (!options_.tooltip.isEmpty()) setToolTip(options_.tooltip);
  if (child_) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child_);
    // The layer keeps a pointer to hoverT_ and draws the hover effect above the child, which would
    // cover anything painted by this widget itself.
    hoverLayer_ = new DropdownHoverLayer(this, &hoverT_);
  }
  hover_ = makeHoverAnimation(this, &hoverT_, styleFor(this).metrics.menu.triggerHoverMs, [this] {
    update();
    if (hoverLayer_) hoverLayer_->update();
  });
}

QSize GlassDropdownButton::sizeHint() const {
  // With a child the layout decides the size. Otherwise it is the icon plus its padding: an icon
  // of 20 with the default padding of 8 per side gives 36 by 36.
  if (child_) return QWidget::sizeHint();
  const int icon = static_cast<int>(styleFor(this).metrics.menu.iconTrigger);
  return QSize(icon + options_.iconPadding.left() + options_.iconPadding.right(),
               icon + options_.iconPadding.top() + options_.iconPadding.bottom());
}

void GlassDropdownButton::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (hoverLayer_) {
    hoverLayer_->setGeometry(rect());
    // The layer is not in the layout, so it has to be fitted to the button by hand, and raised to
    // stay above the child.
    hoverLayer_->raise();
  }
}

void GlassDropdownButton::enterEvent(QEnterEvent* e) {
  animateTo(hover_, hoverT_, 1.0);
  QWidget::enterEvent(e);
}

void GlassDropdownButton::leaveEvent(QEvent* e) {
  animateTo(hover_, hoverT_, 0.0);
  QWidget::leaveEvent(e);
}

void GlassDropdownButton::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

void GlassDropdownButton::mouseReleaseEvent(QMouseEvent* e) {
  // A tap counts only if the left button went down on this widget and the release is still inside
  // it; dragging out and letting go opens nothing.
  if (pressed_ && rect().contains(e->position().toPoint())) openMenu();
  pressed_ = false;
  e->accept();
}

void GlassDropdownButton::paintEvent(QPaintEvent*) {
  if (child_ || !icon_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitColors::Menu c = styleFor(this).colors.menu;
  if (hoverT_ > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(fadedBy(c.iconHover, hoverT_));
    p.drawEllipse(QRectF(rect()));
  }
  paintKitIcon(p, *icon_, QRectF(rect()).marginsRemoved(QMarginsF(options_.iconPadding)), c.icon);
}

// Examples: a label of 50 px needs 36 + 50 + 14 = 100, and 120 with an icon. Measuring in the
// selected font means the width does not depend on which entry is chosen.
double GlassDropdownButton::requiredMenuWidth() const {
  // Measured in the chosen entry's font (the user's text scale is 1 on this platform).
  const QFontMetricsF fm(kitFont(styleFor(this).fonts.menu.selectedEntry));
  double widest = 0;
  for (const GlassDropdownItem& item : items_) {
    widest = std::max(widest, fm.horizontalAdvance(item.label) + (item.icon ? 20.0 : 0.0) + 14.0);
  }
  return 36 + widest;
}

GlassMenuRoute* GlassDropdownButton::openMenu() {
  // With no entries there is no route to return, so callers must be ready for nullptr.
  if (items_.isEmpty()) {
    if (options_.whenEmpty) options_.whenEmpty();
    return nullptr;
  }
  QWidget* window = overlayHost(this);
  DropdownRequest r;
  r.trigger = rectInWindow(this);
  r.overlay = QSizeF(window->size());
  r.itemCount = static_cast<int>(items_.size());
  r.menuWidth = options_.menuWidth;
  r.itemHeight = options_.itemHeight;
  r.matchButtonWidth = options_.matchButtonWidth;
  r.maxMenuHeight = options_.maxMenuHeight;
  r.gridColumns = options_.gridColumns;
  r.requiredWidth = requiredMenuWidth();
  std::optional<QRectF> lit;
  // The lit area is computed once, here, in the same host coordinates as the trigger; it does not
  // follow the card if that moves while the menu is open.
  if (auto* spot = GlassDropdownSpotlight::enclosing(this)) {
    lit = rectInWindow(spot).marginsRemoved(QMarginsF(spot->spotlightInsets()));
  }
  auto* route = new GlassMenuRoute(this, placeDropdown(r), lit);
  route->open();
  return route;
}

// --- Single-choice menu -------------------------------------------------------------------

namespace {
GlassRoute::Options menuRouteOptions(QWidget* trigger) {
  const KitStyle s = styleFor(trigger);
  return {s.colors.menu.barrier, true, s.metrics.menu.transitionMs, QStringLiteral("菜单选项")};
}
}  // namespace

GlassMenuRoute::GlassMenuRoute(GlassDropdownButton* button, const DropdownPlacement& placement,
                               std::optional<QRectF> litArea)
    : GlassRoute(button, menuRouteOptions(button)),
      button_(button),
      placement_(placement),
      lit_(litArea) {
  // isCompact() reads placement_.width, which is already set by the initialiser list: 69 is
  // compact, 70 is not.
  const bool compact = isCompact();
  const bool grid = button->options().gridColumns.has_value();
  const KitMetrics::Menu m = styleFor(button).metrics.menu;
  auto* card = new MenuCard(this, MenuCard::Style::Single);
  card_ = card;
  auto* scroll = new QScrollArea(card);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  useThinScrollBars(scroll);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  const QList<GlassDropdownItem>& items = button->items();
  if (grid) {
    auto* g = new QGridLayout(body);
    g->setContentsMargins(m.gridPadding, m.gridPadding, m.gridPadding, m.gridPadding);
    g->setSpacing(0);
    // Used as a divisor below, so a given column count must be at least 1. With 3 columns, item 4
    // lands in row 1, column 1, both counted from 0.
    const int cols = *button->options().gridColumns;
    for (int i = 0; i < items.size(); ++i) {
      auto* cell = new MenuGridCell(items[i], items[i].value == button->value(), body);
      g->addWidget(cell, i / cols, i % cols);
      entries_ << cell;
    }
  } else {
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, m.listPaddingV, 0, m.listPaddingV);
    col->setSpacing(0);
    for (const GlassDropdownItem& item : items) {
      auto* row = new MenuEntryRow(item, item.value == button->value(), compact, body);
      col->addWidget(row);
      entries_ << row;
    }
    // Takes up spare height below the rows, so that they are not spread apart.
    col->addStretch(1);
  }
  // values_ and entries_ share one index, the item's position, and choose() relies on that. Later
  // changes to the button's items do not reach an open menu.
  for (const GlassDropdownItem& item : items) values_ << item.value;
  for (int i = 0; i < entries_.size(); ++i) {
    connect(static_cast<MenuTapTarget*>(entries_[i]), &MenuTapTarget::tapped, this, [this, i] { choose(i); });
  }
  // The body gets its layout before it is handed over, as QScrollArea requires; from here on the
  // scroll area owns it.
  scroll->setWidget(body);
  // Repeated on purpose: QScrollArea::setWidget switches the background fill on, which would hide
  // the glass card behind the rows.
  body->setAutoFillBackground(false);
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(scroll);
  setContentLayer(card);
}

QList<QWidget*> GlassMenuRoute::entries() const { return entries_; }

void GlassMenuRoute::choose(int index) {
  // The isClosing() test drops a second tap made while the menu is fading out, so one menu reports
  // at most one choice.
  if (index < 0 || index >= values_.size() || isClosing()) return;
  const QVariant v = values_[index];
  close(v);
  // Emitted even when the entry is already the current one. The button's stored value is not
  // touched here; it changes through setValue().
  if (button_) Q_EMIT button_->changed(v);
}

void GlassMenuRoute::layoutContent() {
  if (!card_) return;
  const int w = static_cast<int>(std::lround(placement_.width));
  // The menu takes its natural height (rows wrap at its width) up to the placement's maximum.
  QLayout* rows = card_->findChild<QScrollArea*>()->widget()->layout();
  // Wrapped rows make the height depend on the width, so they are asked at the final width. Grid
  // cells have a fixed size, so that layout falls through to its size hint.
  const int forWidth = rows->hasHeightForWidth() ? rows->totalHeightForWidth(w) : -1;
  const int natural = forWidth > 0 ? forWidth : rows->totalSizeHint().height();
  card_->setGeometry(placement_.rectFor(natural).toAlignedRect());
}

QRect GlassMenuRoute::contentRect() const { return card_ ? card_->geometry() : QRect(); }

void GlassMenuRoute::paintBarrier(QPainter& p, double t) {
  QColor c = options().barrierColor;
  c.setAlphaF(c.alphaF() * static_cast<float>(t));
  if (!lit_) {
    p.fillRect(rect(), c);
    return;
  }
  // Everything but the lit card is dimmed (even-odd: window plus the lit rounded rect).
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addRect(QRectF(rect()));
  const double radius = styleFor(this).metrics.menu.spotlightRadius;
  path.addRoundedRect(*lit_, radius, radius);
  p.fillPath(path, c);
}

void GlassMenuRoute::paintContentShadow(QPainter& p, double) {
  const KitStyle s = styleFor(this);
  const KitMetrics::Menu& m = s.metrics.menu;
  // Uses the same corner radius as the single-style MenuCard; the two have to change together or
  // the shadow shows at the corners.
  paintBoxShadow(p, QRectF(contentRect()), m.radius, s.colors.menu.shadow, m.shadowOffset, m.shadowBlur);
}

// For a 200 px card at t = 0.5 the opacity is 0.75 and the slide 5 px; 175 px are visible when
// opening, but only 25 px when closing, because the unfold curve differs.
void GlassMenuRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) {
  const QRect r = contentRect();
  const double fade = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
  const double unfold = QEasingCurve(closing ? QEasingCurve::InCubic : QEasingCurve::OutCubic).valueForProgress(t);
  const double slide = (1.0 - t) * 0.05 * r.height() * (placement_.upward ? 1 : -1);
  const double visible = r.height() * unfold;
  p.setOpacity(fade);
  // The card unfolds from the edge next to the trigger.
  const QRectF clip = placement_.upward ? QRectF(r.left(), r.bottom() + 1 - visible, r.width(), visible)
                                        : QRectF(r.left(), r.top(), r.width(), visible);
  p.setClipRect(clip.translated(0, slide));
  p.drawPixmap(QPointF(r.left(), r.top() + slide), snapshot);
}

}  // namespace hz::kit

#include "moc_glass_dropdown.cpp"
