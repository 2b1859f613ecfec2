#pragma once

// The text of a note that the library's search looks at, in one lower-cased piece per
// searched field. The note database indexes it as notes are written, so that a search reads
// only the notes that can match.
#include "notes/core/note_record.h"

#include <QString>
#include <QStringList>

namespace hz::notes {

// Lower-case as the search compares: every searched text and query go through this.
QString searchFold(const QString& text);

// The record's searched fields (map topics with their contents and annotations, floating
// topics included; the question list; the cards), lower-cased, empty ones left out. The
// search matches within one field.
QStringList searchableFields(const Json& record);

// The titles as searched fields.
QStringList titleFields(const NoteAddress& address);

// The titles' and the record's fields, one per line: what the index holds for a note.
QString searchableText(const NoteAddress& address, const Json& record);

// A part that is a JSON text or the value itself, decoded; null when it does not decode.
Json decodedPart(const Json& value);

// A JSON value as searched text: strings as they are, null as empty, other values printed.
QString valueText(const Json& value);

// The map a record opens as in the editor: its `ravel` part as it is when text, else as JSON;
// the whole record as JSON when it has no map part.
QString mapPartText(const Json& record);

}  // namespace hz::notes
