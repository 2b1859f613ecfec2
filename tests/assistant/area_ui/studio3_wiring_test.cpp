// The 测验 and 闪卡 buttons and quiz links of the studio a window builds: without a selected
// source the buttons warn and start nothing; a quiz link with no questions anywhere warns.
#include "assistant/chat/assistant_chat.h"
#include "assistant/page_ui/tovik_page.h"
#include "assistant/studio/studio_runs.h"
#include "assistant/studio_ui/studio_pane.h"
#include "assistant_tab_world.h"
#include "engine/ui/window_ui.h"
#include "support/test_env.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace hz::assistant {
namespace {

// Opens the tab over a fresh world for each test and keeps every toast as "<kind>|<message>", so
// one list comparison checks kind, wording and number together. The tests drive the StudioPane
// found inside the page and wait for the toast it raises.
class StudioSetWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    world.ui->setToastPresenter([this](const QString& t, kit::ToastKind k) { toasts << QString::number(int(k)) + u'|' + t; });
    widget = world.createTab();
    page = qobject_cast<TovikPage*>(widget.get());
    ASSERT_TRUE(page);
    studio = page->studioPane()->findChild<StudioPane*>();
    ASSERT_NE(studio, nullptr);
    // The active space arrives after the page is built. The tests dereference activeNotebook()
    // without checking, so setup ends only once it holds a value.
    ASSERT_TRUE(hz::test::waitUntil([this] { return page->chat().activeNotebook().has_value(); }));
  }
  // Closes the tab while toasts still exists: as the last member it is destroyed first, and the
  // presenter appends to it.
  void TearDown() override { widget.reset(); }
  static QString warn(const QString& t) { return QString::number(int(kit::ToastKind::Warning)) + u'|' + t; }

  test::AssistantTabWorld world;
  std::unique_ptr<QWidget> widget;
  TovikPage* page = nullptr;
  StudioPane* studio = nullptr;
  QStringList toasts;
};

TEST_F(StudioSetWiring, ButtonsWithoutASelectedSourceWarnAndStartNothing) {
  ASSERT_TRUE(page->chat().selectedSources().empty());
  const std::pair<const char*, const char*> cases[] = {
      {"flashcard", "请先在左下角勾选至少 1 份资料再生成闪卡"},
      {"quiz", "请先在左下角「学习空间资料」中勾选至少 1 份资料再出题"},
  };
  for (const auto& [type, message] : cases) {
    // Emptied each round so the wait below ends on this kind's toast and not on the previous one.
    toasts.clear();
    studio->tapKind(QString::fromUtf8(type));
    ASSERT_TRUE(hz::test::waitUntil([this] { return !toasts.isEmpty(); })) << type;
    EXPECT_EQ(toasts, QStringList{warn(QString::fromUtf8(message))});
    EXPECT_FALSE(studio->runs().running());
    EXPECT_TRUE(studio->banner()->isHidden() || studio->banner()->text().isEmpty());
    // No dialog was opened.
    EXPECT_TRUE(widget->findChildren<QWidget*>(QStringLiteral("studioSubjectField")).isEmpty());
  }
}

TEST_F(StudioSetWiring, AQuizLinkWithoutQuestionsAnywhereWarns) {
  Notebook space = *page->chat().activeNotebook();
  NotebookStudioArtifact a;
  a.id = QStringLiteral("q1");
  a.type = QStringLiteral("quiz");
  a.title = QStringLiteral("空测验");
  // The text is no JSON list and refId stays unset, so the link offers no questions of its own.
  a.content = QStringLiteral("not a list");
  space.artifacts.insert(space.artifacts.begin(), a);
  // space is a copy, so the added artifact reaches the page only through this call; the store is
  // not written.
  page->chat().setActiveNotebook(space);
  toasts.clear();
  studio->openRow(QStringLiteral("q1"));
  ASSERT_TRUE(hz::test::waitUntil([this] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts, QStringList{warn(QStringLiteral("该测验暂无缓存题目"))});
}

}  // namespace
}  // namespace hz::assistant
