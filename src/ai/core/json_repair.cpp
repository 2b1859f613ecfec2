/*
 * Digs usable JSON out of model replies. One helper cuts out the bracketed block, one drops
 * reasoning and the code fence, and one escapes stray quotes; none of them reports failure, so the
 * caller still has to parse the result.
 */
#include "ai/core/json_repair.h"

#include "base/json.h"

#include <QRegularExpression>

namespace hz::ai {

namespace {

QString withoutFence(QString t) {
  // The longer prefix is tested first, since the plain fence matches it too and would leave "json"
  // behind.
  if (t.startsWith(QStringLiteral("```json"))) t.remove(0, 7);
  else if (t.startsWith(QStringLiteral("```"))) t.remove(0, 3);
  if (t.endsWith(QStringLiteral("```"))) t.chop(3);
  return t.trimmed();
}

}  // namespace

QString extractJsonBlock(const QString& reply) {
  const QString t = reply.trimmed();
  const qsizetype open = t.indexOf(QLatin1Char('['));
  const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
  const qsizetype brace = t.indexOf(QLatin1Char('{'));
  const qsizetype braceEnd = t.lastIndexOf(QLatin1Char('}'));
  // An object that merely holds an array (one question with its options) stays an object:
  // taking the inner array would turn its options into questions.
  if (brace >= 0 && braceEnd > brace && (open < 0 || brace < open)) return t.mid(brace, braceEnd - brace + 1);
  // "Here: [1,2] done" gives "[1,2]".
  if (open >= 0 && close >= 0 && open < close) return t.mid(open, close - open + 1);
  return withoutFence(t);
}

QString fixUnescapedDoubleQuotes(const QString& text) {
  if (base::parseJson(text)) return text;
  QString out;
  out.reserve(text.size() + 16);
  bool inString = false;
  bool escaped = false;  // the previous character inside the string was an unescaped backslash
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('"')) {
      out += c;
      // Toggles, so after two backslashes a quote counts as unescaped again.
      if (inString) escaped = !escaped && c == QLatin1Char('\\');
      continue;
    }
    if (escaped) {
      out += c;
      escaped = false;
      continue;
    }
    if (!inString) {
      out += c;
      inString = true;
      continue;
    }
    // A quote closes the string only if the next non-blank character is structural or the text
    // ends. In {"a":"x "y" z"} both quotes around y are followed by letters and get a backslash.
    qsizetype j = i + 1;
    while (j < text.size() && text.at(j).isSpace()) ++j;
    const QChar next = j < text.size() ? text.at(j) : QChar();
    if (j >= text.size() || next == QLatin1Char(':') || next == QLatin1Char(',') || next == QLatin1Char('}') ||
        next == QLatin1Char(']')) {
      out += c;
      inString = false;
    } else {
      out += QLatin1Char('\\');
      out += c;
    }
  }
  return out;
}

QString stripReasoningAndFence(const QString& reply) {
  // The lazy match ends at the nearest closing tag, so text between two blocks survives.
  static const QRegularExpression think(QStringLiteral("<think>.*?</think>"),
                                        QRegularExpression::DotMatchesEverythingOption);
  QString t = reply.trimmed();
  t.remove(think);
  return withoutFence(t.trimmed());
}

}  // namespace hz::ai
