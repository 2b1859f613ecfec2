/*
 * Lets the user pick several values from a menu that opens over a trigger widget. The button wraps
 * the trigger, fades a tint over it on hover and opens a route on a left click. The route edits
 * its own copy of the selection: a tap on a row goes through toggle, which changes the copy,
 * refreshes the rows and emits the full list. The button stores that list and passes it on, so
 * choices apply at once and the next menu starts from them.
 */
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_menu_parts.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace hz::kit {

namespace {

// A 1 px line across the menu, inset from its sides, centred in its height.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(styleFor(this).metrics.menu.dividerHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const KitStyle s = styleFor(this);
    const int inset = s.metrics.menu.dividerInset;
    QPainter p(this);
    // An even height leaves the spare pixel below the line: for 10 px, (10 - 1) / 2 puts it at y =
    // 4, with 4 px above and 5 below.
    p.fillRect(QRect(inset, (height() - 1) / 2, width() - 2 * inset, 1), s.colors.menu.divider);
  }
};

GlassRoute::Options multiMenuRouteOptions(QWidget* trigger) {
  const KitStyle s = styleFor(trigger);
  return {s.colors.menu.multiBarrier, true, s.metrics.menu.multiTransitionMs, QStringLiteral("筛选选项")};
}

}  // namespace

GlassMultiDropdownButton::GlassMultiDropdownButton(QWidget* child, QList<GlassDropdownItem> items,
                                                   QVariantList selectedValues, QWidget* parent)
    : QWidget(parent), child_(child), items_(std::move(items)), selected_(std::move(selectedValues)) {
  setCursor(Qt::PointingHandCursor);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(child_);
  // The layer reads hoverT_ through this pointer when it paints, so the animation only has to
  // write the value and request a repaint.
  hoverLayer_ = new DropdownHoverLayer(this, &hoverT_);
  hover_ = new QVariantAnimation(this);
  hover_->setDuration(styleFor(this).metrics.menu.multiTriggerHoverMs);
  hover_->setEasingCurve(QEasingCurve::OutCubic);
  connect(hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hoverT_ = v.toDouble();
    hoverLayer_->update();
  });
}

QSize GlassMultiDropdownButton::sizeHint() const { return QWidget::sizeHint(); }

void GlassMultiDropdownButton::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The layer is not in the layout, so it must be sized by hand here and kept above the child.
  hoverLayer_->setGeometry(rect());
  hoverLayer_->raise();
}

void GlassMultiDropdownButton::enterEvent(QEnterEvent* e) {
  hover_->stop();
  // Starting from the current value avoids a jump when the pointer turns back mid-fade: leaving at
  // 0.4 fades from 0.4 to 0.
  hover_->setStartValue(hoverT_);
  hover_->setEndValue(1.0);
  hover_->start();
  QWidget::enterEvent(e);
}

void GlassMultiDropdownButton::leaveEvent(QEvent* e) {
  hover_->stop();
  hover_->setStartValue(hoverT_);
  hover_->setEndValue(0.0);
  hover_->start();
  QWidget::leaveEvent(e);
}

void GlassMultiDropdownButton::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

void GlassMultiDropdownButton::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the button cancels the click, as does a press with another button.
  if (pressed_ && rect().contains(e->position().toPoint())) openMenu();
  pressed_ = false;
  e->accept();
}

GlassMultiMenuRoute* GlassMultiDropdownButton::openMenu() {
  auto* route = new GlassMultiMenuRoute(this, items_, selected_);
  connect(route, &GlassMultiMenuRoute::selectionChanged, this, [this](const QVariantList& values) {
    selected_ = values;
    Q_EMIT changed(values);
  });
  route->open();
  return route;
}

