#pragma once

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::ai {

// Page names of the AI settings, opened by the assistant's and the workspace's settings buttons.
namespace pages {
inline constexpr const char* kAiSettings = "ai_settings";
inline constexpr const char* kAiCustomInstruction = "ai_custom_instruction";
inline constexpr const char* kPromptSettings = "prompt_settings";
}  // namespace pages

// Registers the AI settings pages.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::ai
