#pragma once

// The editor keeps paragraph formatting as plain characters at the start of a line (heading
// marks, list and quote prefixes, alignment padding). These rules work on one line (or the
// lines of a selection) so the page never reads the whole text to apply them.
#include "document/core/docx_document.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hz::document {

// An edit at the start of a line: `removed` characters go, `inserted` takes their place.
struct LineStartEdit {
  int removed = 0;
  QString inserted;
  friend bool operator==(const LineStartEdit&, const LineStartEdit&) = default;
};

// Heading level 0 (body text), 1, 2 or 3: any leading "#" marks and their blanks are
// replaced by the level's marks.
LineStartEdit headingEdit(const QString& line, int level);

// The length of a list marker at the start of the line (indentation, "-", "*", "+", "1.",
// "1、", "(1)", "1)", blanks and a task box), 0 when there is none.
int listMarkerLength(const QString& line);

// A line prefix on the caret's line: added, replacing another list marker, or taken off
// when the line already has the same marker.
LineStartEdit togglePrefixEdit(const QString& line, const QString& prefix);

// A line prefix on every line of a selection: each line's list marker is replaced; a
// numbered prefix counts 1, 2, 3 … over the lines.
LineStartEdit rangePrefixEdit(const QString& line, const QString& prefix, int index);

// The line prefix of a numbering style of the floating toolbar ("arabic_dot" → "1. ",
// "chinese_dun" → "一、", …); "clear" gives the empty prefix, which removes the marker.
// Nothing for an unknown id (never typed into the text).
std::optional<QString> numberingStylePrefix(const QString& styleId);

enum class LineAlign { left, center, right, justify };
// The padding that sets a line's alignment on the 722 px column at font size `size`; the
// line's own leading padding is replaced.
LineStartEdit alignmentEdit(const QString& line, LineAlign align, double size);
// The alignment the line's leading padding says (justify is never reported).
LineAlign detectAlignment(const QString& line);

// Enter and Backspace in a list item: the edit of the line (relative to its start) and the
// caret after it; nothing when the key is not a list key here.
struct ListKeyEdit {
  int from = 0;
  int to = 0;
  QString text;
  int caret = 0;
  friend bool operator==(const ListKeyEdit&, const ListKeyEdit&) = default;
};
std::optional<ListKeyEdit> listEnterEdit(const QString& line, int column);
std::optional<ListKeyEdit> listBackspaceEdit(const QString& line, int column);

// The cloze markers on a selection [start, end) of `text` (the selection's neighbourhood is
// enough: two characters on each side).
struct ClozeEdit {
  int from = 0;
  int to = 0;
  QString text;
  int selectStart = 0;
  int selectEnd = 0;
};
std::optional<ClozeEdit> clozeToggleEdit(const QString& before2, const QString& selected, const QString& after2,
                                         int selectionStart);

// The document statistics over the plain text.
struct DocumentStatistics {
  int words = 0;
  int charsWithSpaces = 0;
  int charsWithoutSpaces = 0;
  int paragraphs = 1;
  friend bool operator==(const DocumentStatistics&, const DocumentStatistics&) = default;
};
DocumentStatistics documentStatistics(const QString& plainText);

// The id under which the document's cards are stored: its path, else
// "docx_<local|cloud>_<title>".
QString cardDocumentId(const std::optional<QString>& filePath, bool isLocal, const QString& title);

// The file a save writes for a document at `path`: a Word package is never written, its
// Markdown sibling is; any other path is itself the target.
QString saveTargetFor(const QString& path);
bool isWordPackagePath(const QString& path);

// The parts of a document that the editor's text cannot keep (a save turns tables into
// lines of text and pictures into their labels).
struct LossyParts {
  int tables = 0;
  int pictures = 0;
  bool any() const { return tables > 0 || pictures > 0; }
};
LossyParts lossyParts(const DocxDocument& document);
QString lossyWarning(const LossyParts& parts);

}  // namespace hz::document
