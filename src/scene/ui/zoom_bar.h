#pragma once

#include "scene/core/viewport_math.h"

#include <QColor>
#include <QWidget>

namespace hz::scene {

// What the zoom bar reads and drives: the view's transform and its zoom steps.
class ZoomTarget {
 public:
  virtual const ViewTransform& viewTransform() const = 0;
  // The bar follows the surface's theme: dark or light, and its accent colour.
  virtual bool zoomBarDark() const = 0;
  virtual QColor zoomBarAccent() const = 0;
  virtual void zoomIn() = 0;
  virtual void zoomOut() = 0;
  virtual void zoomReset() = 0;
  virtual void setZoomScale(double scale) = 0;
  virtual void zoomResetAndCenter() = 0;
  // The whole surface in view, centred.
  virtual void fitWholeMap() = 0;

 protected:
  ~ZoomTarget() = default;
};

// The floating zoom bar in a canvas's bottom-right corner: minus, a slider over 30 … 200 %,
// plus, the percentage (a tap resets to 100 %) and the centre button (120 % here).
class ZoomBar : public QWidget {
  Q_OBJECT
 public:
  ZoomBar(ZoomTarget& target, QWidget* parent);

  // 24 px from the canvas's right and bottom edges.
  void place();
  // The key of the owner's command that fits the whole surface, as its tooltip names it;
  // empty: none.
  void setFitKey(const QString& keyText) { fitKey_ = keyText; }
  QString centreToolTip() const;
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
  QString fitKey_;
};

}  // namespace hz::scene
