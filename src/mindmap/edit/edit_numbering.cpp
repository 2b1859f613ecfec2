/*
 * Puts numbers in front of topic texts, swaps them for another style or takes them away. One table
 * ties each style to its key and label, converters turn a count into its Chinese, letter or
 * circled form, and numberingPrefix adds the punctuation. A text is stripped of a recognised
 * number before a new prefix goes in, so applying a style again replaces the number instead of
 * stacking a second one. The batch command puts the selected topics in order, runs one count over
 * them and returns a changed flag with a toast.
 */
#include "mindmap/edit/edit_numbering.h"

#include <QRegularExpression>

namespace hz::mindmap {

const std::vector<NumberingStyleInfo>& numberingStyles() {
  static const std::vector<NumberingStyleInfo> styles = {
      {NumberingStyle::arabicDot, "arabic_dot", "1. 2. 3."},
      {NumberingStyle::arabicDun, "arabic_dun", "1、2、3、"},
      {NumberingStyle::arabicParen, "arabic_paren", "（1）（2）"},
      {NumberingStyle::chineseDun, "chinese_dun", "一、二、"},
      {NumberingStyle::chineseParen, "chinese_paren", "（一）（二）"},
      {NumberingStyle::alphaDot, "alpha_dot", "A. B. C."},
      {NumberingStyle::circle, "circle", "① ② ③"},
      {NumberingStyle::clear, "clear", "清除编号"},
  };
  return styles;
}

// Keys must match exactly, case included; an unknown key gives nullopt.
std::optional<NumberingStyle> numberingStyleForKey(const QString& key) {
  for (const auto& s : numberingStyles())
    if (key == QLatin1String(s.key)) return s.style;
  return std::nullopt;
}

QString toChineseNumber(int n) {
  static const QString digits = QStringLiteral("一二三四五六七八九");
  const QString ten = QStringLiteral("十");
  // Outside 1 to 99 the number stays in Arabic digits, which also keeps the digit indexes below in
  // range.
  if (n < 1 || n >= 100) return QString::number(n);
  if (n < 10) return digits.mid(n - 1, 1);
  if (n == 10) return ten;
  // 11 to 19 have no leading 一: 12 takes index 1 and gives 十二.
  if (n < 20) return ten + digits.mid(n - 11, 1);
  // For 47, 47 / 10 - 1 = 3 picks 四, then comes 十, and the remainder 7 adds 七. 20 has no remainder
  // and ends as 二十.
  QString out = digits.mid(n / 10 - 1, 1) + ten;
  if (n % 10) out += digits.mid(n % 10 - 1, 1);
  return out;
}

QString toAlpha(int n) {
  // Letters end at Z for 26; 27 comes back as the digits 27.
  if (n < 1 || n > 26) return QString::number(n);
  return QString(QChar(u'A' + (n - 1)));
}

QString toCircleNumber(int n) {
  // The circled numbers form one run, so 20 gives U+2473, the last one prefixPattern knows. From
  // 21 on the number stands in round brackets, a form it recognises too.
  if (n < 1 || n > 20) return QStringLiteral("(%1)").arg(n);
  return QString(QChar(char16_t(0x2460 + n - 1)));
}

// Each prefix written here, fallbacks included, has a form that prefixPattern matches; a new style
// needs a matching form there, or its numbers could not be replaced or cleared.
QString numberingPrefix(NumberingStyle style, int n) {
  switch (style) {
    case NumberingStyle::arabicDot: return QString::number(n) + QStringLiteral(". ");
    case NumberingStyle::arabicDun: return QString::number(n) + QStringLiteral("、");
    case NumberingStyle::arabicParen: return QStringLiteral("（") + QString::number(n) + QStringLiteral("）");
    case NumberingStyle::chineseDun: return toChineseNumber(n) + QStringLiteral("、");
    case NumberingStyle::chineseParen: return QStringLiteral("（") + toChineseNumber(n) + QStringLiteral("）");
    case NumberingStyle::alphaDot: return toAlpha(n) + QStringLiteral(". ");
    case NumberingStyle::circle: return toCircleNumber(n) + QStringLiteral(" ");
    case NumberingStyle::clear: return {};
  }
  return {};
}

namespace {

// The twelve recognised number forms, anchored at the start; the first that fits wins.
const QRegularExpression& prefixPattern() {
  static const QRegularExpression re = [] {
    const QString ws = QStringLiteral("[\\s\\x{3000}]");
    const QString cn = QStringLiteral("[一二三四五六七八九十百]");
    const QString open = QStringLiteral("[（(]");
    const QString close = QStringLiteral("[）)]");
    // Bare digits and letters need a separator after them, so "Apple" keeps its A, while bracketed
    // and circled numbers need none. An outline number goes as a whole: in "1.2. Scope" the first
    // form takes "1.2. " with its space.
    const QStringList forms = {
        QStringLiteral("[0-9]+(?:\\.[0-9]+)*[.、\\s\\x{3000}]+"),
        open + QStringLiteral("[0-9]+") + close + ws + QStringLiteral("*"),
        QStringLiteral("\\[[0-9]+\\]") + ws + QStringLiteral("*"),
        QStringLiteral("【[0-9]+】") + ws + QStringLiteral("*"),
        cn + QStringLiteral("+[、.\\s\\x{3000}]+"),
        open + cn + QStringLiteral("+") + close + ws + QStringLiteral("*"),
        QStringLiteral("\\[") + cn + QStringLiteral("+\\]") + ws + QStringLiteral("*"),
        QStringLiteral("【") + cn + QStringLiteral("+】") + ws + QStringLiteral("*"),
        QStringLiteral("[A-Za-z][.、\\s\\x{3000}]+"),
        open + QStringLiteral("[A-Za-z]") + close + ws + QStringLiteral("*"),
        QStringLiteral("[\\x{2460}-\\x{2473}]") + ws + QStringLiteral("*"),
        QStringLiteral("[-*+]") + ws + QStringLiteral("+"),
    };
    // Unicode white space (the ideographic space included) for \s.
    return QRegularExpression(QStringLiteral("^") + ws + QStringLiteral("*(?:") + forms.join(QLatin1Char('|')) +
                                  QStringLiteral(")"),
                              QRegularExpression::UseUnicodePropertiesOption);
  }();
  return re;
}

// A text that is wholly one font element: its opening tag and its content.
bool splitFontElement(const QString& text, QString& openTag, QString& content) {
  static const QRegularExpression whole(QStringLiteral("^(<font[^>]*>)(.*?)</font>$"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
  const auto m = whole.match(text);
  if (!m.hasMatch()) return false;
  openTag = m.captured(1);
  content = m.captured(2);
  return true;
}

QString stripOne(const QString& text) {
  QString out = text;
  const auto m = prefixPattern().match(out);
  // The match is anchored at the start, so its length is exactly what has to be cut from the
  // front.
  if (m.hasMatch()) out.remove(0, m.capturedLength());
  // White space at the start goes even when no number was found.
  qsizetype i = 0;
  while (i < out.size() && out[i].isSpace()) ++i;
  return out.mid(i);
}

}  // namespace

QString stripNumberingPrefix(const QString& text) {
  QString open, content;
  // The number sits inside the font element, so only the content is stripped and the opening tag
  // goes back as it was. Trimming serves this test; a text that is no single font element reaches
  // stripOne untrimmed.
  if (splitFontElement(text.trimmed(), open, content)) return open + stripOne(content) + QStringLiteral("</font>");
  return stripOne(text);
}

QString applyPrefixToNodeText(const QString& text, NumberingStyle style, int n) {
  const QString stripped = stripNumberingPrefix(text);
  const QString prefix = numberingPrefix(style, n);
  if (prefix.isEmpty()) return stripped;
  QString open, content;
  // Stripping keeps the element, so the result is split again and the new number goes behind the
  // opening tag, where it shares the font of the text.
  if (splitFontElement(stripped, open, content)) return open + prefix + content + QStringLiteral("</font>");
  return prefix + stripped;
}

EditOutcome applyBatchNumbering(MindMapDocument& doc, const editing::SelectionOwner& sel, NumberingStyle style) {
  const QStringList selected = edit::allSelected(doc, sel);
  if (selected.isEmpty()) return EditOutcome::none();
  // If A stands before C in the main tree and F floats, selecting C, F, A numbers A 1, C 2 and F
  // 3.
  const QSet<QString> wanted(selected.begin(), selected.end());
  QStringList ordered;
  std::vector<const RavelNode*> pre;
  edit::preOrder(doc.rootNode, pre);
  for (const RavelNode* n : pre)
    if (wanted.contains(n->id) && !ordered.contains(n->id)) ordered.push_back(n->id);
  for (const QString& id : selected)
    if (!ordered.contains(id)) ordered.push_back(id);
  bool changed = false;
  int number = 0;
  for (const QString& id : ordered) {
    RavelNode* node = doc.findNode(id);
    // The count also runs for clear, without effect, because that prefix is empty.
    const QString next = applyPrefixToNodeText(node->text, style, ++number);
    // Compared before the write. A run that leaves each text as it was reports no change, though
    // the toast still counts the topics.
    changed = changed || next != node->text;
    node->text = next;
  }
  // Labels hold non-ASCII text and are read as UTF-8, unlike the Latin-1 keys.
  QString label;
  for (const auto& s : numberingStyles())
    if (s.style == style) label = QString::fromUtf8(s.label);
  const QString toast = style == NumberingStyle::clear
                            ? QStringLiteral("已清除 %1 个主题的编号").arg(ordered.size())
                            : QStringLiteral("已为 %1 个主题应用「").arg(ordered.size()) + label + QStringLiteral("」编号");
  return EditOutcome{changed, toast, kit::ToastKind::Success};
}

}  // namespace hz::mindmap
