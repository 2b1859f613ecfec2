#pragma once

#include <QColor>
#include <QWidget>

namespace hz::richtext {

// A colour picker: a saturation and value area over the chosen hue, a hue slider, an alpha
// slider and the colour's values in RGB, HSV and HSL.
class HsvColorPicker : public QWidget {
  Q_OBJECT
 public:
  explicit HsvColorPicker(const QColor& initial, int width = 300, QWidget* parent = nullptr);

  QColor color() const;
  void setColor(const QColor& color);
  // The three value lines as shown.
  QStringList valueLines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // Where the parts lie (tests press there).
  QRectF areaRect() const;
  QRectF hueRect() const;
  QRectF alphaRect() const;

 Q_SIGNALS:
  void colorChanged(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  enum class Part { None, Area, Hue, Alpha };
  void pick(QPointF p);

  int width_;
  double h_ = 0, s_ = 0, v_ = 1, a_ = 1;  // each 0..1
  Part dragging_ = Part::None;
};

}  // namespace hz::richtext
