#pragma once

#include "engine/engine_fwd.h"

namespace hz::accounts {

// Registers the sign-in pages (pages::kLogin, pages::kProfileSetup) and the 我的 tab
// (pages::kPersonalTab), from which the account pages open; provides the phone binding
// that the home frame and the editors ask for.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::accounts
