/*
 * Keeps one row of controls in a box layout and paints the floating panel behind them. The layout
 * is the only record of what the bar shows: the add calls append from left to right, clear()
 * empties it, and the lookups walk it and know a control by its type and tooltip. Buttons take the
 * height known when they are added, so setBarHeight() has to come before the filling. Values and
 * callbacks are copied into the controls, so the host's lists need not outlive the call.
 */
#include "mindmap/widgets/mind_map_selection_toolbar.h"

#include "kit/ui/box_look.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/toolbar_parts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace hz::mindmap {

namespace {

// With the margins of 5 above and below it, this makes the default bar height of 40.
constexpr int kSelectionBarHeight = 30;

// An 18-pixel circle in its colour; the selected one has a thicker white ring and a check.
class SelectionColorDot : public kit::TapArea {
 public:
  SelectionColorDot(QColor color, bool selected, std::function<void()> tap, QWidget* parent)
      : kit::TapArea(std::move(tap), parent), color_(color), selected_(selected) {
    setFixedSize(24, kSelectionBarHeight);
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(QPointF(width() / 2.0 - 9, height() / 2.0 - 9), QSizeF(18, 18));
    p.setPen(selected_ ? QPen(Qt::white, 2.5) : QPen(QColor(0, 0, 0, 40), 0.8));
    p.setBrush(color_);
    // A pen lies half inside and half outside its path, so the circle shrinks by half the pen
    // width: 1.25 for the 2.5 ring, 0.4 for the 0.8 one. Both outer edges then stay on the same
    // 18-pixel circle.
    p.drawEllipse(dot.adjusted(selected_ ? 1.25 : 0.4, selected_ ? 1.25 : 0.4, selected_ ? -1.25 : -0.4, selected_ ? -1.25 : -0.4));
    if (!selected_) return;
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = dot.center();
    p.drawPolyline(QPolygonF({c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)}));
  }

 private:
  QColor color_;
  bool selected_;
};

// A button's label in its own colour (the chips and the clearing button).
class TintedTextButton : public kit::ToolbarIconButton {
 public:
  // The base gets an empty label because paintEvent() draws the text itself, over what the base
  // has painted; passing it on would draw it twice.
  TintedTextButton(const QString& text, const QString& tooltip, std::function<void()> tap, QSize size, QColor tint,
                   QWidget* parent)
      : kit::ToolbarIconButton(kit::Glyph(), QString(), tooltip, std::move(tap), size, parent), text_(text), tint_(tint) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    kit::ToolbarIconButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint_;
    fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -3), 6, 6);
    p.setFont(kit::kitFont(12, 600));
    p.setPen(tint_);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  QColor tint_;
};

constexpr int kSelectionBarMargin = 5;

// The 18 leaves 9 pixels on each side of the text, which is measured at weight 700 although the
// tinted button draws at 600.
QSize selectionButtonSize(const QString& text, int height) {
  const QFontMetrics fm(kit::kitFont(12, 700));
  return {fm.horizontalAdvance(text) + 18, height};
}

}  // namespace

MindMapSelectionToolbar::MindMapSelectionToolbar(QWidget* parent) : QWidget(parent), buttonHeight_(kSelectionBarHeight) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(10, kSelectionBarMargin, 8, kSelectionBarMargin);
  row_->setSpacing(2);
  // The bar takes the layout's size hint as its fixed size, so it follows its controls without the
  // host resizing it.
  row_->setSizeConstraint(QLayout::SetFixedSize);
}

void MindMapSelectionToolbar::setBarHeight(int height) {
  // Buttons of at least 24 first, the margins from what is left.
  const int margin = std::min(kSelectionBarMargin, std::max(0, (height - 24) / 2));
  // A height of 40 gives margin 5 and buttons of 30; 30 gives 3 and 24; 20 gives 0 and 20. Below
  // 16 the buttons stay at 16 and the bar is taller than asked.
  buttonHeight_ = std::max(16, height - 2 * margin);
  row_->setContentsMargins(10, margin, 8, margin);
}

