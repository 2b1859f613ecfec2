#pragma once

#include "engine/command_registry.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <functional>
#include <memory>

class QKeyEvent;

namespace hz::practice {

// Which keys a player's page gives to its commands.
struct KeyRouting {
  // A held key counts once.
  bool ignoreAutoRepeat = false;
  // While a text field has the focus, it keeps its keys.
  bool skipWhileTyping = false;
  // The commands keys may start; empty: every command of the page's scope.
  QStringList only;
  // A key the command table does not hold (the main Enter revealing): its command, or empty.
  std::function<QString(const QKeyEvent&)> special;
};

// The frame every player page stands on: its command scope (in the window's registry, which
// it must be given), active while the page is shown and off while it is
// hidden; the focus on show, so its keys reach it; and the routing of keys to commands.
// The page owns it and declares it after what its commands use, so it goes first.
class PlayerShell : public QObject {
  Q_OBJECT
 public:
  // `logTag` prefixes the log line of a command that could not be added ("[QuizPlayerPage] ").
  PlayerShell(QWidget* page, engine::CommandRegistry* commands, const QString& scopeName, QString logTag = {});
  ~PlayerShell() override;

  engine::CommandScope& commands() { return *scope_; }
  QWidget* page() const { return page_; }

  // Adds a command of the page; false (logged) when the scope refuses it.
  bool add(const QString& id, const QString& label, QList<QKeySequence> keys, std::function<bool()> enabled,
           std::function<void()> run);

  void setKeyRouting(KeyRouting routing) { routing_ = std::move(routing); }
  // For the page's keyPressEvent: runs the enabled command of the key and accepts it; false
  // when no command took it (the page passes it on).
  bool handleKey(QKeyEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> page_;
  QString logTag_;
  std::unique_ptr<engine::CommandScope> scope_;
  KeyRouting routing_;
};

}  // namespace hz::practice
