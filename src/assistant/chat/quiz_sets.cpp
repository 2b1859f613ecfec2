/*
 * Keeps the bank's record of a question set in step with its questions, updating a known set or
 * inserting a new one.
 */
#include "assistant/chat/quiz_sets.h"

#include "quiz/core/quiz_service.h"

namespace hz::assistant {

void recordQuizSet(quiz::QuizService& bank, const std::optional<quiz::AiCollection>& existing, const QString& id,
                   const QString& book, const QString& chapter, const QString& node, int count, qint64 createdAt) {
  // A known set keeps its id, name and place; the other arguments are ignored. The count is the
  // set's total, not an increment.
  if (existing) {
    bank.updateCollectionCount(existing->id, count);
    return;
  }
  quiz::AiCollection c;
  c.id = id;
  c.type = quiz::kSetQuiz;
  c.name = node;
  c.bookTitle = book;
  c.chapterTitle = chapter;
  c.nodeTitle = node;
  c.count = count;
  c.createdAt = createdAt;
  bank.insertCollection(c);
}

}  // namespace hz::assistant
