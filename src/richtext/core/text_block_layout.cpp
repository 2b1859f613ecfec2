/*
 * Breaks a text into lines with QTextLayout, computes its own line heights and baselines, and
 * draws and hit tests the result. Both layout() and measure() go through run(), which turns runs
 * and formulas into format ranges, breaks the lines and records a box for each in lines_.
 * Superscripts, subscripts and formulas are transparent in the QTextLayout and only take up space
 * there; draw() paints them afterwards. layout_ and lines_ belong together: layout() fills them
 * and measure() empties them, so drawing and hit testing need a layout() first.
 */
#include "richtext/core/text_block_layout.h"

#include <QFontMetricsF>
#include <QGlyphRun>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace hz::richtext {
namespace {

constexpr qreal kUnbounded = 1e7;

qreal fontPixels(const QFont& font) {
  if (font.pixelSize() > 0) return font.pixelSize();
  return font.pointSizeF() * 96.0 / 72.0;
}

// The offset is added to y, which grows downwards: at 10 px a superscript moves up by 4.2 and a
// subscript down by 2.8.
qreal shiftOf(TextBlockLayout::Shift shift, qreal px) {
  switch (shift) {
    case TextBlockLayout::Shift::Superscript: return -0.42 * px;
    case TextBlockLayout::Shift::Subscript: return 0.28 * px;
    case TextBlockLayout::Shift::None: break;
  }
  return 0;
}

}  // namespace

QTextCharFormat toTextFormat(const CharStyle& style, std::optional<double> baseFontSize) {
  QTextCharFormat f;
  if (style.isUnderline) f.setFontUnderline(true);
  if (style.isStrikethrough) f.setFontStrikeOut(true);
  // A shifted run takes its size from scriptFontSize() even when it has a size of its own. Sizes
  // are whole pixels of at least 1, so 0.4 becomes 1.
  if (style.isSuperscript || style.isSubscript)
    f.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(style.scriptFontSize(baseFontSize))));
  else if (style.fontSize)
    f.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(*style.fontSize)));
  if (style.isBold) f.setFontWeight(QFont::Bold);
  if (style.isItalic) f.setFontItalic(true);
  if (style.color) f.setForeground(QColor::fromRgba(*style.color));
  if (style.bgColor) f.setBackground(QColor::fromRgba(*style.bgColor));
  if (style.fontFamily && !style.fontFamily->isEmpty()) f.setFontFamilies(QStringList{*style.fontFamily});
  return f;
}

void drawFormulaImage(QPainter* painter, const FormulaImage& image, QPointF baseline) {
  if (image.isNull()) return;
  // The top lies one ascent above the baseline: ascent 12, descent 4 and a baseline at 30 cover 18
  // to 34.
  painter->drawImage(QRectF(baseline.x(), baseline.y() - image.ascent, image.width, image.ascent + image.descent),
                     image.image);
}

