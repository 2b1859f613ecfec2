#pragma once

#include "media/pictures/picture_cache.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace hz::media {

// Shows one picture of a cache fitted into the widget with its aspect kept, decoded at the
// size drawn (device pixels), so a thumbnail never holds a whole picture's pixels. Nothing is
// drawn while it loads or when it cannot be shown; `state()` tells which.
class PictureView : public QWidget {
  Q_OBJECT
 public:
  PictureView(PictureCache& cache, QWidget* parent = nullptr);

  void setAddress(const QString& address);
  const QString& address() const { return address_; }
  PictureState state() const;
  // The size the picture is drawn at (device pixels) for the widget's current size.
  QSize shownSize() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PictureCache& cache_;
  QString address_;
};

}  // namespace hz::media
