#pragma once

#include "library/ui/library_ui.h"

#include <QString>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::library {

// The workspace tab's page and the learning toolbox.
void registerWorkspaceUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::library
