/*
 * Turns a topic's annotations into the geometry of the box beside it. computeAnnotationBox
 * measures each annotation as a ravel chip, a table or text, then places the cards in a second
 * pass, once the box width is known. Text sizes depend on annotationCardStyle and
 * annotationTextWidthLimit, which textCardRequest combines into one TextRequest.
 * AnnotationBoxMeasurer sits in front and recomputes a topic's box only when its signature changes
 * or a table in it is being edited.
 */
#include "mindmap/annotations/annotation_box.h"

#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/layout/tree_layout.h"

#include <algorithm>

namespace hz::mindmap {

namespace {

constexpr double kRavelWidth = 76;
constexpr double kRavelHeight = 28;
// annotation_resize.cpp repeats this value as kBoxPadding. The two must stay equal, or
// minimumBoxWidth there no longer matches the width that computeAnnotationBox keeps for tables.
constexpr double kBoxPadX = 4;
constexpr double kBoxPadY = 1;
constexpr double kCardGap = 8;  // between cards of a run
constexpr double kRunGap = 4;   // between runs

}  // namespace

NodeFontSpec AnnotationCardStyle::font() const {
  NodeFontSpec spec;
  spec.fontSize = fontSize;
  spec.lineHeight = lineHeight;
  QFont f;
  if (fontFamily && !fontFamily->isEmpty()) f.setFamilies({*fontFamily, QStringLiteral("sans-serif")});
  else f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"), QStringLiteral("sans-serif")});
  // QFont needs a pixel size above 0, so a size of 0.4, which rounds to 0, becomes 1. The spec
  // keeps the unrounded fontSize.
  f.setPixelSize(std::max(1, qRound(fontSize)));
  f.setWeight(bold ? QFont::Bold : QFont::Normal);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(strikethrough);
  spec.font = f;
  return spec;
}

// An explicit text colour is returned with its own alpha; just the kind colour is made
// translucent.
Argb AnnotationCardStyle::color(QeltType type, bool dark) const {
  if (textColor) return *textColor;
  return withAlpha(annotationKindColor(type, dark), dark ? 0.9 : 0.95);
}

// Falls back property by property, so an annotation that sets bold to false overrides a topic that
// sets it to true. The font family has a third step, the topic's own family.
AnnotationCardStyle annotationCardStyle(const RavelNode& n, const QeltAnnotation& a) {
  AnnotationCardStyle s;
  s.fontSize = a.fontSize.value_or(n.qeltFontSize.value_or(15));
  s.fontFamily = a.fontFamily ? a.fontFamily : n.qeltFontFamily ? n.qeltFontFamily : n.fontFamily;
  s.lineHeight = a.lineHeight.value_or(n.qeltLineHeight.value_or(1.25));
  s.bold = a.isBold.value_or(n.qeltIsBold);
  s.italic = a.isItalic.value_or(n.qeltIsItalic);
  s.underline = a.isUnderline.value_or(n.qeltIsUnderline);
  s.strikethrough = a.isStrikethrough.value_or(n.qeltIsStrikethrough);
  if (a.textColor) s.textColor = static_cast<Argb>(*a.textColor);
  else s.textColor = n.qeltTextColor;
  if (a.highlightColor) s.highlight = static_cast<Argb>(*a.highlightColor);
  else s.highlight = n.qeltHighlightColor;
  const QString align = a.textAlign.value_or(n.qeltTextAlign.value_or(QString()));
  // An unset or unrecognised alignment matches no branch and keeps the struct's left alignment.
  if (align == QLatin1String("center")) s.alignment = Qt::AlignHCenter;
  else if (align == QLatin1String("right")) s.alignment = Qt::AlignRight;
  else if (align == QLatin1String("justify")) s.alignment = Qt::AlignJustify;
  return s;
}

double annotationTextWidthLimit(const RavelNode& n) {
  // A fixed width of 300 leaves 288 for text; a width of 50 would leave 38 and is raised to 60.
  return n.qeltCustomWidth ? std::clamp(*n.qeltCustomWidth - 12, 60.0, 2000.0) : 220.0;
}

// Tests unscrolled card rectangles, so a caller with a scrolled box has to add the offset to the
// point first.
int AnnotationBoxGeometry::cardAt(QPointF p) const {
  for (size_t i = 0; i < cards.size(); ++i)
    if (cards[i].rect.contains(p)) return static_cast<int>(i);
  return -1;
}

double AnnotationBoxGeometry::clampScroll(double offset) const {
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires. Content
  // of 300 in a height of 200 scrolls 0 to 100; in a height of 400 it stays at 0.
  return std::clamp(offset, 0.0, std::max(0.0, contentHeight - size.height()));
}

int AnnotationBoxGeometry::indexOf(const QString& id) const {
  for (size_t i = 0; i < cards.size(); ++i)
    if (cards[i].id == id) return static_cast<int>(i);
  return -1;
}

namespace {

// What a text card measures: its text (as typed while edited) or the placeholder.
TextRequest textCardRequest(const RavelNode& node, const QeltAnnotation& a, bool edited, AnnotationPlainText& plain,
                            bool* placeholder = nullptr) {
  TextRequest r;
  // Emptiness is judged on the plain text, so markup that shows no characters also gets the
  // placeholder.
  const bool empty = plain(a.content).trimmed().isEmpty();
  // While edited, the text keeps its outer spaces and line breaks, so the card grows as they are
  // typed.
  r.markup = empty ? kAnnotationPlaceholder : edited ? a.content : a.content.trimmed();
  if (placeholder) *placeholder = empty;
  r.font = annotationCardStyle(node, a).font();
  r.maxWidth = std::max(annotationTextWidthLimit(node) - 2.5, 20.0);
  return r;
}

}  // namespace

// Shares textCardRequest with computeAnnotationBox and skips the same ravel and table cards, so
// both ask for identical texts. A change to one filter has to be made in the other.
void collectAnnotationTextRequests(const RavelNode& node, AnnotationPlainText& plain, std::vector<TextRequest>& out) {
  for (const QeltAnnotation& a : node.qeltAnnotations)
    if (a.type != QeltType::ravel && !isTableCard(a)) out.push_back(textCardRequest(node, a, false, plain));
}

AnnotationBoxGeometry computeAnnotationBox(const RavelNode& node, TextMeasure& text, AnnotationPlainText& plain,
                                           const AnnotationEditing& editing) {
  AnnotationBoxGeometry box;
  // Without annotations the size stays QSizeF's default of -1 × -1, not 0 × 0.
  if (node.qeltAnnotations.empty()) return box;
  const double limit = annotationTextWidthLimit(node);
  double widest = 0, tablesWidest = 0;
  // Each card measured at the origin first, then placed.
  for (const QeltAnnotation& a : node.qeltAnnotations) {
    AnnotationCardGeometry card;
    card.id = a.id;
    card.type = a.type;
    if (a.type == QeltType::ravel) {
      card.form = AnnotationCardGeometry::Form::ravel;
      card.rect = QRectF(0, 0, kRavelWidth, kRavelHeight);
    } else if (isTableCard(a)) {
      card.form = AnnotationCardGeometry::Form::table;
      const QSizeF t = tableCardSize(node, a);
      tablesWidest = std::max(tablesWidest, t.width());
      card.rect = QRectF(0, 0, t.width(), t.height() + 4);
    } else {
      // The edited flag is for text editing; with editing.table set, no card is measured as typed.
      const bool edited = !editing.table && editing.annotationId == a.id;
      const TextRequest request = textCardRequest(node, a, edited, plain, &card.placeholder);
      QSizeF t = text.measure(request.markup, request.font, request.maxWidth);
      t.setHeight(std::max(t.height(), request.font.linePx()));
      // The extra 10.5 is the 4 left of the text plus 6.5 right of it. A text 100 wide gives a
      // card of 110.5, and one 30 wide is raised to 48.
      const double w = std::clamp(t.width() + 10.5, 48.0, 2000.0);
      card.rect = QRectF(0, 0, w, t.height() + 3);
      card.text = QRectF(4, 1.5, std::min(t.width(), w - 6.5), t.height());
      // Under a fixed width the text rectangle takes the full wrap width that textCardRequest
      // asked for, instead of the measured width.
      if (node.qeltCustomWidth) card.text.setWidth(std::max(limit - 2.5, 20.0));
    }
    widest = std::max(widest, card.rect.width());
    box.cards.push_back(card);
  }
  double width = node.qeltCustomWidth ? *node.qeltCustomWidth : widest + 2 * kBoxPadX;
  // A table is not squeezed: with a fixed width of 200 and a table 300 wide, the box becomes 308.
  width = std::max(width, tablesWidest + 2 * kBoxPadX);
  // Without a fixed width each card stands below the previous; a fixed width flows them
  // side by side in runs that wrap inside it.
  const double runEnd = width - kBoxPadX;
  double x = kBoxPadX, y = kBoxPadY, run = 0;
  for (AnnotationCardGeometry& card : box.cards) {
    const double w = card.rect.width();
    // x beyond the padding means the run already holds a card, so a card too wide for any run
    // still gets one to itself. With a fixed width of 200 the run ends at 196: cards 90 wide start
    // at 4 and 102, and the third, at 200, wraps.
    if (!node.qeltCustomWidth || (x > kBoxPadX && x + w > runEnd)) {
      if (x > kBoxPadX) y += run + (node.qeltCustomWidth ? kRunGap : 0);
      x = kBoxPadX;
      run = 0;
    }
    const QPointF at(x, y);
    card.rect.translate(at);
    card.text.translate(at);
    run = std::max(run, card.rect.height());
    x += w + kCardGap;
  }
  // y advances only when a new run begins, so the last run's height is added here.
  y += run;
  box.contentHeight = y + kBoxPadY;
  box.size = {width, node.qeltCustomHeight.value_or(box.contentHeight)};
  return box;
}

quint64 AnnotationBoxMeasurer::signature(const RavelNode& node, const AnnotationEditing& editing) {
  return annotationLayoutSignature(node, editing.annotationId, editing.table);
}

// The reference points into the cache or at fresh_, and a later call may overwrite or move either.
// Use or copy the result before asking for another box.
const AnnotationBoxGeometry& AnnotationBoxMeasurer::box(const RavelNode& node, const AnnotationEditing& editing) {
  // Editing a table bypasses the cache only for the topic that holds that annotation; other topics
  // are still served from it.
  const bool editedTable = editing.table && std::any_of(node.qeltAnnotations.begin(), node.qeltAnnotations.end(),
                                                        [&](const QeltAnnotation& a) { return a.id == editing.annotationId; });
  if (editedTable) {
    ++computed_;
    fresh_ = computeAnnotationBox(node, text_, plain_, editing);
    return fresh_;
  }
  const quint64 sig = signature(node, editing);
  auto it = cache_.find(node.id);
  if (it != cache_.end() && it->signature == sig) return it->box;
  ++computed_;
  Entry& e = cache_[node.id];
  e.signature = sig;
  e.box = computeAnnotationBox(node, text_, plain_, editing);
  return e.box;
}

}  // namespace hz::mindmap
