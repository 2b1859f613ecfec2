/*
 * Counts down by one per tick() while active and not paused, emitting changed() whenever a call
 * alters what is shown.
 */
#include "mindmap/study/pomodoro.h"

namespace hz::mindmap {

QString formatPomodoroTime(int seconds) {
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Pomodoro::text() const { return formatPomodoroTime(remaining_); }

void Pomodoro::start() {
  active_ = true;
  paused_ = false;
  remaining_ = kSeconds;
  Q_EMIT changed();
}

void Pomodoro::togglePause() {
  if (!active_) return;
  paused_ = !paused_;
  Q_EMIT changed();
}

void Pomodoro::reset() {
  if (!active_) return;
  remaining_ = kSeconds;
  paused_ = false;
  Q_EMIT changed();
}

void Pomodoro::stop() {
  // A finished run leaves remaining_ at 0, so stop() still has something to restore and report
  // then.
  const bool was = active_ || paused_ || remaining_ != kSeconds;
  active_ = false;
  paused_ = false;
  remaining_ = kSeconds;
  if (was) Q_EMIT changed();
}

void Pomodoro::tick() {
  if (!active_ || paused_) return;
  // Showing 00:00 takes 1500 ticks and the 1501st finishes; active_ is cleared before either
  // signal.
  if (remaining_ < 1) {
    active_ = false;
    Q_EMIT changed();
    Q_EMIT finished();
    return;
  }
  --remaining_;
  Q_EMIT changed();
}

}  // namespace hz::mindmap
