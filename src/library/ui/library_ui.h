#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::library {

// The library tab's page and the folder pages it opens.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::library
