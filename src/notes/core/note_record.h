#pragma once

// The note record (one JSON object per note), its key scheme and the rules that read it.
#include "base/json_fwd.h"
#include "base/time.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hz::notes {

using base::Json;

// The named form of the default chapter; the empty title is the other form.
inline const QString kDefaultChapter = QStringLiteral("默认章节");

// The book of the Word notes (their chapter is empty).
inline const QString kWordNotesBook = QStringLiteral("Word笔记");

// Whether a chapter title is one of the two forms of the default chapter.
inline bool isDefaultChapter(const QString& chapter) { return chapter.isEmpty() || chapter == kDefaultChapter; }

// The three titles that address a note.
struct NoteAddress {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  friend bool operator==(const NoteAddress&, const NoteAddress&) = default;
};

// "mind_map_content_u_<scope>_".
QString scopedPrefix(const QString& scope);
// "mind_map_content_u_<scope>_<book>_<chapter>_<node>", titles verbatim.
QString generateKey(const QString& scope, const QString& book, const QString& chapter, const QString& node);
// The prefix of a book's keys ("…_<book>_"), or the scoped prefix without a book.
QString scopedKeyPrefix(const QString& scope, const std::optional<QString>& book = std::nullopt);
// "mind_map_content_<book>_<chapter>_<node>", the key from before account scopes.
QString legacyKey(const QString& book, const QString& chapter, const QString& node);
inline const QString kLegacyPrefix = QStringLiteral("mind_map_content_");
inline const QString kScopedRoot = QStringLiteral("mind_map_content_u_");
// Splits the rest of a scoped key at "_": book, chapter, then the node with its own "_".
// Nothing for another scope's key or fewer than three parts.
std::optional<NoteAddress> parseKey(const QString& scope, const QString& key);

// The current local time in the record's form ("2024-05-01T09:30:00.123[456]").
QString nowText();

// The compact JSON list of the seven user parts (empty, false and missing count as null).
QString userContentFingerprint(const Json& record);
// The same list as UTF-8 bytes (what its stored hash is taken of).
QByteArray userContentFingerprintUtf8(const Json& record);
bool sameUserContent(const Json& a, const Json& b);

// A text value that is neither empty nor "null" after trimming.
bool hasText(const Json& value);
// The record holds a mind map worth opening (never a tombstone).
bool hasValidMindMap(const Json& record);
// The record counts for the flashcard listings (tesk, flashcards or a map).
bool hasFlashcardOrMindMapData(const Json& record);
// The record counts for the quiz listings (kivrel or quiz text).
bool hasQuizData(const Json& record);
// `is_deleted` is the JSON true.
bool isTombstone(const Json& record);
// `sync_status` is the integer 1.
bool isPending(const Json& record);
// What a note's document part holds: nothing yet, a mind map, a Word document, or something
// no editor of the program reads.
enum class NoteDocumentShape { none, mindMap, wordDocument, other };
// The shape of a document text (a note's "ravel" as text).
NoteDocumentShape documentShapeOfText(const QString& text);
// The shape of a record's document part; a record of the oldest layout is a map itself.
NoteDocumentShape documentShapeOf(const Json& record);
// What a stored note of `book` is, as the kinds that open notes claim them: at most one
// holds; none for a note of a kind no editor reads.
bool isMindMapNote(const QString& book, const Json& record);
bool isWordNote(const QString& book, const Json& record);
bool isQuestionSetNote(const Json& record);
// For messages: "思维导图", "Word 笔记", or "其他类型的笔记".
QString documentShapeName(NoteDocumentShape shape);

// A member's value, null when missing (or when `obj` is not an object).
Json memberOrNull(const Json& obj, const char* key);
// A member as text: strings as they are, other scalars printed; nothing for missing/null.
std::optional<QString> memberText(const Json& obj, const char* key);

// The map document with its root retitled from `oldTitle` to `newTitle` (text in, text out;
// object in, object out); anything that is not a document comes back unchanged.
Json renameRavelRoot(const Json& ravel, const QString& oldTitle, const QString& newTitle);

// "<node>（另一台设备的版本 MM-DD HH:mm）" from the cloud version's time (now when missing or
// unreadable), in local time. `copyNumber` above 1 marks a further copy of the same minute.
QString conflictCopyTitle(const QString& nodeTitle, const std::optional<QString>& updatedAt, base::Timestamp now,
                          int copyNumber = 1);

// "我的笔记 - <book>[/<chapter>]/<node>", the label of a note in the assistant's index.
QString noteSourceLabel(const QString& book, const QString& chapter, const QString& node);

// Every text of the record, depth first, joined by line feeds; moves a `dorv` text to `vok`.
QString extractTextsFromRawContent(Json& record);

// The record carries media or is longer than 100 KiB as JSON text.
bool isLargePayload(const Json& record);

}  // namespace hz::notes
