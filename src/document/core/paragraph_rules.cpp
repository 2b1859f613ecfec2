/*
 * Works out text edits as plain values: the editing functions take a line or selection and return
 * what to remove, what to insert and, where needed, the caret, and the caller applies the result.
 * Toggling and range prefixing both measure the old marker with listMarkerPattern, so a marker
 * missing there would be kept beside the new one; Enter and Backspace have their own patterns.
 * Alignment is written as leading padding and read back by weighing that padding. The remaining
 * functions derive statistics, card ids, save targets and the warning about lost parts.
 */
#include "document/core/paragraph_rules.h"

#include "document/core/docx_inserted_pictures.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace hz::document {

namespace {

constexpr double kLineWidth = 722;
constexpr double kRightReserve = 16;
const QChar kIdeographicSpace(0x3000);

bool isPad(QChar c) { return c == kIdeographicSpace || c.isSpace(); }

// Anchoring at offset 0 makes a marker further along the line count as none. The result is in
// QChars, so it can be used directly as the `removed` count.
int leadingMatch(const QString& line, const QRegularExpression& re) {
  const QRegularExpressionMatch m = re.match(line, 0, QRegularExpression::NormalMatch,
                                             QRegularExpression::AnchorAtOffsetMatchOption);
  return m.hasMatch() ? static_cast<int>(m.capturedLength(0)) : 0;
}

// Indentation, trailing blanks and a task box all belong to the marker: "- [ ] x" measures 6. Only
// a letter marker demands a blank after it, which keeps "e.g." from being taken for one.
const QRegularExpression& listMarkerPattern() {
  // The prefixes the numbering menu writes ("一、", "（一）", "a. ", "①") count as markers too.
  static const QRegularExpression re(QStringLiteral(
      "\\s*([-*+]|\\d+[\\.、]|\\(?\\d+\\)|[一二三四五六七八九十]+、|（[一二三四五六七八九十]+）|[a-z]\\.(?=\\s)|[\\x{2460}-\\x{2473}])"
      "\\s*(\\[[ xX]\\]\\s*)?"));
  return re;
}

bool startsWithDigit(const QString& s) { return !s.isEmpty() && s[0] >= QLatin1Char('0') && s[0] <= QLatin1Char('9'); }

}  // namespace

// "## Title" at level 1 removes 3 characters and inserts "# "; at level 0 it removes the same 3
// and inserts nothing. Levels above 3 are treated as 3.
LineStartEdit headingEdit(const QString& line, int level) {
  static const QRegularExpression marks(QStringLiteral("#+\\s*"));
  const int removed = leadingMatch(line, marks);
  const int l = std::clamp(level, 0, 3);
  return {removed, l == 0 ? QString() : QString(l, QLatin1Char('#')) + QLatin1Char(' ')};
}

int listMarkerLength(const QString& line) { return leadingMatch(line, listMarkerPattern()); }

LineStartEdit togglePrefixEdit(const QString& line, const QString& prefix) {
  const int m = listMarkerLength(line);
  if (m == 0) return {0, prefix};
  // Both sides are trimmed so that indentation and blanks don't matter: "  - item" with the prefix
  // "- " compares "-" with "-" and removes all 4 characters, indentation included.
  if (line.left(m).trimmed() == prefix.trimmed()) return {m, QString()};
  return {m, prefix};
}

namespace {

// 10 gives "十", 14 "十四", 30 "三十" and 23 "二十三"; from 100 on it falls back to ordinary digits. n
// must not be negative, as it indexes the digit string.
QString chineseNumeral(int n) {
  static const QString digits = QStringLiteral("零一二三四五六七八九");
  if (n <= 10) return n == 10 ? QStringLiteral("十") : QString(digits[n]);
  if (n < 20) return QStringLiteral("十") + digits[n - 10];
  if (n < 100) return QString(digits[n / 10]) + QStringLiteral("十") + (n % 10 ? QString(digits[n % 10]) : QString());
  return QString::number(n);
}

}  // namespace

