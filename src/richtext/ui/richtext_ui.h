#pragma once

#include "engine/engine_fwd.h"

namespace hz::richtext {

// Provides the table editor to the areas that open it (seams::TableEditorSeam).
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::richtext
