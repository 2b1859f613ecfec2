/*
 * Holds the state of one practice run: an ordered list of ids with a position, and picks, marks
 * and results stored by id. The counts walk ids_, so what is kept for an id outside the list does
 * not count. grade enters a result at once, waits for records_ to save it and takes it back on
 * failure. The countdown runs separately, on ticks from clock_.
 */
#include "practice/core/practice_run.h"

#include "base/log.h"

#include <algorithm>

namespace hz::practice {

PracticeRun::PracticeRun(PracticeClock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {}

// The tick callback captures this, so ticking must end before the run is gone, whoever owns the
// ticker.
PracticeRun::~PracticeRun() { stopTimer(); }

void PracticeRun::setItems(QStringList ids, int index) {
  ids_ = std::move(ids);
  const int before = index_;
  // The empty list is handled apart because std::clamp needs a lower bound no greater than the
  // upper one, which would be -1. With three ids, index 7 becomes 2.
  index_ = ids_.isEmpty() ? 0 : std::clamp(index, 0, size() - 1);
  revealed_ = false;
  if (index_ != before) Q_EMIT indexChanged(index_);
}

bool PracticeRun::goTo(int index) {
  if (index < 0 || index >= size() || index == index_) return false;
  index_ = index;
  conceal();
  Q_EMIT indexChanged(index_);
  return true;
}

void PracticeRun::advance() {
  // Unlike goTo, this may step one past the last item: with three items the index goes from 2 to 3
  // and stays there.
  if (index_ >= size()) return;
  ++index_;
  conceal();
  Q_EMIT indexChanged(index_);
}

void PracticeRun::append(const QString& id) { ids_.append(id); }

bool PracticeRun::remove(const QString& id) {
  const qsizetype at = ids_.indexOf(id);
  if (at < 0) return false;
  ids_.removeAt(at);
  const int before = index_;
  // Keeps the position on the same item: in a, b, c at index 2, removing a gives index 1, still c.
  if (at < index_) --index_;
  if (!ids_.isEmpty()) index_ = std::min(index_, size() - 1);
  else index_ = 0;
  if (index_ != before) Q_EMIT indexChanged(index_);
  return true;
}

void PracticeRun::reveal() {
  if (revealed_ || currentId().isEmpty()) return;
  revealed_ = true;
  Q_EMIT revealedChanged(true);
}

void PracticeRun::conceal() {
  if (!revealed_) return;
  revealed_ = false;
  Q_EMIT revealedChanged(false);
}

void PracticeRun::setPick(const QString& id, const QString& pick) { picks_.insert(id, QStringList{pick}); }

void PracticeRun::togglePick(const QString& id, const QString& pick) {
  QStringList& list = picks_[id];
  if (list.contains(pick)) list.removeAll(pick);
  else list.append(pick);
  // The lookup above creates an entry for a new id, and pickedCount counts entries, so an empty
  // list must not stay.
  if (list.isEmpty()) picks_.remove(id);
}

void PracticeRun::clearPicks(const QString& id) { picks_.remove(id); }

void PracticeRun::clearAllPicks() { picks_.clear(); }

QString PracticeRun::joinedPicks(const QString& id) const {
  QStringList list = picks_.value(id);
  // Sorted so that the order of picking does not matter: C then A gives "AC".
  list.sort();
  return list.join(QString());
}

int PracticeRun::pickedCount() const {
  return static_cast<int>(std::count_if(ids_.begin(), ids_.end(), [this](const QString& id) { return picks_.contains(id); }));
}

void PracticeRun::toggleMark(const QString& id) {
  if (marked_.contains(id)) marked_.remove(id);
  else marked_.insert(id);
}

int PracticeRun::markedCount() const {
  return static_cast<int>(std::count_if(ids_.begin(), ids_.end(), [this](const QString& id) { return marked_.contains(id); }));
}

const PracticeResult* PracticeRun::resultOf(const QString& id) const {
  const auto it = results_.constFind(id);
  return it == results_.constEnd() ? nullptr : &*it;
}

int PracticeRun::gradedCount() const {
  return static_cast<int>(std::count_if(ids_.begin(), ids_.end(), [this](const QString& id) { return results_.contains(id); }));
}

int PracticeRun::correctCount() const {
  return static_cast<int>(std::count_if(ids_.begin(), ids_.end(), [this](const QString& id) {
    const PracticeResult* r = resultOf(id);
    return r && r->correct;
  }));
}

int PracticeRun::wrongCount() const {
  return static_cast<int>(std::count_if(ids_.begin(), ids_.end(), [this](const QString& id) {
    const PracticeResult* r = resultOf(id);
    return r && !r->correct;
  }));
}

// Enters a result without saving it, noting a mistake or sending graded.
void PracticeRun::restoreResult(PracticeResult result) { results_.insert(result.itemId, std::move(result)); }

base::Task<bool> PracticeRun::grade(PracticeResult result) {
  // One grading at a time: a call made while another is being saved stores nothing and answers
  // false.
  if (grading_) co_return false;
  if (result.atMs == 0) result.atMs = now();
  const QString id = result.itemId;
  // The earlier result is copied first, so that a failed save of a new grade restores it instead
  // of leaving the item ungraded.
  const std::optional<PracticeResult> before =
      results_.contains(id) ? std::optional<PracticeResult>(results_.value(id)) : std::nullopt;
  results_.insert(id, result);
  grading_ = true;
  Q_EMIT gradingChanged(true);
  bool saved = true;
  if (records_) {
    try {
      base::Task<> saving = records_->save(result);
      co_await std::move(saving);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[PracticeRun] result not kept: ") + QString::fromUtf8(e.what()));
      saved = false;
    } catch (...) {
      saved = false;
    }
  }
  grading_ = false;
  Q_EMIT gradingChanged(false);
  if (!saved) {
    if (before) results_.insert(id, *before);
    else results_.remove(id);
    co_return false;
  }
  if (!result.correct && mistakes_) mistakes_->noteMistake(result);
  Q_EMIT graded(result);
  co_return true;
}

void PracticeRun::startCountdown(int seconds) {
  stopTimer();
  remaining_ = std::max(0, seconds);
  elapsed_ = 0;
  resumeTimer();
}

void PracticeRun::resumeTimer() {
  // Ticking already runs; a second ticker would count each second twice.
  if (stopTicking_) return;
  stopTicking_ = clock_.startTicking(this, [this] { onTick(); });
}

void PracticeRun::stopTimer() {
  if (!stopTicking_) return;
  // The member is emptied before the call, so a nested stopTimer finds nothing to stop and a late
  // tick is ignored by onTick.
  auto stop = std::move(stopTicking_);
  stopTicking_ = nullptr;
  stop();
}

void PracticeRun::onTick() {
  if (!stopTicking_) return;
  // Zero is shown for one tick before time is up: a countdown of 2 ticks to 1, then 0, and the
  // third tick sends timeUp. Ticking is stopped first, so a slot may start a new countdown.
  if (remaining_ < 1) {
    stopTimer();
    Q_EMIT timeUp();
    return;
  }
  --remaining_;
  ++elapsed_;
  Q_EMIT ticked();
}

// Takes the result by value, as the coroutine may outlast the caller's copy; `run` is a reference
// and must live until the grading ends.
base::Task<> gradeUnawaited(PracticeRun& run, PracticeResult result) {
  base::Task<bool> grading = run.grade(std::move(result));
  (void)co_await std::move(grading);
}

}  // namespace hz::practice
