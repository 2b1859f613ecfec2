#include "assistant/panes_ui/lazy_row_list.h"

#include "kit/ui/fit_text.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace hz::assistant {

LazyRowList::LazyRowList(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("lazyRowContent"));
  setWidget(content_);
  // setWidget() turns the fill on; the list shows what lies under it.
  content_->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  viewport()->installEventFilter(this);
}

LazyRowList::~LazyRowList() = default;

void LazyRowList::setMargins(const QMargins& margins) {
  margins_ = margins;
  measuredWidth_ = -1;
  place();
}

void LazyRowList::setSpacing(int spacing) {
  spacing_ = spacing;
  measuredWidth_ = -1;
  place();
}

void LazyRowList::setRows(int count, MakeRow make, RowHeight height) {
  // A row may be the one whose signal led here: it goes once that has returned.
  for (QPointer<QWidget>& r : rows_) {
    if (!r) continue;
    r->hide();
    r->deleteLater();
  }
  const auto n = static_cast<std::size_t>(std::max(0, count));
  rows_.assign(n, nullptr);
  heights_.assign(n, 0);
  tops_.assign(n, 0);
  make_ = std::move(make);
  height_ = std::move(height);
  measuredWidth_ = -1;
  place();
  sync();
}

bool LazyRowList::isBuilt(int index) const { return builtRow(index) != nullptr; }

int LazyRowList::builtCount() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const QPointer<QWidget>& r) { return !r.isNull(); }));
}

QWidget* LazyRowList::builtRow(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return rows_[static_cast<std::size_t>(index)].data();
}

QWidget* LazyRowList::row(int index) {
  if (index < 0 || index >= count()) return nullptr;
  if (QWidget* r = builtRow(index)) return r;
  if (measuredWidth_ < 0) place();
  return build(index);
}

QList<QWidget*> LazyRowList::builtRows() const {
  QList<QWidget*> out;
  for (const QPointer<QWidget>& r : rows_)
    if (r) out << r.data();
  return out;
}

QRect LazyRowList::rowRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const auto i = static_cast<std::size_t>(index);
  return QRect(margins_.left(), tops_[i], std::max(0, measuredWidth_ - margins_.left() - margins_.right()), heights_[i]);
}

void LazyRowList::scrollToRow(int index) {
  const QRect r = rowRect(index);
  if (r.isNull()) return;
  QScrollBar* bar = verticalScrollBar();
  const int h = viewport()->height();
  if (r.top() < bar->value()) bar->setValue(r.top());
  else if (r.bottom() >= bar->value() + h) bar->setValue(r.bottom() + 1 - h);
}

int LazyRowList::titleHeight(const QString& text, double pixelSize, int weight, int maxLines, double minScale,
                             int width) {
  TitleMeasure& m = measures_[{pixelSize, weight, maxLines, minScale}];
  if (!m.title) {
    // Hidden, beside the rows, so that it has their font.
    m.title = new kit::AdaptiveTitleText(QStringLiteral("M"), pixelSize, weight, maxLines, minScale, content_);
    m.title->hide();
    m.oneLineHeight = m.title->heightForWidth(1 << 20);
  }
  // A title that fits on one line at full size is one line high at any wider width: only
  // the others are laid out again when the width changes (a pane being dragged).
  if (m.oneLineWidths.size() > 20000) m.oneLineWidths.clear();
  auto it = m.oneLineWidths.constFind(text);
  if (it == m.oneLineWidths.cend()) {
    m.title->setText(text);
    it = m.oneLineWidths.insert(text, m.title->sizeHint().width());
  }
  if (*it < width) return m.oneLineHeight;
  m.title->setText(text);
  return m.title->heightForWidth(std::max(1, width));
}

void LazyRowList::measure(int width) {
  measuredWidth_ = width;
  const int rowWidth = std::max(0, width - margins_.left() - margins_.right());
  int y = margins_.top();
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    heights_[i] = height_ ? std::max(0, height_(static_cast<int>(i), rowWidth)) : 0;
    tops_[i] = y;
    y += heights_[i] + spacing_;
  }
}

int LazyRowList::contentHeight() const {
  return heights_.empty() ? 0 : tops_.back() + heights_.back() + margins_.bottom();
}

int LazyRowList::widthWithBar() const {
  // Only a bar that shows as needed, is hidden now (its holder is) and takes room of its own
  // narrows the view.
  const QScrollBar* bar = verticalScrollBar();
  if (verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded || bar->isVisibleTo(this) ||
      style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
    return -1;
  return viewport()->width() - bar->sizeHint().width();
}

void LazyRowList::place() {
  int width = viewport()->width();
  if (width != measuredWidth_) {
    // Rows taller than the view show the bar, which narrows the view: measured at the narrower
    // width first, a long list is measured once instead of at both widths in turn.
    const int narrower = count() > 0 ? widthWithBar() : -1;
    if (narrower > 0 && narrower != measuredWidth_) measure(narrower);
    if (narrower > 0 && contentHeight() > viewport()->height()) width = narrower;
    else if (width != measuredWidth_) measure(width);
  }
  const int total = contentHeight();
  content_->resize(width, total);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]) rows_[i]->setGeometry(rowRect(static_cast<int>(i)));
}

int LazyRowList::firstRowEndingAtOrBelow(int y) const {
  // Tops grow with the index, and so do bottoms.
  int lo = 0, hi = count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const auto m = static_cast<std::size_t>(mid);
    if (tops_[m] + heights_[m] < y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void LazyRowList::sync() {
  if (syncing_ || rows_.empty()) return;
  QScopedValueRollback<bool> guard(syncing_, true);
  const int h = std::max(1, viewport()->height());
  const int top = verticalScrollBar()->value();
  const int margin = std::max(h / 2, 120);
  // Rows are made a little before they scroll in and dropped well after they left.
  const int buildFrom = top - margin, buildTo = top + h + margin;
  const int keepFrom = buildFrom - h, keepTo = buildTo + h;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i]) continue;
    const QRect r = rowRect(static_cast<int>(i));
    if (r.bottom() < keepFrom || r.top() > keepTo) drop(static_cast<int>(i));
  }
  for (int i = firstRowEndingAtOrBelow(buildFrom); i < count() && tops_[static_cast<std::size_t>(i)] <= buildTo; ++i)
    if (!isBuilt(i)) build(i);
}

QWidget* LazyRowList::build(int index) {
  if (!make_) return nullptr;
  QWidget* r = make_(index, content_);
  if (!r) return nullptr;
  rows_[static_cast<std::size_t>(index)] = r;
  r->setGeometry(rowRect(index));
  r->show();
  Q_EMIT rowBuilt(index, r);
  return r;
}

void LazyRowList::drop(int index) {
  QPointer<QWidget>& r = rows_[static_cast<std::size_t>(index)];
  r->hide();
  r->deleteLater();
  r = nullptr;
}

void LazyRowList::scrollContentsBy(int dx, int dy) {
  // Whatever scroll bar the list was given, moving it lands here.
  QScrollArea::scrollContentsBy(dx, dy);
  sync();
  Q_EMIT scrolled();
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* e) {
  if (watched == viewport() && e->type() == QEvent::Resize) {
    place();
    sync();
  }
  return QScrollArea::eventFilter(watched, e);
}

void LazyRowList::showEvent(QShowEvent* e) {
  QScrollArea::showEvent(e);
  place();
  sync();
}

}  // namespace hz::assistant
