#pragma once

// What the 复习 tab reaches of the question bank's pages, which build above it. Provided by
// the quiz pages of a window.
#include "base/task.h"

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace hz::seams {

class QuestionBankEntrySeam {
 public:
  virtual ~QuestionBankEntrySeam() = default;
  // Every mistake of the bank and the trainers, for the badge.
  virtual base::Task<int> countAllMistakes() = 0;
  virtual base::Task<int> countFavorites() = 0;
  // Opens the favourite questions in the player over `from` under `title` and returns the
  // page; nullptr when there are none.
  virtual base::Task<QWidget*> playFavorites(QWidget* from, QString title) = 0;
  // The mock licensing exam's dialog over `from`.
  virtual void showMockExam(QWidget* from) = 0;
  // Runs `changed` while `context` lives whenever the counts may have changed without a page
  // of this window (rows merged from the account's other computer).
  virtual void watchCounts(QObject* context, std::function<void()> changed) = 0;
};

}  // namespace hz::seams