TextBlockLayout::TextBlockLayout(QString text, QFont font, QList<Run> runs, QList<Formula> formulas, QList<Link> links)
    : text_(std::move(text)),
      font_(std::move(font)),
      runs_(std::move(runs)),
      formulas_(std::move(formulas)),
      links_(std::move(links)) {
  // QTextLayout breaks lines only at the Unicode line separator; the length stays the same.
  text_.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Letter spacing makes each one-character placeholder as wide as its formula, so line breaking
// sees the real width. An image 40 wide over a placeholder of 15 gives a spacing of 25; a narrower
// image gives a negative one.
void TextBlockLayout::addFormulaFormats(QList<QTextLayout::FormatRange>& ranges) const {
  // Every font metric takes Qt's font lock: none is asked for without a formula.
  if (formulas_.isEmpty()) return;
  const QFontMetricsF fm(font_);
  const qreal advance = fm.horizontalAdvance(kPlaceholder);
  for (const Formula& f : formulas_) {
    const qreal width = f.image.isNull() ? fm.horizontalAdvance(f.fallbackText) : f.image.width;
    QTextCharFormat fmt;
    fmt.setFont(font_);
    fmt.setForeground(Qt::transparent);
    fmt.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    fmt.setFontLetterSpacing(width - advance);
    ranges.append({f.position, 1, fmt});
  }
}

QSizeF TextBlockLayout::layout(qreal width) { return run(width, true); }

QSizeF TextBlockLayout::measure(qreal width) {
  const QSizeF size = run(width, false);
  // Its lines carry no baselines: nothing is left to draw or hit.
  layout_.reset();
  lines_.clear();
  return size;
}

QSizeF TextBlockLayout::run(qreal width, bool forDrawing) {
  QList<QTextLayout::FormatRange> ranges;
  ranges.reserve(runs_.size() + formulas_.size());
  for (const Run& r : runs_) {
    // A run of plain text changes nothing, but any format makes Qt build a font per item,
    // each through the application's font lock: a worker measuring many texts would wait.
    if (r.format.isEmpty() && r.shift == Shift::None) continue;
    QTextCharFormat fmt = r.format;
    if (r.shift != Shift::None) fmt.setForeground(Qt::transparent);  // drawn by hand, moved
    ranges.append({r.start, r.length, fmt});
  }
  addFormulaFormats(ranges);

  // The font's ascent and descent, asked once: each question takes Qt's font lock.
  std::optional<std::pair<qreal, qreal>> fontBox;
  auto fontAscentDescent = [&] {
    if (!fontBox) {
      const QFontMetricsF fm(font_);
      fontBox.emplace(fm.ascent(), fm.descent());
    }
    return *fontBox;
  };

  // A second pass over the same text breaks the lines again on the glyphs already shaped.
  auto pass = [&](qreal lineWidth, bool wrap, bool again = false) {
    if (!again) {
      layout_ = std::make_unique<QTextLayout>(text_, font_);
      QTextOption option;
      option.setAlignment(alignment_);
      option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
      layout_->setTextOption(option);
      layout_->setFormats(ranges);
      // Keeps the shaped glyphs after endLayout(), so that the second pass can reuse them.
      layout_->setCacheEnabled(true);
    }
    lines_.clear();
    naturalWidth_ = 0;
    qreal y = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
      // The width decides which text falls on the line, so its range and metrics are read only
      // after this.
      line.setLineWidth(lineWidth);
      qreal baseline = 0, height = 0;
      if (forcedLineHeight_ > 0) {
        // The line's own ascent and descent do not count; the baseline only matters drawn.
        height = forcedLineHeight_;
        if (forDrawing) {
          const auto [fontAscent, fontDescent] = fontAscentDescent();
          // The forced height is divided in the font's ratio: ascent 12 and descent 4 in a height
          // of 32 put the baseline at 24. The lower bound prevents a division by zero.
          baseline = fontAscent * forcedLineHeight_ / qMax<qreal>(fontAscent + fontDescent, 1e-6);
        }
      } else {
        const int from = line.textStart(), to = from + line.textLength();
        qreal ascent = line.ascent(), descent = line.descent();
        for (const Formula& f : formulas_) {
          if (f.position < from || f.position >= to) continue;
          ascent = qMax(ascent, f.image.isNull() ? fontAscentDescent().first : f.image.ascent);
          descent = qMax(descent, f.image.isNull() ? fontAscentDescent().second : f.image.descent);
        }
        for (const Run& r : runs_) {
          if (r.shift == Shift::None || r.start + r.length <= from || r.start >= to) continue;
          const QFontMetricsF rm(r.format.font().resolve(font_));
          const qreal dy = shiftOf(r.shift, fontPixels(r.format.font().resolve(font_)));
          // A superscript's dy is negative and so raises the ascent: 8 with a dy of -4.2 needs
          // 12.2 above the baseline. A subscript's dy enlarges the descent in the same way.
          ascent = qMax(ascent, rm.ascent() - dy);
          descent = qMax(descent, rm.descent() + dy);
        }
        const qreal natural = ascent + descent;
        height = natural * lineHeightFactor_;
        // Extra height is shared equally above and below: ascent 12, descent 4 and factor 1.5 give
        // a height of 24 and a baseline at 4 + 12 = 16.
        baseline = (height - natural) / 2 + ascent;
      }
      // A line is placed by its top, so its own ascent is taken off to bring the text to the
      // computed baseline, which a tall formula may have pushed down.
      line.setPosition(QPointF(0, y + baseline - line.ascent()));
      lines_.append({y, y + baseline, height});
      naturalWidth_ = qMax(naturalWidth_, line.naturalTextWidth());
      y += height;
    }
    layout_->endLayout();
    return y;
  };

  qreal height = 0;
  // A negative width asks for the natural width. The first pass finds it; drawing needs the second
  // because alignment would otherwise work within the huge unbounded width.
  if (width < 0) {
    height = pass(kUnbounded, false);
    const qreal natural = std::ceil(naturalWidth_);
    // Unwrapped lines break only at line breaks, whatever the width: the second pass, which
    // places them within their natural width, gives the same lines and heights.
    if (forDrawing) height = pass(natural, false, true);
    size_ = QSizeF(natural, height);
  } else {
    height = pass(width, true);
    size_ = QSizeF(width, height);
  }
  return size_;
}

