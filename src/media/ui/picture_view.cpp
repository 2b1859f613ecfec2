/*
 * Paints one cached picture centred in the widget. Painting is what drives the loading:
 * paintEvent() asks the cache for pixels at the current size, draws nothing on a miss, and is run
 * again when pictureChanged arrives. state() and sizeHint() just peek, so they start no load.
 */
#include "media/ui/picture_view.h"

#include <QPainter>

#include <cmath>

namespace hz::media {

PictureView::PictureView(PictureCache& cache, QWidget* parent) : QWidget(parent), cache_(cache) {
  connect(&cache_, &PictureCache::pictureChanged, this, [this](const QString& a) {
    if (a == address_) {
      // The size hint can go from the 160x120 placeholder to the natural size, so the layout is
      // told as well.
      updateGeometry();
      update();
    }
  });
}

void PictureView::setAddress(const QString& address) {
  if (address == address_) return;
  address_ = address;
  updateGeometry();
  update();
}

PictureState PictureView::state() const {
  if (address_.trimmed().isEmpty()) return PictureState::failed;
  const PictureCache::Entry* e = cache_.peek(address_);
  // An address that was never asked for counts as loading, although its load starts with the first
  // paint.
  return e ? e->state : PictureState::loading;
}

QSize PictureView::shownSize() const {
  const double dpr = devicePixelRatioF();
  // Rounded up so that no edge pixel is lost: 101 wide at a ratio of 1.5 gives 152.
  return QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
}

QSize PictureView::sizeHint() const {
  if (!address_.trimmed().isEmpty()) {
    const PictureCache::Entry* e = cache_.peek(address_);
    // Each side is limited apart, so 1000x300 hints 640x300; the aspect is kept when painting.
    if (e && e->state == PictureState::ready && e->natural.isValid()) return e->natural.boundedTo(QSize(640, 480));
  }
  return {160, 120};
}

void PictureView::paintEvent(QPaintEvent*) {
  if (address_.trimmed().isEmpty() || width() <= 0 || height() <= 0) return;
  const QImage image = cache_.pixels(address_, shownSize());
  if (image.isNull()) return;
  const double dpr = devicePixelRatioF();
  // Back to logical units: 300 device pixels at a ratio of 1.5 cover 200.
  const QSizeF logical(image.width() / dpr, image.height() / dpr);
  const QRectF target(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), logical);
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image);
}

}  // namespace hz::media
