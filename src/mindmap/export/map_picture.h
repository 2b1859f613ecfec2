#pragma once

// The PNG and PDF pictures of a map. What is drawn comes from a MapDrawing (the editor's
// canvas paints it, so that the export shows the map as the screen does); this part sizes
// the picture within its caps and writes the files. Needs a running QGuiApplication.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace hz::mindmap {

// A map ready to be drawn: its extent and what paints it.
class MapDrawing {
 public:
  virtual ~MapDrawing() = default;
  // The whole picture in logical pixels, margins included.
  virtual QSizeF size() const = 0;
  // Paints the picture, background included, into (0, 0, size()) in the light or dark look.
  // `pixelScale` is the device pixels per logical pixel of the target (for pictures and
  // formulas that are drawn as images).
  virtual void paint(QPainter& p, bool dark, double pixelScale) const = 0;
};

// How a picture of `size` logical pixels is stored.
struct MapPictureSize {
  QSizeF size;        // logical pixels
  double scale = 2;   // device pixels per logical pixel: 2, or less where a cap applies
  QSize pixelSize;    // the PNG's size
};

// Pictures above these are drawn smaller, in both directions alike, instead of failing for
// want of memory: no side beyond 16384 pixels (the largest picture many viewers open) and
// no more than 16 million pixels (64 MB while drawing).
inline constexpr int kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPicturePixels = 16'000'000;
// A PDF page side above 200 inches is refused by common readers: larger maps are scaled
// down on the page.
inline constexpr double kMaxPdfPagePoints = 14400;

MapPictureSize mapPictureSize(QSizeF logical);
QImage renderMapPicture(const MapDrawing& drawing, bool dark);
QByteArray generatePngBytes(bool dark, const MapDrawing& drawing);
// One page in the light look, one logical pixel per point (less where the page cap
// applies), drawn as vectors: texts stay text. `rootText` titles the document. Empty on
// failure.
QByteArray generatePdfBytes(const MapDrawing& drawing, const QString& rootText);

// Qt names each glyph of a PDF's text by the lowest code point drawn with it, and CJK fonts
// draw a Kangxi radical with its ideograph's glyph: text copied or searched in the PDF
// would read ⼼ for 心. Maps such radicals back to their ideographs, in place (the size
// stays, so the file's offsets hold).
void mapRadicalsToIdeographs(QByteArray& pdf);

inline const QString kPdfAuthor = QStringLiteral("衡知册 QELT");

// The PDF with an Author entry in its document information, added as an incremental
// update (Qt's writer has no Author of its own). The input unchanged when it is not a PDF
// as Qt writes it.
QByteArray withPdfAuthor(const QByteArray& pdf, const QString& author);

}  // namespace hz::mindmap
