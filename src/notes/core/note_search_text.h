#pragma once

// The text of a note that the library's search looks at, in one lower-cased piece per
// searched field. The note database indexes it as notes are written, so that a search reads
// only the notes that can match.
#include "notes/core/note_record.h"

#include <QString>
#include <QStringList>

#include <string_view>

namespace hz::notes {

// Each field in the index begins with the mark of the part of the note it comes from (a
// question's mark is followed by its position in the list and kFieldIndexEnd) and ends with
// kFieldEnd, so that a search finds which parts hold a query from the index alone. The marks
// are control characters no searched text holds (they are taken out of the texts).
inline constexpr char kFieldTitle = '\x01';
inline constexpr char kFieldMap = '\x02';       // a map topic of a record read as a map
inline constexpr char kFieldQuestion = '\x03';
inline constexpr char kFieldCard = '\x04';
inline constexpr char kFieldLooseMap = '\x05';  // a topic of a record without a map part
inline constexpr char kFieldIndexEnd = '\x1f';
inline constexpr char kFieldEnd = '\x1e';

// One field of the index's text, read back.
struct MarkedField {
  char mark = 0;
  int question = -1;       // a question's position in its list
  std::string_view text;   // UTF-8, lower-cased
};
// Calls `fn(MarkedField)` for every field of an index text (a chunk's).
template <class Fn>
void forEachMarkedField(std::string_view chunk, Fn&& fn) {
  while (!chunk.empty()) {
    const std::size_t end = chunk.find(kFieldEnd);
    std::string_view field = chunk.substr(0, end);
    chunk = end == std::string_view::npos ? std::string_view() : chunk.substr(end + 1);
    if (field.empty()) continue;
    MarkedField f{field.front(), -1, field.substr(1)};
    if (f.mark == kFieldQuestion) {
      const std::size_t stop = f.text.find(kFieldIndexEnd);
      if (stop == std::string_view::npos) continue;
      int position = 0;
      for (char c : f.text.substr(0, stop)) position = position * 10 + (c - '0');
      f.question = position;
      f.text = f.text.substr(stop + 1);
    }
    fn(f);
  }
}

// Lower-case as the search compares: every searched text and query go through this.
QString searchFold(const QString& text);

// The record's searched fields (map topics with their contents and annotations, floating
// topics included; the question list; the cards), lower-cased, empty ones left out, each
// with its mark. The search matches within one field.
QStringList searchableFields(const Json& record);

// The titles as searched fields, marked.
QStringList titleFields(const NoteAddress& address);

// The titles' and the record's fields without their marks, one per line: the text the index
// holds for a note.
QString searchableText(const NoteAddress& address, const Json& record);

// A part that is a JSON text or the value itself, decoded; null when it does not decode.
Json decodedPart(const Json& value);

// A JSON value as searched text: strings as they are, null as empty, other values printed.
QString valueText(const Json& value);

// The map a record opens as in the editor: its `ravel` part as it is when text, else as JSON;
// the whole record as JSON when it has no map part.
QString mapPartText(const Json& record);

}  // namespace hz::notes
