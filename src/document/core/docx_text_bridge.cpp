/*
 * Translates between inline markup and the character formats of a QTextDocument, with
 * richtext::CharStyle as the form in between. Loading parses markup into text plus a list of
 * styles by character and formats each run of equal style; saving walks the fragments, rebuilds
 * that list and passes it to writeMarkup. Range edits and queries share one clipped fragment walk.
 * charFormatOf and styleOf must mirror each other field by field, because changeStyles sends each
 * run through both and a field known to one alone would be lost.
 */
#include "document/core/docx_text_bridge.h"

#include "richtext/core/markdown_color_builder.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace hz::document {

namespace {

// The style's own size and family, which the field's base values do not replace.
constexpr int kOwnSize = QTextFormat::UserProperty + 1;
constexpr int kOwnFamily = QTextFormat::UserProperty + 2;
constexpr int kSizeSet = QTextFormat::UserProperty + 3;

// Each fragment of the document with its style, in order.
template <class Fn>
void forEachFragment(const QTextDocument& document, int from, int to, Fn&& fn) {
  // Clips each fragment to the range: one at 10 to 15 with the range 12 to 20 is passed on as 12
  // to 15. Block separators belong to no fragment, so fn never sees them.
  for (QTextBlock b = document.findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      const int s = std::max(f.position(), from);
      const int e = std::min(f.position() + f.length(), to);
      if (s < e) fn(s, e, f);
    }
  }
}

}  // namespace

QTextCharFormat charFormatOf(const richtext::CharStyle& style) {
  QTextCharFormat f;
  f.setFontWeight(style.isBold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(style.isItalic);
  f.setFontUnderline(style.isUnderline);
  f.setFontStrikeOut(style.isStrikethrough);
  f.setVerticalAlignment(style.isSuperscript  ? QTextCharFormat::AlignSuperScript
                         : style.isSubscript ? QTextCharFormat::AlignSubScript
                                             : QTextCharFormat::AlignNormal);
  if (style.color) f.setForeground(QColor::fromRgba(*style.color));
  else f.clearForeground();
  if (style.bgColor) f.setBackground(QColor::fromRgba(*style.bgColor));
  else f.clearBackground();
  // The point size is what gets drawn, the own property is what gets read back: a size of 16 shows
  // as 12 pt, and styleOf returns the stored 16 without undoing the scaling.
  if (style.fontSize) {
    f.setProperty(kSizeSet, true);
    f.setProperty(kOwnSize, *style.fontSize);
    f.setFontPointSize(*style.fontSize * 0.75);
  } else {
    f.setProperty(kSizeSet, false);
    f.clearProperty(kOwnSize);
    f.clearProperty(QTextFormat::FontPointSize);
  }
  if (style.fontFamily) {
    f.setProperty(kOwnFamily, *style.fontFamily);
    f.setFontFamilies({*style.fontFamily});
  } else {
    f.clearProperty(kOwnFamily);
    f.clearProperty(QTextFormat::FontFamilies);
  }
  return f;
}

richtext::CharStyle styleOf(const QTextCharFormat& f) {
  richtext::CharStyle s;
  // Weights from DemiBold up read as bold, and charFormatOf then writes them back as Bold.
  s.isBold = f.fontWeight() >= QFont::DemiBold;
  s.isItalic = f.fontItalic();
  s.isUnderline = f.fontUnderline();
  s.isStrikethrough = f.fontStrikeOut();
  s.isSuperscript = f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
  s.isSubscript = f.verticalAlignment() == QTextCharFormat::AlignSubScript;
  // An unset foreground yields a brush without a style whose colour is still black, so without
  // these checks plain text would come back with an explicit colour.
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    s.color = f.foreground().color().rgba();
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    s.bgColor = f.background().color().rgba();
  // Only the style's own properties count here. A point size or family set on the format by other
  // means is not reported, so it stays out of the markup.
  if (f.boolProperty(kSizeSet) && f.hasProperty(kOwnSize)) s.fontSize = f.doubleProperty(kOwnSize);
  if (f.hasProperty(kOwnFamily)) s.fontFamily = f.stringProperty(kOwnFamily);
  return s;
}

void loadPlain(QTextDocument& document, const QString& text) {
  document.setPlainText(text);
}

void loadMarkup(QTextDocument& document, const QString& markup) {
  const richtext::StyledText styled = richtext::parseMarkup(markup);
  // The text has to go in before any formatting, since the run offsets below are used directly as
  // cursor positions.
  document.setPlainText(styled.text);
  const int n = static_cast<int>(styled.text.size());
  const auto styleAt = [&styled](int i) {
    return i < styled.styles.size() ? styled.styles[i] : richtext::CharStyle();
  };
  QTextCursor c(&document);
  int runStart = 0;
  while (runStart < n) {
    const richtext::CharStyle s = styleAt(runStart);
    // Grows the run while the style stays equal, so "aab" with a bold "aa" takes one format call
    // for 0 to 2, and the plain "b" takes none.
    int runEnd = runStart + 1;
    while (runEnd < n && styleAt(runEnd) == s) ++runEnd;
    if (!s.isEmpty()) {
      c.setPosition(runStart);
      c.setPosition(runEnd, QTextCursor::KeepAnchor);
      c.setCharFormat(charFormatOf(s));
    }
    runStart = runEnd;
  }
}

QString markupOf(const QTextDocument& document) {
  QString text;
  QList<richtext::CharStyle> styles;
  const int total = document.characterCount();
  text.reserve(total);
  styles.reserve(total);
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    // The newline goes before each block but the first, which leaves none at the end. It needs an
    // empty style of its own to keep both lists the same length.
    if (b != document.begin()) {
      text += QLatin1Char('\n');
      styles.push_back(richtext::CharStyle());
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      QString part = f.text();
      // An object drawn for a line gives back that line; a picture shown at its label (of a
      // Word file) is no part of the text.
      const QTextCharFormat format = f.charFormat();
      if (format.isImageFormat() && format.hasProperty(kSourceProperty)) {
        const QString source = format.stringProperty(kSourceProperty);
        part.clear();
        // Neighbouring objects with equal formats can share one fragment, so the source line is
        // added once for each character in it.
        for (qsizetype i = 0; i < f.text().size(); ++i) part += source;
      } else {
        part.replace(QChar::ObjectReplacementCharacter, QString());
      }
      const richtext::CharStyle s = format.isImageFormat() ? richtext::CharStyle() : styleOf(format);
      text += part;
      // Counts the replaced text, not the fragment: one object may stand for a long source line,
      // and each character of that line needs a style entry.
      for (qsizetype i = 0; i < part.size(); ++i) styles.push_back(s);
    }
  }
  return richtext::writeMarkup(text, styles);
}

