/*
 * Converts a document made of blocks to and from JSON and renders it as Markdown, editor text or
 * plain text. Reading goes from the document through its blocks to their spans, with shared
 * helpers that take a missing or null member as absent and throw DocxJsonError for one of the
 * wrong kind. Unknown type and alignment names fall back to defaults instead. The text forms read
 * a block's text or table cells, not its spans. The editor forms also count numbered items,
 * because a single block does not know its place in a list.
 */
#include "document/core/docx_document.h"

#include "base/json.h"

#include <QUuid>

#include <array>

namespace hz::document {
namespace {

using base::Json;

// Indexed by the value of DocxBlockType, so the order must match the enum. The names are also the
// stored form: a document holding a name that is no longer listed reads that block as a paragraph.
const std::array<const char*, 11> kTypeNames = {"heading1", "heading2", "heading3", "heading4", "paragraph", "bulletList",
                                                "numberedList", "table", "image", "quote", "divider"};
// Indexed by the value of DocxAlign in the same way; an unlisted name reads as left.
const std::array<const char*, 6> kAlignNames = {"left", "right", "center", "justify", "start", "end"};

// Being noreturn, it lets callers use the value right after the check. The message reads like
// "spans" is not an array.
[[noreturn]] void wrongKind(const char* key, const char* want) {
  throw DocxJsonError(std::string("\"") + key + "\" is not " + want);
}

// The member, or nullptr when it is missing or null.
const Json* present(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// The fallback stands in for a missing or null member only; an empty string is kept as it is.
QString stringOr(const Json& obj, const char* key, const QString& fallback) {
  const Json* v = present(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) wrongKind(key, "a string");
  return base::toQt(v->get<std::string>());
}

bool boolOr(const Json& obj, const char* key) {
  const Json* v = present(obj, key);
  if (!v) return false;
  if (!v->is_boolean()) wrongKind(key, "a bool");
  return v->get<bool>();
}

// Reads a colour stored as a 32-bit ARGB integer. Negative numbers are accepted too, since only
// the low 32 bits are kept: -1 and 4294967295 both give opaque white.
std::optional<QColor> colorOf(const Json& obj, const char* key) {
  const Json* v = present(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) wrongKind(key, "an integer");
  const auto argb = static_cast<QRgb>(v->is_number_unsigned() ? v->get<std::uint64_t>() : static_cast<std::uint64_t>(v->get<std::int64_t>()));
  return QColor::fromRgba(argb);
}

// Written unsigned, so opaque black is 4278190080 and not a negative number.
Json colorJson(const std::optional<QColor>& c) { return c ? Json(static_cast<std::uint32_t>(c->rgba())) : Json(nullptr); }

void requireObject(const Json& json, const char* what) {
  if (!json.is_object()) throw DocxJsonError(std::string(what) + " is not an object");
}

}  // namespace

QString blockTypeName(DocxBlockType type) { return QString::fromLatin1(kTypeNames[static_cast<size_t>(type)]); }

// The match is exact and case-sensitive; nullopt leaves the fallback to the caller.
std::optional<DocxBlockType> blockTypeFromName(const QString& name) {
  for (size_t i = 0; i < kTypeNames.size(); ++i)
    if (name == QLatin1String(kTypeNames[i])) return static_cast<DocxBlockType>(i);
  return std::nullopt;
}

QString alignName(DocxAlign align) { return QString::fromLatin1(kAlignNames[static_cast<size_t>(align)]); }

std::optional<DocxAlign> alignFromName(const QString& name) {
  for (size_t i = 0; i < kAlignNames.size(); ++i)
    if (name == QLatin1String(kAlignNames[i])) return static_cast<DocxAlign>(i);
  return std::nullopt;
}

QString newBlockId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Writes every key, with null for an unset colour or size. fromJson reads null as absent, so unset
// values stay unset after a round trip.
Json DocxSpan::toJson() const {
  Json j = Json::object();
  j["text"] = base::toStd(text);
  j["isBold"] = isBold;
  j["isItalic"] = isItalic;
  j["isUnderline"] = isUnderline;
  j["isStrike"] = isStrike;
  j["isHighlight"] = isHighlight;
  j["color"] = colorJson(color);
  j["highlightColor"] = colorJson(highlightColor);
  j["fontSize"] = fontSize ? Json(*fontSize) : Json(nullptr);
  return j;
}

// Flags that are absent read as false, and an absent colour or size stays unset.
DocxSpan DocxSpan::fromJson(const Json& json) {
  requireObject(json, "a span");
  DocxSpan s;
  s.text = stringOr(json, "text", {});
  s.isBold = boolOr(json, "isBold");
  s.isItalic = boolOr(json, "isItalic");
  s.isUnderline = boolOr(json, "isUnderline");
  s.isStrike = boolOr(json, "isStrike");
  s.isHighlight = boolOr(json, "isHighlight");
  s.color = colorOf(json, "color");
  s.highlightColor = colorOf(json, "highlightColor");
  if (const Json* v = present(json, "fontSize")) {
    if (!v->is_number()) wrongKind("fontSize", "a number");
    s.fontSize = v->get<double>();
  }
  return s;
}

// Without an id the block gets a fresh one, and without spans a single unstyled span over the
// whole text. A list that is given but empty stays empty, which fromJson relies on.
DocxBlock::DocxBlock(QString text_, DocxBlockType type_, std::optional<QString> id_, std::optional<std::vector<DocxSpan>> spans_,
                     std::optional<std::vector<QStringList>> tableData_, std::optional<QByteArray> imageBytes_, DocxAlign align_)
    : id(id_ ? std::move(*id_) : newBlockId()),
      type(type_),
      text(std::move(text_)),
      tableData(std::move(tableData_)),
      imageBytes(std::move(imageBytes_)),
      align(align_) {
  if (spans_) {
    spans = std::move(*spans_);
  } else {
    DocxSpan whole;
    // Copies the member, because the parameter has already been moved from.
    whole.text = text;
    spans.push_back(std::move(whole));
  }
}

Json DocxBlock::toJson() const {
  Json j = Json::object();
  j["id"] = base::toStd(id);
  j["type"] = base::toStd(blockTypeName(type));
  j["text"] = base::toStd(text);
  Json spansJson = Json::array();
  for (const DocxSpan& s : spans) spansJson.push_back(s.toJson());
  j["spans"] = std::move(spansJson);
  if (tableData) {
    Json rows = Json::array();
    for (const QStringList& row : *tableData) {
      Json cells = Json::array();
      for (const QString& cell : row) cells.push_back(base::toStd(cell));
      rows.push_back(std::move(cells));
    }
    j["tableData"] = std::move(rows);
  } else {
    // A block without a table writes null and a table without rows writes [], so reading can tell
    // them apart.
    j["tableData"] = nullptr;
  }
  // Raw bytes need not be valid UTF-8, which a JSON string has to be, so they travel as base64.
  j["imageBytes"] = imageBytes ? Json(imageBytes->toBase64().toStdString()) : Json(nullptr);
  j["align"] = base::toStd(alignName(align));
  return j;
}

DocxBlock DocxBlock::fromJson(const Json& json) {
  requireObject(json, "a block");
  std::optional<QString> id;
  // Without an id the constructor makes one, so reading the same JSON twice gives such a block two
  // different ids.
  if (present(json, "id")) id = stringOr(json, "id", {});
  // A missing type and an unknown name both become a paragraph, while a type that is not a string
  // throws.
  const DocxBlockType type = blockTypeFromName(stringOr(json, "type", QStringLiteral("paragraph"))).value_or(DocxBlockType::paragraph);
  QString text = stringOr(json, "text", {});
  // Missing spans read as none at all, unlike a constructed block.
  std::vector<DocxSpan> spans;
  if (const Json* v = present(json, "spans")) {
    if (!v->is_array()) wrongKind("spans", "an array");
    for (const Json& s : *v) spans.push_back(DocxSpan::fromJson(s));
  }
  std::optional<std::vector<QStringList>> table;
  if (const Json* v = present(json, "tableData")) {
    if (!v->is_array()) wrongKind("tableData", "an array");
    table.emplace();
    for (const Json& row : *v) {
      if (!row.is_array()) wrongKind("tableData", "an array of arrays");
      QStringList cells;
      // Cells are not required to be strings; each goes through jsonValueText.
      for (const Json& cell : row) cells.append(base::jsonValueText(cell));
      table->push_back(std::move(cells));
    }
  }
  std::optional<QByteArray> bytes;
  if (const Json* v = present(json, "imageBytes")) {
    if (!v->is_string()) wrongKind("imageBytes", "a string");
    // Decoding is strict: by default Qt skips invalid characters and returns the remaining bytes
    // without reporting an error.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v->get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw DocxJsonError("\"imageBytes\" is not base64");
    bytes = std::move(*decoded);
  }
  const DocxAlign align = alignFromName(stringOr(json, "align", QStringLiteral("left"))).value_or(DocxAlign::left);
  return DocxBlock(std::move(text), type, std::move(id), std::move(spans), std::move(table), std::move(bytes), align);
}

DocxDocument::DocxDocument(QString title_, std::vector<DocxBlock> blocks_, std::optional<QString> filePath_, bool isLocal_,
                           std::optional<base::Timestamp> updatedAt_)
    : title(std::move(title_)),
      blocks(std::move(blocks_)),
      filePath(std::move(filePath_)),
      isLocal(isLocal_),
      updatedAt(updatedAt_ ? *updatedAt_ : base::Timestamp::now()) {}

// The one empty paragraph in turn gets one empty span from the block constructor.
DocxDocument DocxDocument::empty(QString title) {
  std::vector<DocxBlock> blocks;
  blocks.emplace_back(QString(), DocxBlockType::paragraph);
  return DocxDocument(std::move(title), std::move(blocks));
}

Json DocxDocument::toJson() const {
  Json j = Json::object();
  j["title"] = base::toStd(title);
  Json blocksJson = Json::array();
  for (const DocxBlock& b : blocks) blocksJson.push_back(b.toJson());
  j["blocks"] = std::move(blocksJson);
  j["filePath"] = filePath ? Json(base::toStd(*filePath)) : Json(nullptr);
  j["isLocal"] = isLocal;
  j["updatedAt"] = base::toStd(updatedAt.toLocalIso8601());
  return j;
}

// An error in a nested block or span throws out of here as well, so the caller gets a complete
// document or none. Without blocks the list stays empty, unlike in empty().
DocxDocument DocxDocument::fromJson(const Json& json) {
  requireObject(json, "the document");
  QString title = stringOr(json, "title", QStringLiteral("未命名笔记"));
  std::vector<DocxBlock> blocks;
  if (const Json* v = present(json, "blocks")) {
    if (!v->is_array()) wrongKind("blocks", "an array");
    for (const Json& b : *v) blocks.push_back(DocxBlock::fromJson(b));
  }
  std::optional<QString> path;
  if (present(json, "filePath")) path = stringOr(json, "filePath", {});
  const bool local = boolOr(json, "isLocal");
  std::optional<base::Timestamp> at;
  if (const Json* v = present(json, "updatedAt")) at = base::Timestamp::parse(base::jsonValueText(*v));
  return DocxDocument(std::move(title), std::move(blocks), std::move(path), local, at);
}

QByteArray DocxDocument::toJsonText() const { return base::dumpJson(toJson()); }

// Ends each line with a newline and most kinds with a blank line too. List items get none, so
// neighbouring items stay one list. `number` matters only for a numbered item.
QString DocxBlock::toMarkdown(int number) const {
  QString out;
  const auto line = [&out](const QString& text) {
    out += text;
    out += QLatin1Char('\n');
  };
  const DocxBlock& b = *this;
  switch (b.type) {
    case DocxBlockType::heading1:
    case DocxBlockType::heading2:
    case DocxBlockType::heading3:
    case DocxBlockType::heading4: {
      // Relies on the four headings being consecutive in the enum: heading3 gives 2 - 0 + 1 = 3,
      // so "###".
      const int level = static_cast<int>(b.type) - static_cast<int>(DocxBlockType::heading1) + 1;
      line(QString(level, QLatin1Char('#')) + QLatin1Char(' ') + b.text);
      line({});
      break;
    }
    case DocxBlockType::bulletList: line(QStringLiteral("- ") + b.text); break;
    case DocxBlockType::numberedList: line(QString::number(number) + QStringLiteral(". ") + b.text); break;
    case DocxBlockType::quote:
      line(QStringLiteral("> ") + b.text);
      line({});
      break;
    case DocxBlockType::divider:
      line(QStringLiteral("---"));
      line({});
      break;
    case DocxBlockType::table: {
      // A missing table or one without rows adds nothing, not even a blank line.
      if (!b.tableData || b.tableData->empty()) break;
      const auto row = [](const QStringList& cells) -> QString { return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"); };
      for (size_t i = 0; i < b.tableData->size(); ++i) {
        line(row((*b.tableData)[i]));
        // Markdown takes the first row as the header when a separator row follows it. The
        // separator has as many cells as that row: two cells give | --- | --- |.
        if (i == 0) {
          QStringList sep;
          for (qsizetype c = 0; c < b.tableData->front().size(); ++c) sep.append(QStringLiteral("---"));
          line(row(sep));
        }
      }
      line({});
      break;
    }
    case DocxBlockType::paragraph:
    case DocxBlockType::image:
      // An image contributes only its text. Blank paragraphs vanish here, which is why
      // editorLinesOfBlocks handles both kinds itself.
      if (b.text.trimmed().isEmpty()) break;
      line(b.text);
      line({});
      break;
  }
  return out;
}

QString DocxDocument::toMarkdown() const {
  QString out;
  for (const DocxBlock& b : blocks) out += b.toMarkdown();
  return out;
}

QString DocxDocument::toEditorText() const {
  QString out;
  int number = 0;
  for (const DocxBlock& b : blocks) {
    // Counts within a run of neighbouring numbered items, and any other block resets it: two
    // items, a paragraph and another item are numbered 1, 2, 1.
    number = b.type == DocxBlockType::numberedList ? number + 1 : 0;
    out += b.toMarkdown(number);
  }
  return out;
}

// Gives exactly one entry per block in block order, so entry i belongs to block i. An empty
// paragraph gives an empty string, where toMarkdown would leave it out.
std::vector<QString> DocxDocument::editorLinesOfBlocks() const {
  std::vector<QString> lines;
  lines.reserve(blocks.size());
  int number = 0;
  for (const DocxBlock& b : blocks) {
    number = b.type == DocxBlockType::numberedList ? number + 1 : 0;
    switch (b.type) {
      case DocxBlockType::paragraph:
      case DocxBlockType::image: lines.push_back(b.text); break;
      case DocxBlockType::divider: lines.push_back(QStringLiteral("---")); break;
      default: {
        // The line forms toMarkdown writes, without the blank line after them.
        QString text = b.toMarkdown(number);
        while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        // A table stays one entry with line breaks inside, so the joined text can have more lines
        // than there are blocks.
        lines.push_back(text);
      }
    }
  }
  return lines;
}

// Joins the entries without a newline after the last one.
QString DocxDocument::toEditorLines() const {
  QStringList all;
  for (const QString& line : editorLinesOfBlocks()) all << line;
  return all.join(QLatin1Char('\n'));
}

// Takes the bare texts without list or heading marks; table cells are left out, since only `text`
// is read.
QString DocxDocument::toPlainText() const {
  QStringList texts;
  for (const DocxBlock& b : blocks)
    if (!b.text.isEmpty()) texts.append(b.text);
  return texts.join(QLatin1Char('\n'));
}

}  // namespace hz::document
