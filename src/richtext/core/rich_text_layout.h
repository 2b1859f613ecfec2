#pragma once

#include "richtext/core/markdown_color_builder.h"
#include "richtext/core/text_block_layout.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <memory>

namespace hz::richtext {

class FormulaRenderer;
class MarkdownLayout;

// Search-word marking of node texts.
struct HighlightColors {
  QRgb background = 0xFFFFD54Fu;
  QRgb text = 0xFF1E2024u;
  static HighlightColors forTheme(bool dark);
};

// The base style a text is shown in.
struct TextStyle {
  QFont font;  // its pixel size is the base font size
  QColor color = Qt::black;
  Qt::Alignment alignment = Qt::AlignLeft;
  qreal lineHeightFactor = 1.0;
  qreal forcedLineHeight = 0;  // px; 0: lines take their own height
};

// The styled runs of markup over a base font: search words marked (bold, in the highlight
// colours; occurrences do not overlap), superscripts and subscripts as shifted runs.
struct RichSpans {
  QString text;
  QList<TextBlockLayout::Run> runs;
};
RichSpans buildRichSpan(const QString& markup, const QFont& baseFont, const QStringList& highlightWords = {},
                        const HighlightColors& colors = {});
// The same for already parsed content.
RichSpans buildRichSpan(StyledText content, const QFont& baseFont, const QStringList& highlightWords = {},
                        const HighlightColors& colors = {});

// True when the text holds a formula between dollar signs ($…$ within a line, $$…$$).
bool containsDollarFormula(const QString& text);

// A node's text as shown on the canvas and in lists: inline markup drawn as rich text, or,
// when it holds a dollar formula, through the Markdown view (search words then unused).
class NodeTextLayout {
 public:
  NodeTextLayout(const QString& markup, const TextStyle& style, const QStringList& highlightWords = {},
                 bool darkTheme = false, FormulaRenderer* formulas = nullptr);
  ~NodeTextLayout();

  bool usesMarkdown() const { return markdown_ != nullptr; }
  // Formulas are drawn for this device pixel ratio.
  void setDevicePixelRatio(qreal dpr);
  // Formulas still being typeset at the last layout: lay out again on formulaReady().
  bool hasPendingFormulas() const;
  QSizeF layout(qreal width);
  // The size layout() gives, for a text only measured: nothing is drawn or hit until the
  // next layout().
  QSizeF measure(qreal width);
  QSizeF size() const;
  qreal naturalWidth() const;
  void draw(QPainter* painter, QPointF origin) const;
  // Text position at a point relative to the origin, clamped to the text; -1 for a text
  // shown through the Markdown view.
  int positionAt(QPointF point) const;

 private:
  TextStyle style_;
  std::unique_ptr<TextBlockLayout> rich_;
  std::unique_ptr<MarkdownLayout> markdown_;
};

}  // namespace hz::richtext
