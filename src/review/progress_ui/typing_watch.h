#pragma once

// Whether the student is typing in a window: a key went into a text field that still has the
// keyboard within the last moments. Celebrations wait while it holds.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace hz::review::ui {

class TypingWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kQuietMs = 2000;

  // Watches the keys of the window `root` lies in; `quiet` runs when typing has stopped (the
  // pause passed, or the keyboard left the text).
  TypingWatch(QWidget* root, std::function<void()> quiet, QObject* parent = nullptr);
  ~TypingWatch() override;

  bool isTyping() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static bool isTextInput(const QWidget* w);
  bool inWindow(const QWidget* w) const;
  void stop();

  QPointer<QWidget> root_;
  std::function<void()> quiet_;
  QPointer<QWidget> typedIn_;
  QTimer pause_;
};

}  // namespace hz::review::ui
