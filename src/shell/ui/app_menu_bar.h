#pragma once

#include <QHash>
#include <QMenuBar>

namespace hz::engine { class Engine; }

namespace hz::shell {

// The menu bar of a main window: six menus whose items fire events on the window's
// AppMenuEventBus, except the window commands, which act on the window directly.
class AppMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  AppMenuBar(engine::Engine& engine, QWidget* parent = nullptr);

  // The item that fires `eventName`, or that runs a window command ("minimize", "zoom",
  // "full_screen", "quit").
  QAction* actionFor(const QString& name) const { return actions_.value(name); }

 private:
  QAction* addItem(QMenu* menu, const QString& label, const QList<QKeySequence>& keys, const QString& name);
  void runWindowCommand(const QString& name);

  engine::Engine& engine_;
  QHash<QString, QAction*> actions_;
};

}  // namespace hz::shell
