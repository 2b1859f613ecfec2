#pragma once

#include "engine/engine_fwd.h"

#include <QHash>
#include <QMenuBar>

#include <memory>

namespace hz::shell {

// The menu bar of a main window: six menus whose entries are command ids of the window's
// registry. An entry shows the words and keys of the window-scope command of its id (the
// area that owns the id registers it) and runs the command of that id that the active scope
// finds, so a shown page's command takes the window's place; entries follow the enabled
// and checked states of the commands that would run. In a read-only window only the
// window's own entries run.
class AppMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  AppMenuBar(engine::Engine& engine, QWidget* parent = nullptr);
  ~AppMenuBar() override;

  // The entry of a command id.
  QAction* actionFor(const QString& id) const { return actions_.value(id); }
  // Every entry's command id, in menu order.
  QStringList commandIds() const;

 private:
  QAction* addItem(QMenu* menu, const QString& id);
  // Whether the entry acts on the window itself and so also runs under a dialog.
  static bool actsOnWindow(const QString& id);
  void trigger(const QString& id);
  void refreshStates();

  engine::Engine& engine_;
  QHash<QString, QAction*> actions_;
  QList<QAction*> order_;
  engine::CommandRegistry* commands_;
  // The registry goes with the engine's services, which may happen before the bar goes.
  std::weak_ptr<void> commandsAlive_;
  quint64 listener_ = 0;
};

}  // namespace hz::shell
