/*
 * Implements a combo box that reports choices but leaves its value to the caller: picking an entry
 * or submitting text only runs onChanged_, and value_ changes in setValue() alone. The read-only
 * form paints its label and arrow itself and opens the list on a click, while the editable form
 * hands these jobs to a line edit and an arrow button. openDropdown() places a list over the host
 * widget; a clicked row goes to the list's choose(), which closes the list and passes the index to
 * the box. sameValue() decides what counts as the current value for the label, for change
 * detection and for the marked row.
 */
#include "kit/ui/toolbar_dropdown.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "kit/ui/toolbar_parts.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace hz::kit {

namespace {

constexpr double kRowHeight = 30;

// The chevron spans half the box: with 16 px, w is 4 and the line runs from (-4, -2) through (0,
// 2) to (4, -2) around the centre.
void paintArrow(QPainter& p, const QRectF& box, const QColor& color) {
  const QPointF c = box.center();
  const double w = box.width() * 0.25;
  p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({c + QPointF(-w, -w / 2), c + QPointF(0, w / 2), c + QPointF(w, -w / 2)}));
}

// Numbers of different types match by amount, so an int 12 equals a double 12.0. If either side is
// a string, the numeric route is skipped and QVariant's own comparison decides.
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.typeId() == b.typeId()) return a == b;
  bool okA = false, okB = false;
  const double da = a.toDouble(&okA), db = b.toDouble(&okB);
  if (okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString) return da == db;
  return a == b;
}

class ArrowButton : public QWidget {
 public:
  ArrowButton(ToolbarDropdown* box, QWidget* parent) : QWidget(parent), box_(box) {
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintArrow(p, QRectF(1, (height() - 16) / 2.0, 16, 16), kit::styleFor(this).colors.textCaption);
  }
  // Accepting the press keeps it from travelling on to the box behind; the list opens on release,
  // so moving off the arrow first cancels.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (rect().contains(e->position().toPoint())) box_->openDropdown();
  }

 private:
  ToolbarDropdown* box_;
};

// A row keeps its own copy of the entry and its index from the moment the list was built. It
// reports only the index, which ToolbarDropdown::choose() looks up in the box's entries at that
// time.
class ListRow : public QWidget {
 public:
  ListRow(ToolbarDropdownList* list, int index, kit::GlassDropdownItem item, bool current, bool compact,
          QWidget* parent)
      : QWidget(parent), list_(list), index_(index), item_(std::move(item)), current_(current), compact_(compact) {
    setFixedHeight(static_cast<int>(kRowHeight));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item_.label);
  }

 protected:
  void enterEvent(QEnterEvent*) override { hover_ = true; update(); }
  void leaveEvent(QEvent*) override { hover_ = false; update(); }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (rect().contains(e->position().toPoint())) list_->choose(index_);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    // Compact rows trade the check mark and half of the side padding for label space; the current
    // entry then stands out by weight and colour only.
    const double hpad = compact_ ? 4 : 8;
    if (hover_) {
      p.setPen(Qt::NoPen);
      p.setBrush(s.colors.menu.rowHover);
      p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 6, 6);
    }
    QFont f = kit::kitFont(12, current_ ? 700 : 400);
    p.setFont(f);
    // The current entry's primary colour wins over a colour set on the item.
    QColor color = current_ ? s.colors.primary : item_.color.value_or(s.colors.text);
    p.setPen(color);
    double right = width() - hpad;
    if (current_ && !compact_) {
      const QRectF box(right - 13, (height() - 13) / 2.0, 13, 13);
      kit::paintKitIcon(p, kit::KitIcon::Check, box, s.colors.primary);
      // 13 px of icon plus a 4 px gap. In a 120 px row the mark covers 99 to 112 and the label
      // runs from 8 to 95, so the elided text is measured at 87 px.
      right -= 17;
    }
    const QRectF textRect(hpad, 6, right - hpad, height() - 12);
    const QString text = QFontMetricsF(f).elidedText(item_.label, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignVCenter | (compact_ ? Qt::AlignHCenter : Qt::AlignLeft), text);
  }

 private:
  ToolbarDropdownList* list_;
  int index_;
  kit::GlassDropdownItem item_;
  bool current_;
  bool compact_;
  bool hover_ = false;
};

}  // namespace

ToolbarDropdown::ToolbarDropdown(DropdownValueKind kind, bool editable, double height,
                                               std::optional<double> width, QWidget* parent)
    : QWidget(parent), kind_(kind), editable_(editable), height_(height), width_(width) {
  setFixedHeight(static_cast<int>(std::lround(height)));
  if (width) setFixedWidth(static_cast<int>(std::lround(*width)));
  if (editable_) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 2, 0);
    row->setSpacing(0);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("输入或选择字体"));
    // The box has to see the field's focus loss, which submits typed text; see eventFilter().
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::returnPressed, this, [this] { submitText(field_->text()); });
    row->addWidget(field_, 1);
    arrow_ = new ArrowButton(this, this);
    row->addWidget(arrow_);
    applyLook();
  } else {
    setCursor(Qt::PointingHandCursor);
  }
  setAttribute(Qt::WA_Hover);
}

