#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::automation::ui {

// The run history (also the page of the automation reminders' link), the run detail and the
// window's study sessions, which present study tasks through the card review and the player.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::automation::ui
