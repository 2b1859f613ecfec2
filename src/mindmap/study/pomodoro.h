#pragma once

// The editor's 25-minute focus timer. It keeps no clock of its own: its owner calls tick()
// once a second, so the countdown can be driven at any pace.
#include <QObject>
#include <QString>

namespace hz::mindmap {

class Pomodoro : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSeconds = 25 * 60;

  using QObject::QObject;

  bool isActive() const { return active_; }
  bool isPaused() const { return paused_; }
  int remainingSeconds() const { return remaining_; }
  // The remaining time as "mm:ss".
  QString text() const;

  // A fresh 25 minutes, running.
  void start();
  void togglePause();
  // Back to 25 minutes and running; stays active.
  void reset();
  void stop();
  // One second passed. Paused: nothing. At 00:00 the next tick ends the run (finished()).
  void tick();

 Q_SIGNALS:
  void changed();
  // The countdown ran out (not emitted by stop()).
  void finished();

 private:
  bool active_ = false;
  bool paused_ = false;
  int remaining_ = kSeconds;
};

// Minutes and seconds of `seconds`, each at least two digits: 1500 → "25:00".
QString formatPomodoroTime(int seconds);

}  // namespace hz::mindmap
