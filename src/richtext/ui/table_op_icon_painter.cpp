/*
 * Draws the seven table operation icons from strokes and fills laid out from the box's size.
 * paint() builds one set of pens, moves the origin to the box's corner and switches on the
 * operation. The four insert icons layer a full grid, a band over the middle third and an arrow,
 * while deleting a row or column draws its own broken grid around a pointed band. Later strokes
 * cover earlier ones, so the order of the calls is part of each picture.
 */
#include "richtext/ui/table_op_icon_painter.h"

#include "kit/core/kit_style.h"

#include <QPainter>
#include <QPainterPath>

namespace hz::richtext {

namespace {

// The pens and the fill of one icon; under is the wide halo stroke laid below arrow to set it off
// from the grid.
struct Paints {
  QPen grid, edge, cross, under, arrow;
  QColor band;
};

Paints paintsFor(const QColor& line, const QColor& halo) {
  Paints p;
  p.grid = QPen(kit::withAlpha(line, 0.6), 1.0);
  p.edge = QPen(line, 1.5);
  p.cross = QPen(QColor(Qt::red), 1.5, Qt::SolidLine, Qt::RoundCap);
  p.under = QPen(halo, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.arrow = QPen(line, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.band = kit::withAlpha(line, 0.3);
  return p;
}

void line(QPainter& p, const QPen& pen, QPointF a, QPointF b) {
  p.setPen(pen);
  p.drawLine(a, b);
}

// Cuts the box at its thirds: a box 24 wide gets inner lines at x = 8 and x = 16. Arrow and cross
// offsets are fixed units instead and do not scale with the box.
void baseGrid(QPainter& p, const Paints& k, double w, double h) {
  p.setPen(k.grid);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0, 0, w, h));
  for (double x : {w / 3, 2 * w / 3}) p.drawLine(QPointF(x, 0), QPointF(x, h));
  for (double y : {h / 3, 2 * h / 3}) p.drawLine(QPointF(0, y), QPointF(w, y));
}

void rowBand(QPainter& p, const Paints& k, double w, double h) {
  // The fill goes first so that it does not tint the edge lines drawn over it.
  p.fillRect(QRectF(0, h / 3, w, h / 3), k.band);
  line(p, k.edge, QPointF(0, h / 3), QPointF(w, h / 3));
  line(p, k.edge, QPointF(0, 2 * h / 3), QPointF(w, 2 * h / 3));
}

void columnBand(QPainter& p, const Paints& k, double w, double h) {
  p.fillRect(QRectF(w / 3, 0, w / 3, h), k.band);
  line(p, k.edge, QPointF(w / 3, 0), QPointF(w / 3, h));
  line(p, k.edge, QPointF(2 * w / 3, 0), QPointF(2 * w / 3, h));
}

// Shaft from `from` to `tip`, head strokes from `a` and `b`; halo first.
void arrow(QPainter& p, const Paints& k, QPointF from, QPointF tip, QPointF a, QPointF b) {
  QPainterPath path;
  path.moveTo(from);
  path.lineTo(tip);
  path.moveTo(a);
  path.lineTo(tip);
  path.lineTo(b);
  p.setBrush(Qt::NoBrush);
  // The whole path is stroked once per pen: going segment by segment, a later halo would cut into
  // an earlier stroke. Widths of 3.5 and 1.5 leave 1 unit of halo on each side.
  p.setPen(k.under);
  p.drawPath(path);
  p.setPen(k.arrow);
  p.drawPath(path);
}

// reach is half the cross's width: 3 gives diagonals across a 6 × 6 square, before the round caps.
void cross(QPainter& p, const QPen& pen, QPointF c, double reach) {
  p.setPen(pen);
  p.drawLine(c + QPointF(-reach, -reach), c + QPointF(reach, reach));
  p.drawLine(c + QPointF(reach, -reach), c + QPointF(-reach, reach));
}

}  // namespace

void TableOpIconPainter::paint(QPainter& p, const QRectF& box) const {
  const double w = box.width(), h = box.height();
  const Paints k = paintsFor(lineColor_, haloColor_);
  // Paired with restore() at the end, so the shifted origin, the pens, the brush and the
  // antialiasing do not leak into the caller's painting.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  const QPointF centre(w / 2, h / 2);
  switch (op_) {
    case TableOpType::rowAbove:
      baseGrid(p, k, w, h);
      rowBand(p, k, w, h);
      // In a 24 × 24 box the shaft runs from (12, 12) to (12, -6), with head strokes from (8, -2)
      // and (16, -2).
      arrow(p, k, centre, QPointF(w / 2, -6), QPointF(w / 2 - 4, -2), QPointF(w / 2 + 4, -2));
      break;
    case TableOpType::rowBelow:
      baseGrid(p, k, w, h);
      rowBand(p, k, w, h);
      arrow(p, k, centre, QPointF(w / 2, h + 6), QPointF(w / 2 - 4, h + 2), QPointF(w / 2 + 4, h + 2));
      break;
    case TableOpType::colLeft:
      baseGrid(p, k, w, h);
      columnBand(p, k, w, h);
      arrow(p, k, centre, QPointF(-6, h / 2), QPointF(-2, h / 2 - 4), QPointF(-2, h / 2 + 4));
      break;
    case TableOpType::colRight:
      baseGrid(p, k, w, h);
      columnBand(p, k, w, h);
      arrow(p, k, centre, QPointF(w + 6, h / 2), QPointF(w + 2, h / 2 - 4), QPointF(w + 2, h / 2 + 4));
      break;
    case TableOpType::deleteRow: {
      // baseGrid() does not fit here: its unbroken right border would run through the band, whose
      // point ends 6 units past the box.
      QPainterPath band;
      band.moveTo(0, h / 3);
      band.lineTo(w + 2, h / 3);
      band.lineTo(w + 6, h / 2);
      band.lineTo(w + 2, 2 * h / 3);
      band.lineTo(0, 2 * h / 3);
      p.fillPath(band, k.band);
      p.setPen(k.edge);
      p.setBrush(Qt::NoBrush);
      p.drawPath(band);  // open along the left border
      p.setPen(k.grid);
      p.drawLine(QPointF(0, 0), QPointF(w, 0));
      p.drawLine(QPointF(0, h), QPointF(w, h));
      p.drawLine(QPointF(0, 0), QPointF(0, h));
      for (double x : {w / 3, 2 * w / 3}) p.drawLine(QPointF(x, 0), QPointF(x, h));
      // The right border is left out between h / 3 and 2 * h / 3, where the band passes through.
      p.drawLine(QPointF(w, 0), QPointF(w, h / 3));
      p.drawLine(QPointF(w, 2 * h / 3), QPointF(w, h));
      cross(p, k.cross, QPointF(w + 4, h / 2), 3);
      break;
    }
    case TableOpType::deleteCol: {
      // The shape of deleteRow turned to point down, so here the bottom border has the gap.
      QPainterPath band;
      band.moveTo(w / 3, 0);
      band.lineTo(w / 3, h + 2);
      band.lineTo(w / 2, h + 6);
      band.lineTo(2 * w / 3, h + 2);
      band.lineTo(2 * w / 3, 0);
      p.fillPath(band, k.band);
      p.setPen(k.edge);
      p.setBrush(Qt::NoBrush);
      p.drawPath(band);  // open along the top border
      p.setPen(k.grid);
      p.drawLine(QPointF(0, 0), QPointF(w, 0));
      p.drawLine(QPointF(0, 0), QPointF(0, h));
      p.drawLine(QPointF(w, 0), QPointF(w, h));
      for (double y : {h / 3, 2 * h / 3}) p.drawLine(QPointF(0, y), QPointF(w, y));
      p.drawLine(QPointF(0, h), QPointF(w / 3, h));
      p.drawLine(QPointF(2 * w / 3, h), QPointF(w, h));
      cross(p, k.cross, QPointF(w / 2, h + 4), 3);
      break;
    }
    case TableOpType::deleteTable:
      baseGrid(p, k, w, h);
      cross(p, QPen(haloColor_, 3.5, Qt::SolidLine, Qt::RoundCap), QPointF(w, h), 4);
      cross(p, k.cross, QPointF(w, h), 4);
      break;
  }
  p.restore();
}

}  // namespace hz::richtext
