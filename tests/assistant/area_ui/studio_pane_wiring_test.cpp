// The 芮可 tab as a window builds it: its right pane holds the studio, shown from the start,
// over the page's active space, and the generators are commands of the window's registry.
#include "ai/core/ai_area.h"
#include "assistant/area/assistant_area.h"
#include "assistant/area_ui/assistant_ui.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/studio/studio_runs.h"
#include "assistant/studio_ui/studio_pane.h"
#include <QLabel>
#include "assistant_tab_world.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "platform/preference_store.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace hz::assistant {
namespace {

TEST(StudioPaneWiring, TheTabsRightPaneHoldsTheStudioExpanded) {
  test::AssistantTabWorld world;
  engine::Engine& e = *world.e;
  engine::ui::WindowUi& ui = *world.ui;

  std::unique_ptr<QWidget> widget(ui.createPage(engine::ui::pages::kAssistantTab));
  auto* page = qobject_cast<TovikPage*>(widget.get());
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->rightPanelCollapsed());
  auto* studio = page->studioPane()->findChild<StudioPane*>();
  ASSERT_NE(studio, nullptr);
  // The page's subject spaces load as it starts: a new account gets its one space.
  EXPECT_TRUE(hz::test::waitUntil([&] { return studio->heading()->text() == QStringLiteral("🔗 医学综合成果超链接 (0)"); }))
      << studio->heading()->text().toStdString();
  auto& registry = e.get<engine::CommandRegistry>();
  for (const StudioKind& k : studioActionKinds()) {
    EXPECT_NE(registry.find(studio->commands().id(), studio_commands::generate(k.type)), nullptr) << k.type.toStdString();
    EXPECT_TRUE(studio->commands().isEnabled(studio_commands::generate(k.type))) << k.type.toStdString();
  }
}

}  // namespace
}  // namespace hz::assistant
