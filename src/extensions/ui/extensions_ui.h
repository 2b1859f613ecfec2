#pragma once

#include "base/json.h"

#include <QString>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::extensions {

// The extension centre in a window's page table ({category: "plugin" | "automation" |
// "skill"}, optional) and the window's registry of extensions.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::extensions
