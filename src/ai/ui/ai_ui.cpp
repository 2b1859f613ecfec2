/*
 * Registers three page factories with the window, each building its widget on demand from the
 * engine and window passed in rather than from the ones given here.
 */
#include "ai/ui/ai_ui.h"

#include "ai/ui/ai_settings_pages.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"

namespace hz::ai {

void registerUi(engine::Engine&, engine::ui::WindowUi& ui) {
  using engine::ui::settings_categories::kAssistant;
  ui.registerSettingsPage({QString::fromLatin1(pages::kAiSettings), kAssistant, QStringLiteral("AI 设置"), 1},
                          [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> { return std::make_unique<AiSettingsPage>(e, w); });
  // Registered as a plain page with no category or title, so it is reached by name; AiSettingsPage
  // is the one that opens it.
  ui.registerPage(QString::fromLatin1(pages::kAiCustomInstruction),
                  [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> { return std::make_unique<AiCustomInstructionPage>(e, w); });
  ui.registerSettingsPage({QString::fromLatin1(pages::kPromptSettings), kAssistant, QStringLiteral("专属 Prompt 管理"), 2},
                          [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> { return std::make_unique<PromptSettingsPage>(e, w); });
}

}  // namespace hz::ai
