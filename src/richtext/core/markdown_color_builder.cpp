/*
 * Converts between inline markup and plain text that carries one CharStyle per UTF-16 position.
 * Reading is recursive: the body of an element is parsed again with a style derived from its
 * surroundings, and text and styles grow together in the same two output lists. Writing goes the
 * other way: neighbours with the same style form a run, and wrapRun nests the marks around it.
 * transferFormatting joins both directions, reading two markups and writing one.
 */
#include "richtext/core/markdown_color_builder.h"

#include <QRegularExpression>

#include <cmath>

namespace hz::richtext {
namespace {

constexpr auto kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Alternatives in order; the first that matches at the leftmost position wins. Group numbers:
// font 2 (attributes) and 3 (body), bold-italic 5, bold 7, italic 9, strike 11, underline 13,
// superscript 15, subscript 17.
const QRegularExpression& elementRule() {
  // Star rules run from longest to shortest: with the two-star rule first, "***a***" would match
  // as "***a**" and leave a stray star. Bodies are lazy, so an element ends at its first closing
  // mark.
  static const QRegularExpression re(
      QStringLiteral(R"((<font\s+([^>]*?)>([\s\S]*?)</font>)|(\*\*\*([\s\S]*?)\*\*\*)|(\*\*([\s\S]*?)\*\*)|)"
                     R"((\*([^*\n]+?)\*)|(~~([\s\S]*?)~~)|(<u>([\s\S]*?)</u>)|(<sup>([\s\S]*?)</sup>)|)"
                     R"((<sub>([\s\S]*?)</sub>))"),
      kOptions);
  return re;
}

const QRegularExpression& attributeRule() {
  // Either kind of quote is accepted; a value without quotes does not match and is skipped.
  static const QRegularExpression re(QStringLiteral(R"(([A-Za-z_]+)\s*=\s*["']([^"']*)["'])"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

void emitPlain(QStringView part, const CharStyle& style, QString& text, QList<CharStyle>& styles) {
  text.append(part);
  // One entry per UTF-16 unit keeps the style list as long as the text.
  styles.insert(styles.size(), part.size(), style);
}

QString colorText(QRgb c) {
  const bool opaque = qAlpha(c) == 255;
  // Padding keeps leading zeros: 0xFF0000FF gives "#0000ff", while 0x800000FF keeps its alpha and
  // gives "#800000ff".
  return QLatin1Char('#') + QString::number(opaque ? (c & 0xFFFFFFu) : c, 16)
                                .rightJustified(opaque ? 6 : 8, QLatin1Char('0'));
}

QString fontStart(const CharStyle& s) {
  QStringList attrs;
  if (s.color) attrs << QStringLiteral("color=\"%1\"").arg(colorText(*s.color));
  if (s.bgColor) attrs << QStringLiteral("bgcolor=\"%1\"").arg(colorText(*s.bgColor));
  // Sizes are written as whole numbers, so 15.5 comes back as 16.
  if (s.fontSize) attrs << QStringLiteral("size=\"%1\"").arg(static_cast<qint64>(std::round(*s.fontSize)));
  if (s.fontFamily && isWritableFontFamily(*s.fontFamily))
    attrs << QStringLiteral("face=\"%1\"").arg(*s.fontFamily);
  // An empty answer tells wrapRun to write no font element at all.
  if (attrs.isEmpty()) return {};
  return QStringLiteral("<font ") + attrs.join(QLatin1Char(' ')) + QLatin1Char('>');
}

void wrap(QString& r, QLatin1StringView open, QLatin1StringView close) {
  r.prepend(open);
  r.append(close);
}

// Builds the layers from the inside out: superscript or subscript, font, underline, stars, strike.
// A bold red "a" becomes **<font color="#ff0000">a</font>**. Only the single star needs the
// line-by-line path, because the bodies of the other elements may contain line breaks.
QString wrapRun(QStringView run, const CharStyle& s) {
  const bool italicLines = s.isItalic && !s.isBold && run.contains(QLatin1Char('\n'));
  QString r;
  if (italicLines) {
    // "*…*" cannot cross a line break: one pair per line, innermost, so the other layers still
    // cover the line breaks.
    const auto lines = run.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) r += QLatin1Char('\n');
      // An empty line gets no stars, as an empty pair would read as the bold mark "**".
      if (!lines[i].isEmpty()) r += QLatin1Char('*') + lines[i] + QLatin1Char('*');
    }
  } else {
    r = run.toString();
  }
  if (s.isSuperscript) wrap(r, QLatin1StringView("<sup>"), QLatin1StringView("</sup>"));
  else if (s.isSubscript) wrap(r, QLatin1StringView("<sub>"), QLatin1StringView("</sub>"));
  const QString font = fontStart(s);
  if (!font.isEmpty()) {
    r.prepend(font);
    r.append(QLatin1StringView("</font>"));
  }
  if (s.isUnderline) wrap(r, QLatin1StringView("<u>"), QLatin1StringView("</u>"));
  if (s.isBold && s.isItalic) wrap(r, QLatin1StringView("***"), QLatin1StringView("***"));
  else if (s.isBold) wrap(r, QLatin1StringView("**"), QLatin1StringView("**"));
  else if (s.isItalic && !italicLines) wrap(r, QLatin1StringView("*"), QLatin1StringView("*"));
  if (s.isStrikethrough) wrap(r, QLatin1StringView("~~"), QLatin1StringView("~~"));
  return r;
}

}  // namespace

QList<QPair<QString, QString>> parseFontAttributes(QStringView attributeText) {
  QList<QPair<QString, QString>> pairs;
  auto it = attributeRule().globalMatch(attributeText);
  while (it.hasNext()) {
    const auto m = it.next();
    // Duplicate names are kept in order, so the last usable value wins in applyFontAttributes.
    pairs.append({m.captured(1).toLower(), m.captured(2)});
  }
  return pairs;
}

void applyFontAttributes(const QList<QPair<QString, QString>>& attributes, CharStyle& style) {
  for (const auto& [name, value] : attributes) {
    if (name == QLatin1StringView("color")) {
      // A colour that cannot be read leaves the inherited one in place.
      if (const auto c = parseColor(value)) style.color = c;
    } else if (name == QLatin1StringView("bgcolor")) {
      if (const auto c = parseColor(value)) style.bgColor = c;
    } else if (name == QLatin1StringView("size")) {
      QString v = value;
      // Units are dropped, not converted: "12px" and "12pt" both give 12.
      v.remove(QLatin1StringView("px")).remove(QLatin1StringView("pt"));
      bool ok = false;
      const double size = v.trimmed().toDouble(&ok);
      if (ok && std::isfinite(size) && size > 0) style.fontSize = size;
    } else if (name == QLatin1StringView("face") || name == QLatin1StringView("family")) {
      style.fontFamily = value.trimmed();
    }
  }
}

void parseMarkdownRecursively(QStringView markup, const CharStyle& inherited, QString& text,
                              QList<CharStyle>& styles) {
  if (markup.isEmpty()) return;
  // End of the markup consumed so far; what lies between it and the next match is plain text.
  qsizetype last = 0;
  auto it = elementRule().globalMatch(markup);
  while (it.hasNext()) {
    const auto m = it.next();
    emitPlain(markup.mid(last, m.capturedStart() - last), inherited, text, styles);
    last = m.capturedEnd();
    CharStyle derived = inherited;
    // Capture number of the element's inner text. The tests below look at the outer groups, of
    // which exactly one took part in the match.
    int body = 0;
    if (m.hasCaptured(1)) {
      applyFontAttributes(parseFontAttributes(m.capturedView(2)), derived);
      body = 3;
    } else if (m.hasCaptured(4)) {
      derived.isBold = derived.isItalic = true;
      body = 5;
    } else if (m.hasCaptured(6)) {
      derived.isBold = true;
      body = 7;
    } else if (m.hasCaptured(8)) {
      derived.isItalic = true;
      body = 9;
    } else if (m.hasCaptured(10)) {
      derived.isStrikethrough = true;
      body = 11;
    } else if (m.hasCaptured(12)) {
      derived.isUnderline = true;
      body = 13;
    } else if (m.hasCaptured(14)) {
      // The innermost of the two wins: entering one clears the other, so a position never carries
      // both from here.
      derived.isSuperscript = true;
      derived.isSubscript = false;
      body = 15;
    } else {
      derived.isSubscript = true;
      derived.isSuperscript = false;
      body = 17;
    }
    // The body excludes the marks and is shorter than the match, so the recursion ends.
    parseMarkdownRecursively(m.capturedView(body), derived, text, styles);
  }
  // The rest after the last element, or the whole markup when nothing matched.
  emitPlain(markup.mid(last), inherited, text, styles);
}

StyledText parseMarkup(const QString& markup) {
  StyledText out;
  // Parsing only drops characters, so the markup's length is enough for both lists.
  out.text.reserve(markup.size());
  out.styles.reserve(markup.size());
  parseMarkdownRecursively(markup, CharStyle{}, out.text, out.styles);
  return out;
}

QString writeMarkup(const QString& text, const QList<CharStyle>& styles) {
  if (text.isEmpty() || styles.isEmpty()) return text;
  static const CharStyle empty;
  const qsizetype n = text.size();
  const qsizetype m = styles.size();
  QString out;
  out.reserve(n + n / 4);
  qsizetype i = 0;
  while (i < n) {
    const CharStyle& s = i < m ? styles[i] : empty;
    // Positions past the end of the style list are taken one at a time, which does not show
    // because they are written without marks.
    qsizetype j = i + 1;
    while (j < n && j < m && styles[j].isSame(s)) ++j;
    const QStringView run = QStringView(text).mid(i, j - i);
    if (s.isEmpty()) out += run;
    else out += wrapRun(run, s);
    i = j;
  }
  return out;
}

QString extractPureText(const QString& markup) {
  if (markup.isEmpty()) return {};
  return parseMarkup(markup).text;
}

QString transferFormatting(const std::optional<CharStyle>& fallback, const QString& sourceMarkup,
                           const QString& targetMarkup) {
  const QString plain = extractPureText(targetMarkup);
  if (plain.isEmpty()) return {};
  std::optional<CharStyle> chosen;
  const StyledText source = parseMarkup(sourceMarkup);
  // Only the first position with a style counts; later styles in the source are ignored.
  for (const CharStyle& s : source.styles) {
    if (!s.isEmpty()) {
      chosen = s;
      break;
    }
  }
  if (!chosen) chosen = fallback;
  if (!chosen || chosen->isEmpty()) return plain;
  // The same style at every position makes the whole target a single run.
  return writeMarkup(plain, QList<CharStyle>(plain.size(), *chosen));
}

}  // namespace hz::richtext
