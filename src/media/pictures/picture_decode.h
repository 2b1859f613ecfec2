#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace hz::media {

// The longest side a picture is ever decoded at: a larger one is read scaled down.
inline constexpr int kMaxPictureSide = 4096;

// Decodes a picture file with a cap on its pixels: larger pictures are read scaled down so
// that the longer side is at most `maxSide`. A null image when it cannot be read.
QImage decodePictureCapped(const QString& path, int maxSide = kMaxPictureSide);

// Decodes a picture at the size it is shown: scaled down (never up) to fit `box` with its
// aspect kept, so a thumbnail never holds the pixels of the whole picture. An empty box
// decodes within the cap. A null image when it cannot be read.
QImage decodePictureAt(const QString& path, QSize box);

// The size a picture decodes at within the cap, read from its header (turned as its
// orientation says); invalid when it cannot be read.
QSize pictureNaturalSize(const QString& path, int maxSide = kMaxPictureSide);

// The same for a picture held in memory (a part of a document): its size as its header
// gives it (turned as its orientation says; invalid when it does not read), and the picture
// decoded to fit `box`, never larger than the header's size nor the cap.
QSize pictureBytesSize(const QByteArray& bytes);
QImage decodePictureBytesAt(const QByteArray& bytes, QSize box);

}  // namespace hz::media
