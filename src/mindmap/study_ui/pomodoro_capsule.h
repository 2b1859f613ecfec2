#pragma once

// The running pomodoro over the canvas: a status dot, the remaining time and the pause,
// reset and stop buttons; and the dialog shown when the 25 minutes are up.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace hz::mindmap {

class Pomodoro;

class PomodoroCapsule : public QWidget {
  Q_OBJECT
 public:
  // `run` starts a command of the page by id: "pomodoro_pause", "pomodoro_reset", "pomodoro_stop".
  PomodoroCapsule(const Pomodoro& pomodoro, std::function<void(const QString& id)> run, QWidget* parent);

  QLabel* timeLabel() const { return time_; }
  QToolButton* pauseButton() const { return pause_; }
  QToolButton* resetButton() const { return reset_; }
  QToolButton* stopButton() const { return stop_; }
  // The pomodoro's state drawn again.
  void refresh();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<const Pomodoro> pomodoro_;
  QWidget* dot_ = nullptr;
  QLabel* time_ = nullptr;
  QToolButton* pause_ = nullptr;
  QToolButton* reset_ = nullptr;
  QToolButton* stop_ = nullptr;
};

// "专注时间完成！" with one button that closes it; a tap outside closes it too.
void showPomodoroCompletedDialog(QWidget* context, QColor themeColor);

}  // namespace hz::mindmap
