#pragma once

#include "richtext/core/char_style.h"
#include "richtext/core/formula_svg.h"

#include <QList>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

#include <memory>
#include <optional>

namespace hz::richtext {

// The text format of one style over the base font size: weight 700 for bold, italic,
// decorations, colours, family; superscript and subscript at 0.72 of the size (they are
// raised or lowered when drawn, not by the format).
QTextCharFormat toTextFormat(const CharStyle& style, std::optional<double> baseFontSize);

// Draws `image` with its baseline at `baseline`.
void drawFormulaImage(QPainter* painter, const FormulaImage& image, QPointF baseline);

// One paragraph laid out with QTextLayout: styled runs, runs drawn raised or lowered by
// hand, inline formulas held by a placeholder character, links.
class TextBlockLayout {
 public:
  enum class Shift { None, Superscript, Subscript };
  struct Run {
    int start = 0;
    int length = 0;
    QTextCharFormat format;
    Shift shift = Shift::None;
  };
  struct Formula {
    int position = 0;  // index of its placeholder character
    QString tex;
    bool display = false;
    FormulaImage image;  // null while it is being typeset or when it does not parse
    QString fallbackText;  // drawn instead when there is no image
    QColor fallbackColor;
  };
  struct Link {
    int start = 0;
    int length = 0;
    QString href;
    QString title;
    QString text;
  };

  // The character that holds a formula's place in the text.
  static constexpr QChar kPlaceholder = QChar(0x00A0);

  TextBlockLayout(QString text, QFont font, QList<Run> runs, QList<Formula> formulas = {}, QList<Link> links = {});

  void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  // Extra factor over the font's line height; 1 keeps the font's own.
  void setLineHeightFactor(qreal factor) { lineHeightFactor_ = factor; }
  // Every line exactly this tall (0: off), whatever inline sizes it holds; the baseline
  // splits the extra space in the base font's ascent-to-descent ratio. Cards and their
  // in-place editor share it, so both show the same line heights.
  void setForcedLineHeight(qreal px) { forcedLineHeight_ = px; }
  // A selected range [start, end) and the background it is marked with.
  struct Selection {
    int start = 0;
    int end = 0;
    QColor background;
  };

  // Lays out for a width (negative: no wrapping); returns the size.
  QSizeF layout(qreal width);
  // The size layout() gives, without placing the lines: leaves nothing to draw or hit until
  // the next layout().
  QSizeF measure(qreal width);
  QSizeF size() const { return size_; }
  qreal naturalWidth() const { return naturalWidth_; }
  void draw(QPainter* painter, QPointF origin, const Selection* selection = nullptr) const;

  // Text position at a point relative to the block's origin, or -1 outside the text.
  int positionAt(QPointF point) const;
  // The caret position nearest to a point: the line at its height (the first or last line
  // above or below the text), the gap between characters nearest its x.
  int nearestPosition(QPointF point) const;
  // The cursor position nearest to a point (above the text: 0; below it: the end).
  int cursorAt(QPointF point) const;
  // The text of [from, to) as a reader copies it: line breaks as "\n", formulas as their TeX
  // between dollar signs.
  QString textOf(int from, int to) const;
  const Link* linkAt(QPointF point) const;
  const QString& text() const { return text_; }
  const QList<Formula>& formulas() const { return formulas_; }

 private:
  struct LineBox {
    qreal top = 0;
    qreal baseline = 0;
    qreal height = 0;
  };
  void addFormulaFormats(QList<QTextLayout::FormatRange>& ranges) const;
  QSizeF run(qreal width, bool forDrawing);

  QString text_;
  QFont font_;
  QList<Run> runs_;
  QList<Formula> formulas_;
  QList<Link> links_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  qreal lineHeightFactor_ = 1.0;
  qreal forcedLineHeight_ = 0;
  std::unique_ptr<QTextLayout> layout_;
  QList<LineBox> lines_;
  QSizeF size_;
  qreal naturalWidth_ = 0;
};

}  // namespace hz::richtext
