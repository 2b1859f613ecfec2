/*
 * Works out resizing of a card box as plain calculations on geometry. handleAt finds the handle
 * under a point, startDrag records the starting sizes and the minimum width, and dragTo turns the
 * pointer's movement into new fixed sizes. The drawn bars and dot are centred in the same areas
 * that are hit-tested, so moving an area moves its mark.
 */
#include "mindmap/annotations/annotation_resize.h"

#include <algorithm>

namespace hz::mindmap::boxresize {

namespace {

constexpr double kEdgeStrip = 14;
constexpr double kReachOut = 6;
// The corner square begins 10 inside the box (16 less the 6 outside), so strips ending 12 short of
// the corner never overlap it.
constexpr double kCornerGap = 12;
constexpr double kCornerSquare = 16;
constexpr double kCardStrip = 20;
constexpr double kBoxPadding = 4;  // the box's padding left and right of its cards

QRectF centred(QPointF c, double w, double h) { return {c.x() - w / 2, c.y() - h / 2, w, h}; }

// A range whose ends may have crossed (a table wider than the widest box): the lower end wins.
double clampUp(double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); }

}  // namespace

QRectF rightArea(QSizeF b) {
  // For a box of 200 × 100 the strip spans x 192 to 206 and y 0 to 88. A box lower than 12 gets a
  // strip of height 0.
  return {b.width() + kReachOut - kEdgeStrip, 0, kEdgeStrip, std::max(0.0, b.height() - kCornerGap)};
}

QRectF bottomArea(QSizeF b) {
  return {0, b.height() + kReachOut - kEdgeStrip, std::max(0.0, b.width() - kCornerGap), kEdgeStrip};
}

QRectF cornerArea(QSizeF b) {
  return {b.width() + kReachOut - kCornerSquare, b.height() + kReachOut - kCornerSquare, kCornerSquare, kCornerSquare};
}

QRectF cardWidthArea(const QRectF& card, bool editing) {
  const double inset = editing ? 2 : 0;
  return {card.right() - kCardStrip / 2, card.top() + inset, kCardStrip, std::max(0.0, card.height() - 2 * inset)};
}

QRectF rightBar(QSizeF b) { return centred(rightArea(b).center(), 3, 24); }
QRectF bottomBar(QSizeF b) { return centred(bottomArea(b).center(), 24, 3); }
QRectF cornerDot(QSizeF b) { return centred(cornerArea(b).center(), 7, 7); }
QRectF cardWidthBar(const QRectF& card, bool editing) {
  return centred(cardWidthArea(card, editing).center(), 3, editing ? 18 : 14);
}

Hit handleAt(const AnnotationBoxGeometry& box, QPointF p, bool boxHandles, bool cardHandles, int editedCard,
             double scroll) {
  if (box.cards.empty()) return {};
  if (boxHandles) {
    if (cornerArea(box.size).contains(p)) return {Handle::corner};
    if (rightArea(box.size).contains(p)) return {Handle::right};
    if (bottomArea(box.size).contains(p)) return {Handle::bottom};
  }
  // Cards scrolled out of a fixed height must not answer, so the point is checked against the
  // visible box before the scroll is added.
  if (p.y() < 0 || p.y() > box.size.height()) return {};
  p.ry() += scroll;
  for (size_t i = 0; i < box.cards.size(); ++i) {
    const AnnotationCardGeometry& card = box.cards[i];
    const bool edited = static_cast<int>(i) == editedCard;
    // The edited card answers even with cardHandles off; tables and ravel chips have no width
    // handle.
    if (card.form != AnnotationCardGeometry::Form::text || !(cardHandles || edited)) continue;
    // The strip reaches 10 past the card while cards in a run are 8 apart, so it covers the first
    // 2 of the next card.
    if (cardWidthArea(card.rect, edited).contains(p)) return {Handle::cardWidth, static_cast<int>(i)};
  }
  return {};
}

double minimumBoxWidth(const AnnotationBoxGeometry& box) {
  double widest = 0;
  for (const AnnotationCardGeometry& card : box.cards)
    if (card.form == AnnotationCardGeometry::Form::table) widest = std::max(widest, card.rect.width() + 2 * kBoxPadding);
  return std::max(widest, 60.0);
}

Drag startDrag(Handle handle, const RavelNode& node, const AnnotationBoxGeometry& measured) {
  Drag d;
  d.handle = handle;
  d.minWidth = minimumBoxWidth(measured);
  switch (handle) {
    // Without a fixed width a narrow box starts from 220: measured at 150 and dragged by 5, it
    // becomes 225.
    case Handle::right: d.startWidth = node.qeltCustomWidth.value_or(std::max(measured.size.width(), 220.0)); break;
    case Handle::corner: d.startWidth = node.qeltCustomWidth.value_or(measured.size.width()); break;
    // Adds back the 12 that annotationTextWidthLimit takes off, so a box without a fixed width
    // starts at 232.
    case Handle::cardWidth: d.startWidth = node.qeltCustomWidth.value_or(annotationTextWidthLimit(node) + 12); break;
    // No start width is set here, since dragTo reads only the height for the bottom handle.
    case Handle::bottom:
    case Handle::none: break;
  }
  d.startHeight = node.qeltCustomHeight.value_or(measured.size.height());
  return d;
}

// The delta counts from the start of the drag, not from the previous move, because it is added to
// the start sizes each time.
Sizes dragTo(const Drag& d, QPointF delta, const Sizes& before) {
  Sizes s = before;
  switch (d.handle) {
    // With a table needing 1900, the minimum exceeds 1800 and clampUp holds the width at 1900.
    case Handle::right: s.width = clampUp(d.startWidth + delta.x(), d.minWidth, 1800); break;
    case Handle::bottom: s.height = std::clamp(d.startHeight + delta.y(), 24.0, 1200.0); break;
    case Handle::corner:
      s.width = clampUp(d.startWidth + delta.x(), d.minWidth, 1800);
      s.height = std::clamp(d.startHeight + delta.y(), 24.0, 1200.0);
      break;
    // Uses its own bounds instead of minWidth; computeAnnotationBox still widens the box to fit
    // its tables.
    case Handle::cardWidth: s.width = std::clamp(d.startWidth + delta.x(), 80.0, 2000.0); break;
    case Handle::none: break;
  }
  return s;
}

Reset resetFor(Handle handle) {
  switch (handle) {
    case Handle::right: return {true, false, QStringLiteral("已恢复伴随区域自适应宽度")};
    case Handle::bottom: return {false, true, {}};
    case Handle::corner: return {true, true, QStringLiteral("已恢复伴随区域自适应尺寸")};
    case Handle::cardWidth: return {true, false, {}};
    case Handle::none: break;
  }
  return {};
}

double handleOpacity(bool selected, std::optional<qint64> since) {
  // With no recorded change there is no fade: the handles are fully shown or fully hidden at once.
  if (!since) return selected ? 1 : 0;
  // Clamped so that times past the fade stay at its end; at 75 ms t is 0.5 in either direction.
  const double t = std::clamp(static_cast<double>(*since) / kHandleFadeMs, 0.0, 1.0);
  return selected ? t : 1 - t;
}

}  // namespace hz::mindmap::boxresize
