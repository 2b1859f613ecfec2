#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace hz::richtext {

// The table operations the editor's ribbon and floating toolbar offer.
enum class TableOpType { rowAbove, rowBelow, colLeft, colRight, deleteRow, deleteCol, deleteTable };

// The icon of a table operation: a 3 × 3 table with the affected row or column banded and an
// arrow or a red cross. It reaches up to 7 units (plus half a stroke) outside its box: the
// box must not clip it.
class TableOpIconPainter {
 public:
  TableOpIconPainter(TableOpType op, QColor lineColor, QColor haloColor)
      : op_(op), lineColor_(std::move(lineColor)), haloColor_(std::move(haloColor)) {}

  void paint(QPainter& p, const QRectF& box) const;
  bool shouldRepaint(const TableOpIconPainter& previous) const {
    return op_ != previous.op_ || lineColor_ != previous.lineColor_ || haloColor_ != previous.haloColor_;
  }
  TableOpType op() const { return op_; }

  // The halo under the arrows in the light and the dark theme.
  static QColor haloFor(bool dark) { return QColor::fromRgba(dark ? 0xFF334155 : 0xFFF1F5F9); }

 private:
  TableOpType op_;
  QColor lineColor_;
  QColor haloColor_;
};

}  // namespace hz::richtext
