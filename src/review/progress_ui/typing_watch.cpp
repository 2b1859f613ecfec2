/*
 * Tracks whether keys are going into a text field of one window and calls back once they stop. An
 * application-wide event filter notes the field and restarts a single-shot timer with each key;
 * the timer running out, or the focus moving elsewhere, leads to stop(), which forgets the field
 * and runs the callback.
 */
#include "review/progress_ui/typing_watch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hz::review::ui {

TypingWatch::TypingWatch(QWidget* root, std::function<void()> quiet, QObject* parent)
    : QObject(parent), root_(root), quiet_(std::move(quiet)) {
  pause_.setSingleShot(true);
  pause_.setInterval(kQuietMs);
  connect(&pause_, &QTimer::timeout, this, [this] { stop(); });
  if (qApp) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (typedIn_ && now != typedIn_) stop();
    });
  }
}

TypingWatch::~TypingWatch() {
  if (qApp) qApp->removeEventFilter(this);
}

bool TypingWatch::isTextInput(const QWidget* w) {
  if (!w) return false;
  // All four classes have a readOnly property, so one lookup serves them; a read-only field does
  // not count.
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
      qobject_cast<const QAbstractSpinBox*>(w))
    return !w->property("readOnly").toBool();
  // A text area's viewport takes its keys for it.
  if (const QWidget* p = w->parentWidget(); p && (qobject_cast<const QTextEdit*>(p) || qobject_cast<const QPlainTextEdit*>(p)))
    return !p->property("readOnly").toBool();
  // Editors of their own (a topic being typed on the map canvas) take text input.
  return w->testAttribute(Qt::WA_InputMethodEnabled);
}

bool TypingWatch::inWindow(const QWidget* w) const { return root_ && w && w->window() == root_->window(); }

bool TypingWatch::isTyping() const {
  if (!typedIn_ || !pause_.isActive()) return false;
  // The window's own focus widget counts too, so the state holds while another window is active.
  return QApplication::focusWidget() == typedIn_ || (root_ && root_->window()->focusWidget() == typedIn_);
}

bool TypingWatch::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::KeyPress || t == QEvent::InputMethod) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (inWindow(w) && isTextInput(w)) {
      typedIn_ = w;
      pause_.start();
    }
  }
  return QObject::eventFilter(watched, event);
}

void TypingWatch::stop() {
  // Read before it is cleared, so a second stop() does not call quiet_ again.
  const bool was = typedIn_ != nullptr;
  typedIn_ = nullptr;
  pause_.stop();
  if (was && quiet_) quiet_();
}

}  // namespace hz::review::ui

#include "moc_typing_watch.cpp"