void MindMapSelectionToolbar::clear() {
  while (QLayoutItem* item = row_->takeAt(0)) {
    // Spacings are items without a widget. A tap handler may refill the bar, so the widget under
    // the tap must live until control is back in the event loop.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

void MindMapSelectionToolbar::addTitle(const QString& text, QColor mark) {
  auto* dot = new QLabel(QStringLiteral("●"), this);
  kit::setTextColor(dot, mark);
  dot->setFont(kit::kitFont(15, 700));
  auto* label = new QLabel(text, this);
  label->setFont(kit::kitFont(12, 600));
  kit::setTextColor(label, kit::styleFor(this).colors.text);
  row_->addWidget(dot);
  row_->addSpacing(4);
  row_->addWidget(label);
  row_->addSpacing(4);
}

void MindMapSelectionToolbar::addSegment(const QString& title, const std::vector<Option>& options,
                                         const std::optional<QString>& current, std::function<void(const QString&)> pick) {
  for (const Option& o : options) {
    const QString value = o.value;
    auto* b = new kit::ToolbarIconButton(kit::Glyph(), o.label, QStringLiteral("%1: %2").arg(title, o.label),
                                    [pick, value] { pick(value); }, selectionButtonSize(o.label, buttonHeight_), this);
    // Without a current value no button is selected, even one whose own value is an empty string.
    b->setSelected(current && *current == o.value);
    row_->addWidget(b);
  }
}

void MindMapSelectionToolbar::addColorDots(const std::vector<ColorDot>& dots, const std::optional<Argb>& current,
                                           std::function<void(std::optional<Argb>)> pick) {
  for (const ColorDot& d : dots) {
    const std::optional<Argb> value = d.value;
    // Two empty optionals compare equal, so the theme colour's dot is the selected one when
    // nothing is set.
    auto* dot = new SelectionColorDot(d.shown, d.value == current, [pick, value] { pick(value); }, this);
    dot->setToolTip(d.name);
    dot->setAccessibleName(d.name);
    row_->addWidget(dot);
  }
}

kit::ToolbarIconButton* MindMapSelectionToolbar::addButton(const QString& text, const QString& tooltip, std::function<void()> tap,
                                                      std::optional<QColor> tint) {
  kit::ToolbarIconButton* b = tint ? new TintedTextButton(text, tooltip, std::move(tap), selectionButtonSize(text, buttonHeight_), *tint, this)
                              : new kit::ToolbarIconButton(kit::Glyph(), text, tooltip, std::move(tap), selectionButtonSize(text, buttonHeight_), this);
  row_->addWidget(b);
  return b;
}

void MindMapSelectionToolbar::addDivider() {
  row_->addSpacing(4);
  row_->addWidget(new kit::ToolbarDivider(this));
  row_->addSpacing(4);
}

QWidget* MindMapSelectionToolbar::control(const QString& tooltip) const {
  for (int i = 0; i < row_->count(); ++i)
    if (QWidget* w = row_->itemAt(i)->widget(); w && w->toolTip() == tooltip) return w;
  return nullptr;
}

// The dot's name is its tooltip, as set by addColorDots(). Spacings have no widget, and the cast
// of a null pointer is null, so they are passed over.
QString MindMapSelectionToolbar::selectedDot() const {
  for (int i = 0; i < row_->count(); ++i)
    if (auto* d = dynamic_cast<SelectionColorDot*>(row_->itemAt(i)->widget()); d && d->selected()) return d->toolTip();
  return {};
}

// Buttons from addButton() have the same base type, so one that the host has marked selected is
// listed too.
QStringList MindMapSelectionToolbar::selectedOptions() const {
  QStringList out;
  for (int i = 0; i < row_->count(); ++i)
    if (auto* b = dynamic_cast<kit::ToolbarIconButton*>(row_->itemAt(i)->widget()); b && b->isSelected()) out << b->toolTip();
  return out;
}

void MindMapSelectionToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  kit::paintFloatingPanel(p, this, QRectF(rect()));
}

void MindMapSelectionToolbar::mousePressEvent(QMouseEvent* e) { e->accept(); }

}  // namespace hz::mindmap
