/*
 * Turns inline markup into runs of equally styled text and lays out and draws a node's text from
 * them. Styles are indexed by text position; search words are written over them, and neighbours
 * with equal styles are then joined into runs for TextBlockLayout. Text with a dollar formula goes
 * to MarkdownLayout instead, so a NodeTextLayout holds exactly one of the two and forwards sizes
 * and drawing to it. Rich text has no lines before layout(), so that call comes before drawing and
 * hit testing.
 */
#include "richtext/core/rich_text_layout.h"

#include "richtext/core/markdown_layout.h"

#include <QRegularExpression>

namespace hz::richtext {

HighlightColors HighlightColors::forTheme(bool dark) {
  if (!dark) return {};
  // The alpha is qRound(0.8 * 255) = 204, so what lies under the dark theme's background shows
  // through a little.
  return {qRgba(0xD9, 0x77, 0x06, qRound(0.8 * 255)), 0xFFFFFFFFu};
}

RichSpans buildRichSpan(const QString& markup, const QFont& baseFont, const QStringList& highlightWords,
                        const HighlightColors& colors) {
  if (markup.isEmpty()) return {};
  return buildRichSpan(parseMarkup(markup), baseFont, highlightWords, colors);
}

RichSpans buildRichSpan(StyledText content, const QFont& baseFont, const QStringList& highlightWords,
                        const HighlightColors& colors) {
  RichSpans out;
  out.text = std::move(content.text);
  QList<CharStyle>& styles = content.styles;
  if (out.text.isEmpty() || styles.isEmpty()) return out;
  const int n = int(out.text.size());
  if (!highlightWords.isEmpty()) {
    const QString lower = out.text.toLower();
    for (const QString& raw : highlightWords) {
      const QString word = raw.trimmed().toLower();
      if (word.isEmpty()) continue;
      // The search resumes behind each match, so "aa" in "aaaa" is found at 0 and 2, not at 1.
      for (qsizetype at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + word.size())) {
        for (qsizetype i = at; i < at + word.size() && i < styles.size(); ++i) {
          styles[i].bgColor = colors.background;
          styles[i].color = colors.text;
          styles[i].isBold = true;
        }
      }
    }
  }
  const std::optional<double> basePx =
      baseFont.pixelSize() > 0 ? std::optional<double>(baseFont.pixelSize()) : std::nullopt;
  static const CharStyle empty;
  // The runs cover the text from 0 to n without gaps: the styles A, A, B give {0, 2} and {2, 1}.
  int i = 0;
  while (i < n) {
    const CharStyle& s = i < styles.size() ? styles[i] : empty;
    int j = i + 1;
    if (i < styles.size())
      while (j < n && j < styles.size() && styles[j].isSame(s)) ++j;
    TextBlockLayout::Run run{i, j - i, toTextFormat(s, basePx), TextBlockLayout::Shift::None};
    if (s.isSuperscript) run.shift = TextBlockLayout::Shift::Superscript;
    else if (s.isSubscript) run.shift = TextBlockLayout::Shift::Subscript;
    out.runs.append(run);
    i = j;
  }
  return out;
}

bool containsDollarFormula(const QString& text) {
  // A pair of double signs may span lines, a single pair may not: "$x$" counts as a formula, "$5"
  // alone does not.
  static const QRegularExpression rule(QStringLiteral(R"(\$\$[^$]+?\$\$|\$[^$\n]+?\$)"));
  return rule.match(text).hasMatch();
}

NodeTextLayout::NodeTextLayout(const QString& markup, const TextStyle& style, const QStringList& highlightWords,
                               bool darkTheme, FormulaRenderer* formulas)
    : style_(style) {
  if (containsDollarFormula(markup)) {
    MarkdownStyleSheet sheet = MarkdownStyleSheet::forParagraphStyle(style);
    markdown_ = std::make_unique<MarkdownLayout>(markup, sheet, formulas);
    return;
  }
  RichSpans spans = buildRichSpan(markup, style.font, highlightWords, HighlightColors::forTheme(darkTheme));
  rich_ = std::make_unique<TextBlockLayout>(std::move(spans.text), style.font, std::move(spans.runs));
  // The layout reads these settings when it breaks lines, so they are set before the first
  // layout().
  rich_->setAlignment(style.alignment);
  rich_->setLineHeightFactor(style.lineHeightFactor);
  rich_->setForcedLineHeight(style.forcedLineHeight);
}

// Defined here because the header only declares MarkdownLayout, and unique_ptr needs the full type
// to delete it.
NodeTextLayout::~NodeTextLayout() = default;

void NodeTextLayout::setDevicePixelRatio(qreal dpr) {
  if (markdown_) markdown_->setDevicePixelRatio(dpr);
}

bool NodeTextLayout::hasPendingFormulas() const { return markdown_ && markdown_->hasPendingFormulas(); }

QSizeF NodeTextLayout::layout(qreal width) { return rich_ ? rich_->layout(width) : markdown_->layout(width); }
QSizeF NodeTextLayout::measure(qreal width) { return rich_ ? rich_->measure(width) : markdown_->layout(width); }
QSizeF NodeTextLayout::size() const { return rich_ ? rich_->size() : markdown_->size(); }
qreal NodeTextLayout::naturalWidth() const { return rich_ ? rich_->naturalWidth() : markdown_->naturalWidth(); }

int NodeTextLayout::positionAt(QPointF point) const {
  if (!rich_) return -1;
  return rich_->nearestPosition(point);
}

void NodeTextLayout::draw(QPainter* painter, QPointF origin) const {
  painter->save();
  // TextBlockLayout::draw takes the pen's colour as the default for shifted runs and for formula
  // fallback text.
  painter->setPen(style_.color);
  if (rich_) rich_->draw(painter, origin);
  else markdown_->draw(painter, origin);
  painter->restore();
}

}  // namespace hz::richtext
