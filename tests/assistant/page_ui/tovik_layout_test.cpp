// The assistant page's layouts: three panes side by side from 900 pixels on, one pane under
// a tab bar below that or when embedded, and the pane widths the splitters change and the
// preferences keep.
#include "tovik_world.h"

#include "assistant/panes_ui/workspace_left_pane.h"
#include "engine/command_registry.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace hz::assistant::test {
namespace {

class TovikLayoutTest : public TovikWorld {
 protected:
  // A left-button drag of the splitter by dx pixels, in steps, then the release.
  static void drag(QWidget* splitter, int dx) {
    // Screen positions: the splitter moves under the pointer while it is dragged.
    const QPointF start = splitter->mapToGlobal(QPointF(splitter->width() / 2.0, splitter->height() / 2.0));
    auto send = [splitter](QEvent::Type type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent e(type, splitter->mapFromGlobal(global), global, button, buttons, {});
      QApplication::sendEvent(splitter, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
      send(QEvent::MouseMove, start + QPointF(dx * i / steps, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::LeftButton, Qt::NoButton);
  }
  bool shown(const char* name) const {
    QWidget* w = part(name);
    return w && w->isVisible();
  }
  // A tap on a segment of the narrow layout's tab bar.
  void tapTab(int index) const {
    NarrowTabBar* bar = page->narrowTabBar();
    ASSERT_TRUE(bar && bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRect(index).center());
  }
};

TEST_F(TovikLayoutTest, WideFromNinehundredNarrowBelowOrEmbedded) {
  open();
  resize(900);
  EXPECT_TRUE(page->isWide());
  EXPECT_TRUE(shown("tovikLeftPane"));
  EXPECT_TRUE(shown("chatPanel"));
  EXPECT_FALSE(shown("tovikStudioPane"));  // the studio starts collapsed
  EXPECT_FALSE(shown("tovikNarrowTabs"));
  EXPECT_EQ(part("tovikLeftPane")->width(), 296);

  // The studio toggle brings its pane and splitter; with both panes gone the chat fills the row.
  QTest::mouseClick(part<QToolButton>("tovikToggleRight"), Qt::LeftButton);
  EXPECT_TRUE(shown("tovikStudioPane"));
  EXPECT_TRUE(shown("tovikRightSplitter"));
  EXPECT_EQ(part("tovikStudioPane")->width(), 306);
  QTest::mouseClick(part<QToolButton>("tovikToggleRight"), Qt::LeftButton);
  QTest::mouseClick(part<QToolButton>("tovikToggleLeft"), Qt::LeftButton);
  EXPECT_FALSE(shown("tovikLeftSplitter"));
  EXPECT_FALSE(shown("tovikRightSplitter"));
  EXPECT_EQ(part("chatPanel")->width(), part("tovikBody")->width() - 24);
  EXPECT_EQ(part<QToolButton>("tovikToggleLeft")->toolTip(), QStringLiteral("展开左侧历史与资料栏"));

  // 899: one pane under the tabs, the chat first; the collapsed flag waits for the wide layout.
  resize(899);
  EXPECT_FALSE(page->isWide());
  EXPECT_TRUE(shown("tovikNarrowTabs"));
  EXPECT_FALSE(shown("tovikToggleLeft"));
  EXPECT_TRUE(shown("chatPanel"));
  EXPECT_FALSE(shown("tovikLeftPane"));
  type(QStringLiteral("草稿"));
  tapTab(0);
  EXPECT_TRUE(shown("tovikLeftPane"));
  EXPECT_FALSE(shown("chatPanel"));
  tapTab(1);
  EXPECT_EQ(input()->toPlainText(), QStringLiteral("草稿"));  // hidden panes keep their state
  resize(1000);
  EXPECT_FALSE(shown("tovikLeftPane"));
  EXPECT_EQ(part("chatPanel")->width(), part("tovikBody")->width() - 24);
}

// The narrow layout's segmented bar: its tabs show the page's tab, its taps and the tab
// commands switch it, and a suggested question brings the chat.
TEST_F(TovikLayoutTest, TheNarrowTabBarFollowsThePagesTab) {
  open();
  resize(600);
  NarrowTabBar* bar = page->narrowTabBar();
  ASSERT_TRUE(bar && bar->isVisible());
  EXPECT_EQ(bar->objectName(), QStringLiteral("tovikNarrowTabs"));
  EXPECT_EQ(bar->labels(), (QStringList{"来源与历史", "对话", "工作室"}));
  EXPECT_EQ(bar->geometry().top(), part("tovikTopBar")->geometry().bottom() + 1);  // right under the top bar
  EXPECT_EQ(bar->currentIndex(), 1);
  struct Step {
    const char* what;
    std::function<void()> act;
    int tab;
    const char* pane;
  };
  const std::vector<Step> steps = {
      {"tap 工作室", [&] { tapTab(2); }, 2, "tovikStudioPane"},
      {"tap 来源与历史", [&] { tapTab(0); }, 0, "tovikLeftPane"},
      {"the chat tab's command", [&] { page->commands().run(QStringLiteral("tovik_tab_chat")); }, 1, "chatPanel"},
      {"the page's index", [&] { page->setNarrowTabIndex(0); }, 0, "tovikLeftPane"},
      {"a suggested question", [&] { page->askQuestion(QStringLiteral("心衰的分级？")); }, 1, "chatPanel"},
  };
  for (const Step& s : steps) {
    s.act();
    settle();
    EXPECT_EQ(page->narrowTabIndex(), s.tab) << s.what;
    EXPECT_EQ(bar->currentIndex(), s.tab) << s.what;
    for (const char* name : {"tovikLeftPane", "chatPanel", "tovikStudioPane"})
      EXPECT_EQ(shown(name), std::string(name) == s.pane) << s.what << " " << name;
  }
  // The wide layout has no tab bar; the tab waits for the narrow one.
  tapTab(2);
  resize(1000);
  EXPECT_FALSE(bar->isVisible());
  resize(600);
  EXPECT_EQ(bar->currentIndex(), 2);
  EXPECT_TRUE(shown("tovikStudioPane"));
  // The question asked on the way was sent; its turn ends before the page goes.
  EXPECT_EQ(page->chat().messages()[0]["content"], "心衰的分级？");
  EXPECT_TRUE(waitUntil([&] { return !page->chat().isLoading() && page->chat().messages().size() == 2; }));
}

TEST_F(TovikLayoutTest, EmbeddedPagesAreNarrowWithTheirCloseButton) {
  int closed = 0;
  TovikPageArgs args;
  args.isEmbedded = true;
  args.onClose = [&] { ++closed; };
  open(std::move(args));
  resize(1400);
  EXPECT_FALSE(page->isWide());
  EXPECT_TRUE(shown("tovikNarrowTabs"));
  ASSERT_TRUE(shown("tovikClose"));
  QTest::mouseClick(part<QToolButton>("tovikClose"), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
}

TEST_F(TovikLayoutTest, FloatingPagesShowNoCloseButton) {
  TovikPageArgs args;
  args.isEmbedded = true;
  args.isFloating = true;
  open(std::move(args));
  EXPECT_FALSE(shown("tovikClose"));
}

TEST_F(TovikLayoutTest, SplittersClampAndTheWidthsAreRemembered) {
  open();
  resize(1400);
  QTest::mouseClick(part<QToolButton>("tovikToggleRight"), Qt::LeftButton);
  drag(part("tovikLeftSplitter"), 400);
  EXPECT_EQ(page->leftPanelWidth(), 550);
  EXPECT_EQ(part("tovikLeftPane")->width(), 550);
  drag(part("tovikRightSplitter"), 150);  // to the right shrinks the studio
  EXPECT_EQ(page->rightPanelWidth(), 220);
  drag(part("tovikRightSplitter"), -30);
  EXPECT_EQ(page->rightPanelWidth(), 250);
  EXPECT_EQ(prefs->getDouble(TovikPage::kPrefLeftWidth), 550.0);
  EXPECT_EQ(prefs->getDouble(TovikPage::kPrefRightWidth), 250.0);

  delete page;
  page = nullptr;
  open();
  EXPECT_EQ(page->leftPanelWidth(), 550);
  EXPECT_EQ(page->rightPanelWidth(), 250);

  // Stored widths out of range come back clamped.
  delete page;
  page = nullptr;
  prefs->setDouble(TovikPage::kPrefLeftWidth, 1000);
  prefs->setDouble(TovikPage::kPrefRightWidth, 10);
  open();
  EXPECT_EQ(page->leftPanelWidth(), 550);
  EXPECT_EQ(page->rightPanelWidth(), 220);
}

TEST_F(TovikLayoutTest, WelcomeIsCompactUpToFourHundredEighty) {
  open();
  resize(480);
  EXPECT_TRUE(page->chatPanel()->welcomeIsCompact());
  EXPECT_EQ(part("welcomeHero")->width(), 48);
  resize(481);
  EXPECT_FALSE(page->chatPanel()->welcomeIsCompact());
  EXPECT_EQ(part("welcomeHero")->width(), 64);
}

// A long conversation builds the rows near what is shown, and the others as they scroll in.
TEST_F(TovikLayoutTest, LongSessionsBuildRowsAsTheyComeIntoView) {
  auto* panel = new ChatPanel(host.get());
  layout->addWidget(panel);
  resize(1000, 700);
  base::Json messages = base::Json::array();
  for (int i = 0; i < 120; ++i)
    messages.push_back({{"role", i % 2 ? "assistant" : "user"}, {"content", "第 " + std::to_string(i) + " 条"}});
  panel->setMessages(messages);
  panel->scrollToBottom();
  settle();
  QScrollBar* bar = panel->messageList()->verticalScrollBar();
  ASSERT_TRUE(waitUntil([&] { return bar->value() > 0 && !panel->isScrollingToBottom(); }));
  settle();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(panel->isRowBuilt(119));
  EXPECT_FALSE(panel->isRowBuilt(60));
  bar->setValue(bar->maximum() / 2);
  EXPECT_TRUE(waitUntil([&] { return panel->isRowBuilt(60); }));
  int built = 0;
  for (int i = 0; i < 120; ++i) built += panel->isRowBuilt(i) ? 1 : 0;
  EXPECT_LT(built, 120);
  // Changing the last message rebuilds only the rows from it on.
  QWidget* first = panel->row(0);
  messages[119]["content"] = "改过的回答";
  panel->setMessages(messages);
  EXPECT_EQ(panel->row(0), first);
  EXPECT_EQ(panel->row(119)->findChild<richtext::ColoredMarkdownBody*>()->content(), QStringLiteral("改过的回答"));
  delete panel;
}

// Pictures of both layouts under the build folder, for a person to look at.
TEST_F(TovikLayoutTest, PicturesOfBothLayouts) {
  open();
  resize(1280, 820);
  const QImage welcome = host->grab().toImage();
  EXPECT_TRUE(welcome.save(QDir::current().filePath(QStringLiteral("tovik_page_welcome.png"))));
  QTest::mouseClick(part<QToolButton>("tovikToggleRight"), Qt::LeftButton);
  type(QStringLiteral("心衰的治疗原则是什么？"));
  clickSend();
  ASSERT_TRUE(waitIdleWith(2));
  page->composer()->addPicked(QStringLiteral("讲义.pdf"));
  settle();
  const QImage wide = host->grab().toImage();
  resize(420, 820);
  const QImage narrow = host->grab().toImage();
  EXPECT_EQ(wide.size(), QSize(1280, 820));
  EXPECT_EQ(narrow.size(), QSize(420, 820));
  EXPECT_TRUE(wide.save(QDir::current().filePath(QStringLiteral("tovik_page_wide.png"))));
  EXPECT_TRUE(narrow.save(QDir::current().filePath(QStringLiteral("tovik_page_narrow.png"))));
}

}  // namespace
}  // namespace hz::assistant::test
