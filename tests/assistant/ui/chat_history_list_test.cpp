// The history list driven offscreen: rows in the order given with pins and the current
// chat marked, a tap and the plus button closing the drawer first, the context menu and
// the slide-out actions reaching the chat's operations.
#include "assistant/ui/chat_history_list.h"

#include "engine/command_registry.h"
#include "kit/kit_test_host.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz::assistant;
using hz::ai::ChatSession;

namespace {

// Drives the history list with callbacks that append what they were asked to one list of strings,
// so a test checks which operations ran and in what order. Each test builds its own drawer, hands
// the list its sessions, pins and current chat, then acts through clicks, commands, the context
// menu or a slide. The record keeps growing until a test clears it.
struct Drawer {
  // Declared before the host and so destroyed after it: the list, a child of the host, goes while
  // the registry it points to still exists.
  hz::engine::CommandRegistry commands;
  hz::kit::test::Host host;
  QStringList calls;
  ChatHistoryList* list;

  // The callbacks capture `this`, so a Drawer must stay where it was built. Without `inDrawer`,
  // closeDrawer stays empty and the list has to work without it.
  explicit Drawer(bool inDrawer = true) {
    ChatHistoryActions a;
    a.newChat = [this] { calls << "new"; };
    a.loadChat = [this](const QString& id) { calls << "load " + id; };
    a.togglePin = [this](const QString& id) { calls << "pin " + id; };
    a.deleteSession = [this](const QString& id) { calls << "delete " + id; };
    if (inDrawer) a.closeDrawer = [this] { calls << "close"; };
    list = new ChatHistoryList(std::move(a), &commands, &host);
    list->setGeometry(0, 0, 320, 560);
    list->show();
  }
  // Null for an id that has no row.
  ChatHistoryRow* rowOf(const QString& id) const {
    for (int i = 0; i < list->rowCount(); ++i)
      if (list->row(i)->session().sessionId == id) return list->row(i);
    return nullptr;
  }
};

// The dates are out of order on purpose: newest first would give a, p1, b and oldest first b, p1,
// a, so the order p1, a, b shows that the list does not sort.
std::vector<ChatSession> sessions() {
  return {{"p1", "置顶一", "2024-05-03T10:00:00", std::nullopt, std::nullopt},
          {"a", "对话", "2024-05-04T10:00:00", std::nullopt, std::nullopt},
          {"b", "肺炎", "2024-05-01T10:00:00", QStringLiteral("内科学"), false}};
}

}  // namespace

TEST(ChatHistoryList, EmptyThenRowsWithPinsAndTheCurrentChat) {
  Drawer d;
  EXPECT_TRUE(d.list->emptyLabel()->isVisible());
  EXPECT_TRUE(d.list->emptyLabel()->text().contains("暂无对话"));
  EXPECT_EQ(d.list->newChatButton()->toolTip(), "新建对话");
  // "gone" is a pin without a session; it must add no row.
  d.list->setSessions(sessions(), {"p1", "gone"}, "b");
  EXPECT_FALSE(d.list->emptyLabel()->isVisible());
  EXPECT_EQ(d.list->titles(), QStringList({"置顶一", "对话", "肺炎"}));
  EXPECT_TRUE(d.rowOf("p1")->isPinned());
  EXPECT_FALSE(d.rowOf("a")->isPinned());
  EXPECT_TRUE(d.rowOf("b")->isCurrent());
  EXPECT_FALSE(d.rowOf("p1")->isCurrent());
}

TEST(ChatHistoryList, TapAndPlusCloseTheDrawerBeforeTheChatChanges) {
  for (bool inDrawer : {true, false}) {
    SCOPED_TRACE(inDrawer ? "home frame's drawer" : "page's left pane");
    Drawer d(inDrawer);
    // "x" matches no session, so no row is the current chat when "b" is tapped.
    d.list->setSessions(sessions(), {}, "x");
    // Lets pending layout work run, so the rows have their places before they are clicked.
    QApplication::processEvents();
    hz::test::click(d.rowOf("b"));
    hz::test::click(d.list->newChatButton());
    EXPECT_EQ(d.calls, inDrawer ? QStringList({"close", "load b", "close", "new"}) : QStringList({"load b", "new"}));
    // The same actions are the window's commands while the list is shown.
    d.calls.clear();
    EXPECT_EQ(d.commands.label(history_commands::kNewChat), "新建对话");
    ASSERT_TRUE(d.commands.run(history_commands::kNewChat));
    EXPECT_EQ(d.calls, inDrawer ? QStringList({"close", "new"}) : QStringList({"new"}));
  }
}

TEST(ChatHistoryList, ContextMenuOffersPinOrUnpinAndDelete) {
  Drawer d;
  d.list->setSessions(sessions(), {"p1"}, "x");
  struct Case {
    QString id;
    QStringList entries;
    int pick;
    QString call;
  };
  // `pick` is an index into the entries. Pinning and unpinning reach the same toggle, so "p1" and
  // "a" differ in label but not in the kind of call.
  const std::vector<Case> cases = {{"p1", {"取消置顶", "删除"}, 0, "pin p1"},
                                   {"a", {"置顶", "删除"}, 0, "pin a"},
                                   {"b", {"置顶", "删除"}, 1, "delete b"}};
  for (const Case& c : cases) {
    d.calls.clear();
    d.list->showRowMenu(c.id, QPoint(50, 50));
    QMenu* menu = d.list->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions()) entries << a->text();
    EXPECT_EQ(entries, c.entries) << c.id.toStdString();
    menu->actions().at(c.pick)->trigger();
    EXPECT_EQ(d.calls, QStringList({c.call}));
    menu->close();
    // findChild returns the first menu it meets, so one left over would be read again in the next
    // case.
    delete menu;
  }
}

TEST(ChatHistoryList, SlidingARowRevealsItsActionsAndScrollingClosesIt) {
  Drawer d;
  d.list->setSessions(sessions(), {}, "x");
  QApplication::processEvents();
  ChatHistoryRow* row = d.rowOf("a");
  ASSERT_NE(row, nullptr);
  const QPoint start = row->rect().center();
  QTest::mousePress(row, Qt::LeftButton, {}, start);
  // Built by hand to look like a drag: no button changes, but the left one is held. In a row the
  // list's full 320 wide the actions take about 115, so a drag of 80 stops short of their width
  // and must still leave the row revealed.
  QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(80, 0)), row->mapToGlobal(QPointF(start - QPoint(80, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(row, &move);
  QTest::mouseRelease(row, Qt::LeftButton, {}, start - QPoint(80, 0));
  EXPECT_TRUE(row->isRevealed());
  EXPECT_TRUE(d.calls.isEmpty());  // a slide opens nothing
  // The actions fill 36 % of the row at its end.
  EXPECT_NEAR(row->pinAction()->width() + row->deleteAction()->width(), row->width() * 0.36, 1);
  // QRect::right() is left + width - 1, so an action flush with the row's end gives width() - 1.
  EXPECT_EQ(row->deleteAction()->geometry().right(), row->width() - 1);
  hz::test::click(row->deleteAction());
  EXPECT_EQ(d.calls, QStringList({"delete a"}));
  EXPECT_FALSE(row->isRevealed());
  row->setRevealed(true);
  d.list->closeRevealedRows();
  EXPECT_FALSE(row->isRevealed());
  row->setRevealed(true);
  hz::test::click(row->pinAction());
  // The record was not cleared, so this also shows that revealing and closing the row in between
  // called nothing.
  EXPECT_EQ(d.calls, QStringList({"delete a", "pin a"}));
}
