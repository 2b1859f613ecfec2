// The 芮可 tab as a window builds it: the registered page over the window's chat services.
#include "ai/core/ai_area.h"
#include "assistant/core/assistant_area.h"
#include "assistant/core/assistant_chat.h"
#include "assistant/ui/assistant_ui.h"
#include "assistant/ui/chat_panel.h"
#include "assistant/ui/composer.h"
#include "assistant/ui/tovik_page.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "platform/preference_store.h"
#include "seams/ui/home_seams.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace hz::assistant {
namespace {

TEST(AssistantUiTest, TheTabPageIsTheAssistantPageOverTheWindowsChat) {
  QTemporaryDir dir;
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair pair;
  engine::Engine e(process, engine::parseLaunchArguments({}), std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  seams::declareUiSeams(e.services());
  hz::test::declareKitUnwired(e.services());
  ai::registerCore(e);
  registerCore(e);
  engine::ui::WindowUi ui(e);
  registerUi(e, ui);
  ASSERT_TRUE(ui.hasPage(engine::ui::pages::kAssistantTab));

  e.preferences().setDouble(TovikPage::kPrefLeftWidth, 420);
  std::unique_ptr<QWidget> widget(ui.createPage(engine::ui::pages::kAssistantTab));
  auto* page = qobject_cast<TovikPage*>(widget.get());
  ASSERT_TRUE(page);
  auto* tab = dynamic_cast<seams::HomeTabPage*>(widget.get());
  ASSERT_TRUE(tab);
  // No history drawer is wired yet: the frame's drawer stays empty.
  EXPECT_EQ(tab->buildDrawerContent(nullptr), nullptr);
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
