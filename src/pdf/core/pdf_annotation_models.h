#pragma once

#include "base/json_fwd.h"
#include "base/time.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::ink {
struct OutlineReuse;
}  // namespace hz::ink

namespace hz::pdf {

// A colour as 0xAARRGGBB.
using Argb = quint32;

// Positions and sizes are in points of the (rotation-applied) PDF page, origin at its
// top-left corner, y downwards; page numbers are 1-based.

// A stored record with a field of the wrong type.
class PdfRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One ink sample; the tilt is in radians (0 for a mouse).
struct PdfDrawingPoint {
  double x = 0;
  double y = 0;
  double pressure = 1.0;
  double tilt = 0.0;

  QPointF pos() const { return {x, y}; }
  // {"x", "y", "p", "t"}: x and y to one decimal, p and t to two.
  base::Json toMap() const;
  friend bool operator==(const PdfDrawingPoint&, const PdfDrawingPoint&) = default;
};

// What the ink geometry built for a stroke, valid while its point count is unchanged.
struct PdfInkCache {
  std::optional<size_t> outlineCount, centerlineCount, boundsCount;
  QPainterPath outline, centerline;
  QRectF bounds;
  // Kept once the outline is built again for more or fewer points, as while it is drawn.
  std::shared_ptr<ink::OutlineReuse> outlineReuse;
};

// A pen or highlighter stroke. Finished strokes are never changed; while one is drawn its
// point list only grows at the end. Undo snapshots share the records.
struct PdfDrawingStroke {
  QString id;
  int pageNumber = 1;
  std::vector<PdfDrawingPoint> points;
  Argb color = 0xFF000000;  // a highlighter's carries alpha 0.38
  double strokeWidth = 3;
  bool isHighlighter = false;
  mutable PdfInkCache cache;

  // Keys id, pageNumber, points ([x, y, p, t]), color, strokeWidth (one decimal), isHighlighter.
  base::Json toJson() const;
  // Missing keys and nulls take their defaults; a present field of the wrong type throws.
  static PdfDrawingStroke fromJson(const base::Json& json);
};
using StrokePtr = std::shared_ptr<const PdfDrawingStroke>;

struct PdfStickyNote {
  QString id;
  int pageNumber = 1;
  double x = 100;
  double y = 100;
  QString text;
  Argb color = 0xFF000000;
  double fontSize = 14;
  base::Timestamp createdAt;

  base::Json toJson() const;
  // A createdAt that is missing or not a date reads as `now`.
  static PdfStickyNote fromJson(const base::Json& json, base::Timestamp now);
  PdfStickyNote clone() const { return *this; }
};

struct PdfMaskRect {
  QString id;
  int pageNumber = 1;
  double x = 0;
  double y = 0;
  double width = 80;
  double height = 30;
  Argb color = 0xFFFFFFFF;
  bool isRevealed = false;

  QRectF bounds() const { return {x, y, width, height}; }
  base::Json toJson() const;
  static PdfMaskRect fromJson(const base::Json& json);
  PdfMaskRect clone() const { return *this; }
};

struct PdfImageItem {
  QString id;
  int pageNumber = 1;
  double x = 100;
  double y = 100;
  double width = 200;
  double height = 150;
  QString localPath;
  std::optional<QString> cloudUrl;  // written as null when absent

  QRectF bounds() const { return {x, y, width, height}; }
  base::Json toJson() const;
  static PdfImageItem fromJson(const base::Json& json);
  PdfImageItem clone() const { return *this; }
};

// The flat text annotation sent to the backend for each sticky note.
struct PdfAnnotation {
  QString id;
  QString type = QStringLiteral("text");
  double x = 0;
  double y = 0;
  double width = 200;
  QString content;
  Argb colorValue = 0xFF000000;
  int pageIndex = 0;  // 0-based
  double fontSize = 14;

  static PdfAnnotation fromNote(const PdfStickyNote& note);
  base::Json toJson() const;
};

// Every annotation of one document.
struct PdfAnnotationSet {
  std::vector<StrokePtr> strokes;  // drawing order
  std::vector<PdfMaskRect> masks;
  std::vector<PdfStickyNote> notes;
  std::vector<PdfImageItem> images;
};

// The version-2 payload: version 2, strokes, masks, notes, images, updatedAt (local ISO-8601).
base::Json buildPayload(const PdfAnnotationSet& set, base::Timestamp now);
// Reads the four lists (a missing list or null is empty; strokes, masks, notes, images in
// that order); throws PdfRecordError on a wrong type anywhere. "version" is not looked at.
PdfAnnotationSet applyPayload(const base::Json& payload, base::Timestamp now);

// A new identifier: the time in microseconds and a hash of a second clock reading mixed
// with a per-process seed, both in lower-case base 36.
QString newAnnotationId();

}  // namespace hz::pdf
