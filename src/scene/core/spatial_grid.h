#pragma once

#include <QHash>
#include <QRectF>

#include <vector>

namespace hz::scene {

// A uniform grid over scene rectangles: items are found by the cells their bounds cover.
// Items larger than a few hundred cells are kept apart and tested one by one.
class SpatialGrid {
 public:
  explicit SpatialGrid(double cellSize = 512) : cell_(cellSize) {}

  void clear();
  void reserve(int items);
  void insert(int item, const QRectF& bounds);
  // An inserted item's bounds changed.
  void move(int item, const QRectF& bounds);
  // The items whose bounds meet `rect`, ascending, each once.
  void query(const QRectF& rect, std::vector<int>& out) const;
  int itemCount() const { return static_cast<int>(bounds_.size()); }

 private:
  static quint64 key(int cx, int cy) {
    return (static_cast<quint64>(static_cast<quint32>(cx)) << 32) | static_cast<quint32>(cy);
  }
  int cellOf(double v) const;

  double cell_;
  QHash<quint64, std::vector<int>> cells_;
  std::vector<int> large_;
  std::vector<QRectF> bounds_;
  mutable std::vector<quint32> seen_;
  mutable quint32 stamp_ = 0;
};

}  // namespace hz::scene