// `index` counts from 0 over the selected lines, and the prefix acts as the name of a style,
// compared exactly. "1、" has to be tested before the general digit case, which would otherwise
// turn it into "1. ". An empty prefix reaches the last return and just removes the marker.
LineStartEdit rangePrefixEdit(const QString& line, const QString& prefix, int index) {
  const int m = listMarkerLength(line);
  const int n = index + 1;
  // The numbering menu's styles count in their own numerals.
  if (prefix == QStringLiteral("1、")) return {m, QString::number(n) + QStringLiteral("、")};
  if (prefix == QStringLiteral("(1) ")) return {m, QStringLiteral("(%1) ").arg(n)};
  if (prefix == QStringLiteral("一、")) return {m, chineseNumeral(n) + QStringLiteral("、")};
  if (prefix == QStringLiteral("（一）")) return {m, QStringLiteral("（") + chineseNumeral(n) + QStringLiteral("）")};
  // Letters start over after 26 lines: index 25 gives "z. " and index 26 gives "a. " again.
  if (prefix == QStringLiteral("a. ")) return {m, QString(QChar(u'a' + (index % 26))) + QStringLiteral(". ")};
  if (prefix == QStringLiteral("①")) return {m, n <= 20 ? QString(QChar(0x2460 + index)) : QStringLiteral("(%1) ").arg(n)};
  if (startsWithDigit(prefix)) return {m, QString::number(n) + QStringLiteral(". ")};
  return {m, prefix};
}

std::optional<QString> numberingStylePrefix(const QString& styleId) {
  static const std::pair<const char*, const char*> table[] = {
      {"arabic_dot", "1. "},      {"arabic_dun", "1、"}, {"arabic_paren", "(1) "}, {"chinese_dun", "一、"},
      {"chinese_paren", "（一）"}, {"alpha_dot", "a. "},  {"circle", "①"},        {"clear", ""},
  };
  for (const auto& [id, prefix] : table) {
    // The table holds UTF-8 text, so the prefix needs fromUtf8; the ids are plain ASCII. "clear"
    // returns an empty string, which callers must keep apart from the nullopt of an unknown id.
    if (styleId == QLatin1String(id)) return QString::fromUtf8(prefix);
  }
  return std::nullopt;
}

// Estimates the line's width and fills the offset with ideographic spaces, then plain ones. Ten
// ideographs at size 16 are 160 wide; centred, the offset is (722 - 160) / 2 = 281, which gives 17
// wide spaces (272) and one narrow space (8.8) for the remaining 9. `size` must be above zero
// because it is a divisor.
LineStartEdit alignmentEdit(const QString& line, LineAlign align, double size) {
  int pad = 0;
  while (pad < line.size() && isPad(line[pad])) ++pad;
  const QString stripped = line.mid(pad);
  // A line of nothing but padding is left as it is, since there is no text to align.
  if (stripped.isEmpty()) return {0, QString()};
  if (align == LineAlign::left || align == LineAlign::justify) return {pad, QString()};
  const double narrow = 0.55 * size;
  double w = 0;
  // Going through UCS-4 counts a surrogate pair as one full-width character instead of two.
  for (const char32_t cp : stripped.toUcs4()) w += cp < 128 ? narrow : size;
  double offset = align == LineAlign::center ? (kLineWidth - w) / 2 : kLineWidth - w - kRightReserve;
  // A line wider than the column would give a negative offset; clamping turns that into no padding
  // at all.
  offset = std::clamp(offset, 0.0, kLineWidth);
  const int full = static_cast<int>(std::floor(offset / size));
  const int rest = static_cast<int>(std::lround((offset - full * size) / narrow));
  return {pad, QString(full, kIdeographicSpace) + QString(rest, QLatin1Char(' '))};
}

// An ideographic space weighs 2 and any other blank 1, up to the first visible character. A
// paragraph indent of two ideographic spaces weighs 4 and still reads as left; 6 to 35 reads as
// centre and 36 or more as right.
LineAlign detectAlignment(const QString& line) {
  int weight = 0;
  for (const QChar c : line) {
    if (c == kIdeographicSpace) weight += 2;
    else if (c.isSpace()) weight += 1;
    else break;
  }
  if (weight > 35) return LineAlign::right;
  if (weight >= 6) return LineAlign::center;
  return LineAlign::left;
}

