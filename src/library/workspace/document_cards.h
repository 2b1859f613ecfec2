#pragma once

// The workspace's document list over the account's card store: the cards stored for a
// document, the cards the card syntax finds in a scanned text, the card documents, and the
// text of Word files and Word notes that a scan reads.
#include "library/workspace/workspace_recents.h"

namespace hz::base { class Lane; }
namespace hz::flashcards { class FlashcardService; }

namespace hz::library {

class DocumentCards : public DocumentCardsSeam {
 public:
  // `reading`: where Word files are read; on this thread without.
  DocumentCards(flashcards::FlashcardService& cards, base::Lane* reading);

  base::Task<int> countCards(QString documentId) override;
  base::Json parseDocument(const QString& text, const QString& bookTitle, const QString& documentId,
                           const QString& title) override;
  base::Task<> syncDocCards(QString documentId, base::Json cards) override;
  base::Task<std::vector<CardDocument>> allDocuments() override;
  base::Task<QString> wordFileText(QString path) override;
  QString wordNoteText(const QString& stored) override;

 private:
  flashcards::FlashcardService& cards_;
  base::Lane* reading_;
};

}  // namespace hz::library
