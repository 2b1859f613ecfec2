/*
 * Gives a run its time and one-second tick, from the functions set or else the system clock and a
 * QTimer.
 */
#include "practice/core/practice_clock.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace hz::practice {

qint64 PracticeClock::nowMs() const { return now ? now() : QDateTime::currentMSecsSinceEpoch(); }

std::function<void()> PracticeClock::startTicking(QObject* owner, std::function<void()> tick) const {
  if (everySecond) return everySecond(owner, std::move(tick));
  auto* timer = new QTimer(owner);
  timer->setInterval(1000);
  QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
  timer->start();
  // The owner may delete the timer first; the pointer is then null and stopping does nothing.
  QPointer<QTimer> held(timer);
  return [held] {
    if (held) held->stop();
  };
}

}  // namespace hz::practice
