#pragma once

#include "base/task.h"
#include "practice/core/practice_clock.h"
#include "practice/core/practice_ports.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::practice {

// One run through a list of items, with no widgets: a question paper, a card review, a
// picture bank's or a trainer's session. Items are known by id (the page keeps what they
// hold); the run keeps where the learner is, whether the current answer is revealed, the
// answers being formed (picks) and marked items, the graded results with their saving
// through the records port and the mistakes port, and a countdown on an injected clock.
//
// Per-item state stays with the id when the list changes (a wrong-answer review, a removed
// item), so a page can narrow or extend the list without losing it.
class PracticeRun : public QObject {
  Q_OBJECT
 public:
  explicit PracticeRun(PracticeClock clock = {}, QObject* parent = nullptr);
  ~PracticeRun() override;

  // The ports results go through; either may be null (kept in the run only / no mistake book).
  void setRecords(PracticeRecords* records) { records_ = records; }
  void setMistakes(PracticeMistakes* mistakes) { mistakes_ = mistakes; }

  // ---- Items and where the learner is ----
  // The items in order; the index is clamped into the list (0 for an empty one).
  void setItems(QStringList ids, int index = 0);
  const QStringList& ids() const { return ids_; }
  int size() const { return static_cast<int>(ids_.size()); }
  bool isEmpty() const { return ids_.isEmpty(); }
  int index() const { return index_; }
  // Past the last item: the run is through (a card review's end).
  bool isFinished() const { return index_ >= size(); }
  // The current item's id; empty when the run is empty or through.
  QString currentId() const { return isFinished() || index_ < 0 ? QString() : ids_[index_]; }
  // Moves to an item of the list; false when out of range or already there.
  bool goTo(int index);
  bool next() { return goTo(index_ + 1); }
  bool previous() { return goTo(index_ - 1); }
  // Moves one on, also past the last item.
  void advance();
  // The item again at the end (a forgotten card comes back).
  void append(const QString& id);
  // Takes an item out; the index stays on the item after it (the last one at the end).
  // False when it was not in the list.
  bool remove(const QString& id);

  // ---- Reveal ----
  bool isRevealed() const { return revealed_; }
  void reveal();
  void conceal();

  // ---- Answers being formed ----
  QStringList picks(const QString& id) const { return picks_.value(id); }
  bool hasPicks(const QString& id) const { return picks_.contains(id); }
  // Sets or toggles one pick; an item left with none has no picks.
  void setPick(const QString& id, const QString& pick);
  void togglePick(const QString& id, const QString& pick);
  void clearPicks(const QString& id);
  void clearAllPicks();
  // The picks in order, joined ("AC").
  QString joinedPicks(const QString& id) const;
  // Items of the list with picks.
  int pickedCount() const;

  // ---- Marks (flags for a second look) ----
  bool isMarked(const QString& id) const { return marked_.contains(id); }
  void toggleMark(const QString& id);
  int markedCount() const;

  // ---- Grading ----
  const PracticeResult* resultOf(const QString& id) const;
  // Items of the list graded, graded correct, graded wrong.
  int gradedCount() const;
  int correctCount() const;
  int wrongCount() const;
  bool isGrading() const { return grading_; }
  // Grades an item: the result counts at once, is kept through the records port, and a
  // wrong one then goes to the mistakes port. A failed save takes the result back (the one
  // before, if any) and answers false; so does a grade asked while another is saving.
  // A result without a time gets the clock's.
  base::Task<bool> grade(PracticeResult result);
  // Results known from before (read from a store), set without saving.
  void restoreResult(PracticeResult result);

  // ---- Time ----
  qint64 now() const { return clock_.nowMs(); }
  // A countdown of whole seconds: each tick takes one off and adds one to the elapsed time;
  // the tick after it reached zero stops it and says the time is up.
  void startCountdown(int seconds);
  // Ticks again after a stop, from where it stood.
  void resumeTimer();
  void stopTimer();
  bool timerRunning() const { return static_cast<bool>(stopTicking_); }
  int remainingSeconds() const { return remaining_; }
  int elapsedSeconds() const { return elapsed_; }

 Q_SIGNALS:
  void indexChanged(int index);
  void revealedChanged(bool revealed);
  // A grade began saving (true) or settled (false).
  void gradingChanged(bool grading);
  // A result was kept (after its save).
  void graded(const hz::practice::PracticeResult& result);
  void ticked();
  void timeUp();

 private:
  void onTick();

  PracticeClock clock_;
  PracticeRecords* records_ = nullptr;
  PracticeMistakes* mistakes_ = nullptr;
  QStringList ids_;
  int index_ = 0;
  bool revealed_ = false;
  QHash<QString, QStringList> picks_;
  QSet<QString> marked_;
  QHash<QString, PracticeResult> results_;
  bool grading_ = false;
  int remaining_ = 0;
  int elapsed_ = 0;
  std::function<void()> stopTicking_;
};

// A grade whose answer the caller does not wait for (it reads the run after): for spawning.
base::Task<> gradeUnawaited(PracticeRun& run, PracticeResult result);

}  // namespace hz::practice
