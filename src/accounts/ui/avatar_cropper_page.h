#pragma once

#include "base/task.h"
#include "kit/ui/glass_route.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QSlider;

namespace hz::engine::ui { class Navigator; }

namespace hz::accounts {

class AccountButton;

// The round viewer of the cropper: the picture fitted whole into a 280 × 280 circle,
// panned by dragging and zoomed by the wheel between 0.5 and 4.0.
class CropViewer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSide = 280;
  explicit CropViewer(QImage image, QWidget* parent = nullptr);

  double scale() const { return scale_; }
  // A pure scale about the top-left corner; panning is reset.
  void setPureScale(double scale);
  // Paints the square: black disc, the picture as positioned, the white ring. `clip`
  // limits the picture to the circle (on screen only).
  void paintSquare(QPainter& p, bool clip) const;

 Q_SIGNALS:
  void scaleChanged(double scale);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  QImage image_;
  double scale_ = 1.0;
  QPointF offset_;
  QPointF lastPos_;
};

// The full-screen page on which a picked picture is framed in a circle and cut out as a
// square 840 × 840 PNG. Answers the cropped file, the given file (capture failed) or none.
class AvatarCropperPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kPixelRatio = 3.0;
  explicit AvatarCropperPage(QString imageFile, QWidget* parent = nullptr);

  // Pushes the page and waits for its answer; the page leaves the navigator when done.
  static base::Task<std::optional<QString>> open(engine::ui::Navigator* nav, QString imageFile);

  base::Task<std::optional<QVariant>> result() const { return kit::RouteResult::wait(result_); }
  CropViewer* viewer() const { return viewer_; }
  QSlider* slider() const { return slider_; }
  // The capture of the circle's square at pixel ratio 3.
  QImage capture() const;
  // "确定": writes the capture to the temporary folder and closes with it.
  void saveCroppedImage();
  // The close button: closes with nothing.
  void cancel();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void finish(std::optional<QString> file);

  QString imageFile_;
  std::shared_ptr<kit::RouteResult> result_ = std::make_shared<kit::RouteResult>();
  CropViewer* viewer_ = nullptr;
  QSlider* slider_ = nullptr;
  AccountButton* confirm_ = nullptr;
  bool saving_ = false;
};

}  // namespace hz::accounts
