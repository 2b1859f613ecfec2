/*
 * Ties a page's command scope to its visibility and feeds the page's key presses to that scope. An
 * event filter on the page switches the scope on and off, while handleKey, called by the page
 * itself, applies the routing, settles on a command id and lets the scope run it.
 */
#include "practice/ui/player_shell.h"

#include "base/log.h"
#include "engine/window_registry.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace hz::practice {

PlayerShell::PlayerShell(QWidget* page, engine::CommandRegistry* commands, const QString& scopeName, QString logTag)
    : page_(page), logTag_(std::move(logTag)) {
  scope_ = std::make_unique<engine::CommandScope>(engine::windowRegistry(commands, "PlayerShell"), scopeName);
  if (page) page->installEventFilter(this);
}

PlayerShell::~PlayerShell() {
  // page_ is a QPointer, so it is null here when the page was destroyed first.
  if (page_) page_->removeEventFilter(this);
}

bool PlayerShell::add(const QString& id, const QString& label, QList<QKeySequence> keys, std::function<bool()> enabled,
                      std::function<void()> run) {
  engine::Command c;
  c.id = id;
  c.label = label;
  c.shortcuts = std::move(keys);
  c.enabled = std::move(enabled);
  c.run = std::move(run);
  QString why;
  if (scope_->add(std::move(c), &why)) return true;
  base::logLine(logTag_ + why);
  return false;
}

bool PlayerShell::handleKey(QKeyEvent* e) {
  if (routing_.ignoreAutoRepeat && e->isAutoRepeat()) return false;
  if (routing_.skipWhileTyping) {
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) return false;
  }
  engine::KeyStep step;
  // Left unset for an empty list, since a filter over an empty list would refuse every id.
  if (!routing_.only.isEmpty()) step.accepts = [only = routing_.only](const QString& id) { return only.contains(id); };
  // The special mapping is asked first and so wins over the scope's own keys; an empty answer
  // falls back to them.
  QString id = routing_.special ? routing_.special(*e) : QString();
  if (id.isEmpty()) id = scope_->commandForKey(e->keyCombination());
  return scope_->takeKeyFor(e, id, step);
}

bool PlayerShell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_) {
    if (event->type() == QEvent::Show) {
      scope_->activate();
      page_->setFocus(Qt::OtherFocusReason);
    } else if (event->type() == QEvent::Hide) {
      scope_->deactivate();
    }
  }
  // The base returns false, so the page still gets its show and hide events.
  return QObject::eventFilter(watched, event);
}

}  // namespace hz::practice