void TextBlockLayout::draw(QPainter* painter, QPointF origin, const Selection* selection) const {
  if (!layout_) return;
  QList<QTextLayout::FormatRange> marked;
  if (selection && selection->end > selection->start) {
    QTextCharFormat f;
    f.setBackground(selection->background);
    marked.append({selection->start, selection->end - selection->start, f});
  }
  layout_->draw(painter, origin, marked);
  const QColor defaultColor = painter->pen().color();
  for (const Run& r : runs_) {
    if (r.shift == Shift::None) continue;
    const qreal dy = shiftOf(r.shift, fontPixels(r.format.font().resolve(font_)));
    // The colour comes from the run itself, as the copy given to layout_ was made transparent.
    const QColor color = r.format.hasProperty(QTextFormat::ForegroundBrush) ? r.format.foreground().color() : defaultColor;
    painter->save();
    painter->setPen(color);
    for (const QGlyphRun& g : layout_->glyphRuns(r.start, r.length)) painter->drawGlyphRun(origin + QPointF(0, dy), g);
    painter->restore();
  }
  for (const Formula& f : formulas_) {
    const QTextLine line = layout_->lineForTextPosition(f.position);
    if (!line.isValid()) continue;
    // lines_ has one entry per QTextLine in the same order, so the line number serves as its
    // index.
    const QPointF baseline = origin + QPointF(line.cursorToX(f.position), lines_[line.lineNumber()].baseline);
    if (!f.image.isNull()) {
      drawFormulaImage(painter, f.image, baseline);
    } else if (!f.fallbackText.isEmpty()) {
      painter->save();
      painter->setFont(font_);
      painter->setPen(f.fallbackColor.isValid() ? f.fallbackColor : defaultColor);
      painter->drawText(baseline, f.fallbackText);
      painter->restore();
    }
  }
}

// Finds the character under the point and gives -1 when no text is there, which linkAt() relies on
// to report no link.
int TextBlockLayout::positionAt(QPointF point) const {
  if (!layout_ || lines_.isEmpty()) return -1;
  for (int i = 0; i < lines_.size(); ++i) {
    const LineBox& box = lines_[i];
    if (point.y() < box.top || point.y() >= box.top + box.height) continue;
    const QTextLine line = layout_->lineAt(i);
    if (point.x() < line.x() || point.x() > line.x() + line.naturalTextWidth()) return -1;
    return line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
  }
  return -1;
}

int TextBlockLayout::nearestPosition(QPointF point) const {
  if (!layout_ || lines_.isEmpty()) return 0;
  int i = 0;
  while (i + 1 < lines_.size() && point.y() >= lines_[i].top + lines_[i].height) ++i;
  const QTextLine line = layout_->lineAt(i);
  return qBound(0, line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters), int(text_.size()));
}

// A point above the text gives 0 and one below it the end of the text, whatever its x;
// nearestPosition() instead uses x within the first or last line.
int TextBlockLayout::cursorAt(QPointF point) const {
  if (!layout_ || lines_.isEmpty()) return 0;
  if (point.y() < lines_.first().top) return 0;
  for (int i = 0; i < lines_.size(); ++i) {
    const LineBox& box = lines_[i];
    if (point.y() < box.top + box.height) return layout_->lineAt(i).xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
  }
  return int(text_.size());
}

// Undoes the replacements made for layout: line separators become newlines and a formula's
// placeholder its source, so a display formula x between a and b reads a$$x$$b. A placeholder
// without a formula is copied as it is.
QString TextBlockLayout::textOf(int from, int to) const {
  from = qBound(0, from, int(text_.size()));
  to = qBound(from, to, int(text_.size()));
  QString out;
  for (int i = from; i < to; ++i) {
    const QChar c = text_[i];
    if (c == QChar::LineSeparator) {
      out += QLatin1Char('\n');
      continue;
    }
    if (c == kPlaceholder) {
      const auto f = std::find_if(formulas_.cbegin(), formulas_.cend(), [i](const Formula& x) { return x.position == i; });
      if (f != formulas_.cend()) {
        out += f->display ? QStringLiteral("$$%1$$").arg(f->tex) : QLatin1Char('$') + f->tex + QLatin1Char('$');
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The first link that holds the character wins. The pointer leads into links_ and must not outlive
// this object.
const TextBlockLayout::Link* TextBlockLayout::linkAt(QPointF point) const {
  const int pos = positionAt(point);
  if (pos < 0) return nullptr;
  for (const Link& l : links_)
    if (pos >= l.start && pos < l.start + l.length) return &l;
  return nullptr;
}

}  // namespace hz::richtext