void changeStyles(QTextDocument& document, int from, int to, const std::function<void(richtext::CharStyle&)>& change) {
  struct Run {
    int s, e;
    richtext::CharStyle style;
  };
  // The runs are collected before anything is changed, because setting formats can split or merge
  // the fragments being iterated. The stored positions stay valid, as formatting moves no text.
  std::vector<Run> runs;
  forEachFragment(document, from, to, [&runs](int s, int e, const QTextFragment& f) {
    runs.push_back({s, e, styleOf(f.charFormat())});
  });
  QTextCursor c(&document);
  // Groups all runs into a single undo step.
  c.beginEditBlock();
  for (Run& r : runs) {
    change(r.style);
    c.setPosition(r.s);
    c.setPosition(r.e, QTextCursor::KeepAnchor);
    c.setCharFormat(charFormatOf(r.style));
  }
  c.endEditBlock();
}

bool everyStyle(const QTextDocument& document, int from, int to,
                const std::function<bool(const richtext::CharStyle&)>& test) {
  // A range without fragments, such as an empty one or a lone line break, gives false, not a
  // vacuous true.
  bool all = true;
  bool seen = false;
  forEachFragment(document, from, to, [&](int, int, const QTextFragment& f) {
    seen = true;
    if (!test(styleOf(f.charFormat()))) all = false;
  });
  return seen && all;
}

bool anyStyle(const QTextDocument& document, int from, int to,
              const std::function<bool(const richtext::CharStyle&)>& test) {
  bool any = false;
  forEachFragment(document, from, to, [&](int, int, const QTextFragment& f) {
    if (test(styleOf(f.charFormat()))) any = true;
  });
  return any;
}

}  // namespace hz::document
