#pragma once

#include "engine/engine_fwd.h"

#include <QString>

namespace hz::shell {

// Whether a read-only window runs the command: only the ones that act on the window itself
// (opening and closing windows, minimizing, zooming, full screen, quitting).
bool runsInReadOnlyWindow(const QString& id);

// The window-scope commands the shell owns: the window's own (new, close, minimize, zoom,
// full screen, quit), the file pickers, and what the editors' menu entries do while no
// editor is shown. A shown editor's commands of the same ids take their place.
void registerWindowCommands(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::shell