GlassMultiMenuRoute::GlassMultiMenuRoute(QWidget* trigger, QList<GlassDropdownItem> items, QVariantList selected)
    : GlassRoute(trigger, multiMenuRouteOptions(trigger)),
      trigger_(trigger),
      items_(std::move(items)),
      working_(std::move(selected)) {
  auto* card = new MenuCard(this, MenuCard::Style::Multi);
  card_ = card;
  auto* col = new QVBoxLayout(card);
  const int padV = styleFor(trigger).metrics.menu.multiPaddingV;
  col->setContentsMargins(0, padV, 0, padV);
  col->setSpacing(0);
  for (int i = 0; i < items_.size(); ++i) {
    auto* row = new MultiMenuRow(items_[i], card);
    row->setSelected(working_.contains(items_[i].value));
    // The index ties the row to its item, so rows_ and items_ must keep the same order and length.
    connect(row, &MenuTapTarget::tapped, this, [this, i] { toggle(i); });
    col->addWidget(row);
    rows_ << row;
  }
  col->addWidget(new Divider(card));
  auto* all = new MultiMenuRow(std::nullopt, card);
  all->setText(selectAllText());
  connect(all, &MenuTapTarget::tapped, this, [this] { toggle(-1); });
  col->addWidget(all);
  selectAll_ = all;
  setContentLayer(card);
}

QString GlassMultiMenuRoute::selectAllText() const {
  return isSelectionComplete() ? QStringLiteral("全部取消") : QStringLiteral("全选");
}

// A negative index is the select-all row: it empties a complete selection, and otherwise rebuilds
// the list in item order. Other indices flip one value, with new ones appended in tap order.
void GlassMultiMenuRoute::toggle(int index) {
  if (index < 0) {
    if (isSelectionComplete()) {
      working_.clear();
    } else {
      working_.clear();
      for (const GlassDropdownItem& item : items_) working_ << item.value;
    }
  } else if (index < items_.size()) {
    const QVariant& v = items_[index].value;
    // removeAll also drops duplicates passed in by the caller; one left behind would keep the row
    // checked.
    if (working_.contains(v)) working_.removeAll(v);
    else working_ << v;
  }
  // Every row is refreshed because select-all, or items sharing a value, can change more than the
  // tapped one.
  for (int i = 0; i < rows_.size(); ++i) static_cast<MultiMenuRow*>(rows_[i])->setSelected(working_.contains(items_[i].value));
  static_cast<MultiMenuRow*>(selectAll_)->setText(selectAllText());
  Q_EMIT selectionChanged(QVariantList(working_));
}

void GlassMultiMenuRoute::layoutContent() {
  if (!card_) return;
  const QRectF trig = trigger_ ? QRectF(trigger_->mapTo(parentWidget(), QPoint(0, 0)), QSizeF(trigger_->size())) : QRectF();
  const MultiDropdownPlacement p = placeMultiDropdown(trig, QSizeF(size()), static_cast<int>(items_.size()));
  const int h = card_->layout()->totalSizeHint().height();
  // When opening upward, anchorY is the card's bottom edge: an anchor of 500 and a height of 180
  // give a top of 320.
  const double top = p.upward ? p.anchorY - h : p.anchorY;
  card_->setGeometry(QRectF(p.left, top, p.width, h).toAlignedRect());
}

QRect GlassMultiMenuRoute::contentRect() const { return card_ ? card_->geometry() : QRect(); }

void GlassMultiMenuRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool) {
  const QRect r = contentRect();
  const double from = styleFor(this).metrics.menu.multiEnterScale;
  // OutBack overshoots 1 before settling, so the card briefly grows past full size: from 0.9, a
  // curve value of 1.1 gives 0.9 + 0.1 * 1.1 = 1.01.
  const double scale = from + (1 - from) * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
  p.setOpacity(std::clamp(t, 0.0, 1.0));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(QPointF(r.center()));
  p.scale(scale, scale);
  p.translate(-QPointF(r.center()));
  p.drawPixmap(r.topLeft(), snapshot);
}

}  // namespace hz::kit
