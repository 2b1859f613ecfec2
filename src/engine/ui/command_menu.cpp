/*
 * Turns a list of command ids into a popup menu whose entries look up and run their commands
 * through one scope. Label, key and enabled state are read once, while the menu is built. A click
 * runs `prepare` again and then the command by its id, unless the registry has gone by then.
 */
#include "engine/ui/command_menu.h"

#include "engine/command_registry.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace hz::engine::ui {

QMenu* commandMenu(CommandScope& scope, const QStringList& ids, QWidget* parent, std::function<void()> prepare) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  std::weak_ptr<void> alive = scope.registry().lifetime();
  CommandScope* s = &scope;
  for (const QString& id : ids) {
    if (id.isEmpty()) {
      menu->addSeparator();
      continue;
    }
    if (prepare) prepare();
    if (!s->find(id)) continue;
    const QString keys = s->shortcutText(id);
    // QMenu draws the text after a tab in its shortcut column; this shows the key but binds none
    // to the action.
    QAction* a = menu->addAction(keys.isEmpty() ? s->label(id) : s->label(id) + QLatin1Char('\t') + keys);
    a->setObjectName(id);
    a->setEnabled(s->isEnabled(id));
    // The scope goes with its page, which owns the menu; the registry may go first.
    QObject::connect(a, &QAction::triggered, menu, [s, id, prepare, alive] {
      if (alive.expired()) return;
      if (prepare) prepare();
      s->run(id);
    });
  }
  return menu;
}

bool addMenuCommand(CommandScope& scope, const char* id, const QString& label, std::function<bool()> enabled,
                    std::function<void()> run) {
  Command c;
  c.id = QString::fromLatin1(id);
  c.label = label;
  c.enabled = std::move(enabled);
  c.run = std::move(run);
  return scope.add(std::move(c));
}

}  // namespace hz::engine::ui
