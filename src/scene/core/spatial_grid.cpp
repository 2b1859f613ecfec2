/*
 * Finds items near a rectangle without testing them all. insert() files an item's index under each
 * cell its bounds cover, or in large_ when there are too many, and keeps the exact bounds in
 * bounds_. move() refiles an item when its cells change, and query() gathers candidates from the
 * cells and large_, then checks them against the exact bounds.
 */
#include "scene/core/spatial_grid.h"

#include <algorithm>
#include <cmath>

namespace hz::scene {

namespace {
// 16 × 16 cells are still filed one by one; 17 × 16, that is 272, goes to large_.
constexpr int kLargeCells = 256;
}

void SpatialGrid::clear() {
  cells_.clear();
  large_.clear();
  bounds_.clear();
  seen_.clear();
  stamp_ = 0;
}

void SpatialGrid::reserve(int items) {
  bounds_.reserve(static_cast<size_t>(items));
  cells_.reserve(items / 4 + 16);
}

int SpatialGrid::cellOf(double v) const {
  // The clamp keeps the cast within int, and a product of two cell spans within qint64.
  return static_cast<int>(std::clamp(std::floor(v / cell_), -1e9, 1e9));
}

void SpatialGrid::insert(int item, const QRectF& bounds) {
  if (item < 0) return;
  // Items index bounds_ directly, so a skipped index leaves an empty rectangle behind.
  if (static_cast<size_t>(item) >= bounds_.size()) bounds_.resize(static_cast<size_t>(item) + 1);
  bounds_[static_cast<size_t>(item)] = bounds;
  const int x0 = cellOf(bounds.left()), x1 = cellOf(bounds.right());
  const int y0 = cellOf(bounds.top()), y1 = cellOf(bounds.bottom());
  const qint64 cells = (static_cast<qint64>(x1) - x0 + 1) * (static_cast<qint64>(y1) - y0 + 1);
  if (cells > kLargeCells) {
    large_.push_back(item);
    return;
  }
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(item);
}

void SpatialGrid::move(int item, const QRectF& bounds) {
  if (item < 0 || static_cast<size_t>(item) >= bounds_.size()) return insert(item, bounds);
  const QRectF old = bounds_[static_cast<size_t>(item)];
  const int ox0 = cellOf(old.left()), ox1 = cellOf(old.right()), oy0 = cellOf(old.top()), oy1 = cellOf(old.bottom());
  // The same cells also mean the same choice between cells_ and large_, so nothing has to be
  // refiled.
  if (ox0 == cellOf(bounds.left()) && ox1 == cellOf(bounds.right()) && oy0 == cellOf(bounds.top()) &&
      oy1 == cellOf(bounds.bottom())) {
    bounds_[static_cast<size_t>(item)] = bounds;  // the same cells
    return;
  }
  auto drop = [item](std::vector<int>& list) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
  };
  // Has to repeat the size rule of insert() on the old bounds, or the item would be looked for in
  // the wrong place and stay filed twice.
  const qint64 cells = (static_cast<qint64>(ox1) - ox0 + 1) * (static_cast<qint64>(oy1) - oy0 + 1);
  if (cells > kLargeCells) {
    drop(large_);
  } else {
    for (int x = ox0; x <= ox1; ++x)
      for (int y = oy0; y <= oy1; ++y) {
        const auto it = cells_.find(key(x, y));
        if (it == cells_.end()) continue;
        drop(*it);
        // Empty cells are removed because query() takes the size of cells_ as the number of
        // occupied cells.
        if (it->empty()) cells_.erase(it);
      }
  }
  insert(item, bounds);
}

// Although const, it writes seen_ and stamp_, so concurrent queries on one grid would disturb each
// other.
void SpatialGrid::query(const QRectF& rect, std::vector<int>& out) const {
  out.clear();
  if (seen_.size() < bounds_.size()) seen_.resize(bounds_.size(), 0);
  // A new stamp makes all old marks stale without clearing seen_. When the counter wraps to 0, the
  // marks are wiped, since 0 stands for never seen.
  if (++stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  auto take = [&](int item) {
    quint32& s = seen_[static_cast<size_t>(item)];
    if (s == stamp_) return;
    s = stamp_;
    // Sharing a cell is not enough: with cells of 512, bounds of 0 to 100 and a query of 400 to
    // 500 share cell 0 without meeting.
    if (bounds_[static_cast<size_t>(item)].intersects(rect)) out.push_back(item);
  };
  const int x0 = cellOf(rect.left()), x1 = cellOf(rect.right());
  const int y0 = cellOf(rect.top()), y1 = cellOf(rect.bottom());
  const qint64 cells = (static_cast<qint64>(x1) - x0 + 1) * (static_cast<qint64>(y1) - y0 + 1);
  if (cells > static_cast<qint64>(cells_.size())) {
    // A query wider than the map: walk the occupied cells instead of the covered ones.
    for (auto it = cells_.constBegin(); it != cells_.constEnd(); ++it)
      for (int item : it.value()) take(item);
  } else {
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) {
        const auto it = cells_.constFind(key(x, y));
        if (it == cells_.constEnd()) continue;
        for (int item : *it) take(item);
      }
  }
  for (int item : large_) take(item);
  std::sort(out.begin(), out.end());
}

}  // namespace hz::scene
