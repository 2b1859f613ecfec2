#pragma once

// Where the cards meet the annotation tables: whether a card is a table, its size and its
// drawing, all through the table library with each table parsed once per change.
#include "mindmap/model/ravel_node.h"

#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

// A table annotation: a non-empty tableData, else content that reads as a Markdown pipe table.
bool isTableCard(const QeltAnnotation& annotation);
// The table's room in the card column, in the font the table is drawn in.
QSizeF tableCardSize(const RavelNode& node, const QeltAnnotation& annotation);
// A table card and its topic.
struct TableCardRef {
  const RavelNode* node = nullptr;
  const QeltAnnotation* annotation = nullptr;
};
// Measures the tables whose sizes are not known yet, spread over `threads` workers (this thread
// and jobs of `lane`; none: this thread alone), so that a large map's first layout finds their
// sizes. Call from the thread that lays out.
void measureTableCardsAhead(const std::vector<TableCardRef>& tables, int threads, base::Lane* lane);
void paintTableCard(QPainter& p, const QRectF& rect, const RavelNode& node, const QeltAnnotation& annotation, bool dark);
// Where a table card's table is drawn (its frame's top-left corner) inside the card's rect.
inline QRectF tableCardArea(const QRectF& cardRect) { return cardRect.adjusted(0, 2, 0, -2); }

}  // namespace hz::mindmap
