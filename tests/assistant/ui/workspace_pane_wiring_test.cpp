// The 芮可 tab as a window builds it: its left pane holds the page's history over the
// workspace's sources, and the pane's buttons are commands of the window's registry.
#include "ai/core/ai_area.h"
#include "assistant/core/assistant_area.h"
#include "assistant/core/assistant_chat.h"
#include "assistant/ui/assistant_ui.h"
#include "assistant/ui/chat_history_list.h"
#include "assistant/ui/tovik_page.h"
#include "assistant/ui/workspace_left_pane.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "platform/preference_store.h"
#include "seams/ui/home_seams.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace hz::assistant {
namespace {

TEST(WorkspacePaneWiring, TheTabsLeftPaneHoldsHistoryAndSources) {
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
  e.preferences().setDouble(QStringLiteral("tovik_left_panel_split"), 0.95);

  std::unique_ptr<QWidget> widget(ui.createPage(engine::ui::pages::kAssistantTab));
  auto* page = qobject_cast<TovikPage*>(widget.get());
  ASSERT_TRUE(page);
  auto* pane = page->leftPane()->findChild<WorkspaceLeftPane*>();
  ASSERT_NE(pane, nullptr);
  EXPECT_NE(pane->historySection()->findChild<ChatHistoryList*>(), nullptr);
  EXPECT_DOUBLE_EQ(pane->split(), 0.9);  // the window's preference, clamped
  // The page's subject spaces load as it starts: a new account gets its one space.
  EXPECT_TRUE(hz::test::waitUntil([&] { return pane->headerText() == QStringLiteral("医学综合资料 (0)"); }))
      << pane->headerText().toStdString();
  auto& registry = e.get<engine::CommandRegistry>();
  EXPECT_NE(registry.find(pane->commands().id(), pane_commands::kAddSource), nullptr);
  EXPECT_TRUE(pane->commands().isEnabled(pane_commands::kAddSource));

  // "创建笔记" opens the quick-note dialog over the page; cancelling it stores nothing.
  widget->resize(1200, 800);
  widget->show();
  QTest::mouseClick(pane->createNoteButton(), Qt::LeftButton);
  ASSERT_TRUE(hz::test::waitUntil([&] { return kit::test::action(widget.get(), QStringLiteral("保存笔记")) != nullptr; }));
  ASSERT_TRUE(kit::test::pressAction(widget.get(), QStringLiteral("取消")));
  EXPECT_TRUE(hz::test::waitUntil([&] { return kit::test::action(widget.get(), QStringLiteral("保存笔记")) == nullptr; }));
  ASSERT_TRUE(page->chat().activeNotebook());
  EXPECT_TRUE(page->chat().activeNotebook()->artifacts.empty());
}

}  // namespace
}  // namespace hz::assistant
