#pragma once

// What the review area asks of the card store: how many cards it holds and are due today, how many of a
// subject's cards are in the review plan, note by note, and putting a note's cards into the
// plan or taking them out. The flashcard area provides it.
#include "base/task.h"

#include <QString>

#include <map>

namespace hz::seams {

class CardReviewPlanSeam {
 public:
  virtual ~CardReviewPlanSeam() = default;
  virtual int totalCardCount() = 0;
  // Today's queue under the daily limit.
  virtual int todayQueueCount() = 0;
  // The number of cards in the review plan by note title (card documents by their title).
  virtual std::map<QString, int> nodeInReviewCounts(const QString& subject) = 0;
  // Brings the note's cards into the store first when adding; the cards in the wanted state
  // afterwards. Throws when the store fails.
  virtual base::Task<int> setNoteInReview(QString subject, QString chapter, QString title, bool add) = 0;
};

}  // namespace hz::seams
