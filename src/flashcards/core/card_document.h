#pragma once

// The open card document as the editor edits it: which document it is, its history of steps
// (what the title and the text hold, and where the caret stood) with the step the store
// holds, and the store it is saved to. UI-free; the editor's text module types into it.
#include "base/task.h"
#include "base/time.h"
#include "editing/core/document_store.h"
#include "editing/core/snapshot_history.h"
#include "flashcards/core/card_doc_editing.h"
#include "flashcards/core/flashcard_doc.h"

#include <QString>

#include <memory>
#include <optional>

namespace hz::base { class Lane; }

namespace hz::flashcards {

class FlashcardService;

class CardDocument {
 public:
  static constexpr int kHistoryLimit = 200;
  using State = std::shared_ptr<const CardDocState>;

  // A stored (or given) document, or a new one in `category` made at `nowMs` with the sample text.
  CardDocument(const std::optional<FlashcardDoc>& doc, const QString& category, bool storedAtOpening, base::Timestamp now,
               qint64 nowMs);

  const QString& id() const { return id_; }
  const QString& category() const { return category_; }
  base::Timestamp createdAt() const { return createdAt_; }
  // The card store held the document when it was opened.
  bool storedAtOpening() const { return storedAtOpening_; }

  // --- the history
  State current() const { return history_.current(); }
  // Another step; it becomes the current one.
  void record(CardDocState state);
  State undo() { return history_.undo(); }
  State redo() { return history_.redo(); }
  bool canUndo() const { return history_.canUndo(); }
  bool canRedo() const { return history_.canRedo(); }
  // The current step is the one the store holds.
  bool isSaved() const { return history_.isSaved(history_.current()); }

  // --- its stored form
  // The draft text (what is stored and kept as a crash draft) of a state of this document.
  QString draftTextOf(const CardDocState& state) const;
  QString recordedText() const { return draftTextOf(*current()); }
  // The store now holds `savedText`: the step it was read from when `read` is that step's
  // text (typing during the save made newer ones), else the current step when it matches,
  // else none.
  void markSaved(const QString& savedText, const State& read, const QString& readText);
  // The current step with a draft's (or a stored version's) title and text, the caret at its end.
  CardDocState withDraft(const QString& draftText) const;
  // The current step is the stored one (a newer stored version was loaded).
  void adoptCurrent() { history_.markSaved(history_.current()); }

 private:
  QString id_;
  QString category_;
  base::Timestamp createdAt_;
  bool storedAtOpening_ = false;
  editing::SnapshotHistory<CardDocState> history_{kHistoryLimit};
};

// A card document in the card store. The save that leaving makes also indexes the document's
// mirror note for search (indexNextSave).
class CardDocStore : public editing::DocumentStore {
 public:
  CardDocStore(FlashcardService& cards, base::Timestamp createdAt, base::Lane* lane)
      : cards_(cards), createdAt_(createdAt), lane_(lane) {}
  base::Task<std::optional<QString>> load() override;
  base::Task<std::optional<QString>> save(QString json) override;
  void indexNextSave() { indexNext_ = true; }

 private:
  FlashcardService& cards_;
  base::Timestamp createdAt_;
  base::Lane* lane_;
  bool indexNext_ = false;
};

}  // namespace hz::flashcards