// The field's focus listener goes first: deleting the field must not report anything.
ToolbarDropdown::~ToolbarDropdown() {
  if (field_) field_->removeEventFilter(this);
}

void ToolbarDropdown::applyLook() {
  if (!field_) return;
  const kit::KitStyle s = kit::styleFor(this);
  field_->setFont(kit::kitFont(12));
  QPalette pal = field_->palette();
  // The field has no background of its own, so the fill and hover tint painted by the box show
  // through.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, s.colors.text);
  pal.setColor(QPalette::PlaceholderText, s.colors.hint);
  pal.setColor(QPalette::Highlight, s.colors.field.selection);
  field_->setPalette(pal);
}

void ToolbarDropdown::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) applyLook();
}

void ToolbarDropdown::setValue(const QVariant& value) {
  // Compared before value_ is overwritten. A change of type counts even when the amount is equal,
  // as from int 12 to double 12.0.
  const bool changed = !sameValue(value, value_) || value.typeId() != value_.typeId();
  value_ = value;
  // A repeated setValue() with the same value leaves text in the field alone and fills it only
  // when empty. A focused field is never touched, as the user may be typing.
  if (field_ && (changed || field_->text().isEmpty()) && !field_->hasFocus()) showInField(displayLabel());
  if (changed) update();
}

void ToolbarDropdown::showInField(const QString& text) {
  field_->setText(text);
  // A label longer than the box shows its beginning ("Noto Sans CJK SC (Microsoft YaHei)").
  field_->setCursorPosition(0);
}

void ToolbarDropdown::setItems(QList<kit::GlassDropdownItem> items) {
  items_ = std::move(items);
  // Entries may arrive after the value, so an empty field gets another chance to show a label.
  // Text already there stays, even if the new entries name the value differently.
  if (field_ && !field_->hasFocus() && field_->text().isEmpty()) showInField(displayLabel());
  update();
}

void ToolbarDropdown::setHintText(const QString& hint) {
  if (field_) field_->setPlaceholderText(hint.isEmpty() ? QStringLiteral("输入或选择字体") : hint);
}

// Entries are searched before the validity check, so an entry with an invalid value can supply the
// label for "nothing chosen". Rounding applies only to numbers without an entry: 10.5 shows as
// "11" unless an entry holds 10.5 with its own label.
QString ToolbarDropdown::displayLabel() const {
  for (const auto& item : items_) {
    if (sameValue(item.value, value_)) return item.label;
  }
  if (!value_.isValid()) return QString();
  if (value_.typeId() != QMetaType::QString) {
    bool ok = false;
    const double d = value_.toDouble(&ok);
    if (ok) return QString::number(static_cast<qlonglong>(std::llround(d)));
  }
  return value_.toString();
}

// The result tells whether the text was understood, not whether a callback was set. Neither value_
// nor the field is changed here.
bool ToolbarDropdown::submitText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  QVariant chosen;
  switch (kind_) {
    case DropdownValueKind::Text: chosen = t; break;
    case DropdownValueKind::Number: {
      bool ok = false;
      const double d = t.toDouble(&ok);
      if (!ok || !std::isfinite(d)) return false;
      chosen = d;
      break;
    }
    case DropdownValueKind::Other:
      for (const auto& item : items_) {
        if (item.label.compare(t, Qt::CaseInsensitive) == 0) {
          chosen = item.value;
          // Leaves only the loop, with the first matching label winning. A match whose value is
          // invalid is then treated like no match.
          break;
        }
      }
      if (!chosen.isValid()) return false;
      break;
  }
  if (onChanged_) onChanged_(chosen);
  return true;
}

void ToolbarDropdown::choose(int index) {
  if (index < 0 || index >= items_.size()) return;
  // A copy, because the callback may call setItems() and replace the list that a reference would
  // point into.
  const kit::GlassDropdownItem item = items_[index];
  // The field is written even while it has the focus, unlike in setValue(): an explicit pick
  // replaces typed text. It happens before the callback, so a caller's setValue() works on the
  // updated field.
  if (field_) showInField(item.label);
  if (onChanged_) onChanged_(item.value);
}

ToolbarDropdownList* ToolbarDropdown::openDropdown() {
  if (!isVisible() || width() <= 0 || height() <= 0) return nullptr;
  QWidget* host = kit::overlayHost(this);
  // The placement compares the box with the host's size, so the box must first be mapped into the
  // host's coordinates.
  const QRectF box(mapTo(host, QPoint(0, 0)), QSizeF(size()));
  const DropdownListPlacement at =
      placeToolbarDropdownList(box, width_, static_cast<int>(items_.size()), QSizeF(host->size()), 0);
  auto* list = new ToolbarDropdownList(this, at);
  list->open();
  return list;
}