std::optional<ListKeyEdit> listEnterEdit(const QString& line, int column) {
  const int c = std::clamp(column, 0, static_cast<int>(line.size()));
  const QString before = line.left(c);
  const QString after = line.mid(c);
  struct Rule {
    QRegularExpression re;
    int kind;
  };
  // The first match wins, so the task box rule must stay ahead of the plain bullet rule, which
  // also matches "- [ ] x" and would continue it without a box.
  static const Rule rules[] = {
      {QRegularExpression(QStringLiteral("^(\\s*)([-*+]\\s+\\[[ xX]\\]\\s*)(.*)$")), 0},
      {QRegularExpression(QStringLiteral("^(\\s*)(\\d+)\\.\\s*(.*)$")), 1},
      {QRegularExpression(QStringLiteral("^(\\s*)(\\d+)、\\s*(.*)$")), 2},
      {QRegularExpression(QStringLiteral("^(\\s*)\\((\\d+)\\)\\s*(.*)$")), 3},
      {QRegularExpression(QStringLiteral("^(\\s*)(\\d+)\\)\\s*(.*)$")), 4},
      {QRegularExpression(QStringLiteral("^(\\s*)([-*+])\\s+(.*)$")), 5},
  };
  for (const Rule& r : rules) {
    // Only the text before the caret is matched, so Enter inside the marker, as in "3|. abc", is
    // no list key.
    const QRegularExpressionMatch m = r.re.match(before);
    if (!m.hasMatch()) continue;
    const QString indent = m.captured(1);
    bool ok = false;
    int n = m.captured(2).toInt(&ok);
    // A bullet is not a number, so the conversion fails; the bullet cases below don't use n.
    if (!ok) n = 1;
    QString next;
    switch (r.kind) {
      case 0: next = indent + QStringLiteral("- [ ] "); break;
      case 1: next = indent + QString::number(n + 1) + QStringLiteral(". "); break;
      case 2: next = indent + QString::number(n + 1) + QStringLiteral("、"); break;
      case 3: next = indent + QLatin1Char('(') + QString::number(n + 1) + QStringLiteral(") "); break;
      case 4: next = indent + QString::number(n + 1) + QStringLiteral(") "); break;
      default: next = indent + m.captured(2) + QLatin1Char(' '); break;
    }
    // Enter on an item with no text on either side of the caret ends the list: the whole line is
    // cleared instead of a new marker being added.
    if (QString(m.captured(3) + after).trimmed().isEmpty()) return ListKeyEdit{0, static_cast<int>(line.size()), QString(), 0};
    const QString inserted = QLatin1Char('\n') + next;
    // In "3. abc" with the caret at 6, "\n4. " goes in at 6 and the caret moves to 10. Text after
    // the caret isn't touched and so becomes the new item's content.
    return ListKeyEdit{c, c, inserted, c + static_cast<int>(inserted.size())};
  }
  return std::nullopt;
}

// Applies only when the marker is all there is before the caret and nothing but blanks follow, and
// then clears the line in one go. With text after the caret it returns nothing, which leaves the
// key to its ordinary meaning.
std::optional<ListKeyEdit> listBackspaceEdit(const QString& line, int column) {
  if (column <= 0 || column > line.size()) return std::nullopt;
  static const QRegularExpression lone(
      QStringLiteral("^(\\s*)(([-*+]\\s+\\[[ xX]\\]\\s*)|(\\d+[\\.、]\\s*)|(\\(?\\d+\\)\\s*)|([*+-]\\s+))$"));
  if (!lone.match(line.left(column)).hasMatch()) return std::nullopt;
  if (!line.mid(column).trimmed().isEmpty()) return std::nullopt;
  return ListKeyEdit{0, static_cast<int>(line.size()), QString(), 0};
}

