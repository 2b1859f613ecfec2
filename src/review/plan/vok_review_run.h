#pragma once

// One run through a subject's due association cards: the queue in its order, the current
// card, whether its answer is shown, and what a grade or a delete does to the queue. Kept
// apart from any page, so the review can move onto another frame.
#include "base/json.h"
#include "review/plan/review_content.h"
#include "review/plan/vok_scheduler.h"

#include <functional>
#include <optional>
#include <vector>

namespace hz::review {

class VokReviewRun {
 public:
  using Shuffle = std::function<void(std::vector<base::Json>&)>;
  VokReviewRun() = default;
  // The due cards of the entries at `nowMs`, in the order `shuffle` leaves them.
  VokReviewRun(const std::vector<ReviewNodeData>& entries, qint64 nowMs, const Shuffle& shuffle);

  bool finished() const { return index_ >= queue_.size(); }
  // 1-based place of the current card and the queue's length (which grows when a card is
  // sent back).
  int position() const { return static_cast<int>(index_) + 1; }
  int total() const { return static_cast<int>(queue_.size()); }
  const base::Json* current() const { return finished() ? nullptr : &queue_[index_]; }
  bool answerShown() const { return answerShown_; }
  void showAnswer() { answerShown_ = !finished(); }

  // Grades the current card at `nowMs` and moves on; a forgotten card comes again at the
  // end. Answers the graded card (to be written back), or nothing when it cannot be graded
  // (the card stays) or the run is over.
  std::optional<base::Json> grade(VokGrade grade, qint64 nowMs);
  // Takes the current card out of the queue.
  void removeCurrent();

 private:
  std::vector<base::Json> queue_;
  size_t index_ = 0;
  bool answerShown_ = false;
};

}  // namespace hz::review
