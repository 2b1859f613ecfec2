/*
 * Runs a review session by keeping the cards in a map under showing ids while the practice run
 * holds only the ids and the current place. Grading reschedules the stored card, queues a
 * forgotten one again, hands the result to a task in the scope and advances. Those tasks refer to
 * the run, so the scope has to be closed or destroyed before the run is.
 */
#include "review/plan/vok_review_run.h"

#include "base/async_scope.h"
#include "practice/core/practice_run.h"

namespace hz::review {

namespace {

// Indexed by the numeric value of VokGrade, so the order here must follow that enum.
const char* const kGradeNames[] = {"forgot", "hard", "good", "easy"};

}  // namespace

VokReviewRun::VokReviewRun()
    : run_(std::make_unique<practice::PracticeRun>()),
      scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[VokReviewRun] ")))) {}

VokReviewRun::VokReviewRun(const std::vector<ReviewNodeData>& entries, qint64 nowMs, const Shuffle& shuffle) : VokReviewRun() {
  std::vector<base::Json> queue;
  for (const ReviewNodeData& e : entries)
    for (base::Json& card : dueVokCards(e.content, e.chapterTitle, e.nodeTitle, nowMs)) queue.push_back(std::move(card));
  // Shuffling comes before ids are given out, so the ids "0", "1", "2" follow the order in which
  // the cards are shown.
  if (shuffle) shuffle(queue);
  QStringList ids;
  for (base::Json& card : queue) ids << addShowing(std::move(card));
  run_->setItems(std::move(ids));
}

VokReviewRun::~VokReviewRun() {
  // scope_ is null in an object that was moved from.
  if (scope_) scope_->close();
}

// The run stays at its heap address, so grade tasks that refer to it remain valid after the move.
// The source is left with a null run_ and can only be destroyed or assigned to.
VokReviewRun::VokReviewRun(VokReviewRun&& other) noexcept
    : run_(std::move(other.run_)), cards_(std::move(other.cards_)), showings_(other.showings_), scope_(std::move(other.scope_)) {}

VokReviewRun& VokReviewRun::operator=(VokReviewRun&& other) noexcept {
  if (this == &other) return *this;
  // Nothing of the run it replaces may resume.
  if (scope_) scope_->close();
  scope_ = std::move(other.scope_);
  run_ = std::move(other.run_);
  cards_ = std::move(other.cards_);
  showings_ = other.showings_;
  return *this;
}

void VokReviewRun::setRecords(practice::PracticeRecords* records) { run_->setRecords(records); }

QString VokReviewRun::addShowing(base::Json card) {
  // Ids are never reused: with three cards queued, the first one forgotten returns as "3", and
  // cardOf still finds its earlier showing under "0".
  const QString id = QString::number(showings_++);
  cards_[id] = std::move(card);
  return id;
}

const base::Json* VokReviewRun::cardOf(const QString& showing) const {
  const auto it = cards_.find(showing);
  return it == cards_.end() ? nullptr : &it->second;
}

bool VokReviewRun::finished() const { return run_->isFinished(); }
int VokReviewRun::position() const { return run_->index() + 1; }
int VokReviewRun::total() const { return run_->size(); }
const base::Json* VokReviewRun::current() const { return finished() ? nullptr : cardOf(run_->currentId()); }
bool VokReviewRun::answerShown() const { return run_->isRevealed(); }
void VokReviewRun::showAnswer() { run_->reveal(); }

std::optional<base::Json> VokReviewRun::grade(VokGrade g, qint64 nowMs) {
  if (finished()) return std::nullopt;
  const QString showing = run_->currentId();
  base::Json& card = cards_[showing];
  const auto schedule = vokScheduleOf(card);
  // Returns before anything is changed, so a card without a readable schedule stays current.
  if (!schedule) return std::nullopt;
  writeVokSchedule(card, gradeVok(*schedule, g, nowMs));
  base::Json graded = card;
  // Appended before the advance below, so that forgetting the last card leaves the run another
  // item to move to.
  if (g == VokGrade::forgot) run_->append(addShowing(graded));
  practice::PracticeResult result;
  result.itemId = showing;
  result.given = QString::fromLatin1(kGradeNames[static_cast<int>(g)]);
  result.grade = static_cast<int>(g);
  result.correct = g != VokGrade::forgot;
  result.atMs = nowMs;
  scope_->spawn(practice::gradeUnawaited(*run_, std::move(result)));
  run_->advance();
  return graded;
}

void VokReviewRun::removeCurrent() {
  if (finished()) return;
  const QString showing = run_->currentId();
  // The frame's run stays on a last item taken out; the queue then is through.
  const bool wasLast = run_->index() == run_->size() - 1;
  run_->remove(showing);
  if (wasLast && !run_->isEmpty()) run_->advance();
  // Hides the answer again, so that the card moving into this place does not start with it shown.
  run_->conceal();
}

}  // namespace hz::review