std::optional<ClozeEdit> clozeToggleEdit(const QString& before2, const QString& selected, const QString& after2,
                                         int selectionStart) {
  if (selected.isEmpty()) return std::nullopt;
  const int s = selectionStart;
  const int len = static_cast<int>(selected.size());
  const QString open = QStringLiteral("{{");
  const QString close = QStringLiteral("}}");
  // The braces are inside the selection: "{{ab}}" selected at 5 becomes "ab", selected from 5 to
  // 7.
  if (len >= 4 && selected.startsWith(open) && selected.endsWith(close)) {
    const QString inner = selected.mid(2, len - 4);
    return ClozeEdit{s, s + len, inner, s, s + static_cast<int>(inner.size())};
  }
  // The braces lie just outside: with "ab" selected at 7, the edit replaces 5 to 11 and the
  // selection moves back to 5 to 7.
  if (before2 == open && after2 == close) return ClozeEdit{s - 2, s + len + 2, selected, s - 2, s - 2 + len};
  // Wrapping keeps the inner text selected, not the braces, so a second toggle meets the case
  // above and undoes it.
  return ClozeEdit{s, s + len, open + selected + close, s + 2, s + 2 + len};
}

// A run of ASCII letters and digits is one word and each ideograph from U+4E00 to U+9FA5 is one
// too, so "Hello 世界 42" has 4. Any other character ends a run without counting.
DocumentStatistics documentStatistics(const QString& plainText) {
  DocumentStatistics st;
  bool inRun = false;
  for (const QChar ch : plainText) {
    const ushort u = ch.unicode();
    const bool ascii = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    if (ascii) {
      if (!inRun) ++st.words;
      inRun = true;
      continue;
    }
    inRun = false;
    if (u >= 0x4E00 && u <= 0x9FA5) ++st.words;
  }
  // Counts UTF-16 units, line breaks included; a character outside the basic plane counts as 2.
  st.charsWithSpaces = static_cast<int>(plainText.size());
  st.charsWithoutSpaces = static_cast<int>(std::count_if(plainText.begin(), plainText.end(), [](QChar c) {
    return !(c.isSpace() || c == QChar(0xFEFF));
  }));
  // Empty lines count as paragraphs: "a\n\nb" has 3, and empty text has 1.
  st.paragraphs = static_cast<int>(plainText.count(QLatin1Char('\n'))) + 1;
  return st;
}

// Without a path the id rests on the trimmed title, so a new title means a different id. A blank
// title on a local document gives "docx_local_untitled_doc".
QString cardDocumentId(const std::optional<QString>& filePath, bool isLocal, const QString& title) {
  if (filePath && !filePath->isEmpty()) return *filePath;
  const QString t = title.trimmed();
  return QStringLiteral("docx_") + (isLocal ? QStringLiteral("local") : QStringLiteral("cloud")) + QLatin1Char('_') +
         (t.isEmpty() ? QStringLiteral("untitled_doc") : t);
}

bool isWordPackagePath(const QString& path) { return path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive); }

QString saveTargetFor(const QString& path) {
  if (!isWordPackagePath(path)) return path;
  // "a.docx" becomes "a.md", while another casing keeps its name and gets the ending added:
  // "A.DOCX" becomes "A.DOCX.md". In both cases the target differs from the package's own path.
  if (path.endsWith(QLatin1String(".docx"))) return path.left(path.size() - 5) + QStringLiteral(".md");
  return path + QStringLiteral(".md");
}

LossyParts lossyParts(const DocxDocument& document) {
  LossyParts p;
  for (const DocxBlock& b : document.blocks) {
    if (b.type == DocxBlockType::table) ++p.tables;
    // A picture inserted here is kept with the note; only a Word file's pictures are flattened.
    else if (b.type == DocxBlockType::image && !isPictureLineBlock(b)) ++p.pictures;
  }
  return p;
}

// Names only the kinds that occur, so 2 tables and 1 picture read "2 个表格、1 张图片". Check any()
// first: with both counts at zero the sentence would have nothing to list.
QString lossyWarning(const LossyParts& parts) {
  QStringList what;
  if (parts.tables > 0) what << QStringLiteral("%1 个表格").arg(parts.tables);
  if (parts.pictures > 0) what << QStringLiteral("%1 张图片").arg(parts.pictures);
  return QStringLiteral("此文档含有%1：保存后表格会变为文字行、图片只保留说明文字。原文件不会被改写。")
      .arg(what.join(QStringLiteral("、")));
}

}  // namespace hz::document
