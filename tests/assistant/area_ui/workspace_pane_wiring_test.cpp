// The 芮可 tab as a window builds it: its left pane holds the page's history over the
// workspace's sources, and the pane's buttons are commands of the window's registry.
#include "ai/core/ai_area.h"
#include "assistant/area/assistant_area.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/studio/studio_cards_quiz.h"
#include "support/await_task.h"
#include "assistant/area_ui/assistant_ui.h"
#include "assistant/panes_ui/chat_history_list.h"
#include "assistant/page_ui/chat_panel.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/panes_ui/workspace_left_pane.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "platform/preference_store.h"
#include "support/forward_messenger.h"
#include "assistant_tab_world.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace hz::assistant {
namespace {

TEST(WorkspacePaneWiring, TheTabsLeftPaneHoldsHistoryAndSources) {
  test::AssistantTabWorld world;
  engine::Engine& e = *world.e;
  engine::ui::WindowUi& ui = *world.ui;
  e.preferences().setDouble(QStringLiteral("tovik_left_panel_split"), 0.95);

  std::unique_ptr<QWidget> widget(ui.createPage(engine::ui::pages::kAssistantTab));
  auto* page = qobject_cast<TovikPage*>(widget.get());
  ASSERT_TRUE(page);
  auto* pane = page->leftPane()->findChild<WorkspaceLeftPane*>();
  ASSERT_NE(pane, nullptr);
  auto* history = pane->historySection()->findChild<ChatHistoryList*>();
  ASSERT_NE(history, nullptr);
  // The pane's own look of the list, not the drawer's.
  EXPECT_EQ(history->style(), ChatHistoryStyle::Pane);
  EXPECT_EQ(history->headerTitle()->text(), QStringLiteral("历史对话"));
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

  // The studio runs take the window's services, and their quiz link goes through the page's chat.
  StudioCardsQuizDeps studio = studioCardsQuizDeps(e, page->chat(), [](QString) -> base::Task<bool> { co_return false; });
  EXPECT_EQ(studio.notebooks, e.find<NotebookStore>());
  EXPECT_TRUE(studio.prepareMaterial && studio.callAi && studio.generateQuiz && studio.askConsent);
  ASSERT_TRUE(studio.saveQuizLink);
  hz::test::awaitTask(studio.saveQuizLink(base::Json::array(), QStringLiteral("默认章节"), QStringLiteral("set-1"),
                                          QStringLiteral("专项练习"), QStringLiteral("医学综合")));
  ASSERT_EQ(page->chat().activeNotebook()->artifacts.size(), 1u);
  EXPECT_EQ(page->chat().activeNotebook()->artifacts[0].refId, QStringLiteral("set-1"));
  EXPECT_EQ(page->chat().activeNotebook()->artifacts[0].title, QStringLiteral("医学综合 · 专项练习"));
}

// "保存到笔记" on an answer opens the quick-note dialog with the note's title, and the note it
// saves lands in the page's space.
TEST(WorkspacePaneWiring, SavingAnAnswerOpensTheQuickNoteAndStoresIt) {
  test::AssistantTabWorld world;
  std::unique_ptr<QWidget> widget(world.createTab());
  auto* page = qobject_cast<TovikPage*>(widget.get());
  ASSERT_TRUE(page);
  widget->resize(1200, 800);
  widget->show();
  ASSERT_TRUE(hz::test::waitUntil([&] { return page->chat().activeNotebook().has_value(); }));
  ASSERT_TRUE(page->commands().run(commands::kSaveToNote));
  ASSERT_TRUE(hz::test::waitUntil([&] { return kit::test::action(widget.get(), QStringLiteral("保存笔记")) != nullptr; }));
  auto* title = widget->findChild<kit::AppGlassTextField*>(QStringLiteral("quickNoteTitleField"));
  auto* body = widget->findChild<kit::AppGlassTextField*>(QStringLiteral("quickNoteBodyField"));
  ASSERT_TRUE(title && body);
  EXPECT_EQ(title->text(), QStringLiteral("对话整理笔记"));  // a chat not yet named
  body->setText(QStringLiteral("心衰要点：利尿、扩血管、强心"));
  ASSERT_TRUE(kit::test::pressAction(widget.get(), QStringLiteral("保存笔记")));
  // Keeping the note as a source asks for the AI-data consent; without it the note is kept.
  ASSERT_TRUE(kit::test::pressAction(widget.get(), QStringLiteral("暂不同意")));
  ASSERT_TRUE(hz::test::waitUntil([&] {
    const auto space = page->chat().activeNotebook();
    return space && !space->artifacts.empty();
  }));
  const NotebookStudioArtifact note = page->chat().activeNotebook()->artifacts[0];
  EXPECT_EQ(note.title, QStringLiteral("对话整理笔记"));
  EXPECT_EQ(note.type, QStringLiteral("note"));
  EXPECT_EQ(note.content, QStringLiteral("心衰要点：利尿、扩血管、强心"));
}

// In the narrow layout a history row opened from "来源与历史" brings the chat's tab, and the
// tab bar shows it.
TEST(WorkspacePaneWiring, AHistoryRowOpensTheChatTab) {
  test::AssistantTabWorld world;
  std::unique_ptr<QWidget> widget(world.ui->createPage(engine::ui::pages::kAssistantTab));
  auto* page = qobject_cast<TovikPage*>(widget.get());
  ASSERT_TRUE(page);
  widget->resize(600, 800);
  widget->show();
  QTest::qWait(20);
  ASSERT_FALSE(page->isWide());
  NarrowTabBar* bar = page->narrowTabBar();
  ASSERT_TRUE(bar && bar->isVisible());
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRect(0).center());
  ASSERT_EQ(page->narrowTabIndex(), 0);
  auto* history = page->leftPane()->findChild<ChatHistoryList*>();
  ASSERT_TRUE(history && history->isVisible());
  history->setSessions({{QStringLiteral("s1"), QStringLiteral("肺炎"), QStringLiteral("2024-05-04T10:00:00"), std::nullopt,
                         std::nullopt}},
                       {}, page->chat().sessionId());
  QTest::qWait(20);
  ChatHistoryRow* row = history->row(0);
  ASSERT_TRUE(row && row->isVisible());
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
  EXPECT_EQ(page->narrowTabIndex(), 1);
  EXPECT_EQ(bar->currentIndex(), 1);
  EXPECT_FALSE(page->leftPane()->isVisible());
  EXPECT_TRUE(page->chatPanel()->isVisible());
}

}  // namespace
}  // namespace hz::assistant
