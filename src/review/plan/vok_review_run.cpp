#include "review/plan/vok_review_run.h"

namespace hz::review {

VokReviewRun::VokReviewRun(const std::vector<ReviewNodeData>& entries, qint64 nowMs, const Shuffle& shuffle) {
  for (const ReviewNodeData& e : entries)
    for (base::Json& card : dueVokCards(e.content, e.chapterTitle, e.nodeTitle, nowMs)) queue_.push_back(std::move(card));
  if (shuffle) shuffle(queue_);
}

std::optional<base::Json> VokReviewRun::grade(VokGrade g, qint64 nowMs) {
  if (finished()) return std::nullopt;
  base::Json& card = queue_[index_];
  const auto schedule = vokScheduleOf(card);
  if (!schedule) return std::nullopt;
  writeVokSchedule(card, gradeVok(*schedule, g, nowMs));
  base::Json graded = card;
  if (g == VokGrade::forgot) queue_.push_back(graded);
  ++index_;
  answerShown_ = false;
  return graded;
}

void VokReviewRun::removeCurrent() {
  if (finished()) return;
  queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(index_));
  answerShown_ = false;
}

}  // namespace hz::review
