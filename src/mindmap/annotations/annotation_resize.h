#pragma once

// Resizing a topic's card box without the canvas: where its handles are, what a drag of each
// changes and within which bounds, and what a double click on each restores.
#include "mindmap/annotations/annotation_box.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace hz::mindmap::boxresize {

enum class Handle {
  none,
  right,      // the box's right edge: its width
  bottom,     // the box's bottom edge: its height
  corner,     // the bottom-right corner: both
  cardWidth,  // a text card's right edge: the box's width
};

// Hit areas in box coordinates (origin at the box's top-left corner). The edges are strips
// 14 across reaching 6 outside the box and stopping 12 short of the corner, whose square of
// 16 reaches 6 beyond it; a text card's strip is 20 wide, half of it outside the card (2 in
// from the card's top and bottom while it is edited).
QRectF rightArea(QSizeF box);
QRectF bottomArea(QSizeF box);
QRectF cornerArea(QSizeF box);
QRectF cardWidthArea(const QRectF& card, bool editing);

// What is drawn for each handle, centred in its area: bars of 3 × 24 on the edges, a dot of
// 7 × 7 in the corner, a bar of 3 × 14 on a text card (3 × 18 while it is edited).
QRectF rightBar(QSizeF box);
QRectF bottomBar(QSizeF box);
QRectF cornerDot(QSizeF box);
QRectF cardWidthBar(const QRectF& card, bool editing);

struct Hit {
  Handle handle = Handle::none;
  int card = -1;  // the text card of a cardWidth hit
};
// Which handle a box point is on. `boxHandles`: the box's three handles respond (on a
// writable map while none of its cards is edited, selected or not). `cardHandles`: the
// text cards' width handles respond (its topic is selected on a writable map); the card
// `editedCard` (an index, or -1) has its handle whatever the selection. The box's handles
// lie over the cards'. `scroll`: how far the cards are scrolled up inside a fixed height
// (card handles answer only inside the box's height).
Hit handleAt(const AnnotationBoxGeometry& box, QPointF boxPoint, bool boxHandles, bool cardHandles, int editedCard = -1,
             double scroll = 0);

// The narrowest a box may be dragged: its widest table within the box's padding, and 60.
double minimumBoxWidth(const AnnotationBoxGeometry& box);

// What a drag starts from and what it stores. `measured` is the box as measured now.
struct Drag {
  Handle handle = Handle::none;
  double startWidth = 0;
  double startHeight = 0;
  double minWidth = 60;
};
Drag startDrag(Handle handle, const RavelNode& node, const AnnotationBoxGeometry& measured);

// The fixed sizes after the pointer moved by `scenePointerDelta` (already divided by the
// view's scale); a handle leaves the size it does not drag as it was.
struct Sizes {
  std::optional<double> width;
  std::optional<double> height;
  friend bool operator==(const Sizes&, const Sizes&) = default;
};
Sizes dragTo(const Drag& drag, QPointF scenePointerDelta, const Sizes& before);

// A double click on a handle: which fixed sizes go back to following the cards, and the
// toast it shows (empty: none).
struct Reset {
  bool width = false;
  bool height = false;
  QString toast;
};
Reset resetFor(Handle handle);

// How visible the handles are `sinceChangeMs` after the topic was selected (`selected`) or
// left the selection: a 150 ms fade either way; none for a topic never selected.
double handleOpacity(bool selected, std::optional<qint64> sinceChangeMs);
inline constexpr qint64 kHandleFadeMs = 150;

}  // namespace hz::mindmap::boxresize
