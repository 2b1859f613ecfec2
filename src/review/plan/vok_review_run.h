#pragma once

// One run through a subject's due association cards on the practice frame's run: the queue
// in its order, the current card, whether its answer is shown, and what a grade or a delete
// does to the queue. Each showing of a card is an item of the frame's run (a forgotten card
// shown again is a new one), and each grade a result of it, kept through the run's records.
#include "base/json.h"
#include "review/plan/review_content.h"
#include "review/plan/vok_scheduler.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace hz::base { class AsyncScope; }
namespace hz::practice { class PracticeRecords; class PracticeRun; }

namespace hz::review {

class VokReviewRun {
 public:
  using Shuffle = std::function<void(std::vector<base::Json>&)>;
  VokReviewRun();
  // The due cards of the entries at `nowMs`, in the order `shuffle` leaves them.
  VokReviewRun(const std::vector<ReviewNodeData>& entries, qint64 nowMs, const Shuffle& shuffle);
  ~VokReviewRun();
  VokReviewRun(VokReviewRun&& other) noexcept;
  VokReviewRun& operator=(VokReviewRun&& other) noexcept;

  // Where each grade is kept (the card's note); may be null.
  void setRecords(practice::PracticeRecords* records);
  const practice::PracticeRun& practice() const { return *run_; }
  // The card of one showing (an item id of the frame's run), as last graded; null if unknown.
  const base::Json* cardOf(const QString& showing) const;

  bool finished() const;
  // 1-based place of the current card and the queue's length (which grows when a card is
  // sent back).
  int position() const;
  int total() const;
  const base::Json* current() const;
  bool answerShown() const;
  void showAnswer();

  // Grades the current card at `nowMs` and moves on; a forgotten card comes again at the
  // end. Answers the graded card (to be written back), or nothing when it cannot be graded
  // (the card stays) or the run is over.
  std::optional<base::Json> grade(VokGrade grade, qint64 nowMs);
  // Takes the current card out of the queue.
  void removeCurrent();

 private:
  QString addShowing(base::Json card);

  std::unique_ptr<practice::PracticeRun> run_;
  std::map<QString, base::Json> cards_;  // by showing
  int showings_ = 0;
  // Last: its grades use the run.
  std::unique_ptr<base::AsyncScope> scope_;
};

}  // namespace hz::review
