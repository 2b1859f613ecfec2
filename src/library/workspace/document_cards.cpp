/*
 * Bridges the document list to the card store and the Word reader. Counting, syncing and listing
 * go straight to the store with no wait of their own; reading a Word file is the one call that
 * awaits work on another lane. Text from the Word methods can be handed to the card parser, whose
 * JSON array is the form the sync takes back.
 */
#include "library/workspace/document_cards.h"

#include "base/await.h"
#include "base/json.h"
#include "base/json_depth.h"
#include "base/lanes.h"
#include "document/core/docx_reader.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_service.h"

namespace hz::library {

DocumentCards::DocumentCards(flashcards::FlashcardService& cards, base::Lane* reading) : cards_(cards), reading_(reading) {}

base::Task<int> DocumentCards::countCards(QString documentId) {
  co_return static_cast<int>(cards_.getCardsByDocId(documentId).size());
}

base::Json DocumentCards::parseDocument(const QString& text, const QString& bookTitle, const QString& documentId,
                                        const QString& title) {
  base::Json out = base::Json::array();
  // now() is read once per call, so one scan works with a single time; nothing is stored here.
  for (const review::RecallItem& card : flashcards::parseDocument(text, bookTitle, documentId, title, cards_.now()))
    out.push_back(card.toJson());
  return out;
}

base::Task<> DocumentCards::syncDocCards(QString documentId, base::Json cards) {
  std::vector<review::RecallItem> items;
  // Anything but an array counts as an empty list, and the store is still called with it.
  if (cards.is_array()) {
    for (const base::Json& c : cards) items.push_back(review::RecallItem::fromJson(c));
  }
  cards_.syncDocCards(documentId, items);
  co_return;
}

base::Task<std::vector<DocumentCards::CardDocument>> DocumentCards::allDocuments() {
  std::vector<CardDocument> out;
  for (const flashcards::FlashcardDoc& d : cards_.getAllDocs())
    out.push_back({d.id, d.title, d.category, d.updatedAt.millis(), d.cardCount, static_cast<qint64>(d.content.size())});
  co_return out;
}

base::Task<QString> DocumentCards::wordFileText(QString path) {
  // A large file is read off the window's thread.
  QFuture<QString> reading = base::runOn(reading_, [path]() -> QString {
    try {
      return document::DocxParserService::parseDocxFile(path).toPlainText();
    } catch (...) {
      return {};  // gone since it was listed, or not a Word file: no text, no cards
    }
  });
  co_return co_await base::waitFor(std::move(reading));
}

// Text that is not a JSON object comes back unchanged: a note holding plain "123" is returned as
// "123".
QString DocumentCards::wordNoteText(const QString& stored) {
  const std::optional<base::Json> json = base::parseDocumentJson(stored.toUtf8());
  if (!json || !json->is_object()) return stored;
  try {
    return document::DocxDocument::fromJson(*json).toPlainText();
  } catch (...) {
    return stored;
  }
}

}  // namespace hz::library
