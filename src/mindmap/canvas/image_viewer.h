#pragma once

#include <QPointer>
#include <QTransform>
#include <QVariantAnimation>
#include <QWidget>

namespace hz::mindmap {

class PictureCache;

// A topic's picture over the whole window: pan and zoom (0.5 … 6), a double click zooms to
// 2.5 about the pointer (and back above 1.3), rotation by quarter turns, reset, close. A
// click on an empty spot or Escape closes it.
class ImageViewer : public QWidget {
  Q_OBJECT
 public:
  ImageViewer(PictureCache& pictures, QString address, QWidget* window);

  void open();
  const QTransform& zoom() const { return transform_; }
  int quarterTurns() const { return quarterTurns_; }
  // The top bar's buttons, in the viewer's coordinates (for tests).
  QRectF rotateButton() const;
  QRectF resetButton() const;
  QRectF closeButton() const;
  void handleDoubleTap(QPointF at);
  void resetZoom();
  void rotate() { quarterTurns_ = (quarterTurns_ + 1) % 4; update(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QRectF pictureRect() const;  // the picture before the zoom, centred and fitted
  void animateTo(const QTransform& target);
  void closeViewer();

  PictureCache& pictures_;
  QString address_;
  QTransform transform_;
  int quarterTurns_ = 0;
  double appear_ = 0;  // 0 … 1 while opening
  QPointF pressAt_;
  bool pressOnPicture_ = false;
  bool dragged_ = false;
  QVariantAnimation zoomAnimation_;
  QVariantAnimation appearAnimation_;
};

}  // namespace hz::mindmap
