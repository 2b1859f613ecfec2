#pragma once

#include <QHash>
#include <QMenuBar>

#include <memory>

namespace hz::engine {
class CommandRegistry;
class Engine;
}  // namespace hz::engine

namespace hz::shell {

// The menu bar of a main window: six menus whose items run the window's commands. It
// registers the window-wide command of each item (the window commands act on the window,
// the others fire the event on the window's AppMenuEventBus); a shown page's command of the
// same id takes its place, and the items follow the enabled and checked states of the
// commands that would run.
class AppMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  AppMenuBar(engine::Engine& engine, QWidget* parent = nullptr);
  ~AppMenuBar() override;

  // The item that fires `eventName`, or that runs a window command ("minimize", "zoom",
  // "full_screen", "quit").
  QAction* actionFor(const QString& name) const { return actions_.value(name); }

 private:
  QAction* addItem(QMenu* menu, const QString& label, const QList<QKeySequence>& keys, const QString& name);
  void runWindowCommand(const QString& name);
  // Runs the item's command; a read-only window runs only the window's own items.
  void trigger(const QString& name);
  void refreshStates();

  engine::Engine& engine_;
  QHash<QString, QAction*> actions_;
  engine::CommandRegistry* commands_;
  // The registry goes with the engine's services, which may happen before the bar goes.
  std::weak_ptr<void> commandsAlive_;
  QStringList registered_;
  quint64 listener_ = 0;
};

}  // namespace hz::shell
