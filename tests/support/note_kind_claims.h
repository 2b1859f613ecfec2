#pragma once

// The stored notes each kind claims, as the areas that own the kinds claim them (the map, the
// Word note, the question set), for pages tested without those areas.
#include "engine/ui/document_types.h"
#include "notes/core/note_record.h"

namespace hz::test {

inline void claimStoredNotes(engine::ui::DocumentTypeRegistry& types) {
  namespace kinds = engine::ui::note_kinds;
  using Request = engine::ui::NoteOpenRequest;
  types.addNoteClaim(kinds::kMindMap, [](const Request& r) { return notes::isMindMapNote(r.bookTitle, r.record); });
  types.addNoteClaim(kinds::kWordNote, [](const Request& r) { return notes::isWordNote(r.bookTitle, r.record); });
  types.addNoteClaim(kinds::kQuizSheet, [](const Request& r) { return notes::isQuestionSetNote(r.record); });
}

}  // namespace hz::test
