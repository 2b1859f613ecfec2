#pragma once

// The library folders' book-wide changes to the question bank. Provided by the quiz area.
#include "base/task.h"

#include <QString>

namespace hz::seams {

// The question bank's book-wide changes that the library's folders make.
class QuizBookSeam {
 public:
  virtual ~QuizBookSeam() = default;
  virtual base::Task<> renameBookTitle(QString oldTitle, QString newTitle) = 0;
  virtual base::Task<> deleteBookTitle(QString bookTitle) = 0;
};

}  // namespace hz::seams
