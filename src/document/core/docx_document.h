#pragma once

#include "base/json_fwd.h"
#include "base/time.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace hz::document {

// Declaration order is part of the model; the JSON form uses the names.
enum class DocxBlockType { heading1, heading2, heading3, heading4, paragraph, bulletList, numberedList, table, image, quote, divider };
enum class DocxAlign { left, right, center, justify, start, end };

QString blockTypeName(DocxBlockType type);
std::optional<DocxBlockType> blockTypeFromName(const QString& name);
QString alignName(DocxAlign align);
std::optional<DocxAlign> alignFromName(const QString& name);

// Raised by the fromJson readers when a present key holds a value of the wrong kind.
class DocxJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One run of text with one style.
struct DocxSpan {
  QString text;
  bool isBold = false;
  bool isItalic = false;
  bool isUnderline = false;
  bool isStrike = false;
  bool isHighlight = false;
  std::optional<QColor> color;
  std::optional<QColor> highlightColor;
  std::optional<double> fontSize;

  base::Json toJson() const;
  static DocxSpan fromJson(const base::Json& json);
  friend bool operator==(const DocxSpan&, const DocxSpan&) = default;
};

// One paragraph-level element.
struct DocxBlock {
  // A new block: a fresh random id and, unless given, one plain span holding the whole text.
  DocxBlock(QString text, DocxBlockType type, std::optional<QString> id = std::nullopt,
            std::optional<std::vector<DocxSpan>> spans = std::nullopt,
            std::optional<std::vector<QStringList>> tableData = std::nullopt,
            std::optional<QByteArray> imageBytes = std::nullopt, DocxAlign align = DocxAlign::left);

  QString id;
  DocxBlockType type;
  QString text;
  std::vector<DocxSpan> spans;
  std::optional<std::vector<QStringList>> tableData;
  std::optional<QByteArray> imageBytes;
  DocxAlign align = DocxAlign::left;

  base::Json toJson() const;
  static DocxBlock fromJson(const base::Json& json);
  // The block's lines of the Markdown text, a numbered item written with `number`.
  QString toMarkdown(int number = 1) const;
  friend bool operator==(const DocxBlock&, const DocxBlock&) = default;
};

QString newBlockId();

struct DocxDocument {
  DocxDocument(QString title, std::vector<DocxBlock> blocks, std::optional<QString> filePath = std::nullopt,
               bool isLocal = false, std::optional<base::Timestamp> updatedAt = std::nullopt);

  QString title;
  std::vector<DocxBlock> blocks;
  std::optional<QString> filePath;
  bool isLocal = false;
  base::Timestamp updatedAt;

  // A new empty document: one paragraph of empty text.
  static DocxDocument empty(QString title);

  base::Json toJson() const;
  static DocxDocument fromJson(const base::Json& json);
  // The stored text: the JSON without indentation.
  QByteArray toJsonText() const;

  // Every numbered item written with the number 1 (Markdown renumbers them when it is shown).
  QString toMarkdown() const;
  // The text the editor shows: as toMarkdown, but the items of each run of numbered items
  // are counted 1, 2, 3, as the user typed them (the blocks keep no number, and a text that
  // shows every item as "1." is not what was written).
  QString toEditorText() const;
  // The editor's text of a document the editor wrote (a stored Word note, a draft): each
  // block on one line as the editor turns lines into blocks, nothing added between them, so
  // reopening gives back the lines as they were typed (toEditorText puts a blank line after
  // each paragraph, which a reopened note would gain every time).
  QString toEditorLines() const;
  // Each block's line of toEditorLines, in order (a table's holds its rows).
  std::vector<QString> editorLinesOfBlocks() const;
  // The texts of the blocks whose text is not empty, one per line.
  QString toPlainText() const;
  friend bool operator==(const DocxDocument&, const DocxDocument&) = default;
};

}  // namespace hz::document
