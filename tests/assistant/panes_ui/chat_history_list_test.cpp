// The history list driven offscreen: rows in the order given with pins and the current
// chat marked, a tap and the plus button closing the drawer first, the context menu and
// the slide-out actions reaching the chat's operations; the pane's look with its own
// header, empty text and row buttons; rows made only as they scroll into view.
#include "assistant/panes_ui/chat_history_list.h"

#include "assistant/panes_ui/lazy_row_list.h"
#include "engine/command_registry.h"
#include "kit/core/kit_style.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/kit_test_host.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz::assistant;
using hz::ai::ChatSession;

namespace {

struct Drawer {
  hz::engine::CommandRegistry commands;
  hz::kit::test::Host host;
  QStringList calls;
  ChatHistoryList* list;

  explicit Drawer(bool inDrawer = true, ChatHistoryStyle style = ChatHistoryStyle::Drawer) {
    ChatHistoryActions a;
    a.newChat = [this] { calls << "new"; };
    a.loadChat = [this](const QString& id) { calls << "load " + id; };
    a.togglePin = [this](const QString& id) { calls << "pin " + id; };
    a.deleteSession = [this](const QString& id) { calls << "delete " + id; };
    if (inDrawer) a.closeDrawer = [this] { calls << "close"; };
    list = new ChatHistoryList(std::move(a), &commands, &host, style);
    list->setGeometry(0, 0, 320, 560);
    list->show();
  }
  ChatHistoryRow* rowOf(const QString& id) const {
    for (int i = 0; i < list->rowCount(); ++i)
      if (list->row(i)->session().sessionId == id) return list->row(i);
    return nullptr;
  }
};

// The pane's list, as the page's left pane holds it (no drawer to close).
struct PaneList : Drawer {
  PaneList() : Drawer(false, ChatHistoryStyle::Pane) { list->setGeometry(0, 0, 296, 360); }
};

std::vector<ChatSession> many(int n) {
  std::vector<ChatSession> out;
  for (int i = 0; i < n; ++i)
    out.push_back({QStringLiteral("s%1").arg(i), QStringLiteral("第 %1 次对话").arg(i), "2024-05-04T10:00:00",
                   std::nullopt, std::nullopt});
  return out;
}

// Pixels of a widget's picture near a colour.
int pixelsNear(QWidget* w, const QColor& c, int tolerance = 40) {
  const QImage img = w->grab().toImage();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < tolerance) ++n;
    }
  return n;
}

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
    d.list->setSessions(sessions(), {}, "x");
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
  QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(80, 0)), row->mapToGlobal(QPointF(start - QPoint(80, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(row, &move);
  QTest::mouseRelease(row, Qt::LeftButton, {}, start - QPoint(80, 0));
  EXPECT_TRUE(row->isRevealed());
  EXPECT_TRUE(d.calls.isEmpty());  // a slide opens nothing
  // The actions fill 36 % of the row at its end.
  EXPECT_NEAR(row->pinAction()->width() + row->deleteAction()->width(), row->width() * 0.36, 1);
  EXPECT_EQ(row->deleteAction()->geometry().right(), row->width() - 1);
  hz::test::click(row->deleteAction());
  EXPECT_EQ(d.calls, QStringList({"delete a"}));
  EXPECT_FALSE(row->isRevealed());
  row->setRevealed(true);
  d.list->closeRevealedRows();
  EXPECT_FALSE(row->isRevealed());
  row->setRevealed(true);
  hz::test::click(row->pinAction());
  EXPECT_EQ(d.calls, QStringList({"delete a", "pin a"}));
}

TEST(ChatHistoryList, ThePanesLookHeaderEmptyTextAndPill) {
  PaneList d;
  EXPECT_EQ(d.list->style(), ChatHistoryStyle::Pane);
  EXPECT_EQ(d.list->headerTitle()->text(), "历史对话");
  EXPECT_TRUE(d.list->emptyLabel()->isVisible());
  EXPECT_EQ(d.list->emptyLabel()->text(), "暂无历史对话");
  // The pill sits at the header's right and starts a new chat; nothing closes first.
  QAbstractButton* pill = d.list->newChatButton();
  EXPECT_EQ(pill->text(), "新建对话");
  EXPECT_GT(pill->x(), d.list->headerTitle()->geometry().right());
  EXPECT_LE(pill->height(), 30);
  hz::test::click(pill);
  EXPECT_EQ(d.calls, QStringList({"new"}));
  // Tinted with the theme colour, its plus and label too.
  EXPECT_GT(pixelsNear(pill, hz::kit::colorsFor(pill).primary()), 20);

  // The drawer keeps its own header.
  Drawer drawer;
  EXPECT_EQ(drawer.list->headerTitle()->text(), "对话记录");
  EXPECT_EQ(drawer.list->newChatButton()->text(), "+");
  EXPECT_TRUE(drawer.list->emptyLabel()->text().contains("暂无对话"));
}

TEST(ChatHistoryList, PaneRowsShowTheirPinAndDeleteButtonsAndTheCurrentChat) {
  PaneList d;
  d.list->setSessions(sessions(), {"p1"}, "b");
  QApplication::processEvents();
  const QColor orange(0xFF, 0x98, 0x00);
  struct Case {
    QString id;
    bool pinned;
    bool current;
    QString pinTip;
  };
  const Case cases[] = {{"p1", true, false, "取消置顶"}, {"a", false, false, "置顶"}, {"b", false, true, "置顶"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    ChatHistoryRow* row = d.rowOf(c.id);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->pinButton(), nullptr);
    ASSERT_NE(row->deleteButton(), nullptr);
    EXPECT_TRUE(row->pinButton()->isVisible());
    EXPECT_TRUE(row->deleteButton()->isVisible());
    EXPECT_EQ(row->pinAction(), nullptr);  // nothing slides out in the pane
    EXPECT_EQ(row->pinButton()->toolTip(), c.pinTip);
    // Pinned: a filled orange pin on the button and as the leading icon; else grey outlines.
    EXPECT_EQ(pixelsNear(row->pinButton(), orange) > 15, c.pinned);
    EXPECT_EQ(pixelsNear(row, orange) > 30, c.pinned);
    // The current chat: title in the theme colour over the theme colour at 14 %, deepened as
    // far as it takes to read there.
    const QColor primary = hz::kit::colorsFor(row).primary();
    // A point clear of icon and title, over the window's colour.
    const QColor under = row->palette().color(QPalette::Window);
    const QColor shown = row->grab().toImage().pixelColor(30, 3);
    const QColor expected = c.current ? QColor::fromRgbF(under.redF() * 0.86 + primary.redF() * 0.14,
                                                         under.greenF() * 0.86 + primary.greenF() * 0.14,
                                                         under.blueF() * 0.86 + primary.blueF() * 0.14)
                                      : under;
    const QColor title = row->title()->palette().color(QPalette::WindowText);
    if (c.current) {
      EXPECT_NEAR(title.hslHueF(), primary.hslHueF(), 0.03);
      EXPECT_GE(hz::kit::contrastRatio(title, expected), 4.5);
    } else {
      EXPECT_NE(title.rgb(), primary.rgb());
    }
    EXPECT_NEAR(shown.red(), expected.red(), 3);
    EXPECT_NEAR(shown.green(), expected.green(), 3);
    EXPECT_NEAR(shown.blue(), expected.blue(), 3);
  }
  // The buttons reach the chat; a tap elsewhere opens it.
  hz::test::click(d.rowOf("a")->pinButton());
  hz::test::click(d.rowOf("b")->deleteButton());
  QTest::mouseClick(d.rowOf("p1"), Qt::LeftButton, {}, QPoint(40, d.rowOf("p1")->height() / 2));
  EXPECT_EQ(d.calls, QStringList({"pin a", "delete b", "load p1"}));
  // No drawer gestures: a slide opens the row like a tap, and no menu appears.
  d.calls.clear();
  ChatHistoryRow* row = d.rowOf("a");
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(120, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 10), row->mapToGlobal(QPointF(40, 10)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(row, &move);
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_FALSE(row->isRevealed());
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 10), row->mapToGlobal(QPoint(20, 10)));
  QApplication::sendEvent(row, &menu);
  EXPECT_EQ(d.list->findChild<QMenu*>(), nullptr);
  EXPECT_EQ(d.calls, QStringList({"load a"}));
}

// A thousand sessions make only the rows in view; the others keep their place and height.
TEST(ChatHistoryList, RowsAreMadeAsTheyScrollIntoView) {
  for (ChatHistoryStyle style : {ChatHistoryStyle::Drawer, ChatHistoryStyle::Pane}) {
    SCOPED_TRACE(style == ChatHistoryStyle::Pane ? "pane" : "drawer");
    Drawer d(false, style);
    d.list->setSessions(many(1000), {"s999"}, "s998");
    QTest::qWait(20);
    LazyRowList* rows = d.list->rowList();
    EXPECT_EQ(d.list->rowCount(), 1000);
    EXPECT_LT(d.list->builtRowCount(), 40);
    EXPECT_LT(d.list->findChildren<ChatHistoryRow*>().size(), 40);
    EXPECT_FALSE(d.list->builtRow(999));
    const QRect placeholder = rows->rowRect(999);
    const int end = rows->verticalScrollBar()->maximum();

    rows->verticalScrollBar()->setValue(end);
    QTest::qWait(20);
    ChatHistoryRow* last = d.list->builtRow(999);
    ASSERT_NE(last, nullptr);
    // Built where its placeholder was, at its height; the list's length did not change.
    EXPECT_EQ(last->geometry(), placeholder);
    EXPECT_EQ(rows->verticalScrollBar()->maximum(), end);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(last->isPinned());
    EXPECT_TRUE(rows->viewport()->rect().contains(last->mapTo(rows->viewport(), last->rect().center())));
    // The rows left far above were let go.
    EXPECT_FALSE(d.list->builtRow(0));
    EXPECT_LT(d.list->findChildren<ChatHistoryRow*>().size(), 40);
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(50, last->height() / 2));
    EXPECT_EQ(d.calls, QStringList({"load s999"}));
    EXPECT_TRUE(d.list->builtRow(998)->isCurrent());
  }
}
