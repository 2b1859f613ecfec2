/*
 * Decodes pictures from a file or from memory through QImageReader, and reads their sizes from the
 * header. Large pictures are given a scaled size before read(), and what still comes out too large
 * is scaled afterwards. The box variants share readFitting(), which works in turned axes, while
 * decodePictureCapped() can stay in the file's axes because its limit is a square.
 */
#include "media/pictures/picture_decode.h"

#include "media/pictures/picture_source.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace hz::media {

namespace {

// The size the reader's header gives, turned as the picture's orientation says.
QSize orientedSize(QImageReader& reader) {
  // size() gives the stored axes, before any turn. The bit test also matches the other
  // transformations that include a quarter turn, such as 270 degrees; a stored 4000x3000 then
  // becomes 3000x4000.
  QSize size = reader.size();
  if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) size.transpose();
  return size;
}

// Never enlarges, and gives the size back as it is when it is invalid or the box is empty. A
// 5000x1 strip in a 100x100 box scales to 100x0, which expandedTo() lifts to 100x1.
QSize fitWithin(QSize size, QSize box) {
  if (!size.isValid() || !box.isValid() || box.isEmpty()) return size;
  if (size.width() <= box.width() && size.height() <= box.height()) return size;
  return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Reads at the size that fits `box` (within the cap): the reader scales while it decodes, so
// the whole picture's pixels are never held.
QImage readFitting(QImageReader& reader, QSize box) {
  const QSize capped = box.boundedTo(QSize(kMaxPictureSide, kMaxPictureSide));
  reader.setAutoTransform(true);
  const QSize oriented = orientedSize(reader);
  const QSize target = fitWithin(oriented, capped);
  if (oriented.isValid() && target != oriented) {
    // The scaled size applies before the turn: ask for the target in the file's own axes.
    QSize stored = target;
    // A target of 300x400 for a picture with a quarter turn is asked for as 400x300.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) stored.transpose();
    reader.setScaledSize(stored);
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  // When the header gave no size, no scaled size was set above, so the picture may still exceed
  // the box here.
  const QSize fitted = fitWithin(image.size(), capped);
  if (fitted != image.size()) image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace

// With the default cap, 8192x2048 is read as 4096x1024. The turn is applied by read() and cannot
// push a side over a square limit.
QImage decodePictureCapped(const QString& path, int maxSide) {
  if (!PictureSource::isPictureFile(path)) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && std::max(size.width(), size.height()) > maxSide)
    reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (std::max(image.width(), image.height()) > maxSide)
    image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

QImage decodePictureAt(const QString& path, QSize box) {
  if (!box.isValid() || box.isEmpty()) return decodePictureCapped(path);
  if (!PictureSource::isPictureFile(path)) return {};
  QImageReader reader(path);
  return readFitting(reader, box);
}

QSize pictureBytesSize(const QByteArray& bytes) {
  // Declared before the reader, which reads from it and so must be destroyed first.
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  return orientedSize(reader);
}

QImage decodePictureBytesAt(const QByteArray& bytes, QSize box) {
  // An empty box means the cap alone, as for files.
  if (!box.isValid() || box.isEmpty()) box = QSize(kMaxPictureSide, kMaxPictureSide);
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  return readFitting(reader, box);
}

// Reads no pixels: a header of 3000x6000 gives 2048x4096 under the default cap.
QSize pictureNaturalSize(const QString& path, int maxSide) {
  if (!PictureSource::isPictureFile(path)) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = orientedSize(reader);
  if (!size.isValid()) return {};
  return fitWithin(size, QSize(maxSide, maxSide));
}

}  // namespace hz::media
