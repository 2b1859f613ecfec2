/*
 * Places items in rows by their size hints. doLayout both moves the items and answers the
 * height-for-width question, so the two agree. The layout owns its items; a widget is deleted here
 * only by clear().
 */
#include "kit/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace hz::kit {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing) : QLayout(parent), h_(hSpacing), v_(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

void FlowLayout::clear() {
  while (QLayoutItem* item = takeAt(0)) {
    // deleteLater lets a widget's own signal handler call clear().
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  invalidate();
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, false);
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
  int x = rect.x();
  int y = rect.y();
  int lineHeight = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    const int w = std::min(hint.width(), std::max(1, rect.width()));
    // right() is x + width - 1, hence the + 1. At width 100 and spacing 6, 40 px items start at 0
    // and 46; a third would end at 132, so it wraps.
    if (x + w > rect.right() + 1 && lineHeight > 0) {
      x = rect.x();
      y += lineHeight + v_;
      lineHeight = 0;
    }
    if (!testOnly) item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
    x += w + h_;
    lineHeight = std::max(lineHeight, hint.height());
  }
  return y + lineHeight - rect.y();
}

}  // namespace hz::kit
