#pragma once

#include <QObject>

#include <functional>

namespace hz::practice {

// The time a run sees: tests drive both parts by hand.
struct PracticeClock {
  // Milliseconds since the epoch; default: the system clock.
  std::function<qint64()> now;
  // Calls `tick` once a second until the returned function is called; default: a timer owned
  // by `owner`.
  std::function<std::function<void()>(QObject* owner, std::function<void()> tick)> everySecond;

  qint64 nowMs() const;
  std::function<void()> startTicking(QObject* owner, std::function<void()> tick) const;
};

}  // namespace hz::practice
