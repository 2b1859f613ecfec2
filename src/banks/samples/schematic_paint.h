#pragma once

// Small helpers the schematic drawings share.
#include <QColor>
#include <QPainter>
#include <QRectF>

#include <cstdint>

namespace hz::banks::samples {

inline QColor grey(int v) { return QColor(v, v, v); }

// A fixed scatter of points, so that every build draws the same picture.
class Scatter {
 public:
  explicit Scatter(std::uint32_t seed) : state_(seed) {}
  double uniform() {
    state_ = state_ * 1664525u + 1013904223u;
    return double(state_ >> 8) / double(1u << 24);
  }
  double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }

 private:
  std::uint32_t state_;
};

inline void dots(QPainter& p, Scatter& s, int count, QRectF area, double rMin, double rMax, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (int i = 0; i < count; ++i) {
    const double r = s.between(rMin, rMax);
    p.drawEllipse(QPointF(s.between(area.left(), area.right()), s.between(area.top(), area.bottom())), r, r * s.between(0.7, 1.0));
  }
}

}  // namespace hz::banks::samples
