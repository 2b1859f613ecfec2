#pragma once

#include "mindmap/annotations/annotation_kinds.h"
#include "mindmap/layout/card_measure.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace hz::mindmap {

// How a text card looks: each property from the annotation, else the topic's annotation
// settings, else the card default.
struct AnnotationCardStyle {
  double fontSize = 15;
  std::optional<QString> fontFamily;
  double lineHeight = 1.25;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  std::optional<Argb> textColor;  // none: the kind colour at 90 % (dark) or 95 % (light)
  std::optional<Argb> highlight;
  Qt::Alignment alignment = Qt::AlignLeft;

  bool operator==(const AnnotationCardStyle&) const = default;
  NodeFontSpec font() const;
  Argb color(QeltType type, bool dark) const;
};
AnnotationCardStyle annotationCardStyle(const RavelNode& node, const QeltAnnotation& annotation);
// The widest a text card's text may be: 220, or within a fixed box clamp(width − 12, 60, 2000).
double annotationTextWidthLimit(const RavelNode& node);


inline const QString kAnnotationPlaceholder = QStringLiteral("点击输入...");

// Which card is being edited, if any.
struct AnnotationEditing {
  QString annotationId;
  bool table = false;
};

// One card in its topic's box (box coordinates, origin at the box's top-left corner).
struct AnnotationCardGeometry {
  enum class Form { text, table, ravel };
  QString id;
  QeltType type = QeltType::vok;
  Form form = Form::text;
  QRectF rect;  // the card
  QRectF text;  // a text card's laid-out text
  bool placeholder = false;
};

// The cards beside a topic: each card below the previous, the box 4 wider each side than its
// widest card and 1 taller at top and bottom. A fixed width of the topic (never narrower
// than its widest table) flows the cards side by side, 8 apart, in runs 4 apart that wrap
// inside it; a fixed height replaces the measured one.
struct AnnotationBoxGeometry {
  QSizeF size;
  std::vector<AnnotationCardGeometry> cards;
  // The cards' own height with the padding; a smaller fixed height scrolls it.
  double contentHeight = 0;
  // A scroll offset kept within what a fixed height hides (0 when nothing is hidden).
  double clampScroll(double offset) const;
  // The card at a box point, or -1.
  int cardAt(QPointF boxPoint) const;
  int indexOf(const QString& annotationId) const;
};

AnnotationBoxGeometry computeAnnotationBox(const RavelNode& node, TextMeasure& text, AnnotationPlainText& plain,
                                           const AnnotationEditing& editing = {});

// Appends the texts `computeAnnotationBox` measures for a topic's text cards, nothing edited.
void collectAnnotationTextRequests(const RavelNode& node, AnnotationPlainText& plain, std::vector<TextRequest>& out);

// Boxes measured once per topic and kept under a signature of what they depend on (the
// topic's annotation settings, the editing, and each card's id, kind, text, table and
// sizing styles); a box whose table is being edited is measured on every call.
class AnnotationBoxMeasurer {
 public:
  AnnotationBoxMeasurer(TextMeasure& text) : text_(text) {}
  const AnnotationBoxGeometry& box(const RavelNode& node, const AnnotationEditing& editing);
  QSizeF size(const RavelNode& node, const AnnotationEditing& editing) { return box(node, editing).size; }
  AnnotationPlainText& plainText() { return plain_; }
  int cacheSize() const { return static_cast<int>(cache_.size()); }
  // How many boxes were measured afresh (for tests).
  int computed() const { return computed_; }
  static quint64 signature(const RavelNode& node, const AnnotationEditing& editing);

 private:
  struct Entry {
    quint64 signature = 0;
    AnnotationBoxGeometry box;
  };
  TextMeasure& text_;
  AnnotationPlainText plain_;
  QHash<QString, Entry> cache_;
  AnnotationBoxGeometry fresh_;
  int computed_ = 0;
};

}  // namespace hz::mindmap
