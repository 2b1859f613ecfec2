/*
 * Lays a transparent layer over the host widget and shows the search history in a card below the
 * search field. setRecords() rebuilds the rows, and place() sizes the panel to them and to the
 * field. An event filter calls place() again when the host or the field moves or changes size.
 * Clicks change nothing here by themselves: they are reported through actions_, and the shown list
 * changes when setRecords() is called again.
 */
#include "library/ui/search_history_overlay.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/widget_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::library {

namespace {

// The panel: the theme's card, rounded, over a soft shadow.
class HistoryPanel : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const kit::KitColors& c = style.colors;
    // Leaves room around the card for its shadow: a panel of 312 by 200 gets a card of 300 by 188.
    // The layout margins in the constructor and the offsets in place() use the same numbers and
    // must change with these.
    const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -10);
    kit::paintBoxShadow(p, box, 12, c.cardShadow, QPointF(0, 4), 10);
    p.setPen(c.dark ? QPen(c.cardBorder, 1) : QPen(QColor(0, 0, 0, 18), 1));
    p.setBrush(c.card);
    p.drawRoundedRect(box, 12, 12);
  }
};

// A history clock: a ring with two hands, drawn in the icon's colour.
class ClockIcon : public kit::PaintedWidget {
 public:
  // The size is fixed because paint() uses coordinates meant for a square of 16: a ring of radius
  // 6 around the point (8, 8).
  explicit ClockIcon(QWidget* parent) : PaintedWidget(parent) { setFixedSize(16, 16); }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const QColor ink = style.colors.textCaption;
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.drawLine(QPointF(8, 8), QPointF(8, 4.6));
    p.drawLine(QPointF(8, 8), QPointF(10.6, 9.4));
  }
};

// Paints the icon in the current caption colour on each paint, so there is no coloured pixmap to
// renew when the theme changes.
class KitIconLabel : public QWidget {
 public:
  KitIconLabel(kit::KitIcon icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    kit::paintKitIcon(p, icon_, QRectF(rect()), kit::styleFor(this).colors.textCaption);
  }

 private:
  kit::KitIcon icon_;
};

// A red delete mark, with an optional word beside it (清空).
QToolButton* makeDeleteButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setToolTip(tip);
  // Keeps the focus where it is, so a click here does not take it from the search field.
  b->setFocusPolicy(Qt::NoFocus);
  b->setIconSize(QSize(14, 14));
  b->setText(text);
  b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  // The icon is a pixmap with its colour baked in, so it has to be made again when the theme
  // changes. Run once now and then on each change.
  auto apply = [b] {
    const QColor red = kit::styleFor(b).colors.danger;
    b->setIcon(QIcon(kit::kitIconPixmap(kit::KitIcon::Close, 14, red, b->devicePixelRatioF())));
    kit::setTextColor(b, red);
  };
  apply();
  kit::onThemeChange(b, apply);
  return b;
}

// An entry on one line, cut with an ellipsis at the width it gets.
class ElidedEntry : public QLabel {
 public:
  ElidedEntry(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    // The text's own width is ignored, so a long entry cannot widen the row beyond the panel.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(full_);
    refit();
  }
  const QString& full() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    refit();
  }

 private:
  // Cuts from full_ and not from the shown text, so an entry that was shortened grows back when
  // the row gets wider. The width counts as at least 10.
  void refit() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(10, width()))); }
  QString full_;
};

// A row: a press anywhere but on its delete picks it.
class HistoryRow : public QWidget {
 public:
  HistoryRow(std::function<void()> pick, QWidget* parent) : QWidget(parent), pick_(std::move(pick)) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent() relies on for
    // its highlight.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  // Accepting the press makes this row the one that receives the release, and it keeps the press
  // from reaching the overlay below.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Picks on release and only inside the row, so dragging off before letting go cancels the
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && pick_) pick_();
  }
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter p(this);
    p.fillRect(rect(), kit::styleFor(this).colors.disabledFill);
  }

 private:
  std::function<void()> pick_;
};

}  // namespace

// `host` becomes the parent and must not be null, as the event filter is installed on it
// unchecked. A null `field` is accepted; place() then does nothing.
SearchHistoryOverlay::SearchHistoryOverlay(QLineEdit* field, QWidget* host, Actions actions)
    : QWidget(host), field_(field), fieldObject_(field), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("librarySearchHistory"));
  // The layer covers the whole host, so it leaves its background unpainted to keep what lies below
  // visible.
  setAttribute(Qt::WA_NoSystemBackground);
  panel_ = new HistoryPanel(this);
  panel_->setObjectName(QStringLiteral("librarySearchHistoryPanel"));
  auto* column = new QVBoxLayout(panel_);
  // Inside the painted card (6 at the sides, 2 above, 10 below for the shadow).
  column->setContentsMargins(6 + 12, 2 + 8, 6 + 8, 10 + 6);
  column->setSpacing(4);

  auto* head = new QHBoxLayout();
  head->setSpacing(6);
  head->addWidget(new ClockIcon(panel_));
  auto* title = new QLabel(QStringLiteral("搜索历史"), panel_);
  title->setObjectName(QStringLiteral("librarySearchHistoryTitle"));
  title->setFont(kit::kitFont(13, 600));
  kit::followTextColor(title, [](const kit::KitStyle& s) { return s.colors.text; });
  head->addWidget(title);
  head->addStretch(1);
  clear_ = makeDeleteButton(QStringLiteral("清空"), QStringLiteral("清空搜索历史"), panel_);
  clear_->setObjectName(QStringLiteral("librarySearchHistoryClear"));
  connect(clear_, &QToolButton::clicked, this, [this] {
    if (actions_.clear) actions_.clear();
  });
  head->addWidget(clear_);
  column->addLayout(head);

  scroll_ = new QScrollArea(panel_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  // Entries are shortened to the row's width, so there is nothing to scroll sideways.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport and the rows widget leave their background unfilled so that the painted card
  // shows through.
  scroll_->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(scroll_);
  rows_ = new QWidget(scroll_);
  rows_->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  scroll_->setWidget(rows_);
  column->addWidget(scroll_, 1);

  host->installEventFilter(this);
  if (field_) field_->installEventFilter(this);
}

