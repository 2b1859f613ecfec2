#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;

namespace hz::engine {
class CommandScope;
}

namespace hz::engine::ui {

// A menu built from command ids of one scope; an empty id is a separator. Each entry shows
// its command's label (and key), is named after the id, follows the command's enabled state
// and runs it from the scope; an id the scope does not find is left out. `prepare` runs
// before each state is read and before an entry runs: it tells the commands what the menu
// is about (the row it was opened on). The menu deletes itself when closed.
QMenu* commandMenu(CommandScope& scope, const QStringList& ids, QWidget* parent, std::function<void()> prepare = {});

// Adds a menu entry's command to the scope: its id, label, when it is enabled and what it runs.
bool addMenuCommand(CommandScope& scope, const char* id, const QString& label, std::function<bool()> enabled,
                    std::function<void()> run);

}  // namespace hz::engine::ui
