#pragma once

// The note store's steps on the account's flashcards. Provided by the flashcards area; while
// it is not, the note store skips them and logs why.
#include "base/task.h"

#include <QString>

namespace hz::seams {

// The account's flashcard database.
class FlashcardStoreSeam {
 public:
  virtual ~FlashcardStoreSeam() = default;
  // Removes the mind-map cards of a note (tombstones, then the upload of the snapshot).
  virtual base::Task<> deleteMapCards(QString bookTitle, QString nodeTitle) = 0;
  virtual base::Task<> renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) = 0;
  // Merges the local cards with the account's cloud snapshot once.
  virtual base::Task<bool> syncWithCloud() = 0;
};

}  // namespace hz::seams
