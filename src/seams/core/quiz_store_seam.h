#pragma once

// The note store's steps on the account's question bank. Provided by the quiz area; while it
// is not, the note store skips them and logs why.
#include "base/task.h"

#include <QString>

namespace hz::seams {

// The account's question bank.
class QuizStoreSeam {
 public:
  virtual ~QuizStoreSeam() = default;
  virtual base::Task<> renameNodeTitle(QString bookTitle, QString newNodeTitle, QString oldNodeTitle) = 0;
  virtual base::Task<bool> syncWithCloud() = 0;
};

}  // namespace hz::seams
