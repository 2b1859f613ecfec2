/*
 * Formats one line of text at a time from its leading marks: heading, quote or list, then the card
 * separators and cloze gaps. Headings and quotes end the work for their line, so no card syntax is
 * coloured in them. The result also depends on the colours, the base size and the active line, so
 * the setters store a new value first and then have the affected lines formatted again.
 */
#include "document/ui/docx_highlighter.h"

#include "document/core/paragraph_rules.h"

namespace hz::document {

DocxHighlighter::DocxHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void DocxHighlighter::setColors(const QColor& accent, const QColor& muted, double baseSize) {
  // Formatting the whole document again is costly, so equal values stop here.
  if (accent == accent_ && muted == muted_ && baseSize == baseSize_) return;
  accent_ = accent;
  muted_ = muted;
  baseSize_ = baseSize;
  rehighlight();
}

void DocxHighlighter::setActiveBlock(int blockNumber) {
  if (blockNumber == active_) return;
  const int old = active_;
  // Stored before the loop, because highlightBlock compares against it: the old line must hide its
  // marks and the new one show them.
  active_ = blockNumber;
  for (const int n : {old, blockNumber}) {
    const QTextBlock b = document()->findBlockByNumber(n);
    // At the start the old number is -1, and a line may have been deleted since; neither has a
    // block.
    if (!b.isValid()) continue;
    // Only heading lines look different on the caret's line.
    const QString t = b.text().trimmed();
    if (t.startsWith(QLatin1Char('#'))) rehighlightBlock(b);
  }
}

void DocxHighlighter::highlightBlock(const QString& text) {
  int pad = 0;
  while (pad < text.size() && (text[pad] == QChar(0x3000) || text[pad].isSpace())) ++pad;
  const QStringView line = QStringView(text).mid(pad);
  if (line.startsWith(QLatin1Char('#'))) {
    int n = 0;
    while (n < line.size() && line[n] == QLatin1Char('#')) ++n;
    // One to four marks followed by a space make a heading. "#word" and "##### x" fall through to
    // the rules below.
    if (n <= 4 && n < line.size() && line[n] == QLatin1Char(' ')) {
      QTextCharFormat marks;
      marks.setForeground(muted_);
      if (currentBlock().blockNumber() != active_) {
        // Away from the caret the marks take no room and no ink: the heading shows as a heading.
        marks.setForeground(Qt::transparent);
        marks.setFontPointSize(0.5);
        marks.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        marks.setFontLetterSpacing(-0.5);
      }
      QTextCharFormat heading;
      heading.setFontWeight(QFont::Bold);
      const double scale = n == 1 ? 1.6 : n == 2 ? 1.35 : n == 3 ? 1.15 : 1.05;
      // With the base size 15, one mark gives 15 * 1.6 * 0.75 = 18 points and three give about
      // 12.9.
      heading.setFontPointSize(baseSize_ * scale * 0.75);
      setFormat(pad, static_cast<int>(text.size()) - pad, heading);
      // Comes after the heading format, as a later setFormat replaces the earlier one on its
      // range. For "## Title" it covers three characters, both marks and the space.
      setFormat(pad, n + 1, marks);
      return;
    }
  }
  if (line.startsWith(QLatin1String("> "))) {
    QTextCharFormat quote;
    quote.setForeground(muted_);
    quote.setFontItalic(true);
    setFormat(pad, static_cast<int>(text.size()) - pad, quote);
    return;
  }
  if (const int marker = listMarkerLength(text); marker > 0) {
    QTextCharFormat m;
    m.setForeground(accent_);
    m.setFontWeight(QFont::Bold);
    setFormat(0, marker, m);
  }
  // The card syntax between question and answer, and cloze gaps.
  QTextCharFormat card;
  card.setForeground(QColor(0xF5, 0x9E, 0x0B));
  card.setFontWeight(QFont::Bold);
  // The order of this list decides, not the place in the line: in "a >> b == c" only "==" is
  // coloured.
  for (const char* sep : {"==", "<=>", "<->", ">>"}) {
    const QLatin1String s(sep);
    if (const qsizetype at = text.indexOf(s); at >= 0) {
      setFormat(static_cast<int>(at), static_cast<int>(s.size()), card);
      break;
    }
  }
  // In "{{a}} {{b}}" the first gap is five characters long and the search goes on from index 2,
  // finding the next at 6. An opening without an end stops the loop. A separator inside a gap
  // loses its colour to the gap's format.
  for (qsizetype open = text.indexOf(QLatin1String("{{")); open >= 0; open = text.indexOf(QLatin1String("{{"), open + 2)) {
    const qsizetype close = text.indexOf(QLatin1String("}}"), open + 2);
    if (close < 0) break;
    QTextCharFormat gap;
    gap.setUnderlineStyle(QTextCharFormat::DashUnderline);
    gap.setUnderlineColor(QColor(0xF5, 0x9E, 0x0B));
    setFormat(static_cast<int>(open), static_cast<int>(close + 2 - open), gap);
  }
}

}  // namespace hz::document
