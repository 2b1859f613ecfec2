/*
 * Splits Markdown at its code fences, copies the fenced parts unchanged and scans the rest for
 * font, underline and formula elements. An element found there becomes a token, and one character
 * takes its place in the text. The two are tied by position: token i stands at U+E000 + i, which
 * tokenAt reverses, so the token list must keep its order once the text is prepared.
 */
#include "richtext/core/markdown_source.h"

#include "richtext/core/markdown_color_builder.h"

#include <QRegularExpression>

namespace hz::richtext {
namespace {

constexpr char16_t kFirstToken = 0xE000;
constexpr char16_t kLastToken = 0xF8FF;

// Groups 1, 4, 6 and 8 tell which element matched; group 2 holds the font attributes, and 3, 5, 7
// and 9 the bodies. replaceTokens relies on these numbers.
const QRegularExpression& inlineRule() {
  static const QRegularExpression re(
      QStringLiteral(R"((<font\s+([^>]*?)>([\s\S]*?)</font>)|(<u>([\s\S]*?)</u>)|(\\\(([\s\S]+?)\\\))|)"
                     R"((\\\[([\s\S]+?)\\\]))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

const QRegularExpression& fenceRule() {
  static const QRegularExpression re(QStringLiteral(R"(^ {0,3}(```|~~~))"), QRegularExpression::MultilineOption);
  return re;
}

void replaceTokens(QStringView part, PreparedMarkdown& out) {
  qsizetype last = 0;
  auto it = inlineRule().globalMatch(part);
  while (it.hasNext()) {
    const auto m = it.next();
    // U+E000 to U+F8FF gives 6400 characters. With 6400 tokens stored, the loop ends before this
    // match is consumed, so it stays in the text as written, along with what follows.
    if (out.tokens.size() > kLastToken - kFirstToken) break;
    out.text += part.mid(last, m.capturedStart() - last);
    last = m.capturedEnd();
    MarkdownToken token;
    if (m.hasCaptured(1)) {
      token.kind = MarkdownToken::Kind::Font;
      token.attributes = parseFontAttributes(m.capturedView(2));
      token.body = m.captured(3);
    } else if (m.hasCaptured(4)) {
      token.kind = MarkdownToken::Kind::Underline;
      token.body = m.captured(5);
    } else if (m.hasCaptured(6)) {
      token.kind = MarkdownToken::Kind::InlineFormula;
      token.body = m.captured(7).trimmed();
    } else {
      token.kind = MarkdownToken::Kind::DisplayFormula;
      token.body = m.captured(9).trimmed();
    }
    out.text += QChar(char16_t(kFirstToken + out.tokens.size()));
    out.tokens.append(std::move(token));
  }
  out.text += part.mid(last);
}

}  // namespace

const MarkdownToken* PreparedMarkdown::tokenAt(QChar c) const {
  const char16_t u = c.unicode();
  if (u < kFirstToken || u > kLastToken) return nullptr;
  const qsizetype i = u - kFirstToken;
  return i < tokens.size() ? &tokens[i] : nullptr;
}

PreparedMarkdown prepareMarkdown(const QString& content) {
  PreparedMarkdown out;
  out.text.reserve(content.size());
  // Fenced code is shown as written: only the text between fences is prepared.
  qsizetype pos = 0;
  bool inFence = false;
  QString fence;
  auto it = fenceRule().globalMatch(content);
  while (it.hasNext()) {
    const auto m = it.next();
    if (!inFence) {
      replaceTokens(QStringView(content).mid(pos, m.capturedStart() - pos), out);
      pos = m.capturedStart();
      inFence = true;
      // Remembered so that tildes inside a backtick block, or the reverse, count as code and do
      // not close it.
      fence = m.captured(1);
    } else if (m.captured(1) == fence) {
      // The closing line is copied to its end; its newline begins the next part.
      const qsizetype lineEnd = content.indexOf(QLatin1Char('\n'), m.capturedEnd());
      const qsizetype end = lineEnd < 0 ? content.size() : lineEnd;
      out.text += QStringView(content).mid(pos, end - pos);
      pos = end;
      inFence = false;
    }
  }
  // A fence left open runs to the end of the text.
  if (inFence) out.text += QStringView(content).mid(pos);
  else replaceTokens(QStringView(content).mid(pos), out);
  return out;
}

}  // namespace hz::richtext