bool ToolbarDropdown::eventFilter(QObject* watched, QEvent* e) {
  if (watched == field_ && e->type() == QEvent::FocusOut) {
    // Leaving the field submits what it holds, unless it still shows the current value.
    // Another window taking the focus (or this one closing) keeps the field as it is.
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return QWidget::eventFilter(watched, e);
    const QString t = field_->text().trimmed();
    // Comparing with the current label avoids repeated reports. With value 12 shown as "12",
    // leaving the field does nothing; after typing "14", leaving it submits 14.0. Text already
    // submitted with Enter is not sent again once the caller has set the new value.
    if (!t.isEmpty() && t != displayLabel()) submitText(t);
  }
  return QWidget::eventFilter(watched, e);
}

QSize ToolbarDropdown::sizeHint() const {
  return QSize(width_ ? static_cast<int>(*width_) : 120, static_cast<int>(height_));
}

void ToolbarDropdown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool dark = s.colors.dark;
  p.setPen(QPen(dark ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 28), 1));
  p.setBrush(hover_ ? (dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 12))
                    : (dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 200)));
  p.drawRoundedRect(r, 6, 6);
  // In the editable form the line edit and the arrow button are children and draw the rest
  // themselves.
  if (editable_) return;
  const QFont f = kit::kitFont(12);
  p.setFont(f);
  p.setPen(s.colors.text);
  // Reserves 6 px on the left and 18 px for the arrow. A 120 px box leaves 96 px of text, from 6
  // to 102, and the arrow starts at 103.
  const QRectF textRect(6, 0, width() - 6 - 18, height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(f).elidedText(displayLabel(), Qt::ElideRight, textRect.width()));
  paintArrow(p, QRectF(width() - 17, (height() - 16) / 2.0, 16, 16), s.colors.textCaption);
}

void ToolbarDropdown::mousePressEvent(QMouseEvent* e) { e->accept(); }

void ToolbarDropdown::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // In the editable form only the arrow button opens the list, so a click on the box's bare edges
  // does nothing.
  if (!editable_ && rect().contains(e->position().toPoint())) openDropdown();
}

void ToolbarDropdown::enterEvent(QEnterEvent*) { hover_ = true; update(); }
void ToolbarDropdown::leaveEvent(QEvent*) { hover_ = false; update(); }
void ToolbarDropdown::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

// Builds the rows once from the box's entries at opening time; later setItems() calls don't alter
// an open list.
ToolbarDropdownList::ToolbarDropdownList(ToolbarDropdown* box, const DropdownListPlacement& at)
    : kit::GlassRoute(box, Options{QColor(0, 0, 0, 0), true, 140, QStringLiteral("ToolbarDropdownDismiss")}),
      box_(box),
      placement_(at) {
  card_ = new PopupCard(10, this);
  auto* area = new QScrollArea(card_);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(true);
  // Viewport and content stay unfilled, so the background that the card paints is visible behind
  // the rows.
  area->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(area);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 6, 0, 6);
  col->setSpacing(0);
  const auto& items = box->items();
  for (int i = 0; i < items.size(); ++i) {
    const bool current = sameValue(items[i].value, box->value());
    auto* row = new ListRow(this, i, items[i], current, at.compact, content);
    rows_ << row;
    col->addWidget(row);
  }
  col->addStretch(1);
  // The scroll area takes ownership of the parentless content here. The content's layout must
  // already be set, or the widget would not become visible.
  area->setWidget(content);
  auto* lay = new QVBoxLayout(card_);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(area);
  setContentLayer(card_);
  // layoutContent() places the card from size(), so the list has to take its parent's full area
  // first.
  setGeometry(parentWidget()->rect());
  layoutContent();
}

void ToolbarDropdownList::layoutContent() {
  const QRectF r = placement_.rectFor(placement_.estimatedHeight, QSizeF(size()));
  card_->setGeometry(QRect(qRound(r.left()), qRound(r.top()), qRound(r.width()), qRound(r.height())));
}

QRect ToolbarDropdownList::contentRect() const { return card_->geometry(); }

void ToolbarDropdownList::paintContentShadow(QPainter& p, double) {
  const kit::KitStyle s = kit::styleFor(this);
  // The radius matches the 10 given to PopupCard in the constructor; change both together, or the
  // shadow's corners stop following the card.
  kit::paintBoxShadow(p, card_->geometry(), 10, s.colors.menu.shadow, QPointF(0, 6), 14);
}

void ToolbarDropdownList::choose(int index) {
  // A second click while the list is closing is dropped, so one opening reports at most one
  // choice.
  if (isClosing()) return;
  close(QVariant(index));
  // Closing comes first, so the callback runs with the list already on its way out. box_ is a
  // QPointer and reads null if the box has been destroyed by now.
  if (box_) box_->choose(index);
}

}  // namespace hz::kit
