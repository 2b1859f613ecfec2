#pragma once

#include "base/task.h"

#include <QString>

namespace hz::practice {

// One graded answer of a run.
struct PracticeResult {
  QString itemId;
  QString given;       // what was answered: option labels, a grade's name, a typed text
  bool correct = false;
  int grade = -1;      // on the page's own scale (a card's four grades: 0..3); -1: none
  qint64 atMs = 0;     // when, on the run's clock
};

// Where a run's results are kept (the question bank, the card store, a trainer's state).
// `save` throws when the result could not be kept; the run then takes it back.
class PracticeRecords {
 public:
  virtual ~PracticeRecords() = default;
  virtual base::Task<> save(PracticeResult result) = 0;
};

// Where a run's wrong answers go (the mistake book of the area), once each is kept.
class PracticeMistakes {
 public:
  virtual ~PracticeMistakes() = default;
  virtual void noteMistake(const PracticeResult& result) = 0;
};

}  // namespace hz::practice
