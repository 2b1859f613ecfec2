// The 芮可 tab as a window builds it: the registered page over the window's chat services.
#include "ai/core/ai_area.h"
#include "assistant/area/assistant_area.h"
#include "assistant/area_ui/assistant_ui.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat_ui/model_menu.h"
#include "assistant/chat_ui/skill_mention_popup.h"
#include "assistant/page_ui/chat_panel.h"
#include "assistant/page_ui/composer.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/panes_ui/chat_history_list.h"
#include "assistant_tab_world.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "platform/preference_store.h"
#include "seams/ui/home_tab_page.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace hz::assistant {
namespace {

TEST(AssistantUiTest, TheTabPageIsTheAssistantPageOverTheWindowsChat) {
  test::AssistantTabWorld world;
  engine::Engine& e = *world.e;
  engine::ui::WindowUi& ui = *world.ui;
  ASSERT_TRUE(ui.hasPage(engine::ui::pages::kAssistantTab));

  e.preferences().setDouble(TovikPage::kPrefLeftWidth, 420);
  std::unique_ptr<QWidget> widget(ui.createPage(engine::ui::pages::kAssistantTab));
  auto* page = qobject_cast<TovikPage*>(widget.get());
  ASSERT_TRUE(page);
  auto* tab = dynamic_cast<seams::HomeTabPage*>(widget.get());
  ASSERT_TRUE(tab);
  // The frame's drawer holds the chat history; the page shows the list, the model pill and
  // the composer's skill mentions.
  std::unique_ptr<QWidget> drawer(tab->buildDrawerContent(nullptr));
  EXPECT_TRUE(qobject_cast<ChatHistoryList*>(drawer.get()));
  EXPECT_TRUE(page->findChild<ChatHistoryList*>());
  EXPECT_TRUE(page->findChild<ModelPill*>());
  EXPECT_TRUE(page->findChild<SkillMentionController*>());
  EXPECT_EQ(page->leftPanelWidth(), 420);  // the window's preferences
  EXPECT_NE(page->chat().skills(), nullptr);
  EXPECT_EQ(page->chat().selectedModelId(), AssistantChat::kDefaultModel);
  // The page's buttons run commands of its own scope.
  EXPECT_TRUE(page->commands().owns(commands::kSend));
  EXPECT_TRUE(page->commands().owns(commands::kRegenerate));
  EXPECT_FALSE(page->commands().isEnabled(commands::kSend));  // nothing typed
  page->composer()->setText(QStringLiteral("问"));
  EXPECT_TRUE(page->commands().isEnabled(commands::kSend));
}

}  // namespace
}  // namespace hz::assistant
