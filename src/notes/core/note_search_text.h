#pragma once

// The text of a note that the library's search looks at, in one lower-cased piece per
// searched field. The note database indexes it as notes are written, so that a search reads
// only the notes that can match.
#include "notes/core/note_record.h"

#include <QString>

namespace hz::notes {

// Lower-case as the search compares: every searched text and query go through this.
QString searchFold(const QString& text);

// The record's searched fields (map topics with their contents and annotations, floating
// topics included; the question list; the cards), lower-cased, one per line. A query found
// in one of these fields is found in this text.
QString searchableBody(const Json& record);

// The titles followed by the body: what the index holds for a note.
QString searchableText(const NoteAddress& address, const QString& body);

// A part that is a JSON text or the value itself, decoded; null when it does not decode.
Json decodedPart(const Json& value);

// A JSON value as searched text: strings as they are, null as empty, other values printed.
QString valueText(const Json& value);

}  // namespace hz::notes
