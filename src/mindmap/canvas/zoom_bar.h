#pragma once

#include "mindmap/canvas/canvas_parts.h"

#include <QWidget>

namespace hz::mindmap {

// The floating zoom bar in the canvas's bottom-right corner: minus, a slider over 30 … 200 %,
// plus, the percentage (a tap resets to 100 %) and the centre button (120 % here).
class ZoomBar : public QWidget {
  Q_OBJECT
 public:
  ZoomBar(ZoomTarget& target, QWidget* parent);

  // 24 px from the canvas's right and bottom edges.
  void place();
  QSize sizeHint() const override;

  // Parts, in the bar's coordinates (for tests).
  enum class Part { none, minus, slider, plus, label, centre };
  QRectF partRect(Part part) const;
  QString label() const;
  double sliderValue() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  Part partAt(QPointF p) const;
  void slideTo(double x);

  ZoomTarget& c_;
  Part pressed_ = Part::none;
};

}  // namespace hz::mindmap
