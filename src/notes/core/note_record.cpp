/*
 * Builds and splits the keys notes are stored under, and answers questions about a note's JSON
 * record: what kind of document it holds, whether it is deleted or pending, whether its user
 * content changed, whether it is large. Nearly everything here is a stateless function of its
 * arguments; extractTextsFromRawContent is the one that changes the record it is given. The kind
 * tests rest on documentShapeOf, which brings a record stored as text, as an object or in the
 * oldest layout down to one shape. Records are not assumed to be well formed, so types are checked
 * before values are read.
 */
#include "notes/core/note_record.h"

#include "base/json.h"
#include "base/json_depth.h"

#include <QStringList>

#include <algorithm>
#include <string_view>

namespace hz::notes {

namespace {

// Length of UTF-8 text in UTF-16 code units.
qsizetype utf16Length(const std::string& utf8) {
  // Continuation bytes (10xxxxxx) are skipped and each lead byte counts for its character. A lead
  // of 0xF0 or more starts a character outside the basic plane, which takes a surrogate pair: "é"
  // (2 bytes) counts 1, an emoji of 4 bytes counts 2.
  qsizetype n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

// The text between the leading and trailing white space of UTF-8 `s` (white space as
// QString::trimmed sees it), found without converting the whole text.
std::string_view trimmedUtf8(std::string_view s) {
  // True when the one character at `at` is white space. Qt decides, so wide spaces such as U+3000
  // (three bytes) are trimmed just as QString::trimmed would.
  auto decode = [&](size_t at, size_t len) {
    const QString c = QString::fromUtf8(s.data() + at, static_cast<qsizetype>(len));
    return c.trimmed().isEmpty();
  };
  auto seqLen = [](unsigned char c) -> size_t { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; };
  size_t begin = 0;
  while (begin < s.size()) {
    // Clamped to the bytes left, so a sequence cut off at the end of the text is not read past it.
    const size_t n = std::min(seqLen(static_cast<unsigned char>(s[begin])), s.size() - begin);
    if (!decode(begin, n)) break;
    begin += n;
  }
  size_t end = s.size();
  while (end > begin) {
    // Going backwards, the start of the last character is found by stepping over at most three
    // continuation bytes, the most a UTF-8 character has.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    if (!decode(start, end - start)) break;
    end = start;
  }
  // The result points into the caller's text and is valid only as long as that text is.
  return s.substr(begin, end - begin);
}

// Null, false and "" are blank; 0, an empty list and an empty object are not, so a part going from
// missing to [] counts as a change in the fingerprint.
bool isBlankPart(const Json& v) {
  return v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_string() && v.get_ref<const std::string&>().empty());
}

}  // namespace

QString scopedPrefix(const QString& scope) { return kScopedRoot + scope + QLatin1Char('_'); }

QString generateKey(const QString& scope, const QString& book, const QString& chapter, const QString& node) {
  return scopedPrefix(scope) + book + QLatin1Char('_') + chapter + QLatin1Char('_') + node;
}

// The closing "_" belongs to the prefix: without it the keys of a book "Bio" would also match
// those of "Biology".
QString scopedKeyPrefix(const QString& scope, const std::optional<QString>& book) {
  return book ? scopedPrefix(scope) + *book + QLatin1Char('_') : scopedPrefix(scope);
}

// kLegacyPrefix is itself the beginning of kScopedRoot, so a test for the legacy prefix alone also
// matches scoped keys.
QString legacyKey(const QString& book, const QString& chapter, const QString& node) {
  return kLegacyPrefix + book + QLatin1Char('_') + chapter + QLatin1Char('_') + node;
}

std::optional<NoteAddress> parseKey(const QString& scope, const QString& key) {
  const QString prefix = scopedPrefix(scope);
  if (!key.startsWith(prefix)) return std::nullopt;
  // With scope "7", the key "mind_map_content_u_7_Bio__cell_wall" leaves "Bio__cell_wall", which
  // splits into "Bio", "", "cell", "wall": the chapter is empty and the node is rejoined as
  // "cell_wall". Empty parts must be kept, or the empty chapter would vanish and the node would
  // shift into its place.
  const QStringList parts = key.mid(prefix.size()).split(QLatin1Char('_'));
  if (parts.size() < 3) return std::nullopt;
  return NoteAddress{parts[0], parts[1], parts.mid(2).join(QLatin1Char('_'))};
}

// Note times carry their offset: devices in other zones compare instants, not wall clocks.
QString nowText() { return base::Timestamp::now().toLocalIso8601WithOffset(); }

QByteArray userContentFingerprintUtf8(const Json& record) {
  // The compact list written part by part: a map's text is not copied into a list first.
  std::string out = "[";
  bool first = true;
  // The order of the keys is part of the result: changing it, or what counts as blank, changes the
  // fingerprint of every record and so no longer agrees with hashes taken before.
  // {"ravel":"x","is_deleted":false} gives ["x",null,null,null,null,null,null].
  for (const char* key : {"ravel", "vok", "tesk", "kivrel", "flashcards", "quiz", "is_deleted"}) {
    const Json* v = nullptr;
    if (record.is_object()) {
      auto it = record.find(key);
      if (it != record.end()) v = &*it;
    }
    if (!first) out += ',';
    first = false;
    // Bytes that are not valid UTF-8 are replaced while printing; the default handler would throw.
    out += !v || isBlankPart(*v) ? std::string("null") : v->dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  out += ']';
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString userContentFingerprint(const Json& record) { return QString::fromUtf8(userContentFingerprintUtf8(record)); }

bool sameUserContent(const Json& a, const Json& b) { return userContentFingerprint(a) == userContentFingerprint(b); }

bool hasText(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_string()) {
    // Strings are trimmed as a view, so a long map text is not converted just to learn that it is
    // there.
    const std::string_view text = trimmedUtf8(value.get_ref<const std::string&>());
    return !text.empty() && text != "null";
  }
  const QString text = base::jsonValueText(value).trimmed();
  return !text.isEmpty() && text != QLatin1String("null");
}

// A number 1 or a text "true" does not make a tombstone; only the JSON boolean does.
bool isTombstone(const Json& record) {
  if (!record.is_object()) return false;
  auto it = record.find("is_deleted");
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

bool isPending(const Json& record) {
  if (!record.is_object()) return false;
  auto it = record.find("sync_status");
  return it != record.end() && it->is_number_integer() && it->get<qint64>() == 1;
}

// The map text is not parsed here, so a true answer says that something is stored, not that it
// reads as a map; documentShapeOf tells that. Without a usable "ravel", a record of the oldest
// layout still qualifies by its own "rootNode".
bool hasValidMindMap(const Json& record) {
  if (!record.is_object() || isTombstone(record)) return false;
  if (auto it = record.find("ravel"); it != record.end()) {
    if (it->is_string()) {
      const std::string_view text = trimmedUtf8(it->get_ref<const std::string&>());
      if (!text.empty() && text != "{}") return true;
    } else if (it->is_object() && !it->empty()) {
      return true;
    }
  }
  auto root = record.find("rootNode");
  return root != record.end() && !root->is_null();
}

namespace {

// The order of the tests decides mixed documents: "rootNode" wins over "blocks", and "blocks" as a
// list wins over "text" or "children". {"text":"a","blocks":[]} is therefore a Word document,
// {"text":"a"} a map.
NoteDocumentShape shapeOfDocument(const Json& doc) {
  if (doc.is_null()) return NoteDocumentShape::none;
  if (!doc.is_object()) return NoteDocumentShape::other;
  if (doc.empty()) return NoteDocumentShape::none;
  if (doc.contains("rootNode")) return NoteDocumentShape::mindMap;
  if (auto blocks = doc.find("blocks"); blocks != doc.end() && blocks->is_array()) return NoteDocumentShape::wordDocument;
  // A bare node: the oldest form of a map.
  if (doc.contains("text") || doc.contains("children")) return NoteDocumentShape::mindMap;
  return NoteDocumentShape::other;
}

}  // namespace

NoteDocumentShape documentShapeOfText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("null") || t == QLatin1String("{}")) return NoteDocumentShape::none;
  const std::optional<Json> doc = base::parseDocumentJson(t);
  // Text that does not parse is `other`, not `none`, so unreadable content is not taken for a note
  // with nothing in it.
  if (!doc) return NoteDocumentShape::other;
  return shapeOfDocument(*doc);
}

NoteDocumentShape documentShapeOf(const Json& record) {
  if (!record.is_object()) return NoteDocumentShape::none;
  const auto ravel = record.find("ravel");
  // The record's own "rootNode" is looked at only when "ravel" is missing or null; any other value
  // of "ravel" decides the shape alone.
  if (ravel == record.end() || ravel->is_null()) {
    auto root = record.find("rootNode");
    return root != record.end() && !root->is_null() ? NoteDocumentShape::mindMap : NoteDocumentShape::none;
  }
  if (ravel->is_string()) return documentShapeOfText(base::toQt(ravel->get<std::string>()));
  return shapeOfDocument(*ravel);
}

// This and the two tests below divide the notes without a document among them: a non-null "kivrel"
// makes a question set, otherwise the book decides between Word note and map. They must change
// together to stay exclusive. None of them looks at "is_deleted".
bool isMindMapNote(const QString& book, const Json& record) {
  const NoteDocumentShape shape = documentShapeOf(record);
  if (shape == NoteDocumentShape::mindMap) return true;
  // A note with nothing yet is a map to be, unless it holds questions or is a Word note.
  return shape == NoteDocumentShape::none && memberOrNull(record, "kivrel").is_null() && book != kWordNotesBook;
}

bool isWordNote(const QString& book, const Json& record) {
  const NoteDocumentShape shape = documentShapeOf(record);
  if (shape == NoteDocumentShape::wordDocument) return true;
  return shape == NoteDocumentShape::none && memberOrNull(record, "kivrel").is_null() && book == kWordNotesBook;
}

bool isQuestionSetNote(const Json& record) {
  return documentShapeOf(record) == NoteDocumentShape::none && !memberOrNull(record, "kivrel").is_null();
}

QString documentShapeName(NoteDocumentShape shape) {
  switch (shape) {
    case NoteDocumentShape::mindMap: return QStringLiteral("思维导图");
    case NoteDocumentShape::wordDocument: return QStringLiteral("Word 笔记");
    case NoteDocumentShape::none:
    case NoteDocumentShape::other: break;
  }
  return QStringLiteral("其他类型的笔记");
}

// Returns a copy, so changing the result leaves `obj` as it was, and a large part is copied whole.
// A missing member and a stored null look the same to the caller.
Json memberOrNull(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? Json(nullptr) : *it;
}

bool hasFlashcardOrMindMapData(const Json& record) {
  if (!record.is_object()) return false;
  for (const char* k : {"tesk", "flashcards", "ravel"})
    if (hasText(memberOrNull(record, k))) return true;
  // The flag "hasRavel" counts by itself, even when the record carries no map text.
  return base::jsonBool(record, "hasRavel");
}

bool hasQuizData(const Json& record) {
  for (const char* k : {"kivrel", "quiz"}) {
    if (!record.is_object()) return false;
    auto it = record.find(k);
    if (it == record.end() || it->is_null()) continue;
    // Strings are not trimmed here: unlike in hasText, a text of spaces or the word "null" counts
    // as data.
    if (it->is_string() ? !it->get_ref<const std::string&>().empty() : !base::jsonValueText(*it).isEmpty()) return true;
  }
  return false;
}

std::optional<QString> memberText(const Json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  return base::jsonValueText(*it);
}

// "appBarTitle" is set in any case, but the root's "text" changes only when, trimmed, it equals
// the old title: renaming "Cells" leaves a root reading "Plants" alone. Text that does not parse,
// or is no object, is returned as it came.
Json renameRavelRoot(const Json& ravel, const QString& oldTitle, const QString& newTitle) {
  const bool wasText = ravel.is_string();
  Json doc;
  if (wasText) {
    auto parsed = base::parseDocumentJson(base::toQt(ravel.get<std::string>()));
    if (!parsed) return ravel;
    doc = std::move(*parsed);
  } else {
    doc = ravel;
  }
  if (!doc.is_object()) return ravel;
  const QString old = oldTitle.trimmed();
  const std::string title = base::toStd(newTitle);
  auto retitle = [&](Json& node) {
    if (auto t = memberText(node, "text"); t && t->trimmed() == old) node["text"] = title;
    node["appBarTitle"] = title;
  };
  if (auto root = doc.find("rootNode"); root != doc.end() && root->is_object()) {
    Json node = *root;
    retitle(node);
    doc["rootNode"] = std::move(node);
    doc["appBarTitle"] = title;
  } else {
    // Without a "rootNode" object the document itself is the root node.
    retitle(doc);
  }
  return wasText ? Json(base::toStd(base::dumpJsonText(doc))) : doc;
}

QString conflictCopyTitle(const QString& nodeTitle, const std::optional<QString>& updatedAt, base::Timestamp now,
                          int copyNumber) {
  base::Timestamp at = now;
  if (updatedAt) {
    // A time that does not parse leaves `at` at `now`.
    if (auto parsed = base::Timestamp::parse(*updatedAt)) at = *parsed;
  }
  // Local wall-clock fields of the instant.
  const QString local = at.toLocalIso8601();  // YYYY-MM-DDTHH:MM:SS.mmm
  // The fields are cut by position: "2024-05-01T09:30:00.123" gives "05-01 09:30". A copy number
  // of 2 adds "，第2份" before the closing bracket.
  const QString stamp = local.mid(5, 2) + QLatin1Char('-') + local.mid(8, 2) + QLatin1Char(' ') + local.mid(11, 2) +
                        QLatin1Char(':') + local.mid(14, 2);
  QString title = nodeTitle + QStringLiteral("（另一台设备的版本 ") + stamp;
  if (copyNumber > 1) title += QStringLiteral("，第%1份").arg(copyNumber);
  return title + QStringLiteral("）");
}

QString noteSourceLabel(const QString& book, const QString& chapter, const QString& node) {
  // Both forms of the default chapter are left out, so they give the same label.
  const QString chapterPart = isDefaultChapter(chapter) ? QString() : QLatin1Char('/') + chapter;
  return QStringLiteral("我的笔记 - ") + book + chapterPart + QLatin1Char('/') + node;
}

namespace {

// Gathers strings only under the keys named here, at whatever depth their object lies; strings
// under other keys are passed over. A "ravel" text is taken as it stands, as JSON text.
void collectTexts(Json& value, QStringList& out) {
  if (value.is_array()) {
    for (Json& element : value) collectTexts(element, out);
    return;
  }
  if (!value.is_object()) return;
  auto nonEmptyText = [](const Json& v) { return v.is_string() && !v.get_ref<const std::string&>().empty(); };
  if (auto t = value.find("text"); t != value.end() && nonEmptyText(*t)) out << base::toQt(t->get<std::string>());
  // Runs before the keys are read, so the moved text is gathered as "vok", and before the loop
  // over the members, whose iterators the erase and insert could invalidate. A "vok" that already
  // has a value is kept and "dorv" stays where it is.
  if (auto d = value.find("dorv"); d != value.end() && !d->is_null()) {
    auto v = value.find("vok");
    if (v == value.end() || v->is_null()) {
      // Copied out first, as the erase ends the life of what `d` points to.
      Json moved = *d;
      value.erase("dorv");
      value["vok"] = std::move(moved);
    }
  }
  for (const char* key : {"vok", "tesk", "kivrel", "ravel"}) {
    if (auto it = value.find(key); it != value.end() && nonEmptyText(*it)) out << base::toQt(it->get<std::string>());
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& k = it.key();
    if (k == "text" || k == "vok" || k == "tesk" || k == "kivrel" || k == "ravel") continue;
    collectTexts(it.value(), out);
  }
}

}  // namespace

QString extractTextsFromRawContent(Json& record) {
  QStringList texts;
  collectTexts(record, texts);
  return texts.join(QLatin1Char('\n'));
}

bool isLargePayload(const Json& record) {
  try {
    if (!record.is_object()) return false;
    static const char* const kMediaKeys[] = {"image_data", "images", "attachments", "audio_data", "pdf_bytes"};
    bool anyMedia = false;
    for (const char* k : kMediaKeys) anyMedia = anyMedia || record.contains(k);
    // Media is looked for first, which spares printing the whole record. An empty "images" or
    // "attachments" list does not count, while the single-value keys count unless null.
    if (anyMedia) {
      for (const char* k : {"images", "attachments"}) {
        auto it = record.find(k);
        if (it != record.end() && it->is_array() && !it->empty()) return true;
      }
      for (const char* k : {"image_data", "audio_data", "pdf_bytes"}) {
        auto it = record.find(k);
        if (it != record.end() && !it->is_null()) return true;
      }
    }
    // Measured in UTF-16 units, not bytes: a Chinese character of three bytes counts 1. Exactly
    // 102400 units is not yet large.
    return utf16Length(record.dump(-1, ' ', false, Json::error_handler_t::replace)) > 102400;
  } catch (...) {
    // Whatever is thrown on the way gives the answer "not large".
    return false;
  }
}

}  // namespace hz::notes
