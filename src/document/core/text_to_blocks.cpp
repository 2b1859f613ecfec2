/*
 * Splits the editor's text at line breaks and gives each line to blockOfLine, which tries the
 * marks in its table first, then a number, a quote and a divider, and falls back to a paragraph.
 */
#include "document/core/text_to_blocks.h"

namespace hz::document {
namespace {

// "12. dose": the text after the digits, the full stop and the white space that follows.
std::optional<QString> numberedItem(const QString& t) {
  qsizetype i = 0;
  while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) ++i;
  if (i == 0 || i >= t.size() || t[i] != QLatin1Char('.')) return std::nullopt;
  qsizetype j = i + 1;
  while (j < t.size() && t[j].isSpace()) ++j;
  // White space after the full stop is required: "3.5 mg" ends here with j still 2 and stays a
  // paragraph, while "12. dose" gives "dose".
  if (j == i + 1) return std::nullopt;
  return t.mid(j);
}

DocxBlock blockOfLine(const QString& line) {
  const QString t = line.trimmed();
  struct Prefix {
    const char* text;
    DocxBlockType type;
  };
  // The space that ends each prefix keeps the heading levels apart: "## x" does not start with "#
  // ", so the order of the rows does not matter.
  static const Prefix prefixes[] = {{"# ", DocxBlockType::heading1},   {"## ", DocxBlockType::heading2},
                                    {"### ", DocxBlockType::heading3}, {"#### ", DocxBlockType::heading4},
                                    {"- ", DocxBlockType::bulletList}, {"* ", DocxBlockType::bulletList}};
  for (const Prefix& p : prefixes) {
    const QLatin1String prefix(p.text);
    if (t.startsWith(prefix)) return DocxBlock(t.mid(prefix.size()), p.type);
  }
  if (auto rest = numberedItem(t)) return DocxBlock(*rest, DocxBlockType::numberedList);
  if (t.startsWith(QLatin1String("> "))) return DocxBlock(t.mid(2), DocxBlockType::quote);
  if (t == QLatin1String("---") || t == QLatin1String("***")) return DocxBlock(QString(), DocxBlockType::divider);
  // The untrimmed line goes in, so a paragraph keeps its indentation.
  return DocxBlock(line, DocxBlockType::paragraph);
}

}  // namespace

std::vector<DocxBlock> blocksFromText(const QString& text) {
  std::vector<DocxBlock> blocks;
  for (const QString& line : text.split(QLatin1Char('\n'))) blocks.push_back(blockOfLine(line));
  if (blocks.empty()) blocks.emplace_back(QString(), DocxBlockType::paragraph);
  return blocks;
}

void syncTextToBlocks(DocxDocument& document, const QString& text) { document.blocks = blocksFromText(text); }

}  // namespace hz::document
