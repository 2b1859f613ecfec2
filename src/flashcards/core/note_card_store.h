#pragma once

// The cards made from a note-backed map, kept by one set of rules whichever page opened the
// map: merged into the note's card part ("tesk") so that a card made again keeps what was
// learned, and put into the card store under the note's titles.
#include "base/json.h"
#include "notes/core/note_record.h"
#include "seams/core/map_card_store.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hz::engine { class Engine; }
namespace hz::notes {
class NoteDocumentStore;
class StorageService;
}  // namespace hz::notes

namespace hz::flashcards {

class FlashcardService;

// Generated cards merged with the note's earlier ones (`stored`: a list, or text holding one):
// a card whose front matches an earlier card takes that card's id and schedule; earlier cards
// the new list does not name stay after the new ones, review state and all. Throws when
// `generated` is not a JSON list.
base::Json mergeGeneratedCards(const base::Json& stored, const QString& generated, qint64 nowMs);

// The card part of one note. A save keeps every other part of the note; when the note is
// not stored here (found in the cloud, or gone meanwhile) it takes the other parts of the
// record the map was opened with, so nothing of the note is lost.
class NoteCardStore : public seams::MapCardStore {
 public:
  using Where = std::function<notes::NoteAddress()>;
  NoteCardStore(notes::StorageService& store, FlashcardService* cards, Where where, std::optional<base::Json> opened,
                std::function<qint64()> nowMs);

  base::Task<std::optional<QString>> save(QString cardsJson) override;

 private:
  notes::StorageService& store_;
  FlashcardService* cards_;
  Where where_;
  std::optional<base::Json> opened_;
  std::function<qint64()> nowMs_;
};

// The window's note card stores: what its openers give the editors of note-backed maps.
class NoteCardStores {
 public:
  // `cards` may be null: the cards then stay in the note alone.
  NoteCardStores(notes::StorageService& store, FlashcardService* cards, std::function<qint64()> nowMs = {});

  // The window's, or null in an engine without the notes.
  static NoteCardStores* of(engine::Engine& engine);

  // The cards of the note a map is stored in; they follow the note when a save of the map
  // renames it.
  std::shared_ptr<NoteCardStore> open(std::shared_ptr<const notes::NoteDocumentStore> map,
                                      std::optional<base::Json> opened = {});
  std::shared_ptr<NoteCardStore> open(notes::NoteAddress address, std::optional<base::Json> opened = {});

 private:
  notes::StorageService& store_;
  FlashcardService* cards_;
  std::function<qint64()> nowMs_;
};

}  // namespace hz::flashcards
