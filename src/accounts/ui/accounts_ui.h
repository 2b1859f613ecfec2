#pragma once

namespace hz::engine {
class Engine;
namespace ui { class WindowUi; }
}  // namespace hz::engine

namespace hz::accounts {

// Registers the sign-in pages: pages::kLogin and pages::kProfileSetup.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::accounts
