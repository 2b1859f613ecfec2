/*
 * Keeps one open card document as a history of immutable steps and saves it through the card
 * service. The constructor seeds the history from a given document or the sample text, and
 * draftTextOf() turns a step into the text that CardDocStore::save() takes. After a save,
 * markSaved() matches that text back to a step, which isSaved() then compares with the current
 * one.
 */
#include "flashcards/core/card_document.h"

#include "flashcards/core/flashcard_service.h"

#include <utility>

namespace hz::flashcards {

CardDocument::CardDocument(const std::optional<FlashcardDoc>& doc, const QString& category, bool storedAtOpening,
                           base::Timestamp now, qint64 nowMs) {
  CardDocState opening;
  if (doc) {
    id_ = doc->id;
    category_ = doc->category;
    createdAt_ = doc->createdAt;
    storedAtOpening_ = storedAtOpening;
    opening.title = doc->title;
    opening.content = doc->content;
  } else {
    id_ = newCardDocId(nowMs);
    category_ = category;
    createdAt_ = now;
    opening.title = kUntitledDoc;
    opening.content = cardDocSampleText();
  }
  history_.reset(std::make_shared<const CardDocState>(std::move(opening)), true);
}

void CardDocument::record(CardDocState state) { history_.record(std::make_shared<const CardDocState>(std::move(state))); }

QString CardDocument::draftTextOf(const CardDocState& state) const {
  return cardDocDraftText({id_, state.title, category_, state.content});
}

// If the save read step 3 and typing has since made step 5, step 3 is marked and the document
// still counts as changed.
void CardDocument::markSaved(const QString& savedText, const State& read, const QString& readText) {
  // The saved step by identity: the one the save read (typing during the save made newer ones).
  if (read && readText == savedText) history_.markSaved(read);
  else if (const State now = current(); now && draftTextOf(*now) == savedText) history_.markSaved(now);
  else history_.markSaved(nullptr);
}

// An empty draft title keeps the current one, and the draft's id and category are ignored. Throws
// when the text is not a valid draft.
CardDocState CardDocument::withDraft(const QString& draftText) const {
  const CardDocDraft draft = readCardDocDraft(draftText);
  CardDocState next = *current();
  next.content = draft.content;
  if (!draft.title.isEmpty()) next.title = draft.title;
  next.caret = static_cast<int>(next.content.size());
  return next;
}

base::Task<std::optional<QString>> CardDocStore::load() { co_return std::nullopt; }

base::Task<std::optional<QString>> CardDocStore::save(QString json) {
  // The request is taken and cleared before saving starts, so it covers exactly one save, even one
  // that fails.
  const bool index = std::exchange(indexNext_, false);
  base::Task<std::optional<QString>> saving = saveCardDocDraft(cards_, std::move(json), createdAt_, index, lane_);
  co_return co_await std::move(saving);
}

}  // namespace hz::flashcards
