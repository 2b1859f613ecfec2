/*
 * Cleans text for titles, node content and display. The public functions chain small steps: emoji
 * are dropped first, then white space is collapsed, then the ends are trimmed, so gaps left by
 * removed characters close up. The regular expressions are static and thus compiled once.
 */
#include "mindmap/model/mind_map_text_utils.h"

#include <QRegularExpression>

namespace hz::mindmap {

namespace {

bool isEmojiOrJoiner(char32_t cp) {
  return (cp >= 0x1F1E6 && cp <= 0x1F1FF) || (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) ||
         cp == 0x200D || cp == 0x20E3 || cp == 0xFE0E || cp == 0xFE0F;
}

// Removes emoji (by code point, so a surrogate pair goes as a whole) and joiners.
QString withoutEmoji(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      const char32_t cp = QChar::surrogateToUcs4(c, text.at(i + 1));
      if (!isEmojiOrJoiner(cp)) {
        out += c;
        out += text.at(i + 1);
      }
      // Skips the low half, which has been handled together with the high one.
      ++i;
      continue;
    }
    // An unpaired surrogate also arrives here and is kept, as its value lies in none of the
    // ranges.
    if (!isEmojiOrJoiner(c.unicode())) out += c;
  }
  return out;
}

// The Unicode option makes \s match wide and other non-ASCII spaces too.
QString collapseSpaces(const QString& text) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QString out = text;
  return out.replace(spaces, QStringLiteral(" "));
}

}  // namespace

QString MindMapTextUtils::plainDisplayText(const QString& text) {
  static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
  QString out = text;
  out.remove(tags);
  out.remove(QStringLiteral("**"));
  out.remove(QStringLiteral("~~"));
  out.remove(QStringLiteral("__"));
  out.remove(QLatin1Char('`'));
  return collapseSpaces(out).trimmed();
}

QString MindMapTextUtils::sanitizeContent(const QString& text) { return withoutEmoji(text).trimmed(); }

QString MindMapTextUtils::sanitizeTitle(const QString& text) { return collapseSpaces(withoutEmoji(text)).trimmed(); }

// "notes/03. 函数-讲义.pdf" becomes "03. 函数-讲义.pdf", then loses ".pdf", "03. " and "-讲义", leaving
// "函数". The extension has to go before the marker is sought, because the marker must stand at the
// very end. An empty input is fine: split() still returns one part.
QString MindMapTextUtils::cleanDocumentTitle(const QString& fileNameOrPath) {
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]{1,8}\\z"));
  constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
  static const QRegularExpression leadingNumber(QStringLiteral("^\\s*[0-9]+\\s*[.．、_\\-]\\s*"), unicode);
  static const QRegularExpression trailingMarker(QStringLiteral("\\s*[-_—–]\\s*(已讲|讲义|课件|最终版|修订版)\\s*\\z"),
                                                 unicode);
  QString name = fileNameOrPath.split(separators).last().trimmed();
  name.remove(extension);
  const auto number = leadingNumber.match(name);
  if (number.hasMatch()) name.remove(0, number.capturedLength());
  const auto marker = trailingMarker.match(name);
  if (marker.hasMatch()) name.truncate(marker.capturedStart());
  return sanitizeTitle(name);
}

}  // namespace hz::mindmap