// Throws away the old rows and builds one for each record in the given order, then places the
// panel again because its height depends on them.
void SearchHistoryOverlay::setRecords(const QStringList& records) {
  records_ = records;
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion is put off because this may run from a click on one of these very rows. Hiding
      // takes the row off the screen at once and lets row() skip it until it is gone.
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item, which is separate from its widget. The closing stretch
    // is an item without a widget.
    delete item;
  }
  for (int i = 0; i < records.size(); ++i) {
    const QString entry = records.at(i);
    // Rows made while the panel is shown are shown themselves.
    if (i > 0) {
      QWidget* divider = kit::thinDivider(rows_);
      rowsLayout_->addWidget(divider);
      divider->show();
    }
    auto* row = new HistoryRow(
        [this, entry] {
          if (actions_.pick) actions_.pick(entry);
        },
        rows_);
    row->setObjectName(QStringLiteral("librarySearchHistoryRow"));
    // Keeps the full text on the row for row() to compare, since the label may show a shortened
    // one.
    row->setProperty("entry", entry);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(2, 6, 0, 6);
    line->setSpacing(8);
    line->addWidget(new KitIconLabel(kit::KitIcon::Search, row));
    auto* text = new ElidedEntry(entry, row);
    text->setFont(kit::kitFont(13));
    kit::followTextColor(text, [](const kit::KitStyle& s) { return s.colors.text; });
    line->addWidget(text, 1);
    QToolButton* del = makeDeleteButton(QString(), QStringLiteral("删除这条记录"), row);
    del->setObjectName(QStringLiteral("librarySearchHistoryDelete"));
    connect(del, &QToolButton::clicked, this, [this, entry] {
      if (actions_.remove) actions_.remove(entry);
    });
    line->addWidget(del);
    rowsLayout_->addWidget(row);
    row->show();
  }
  rowsLayout_->addStretch(1);
  place();
}

// Returns the first visible row with this text, or null. Hidden rows are old ones still waiting to
// be deleted.
QWidget* SearchHistoryOverlay::row(const QString& entry) const {
  for (QWidget* w : rows_->findChildren<QWidget*>(QStringLiteral("librarySearchHistoryRow"), Qt::FindDirectChildrenOnly))
    if (w->property("entry").toString() == entry && !w->isHidden()) return w;
  return nullptr;
}

QAbstractButton* SearchHistoryOverlay::deleteButton(const QString& entry) const {
  QWidget* r = row(entry);
  return r ? r->findChild<QAbstractButton*>(QStringLiteral("librarySearchHistoryDelete")) : nullptr;
}

void SearchHistoryOverlay::place() {
  QWidget* host = parentWidget();
  if (!host || !field_) return;
  // Covers the host completely, so that a press anywhere outside the panel arrives here.
  setGeometry(host->rect());
  // The field's lower left corner in the host's coordinates, plus the gap. mapTo() requires the
  // host to be an ancestor of the field.
  const QPoint at = field_->mapTo(host, QPoint(0, field_->height() + kGap));
  // The rows' height, the head and the card's margins, at most the panel's cap.
  rows_->adjustSize();
  const int rowsHeight = rowsLayout_->sizeHint().height();
  const QMargins m = panel_->layout()->contentsMargins();
  const int head = clear_->sizeHint().height() + panel_->layout()->spacing();
  // With margins of 10 and 16, a button 22 high, spacing of 4 and rows of 90 in total, this comes
  // to 142.
  const int want = m.top() + head + rowsHeight + m.bottom();
  const int h = std::min(want, kMaxHeight + 12);  // the card itself at most 260
  // The card's painted box is 6 narrower on each side than the panel: the card is as wide as
  // the field.
  panel_->setGeometry(at.x() - 6, at.y() - 2, field_->width() + 12, std::min(h, std::max(60, host->height() - at.y())));
  // Keeps the layer above the host's other children.
  raise();
}

void SearchHistoryOverlay::mousePressEvent(QMouseEvent* e) {
  // The layer over the window: a press outside the panel closes the history.
  if (!panel_->geometry().contains(e->position().toPoint())) {
    e->accept();
    if (actions_.dismiss) actions_.dismiss();
    return;
  }
  QWidget::mousePressEvent(e);
}

// Watches without consuming: the event goes on to its receiver after the panel has been placed
// again.
bool SearchHistoryOverlay::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == parentWidget() || watched == fieldObject_) && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
    place();
  return QWidget::eventFilter(watched, e);
}

}  // namespace hz::library
