// The context menu and the toolbar drop-down driven as a user would: pointer and keys.
#include "kit/kit_test_host.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/toolbar_dropdown.h"
#include "support/test_env.h"

#include <QDir>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::kit;
using hz::test::waitUntil;

namespace {

// The callback comes before the enabled flag, so a disabled leaf still carries an action. That
// lets a test notice if the action runs after all.
hz::kit::ContextMenuItem leaf(const QString& label, std::function<void()> tap, bool enabled = true) {
  return hz::kit::ContextMenuItem::entry(label, std::move(tap), enabled);
}

hz::kit::ContextMenuItem parentOf(const QString& label, QList<hz::kit::ContextMenuItem> sub, bool enabled = true) {
  return hz::kit::ContextMenuItem::parent(label, std::move(sub), enabled);
}

// QTest takes positions relative to the widget that receives the event, so the centre is given in
// the widget's own coordinates.
QPoint centreOf(QWidget* w) { return w->rect().center(); }

// GoogleTest builds a new fixture object for every test, so taps starts empty and the window is
// 900 × 700 each time. The expected positions below depend on that size.
class ContextMenuTest : public ::testing::Test {
 protected:
  kit::test::Host host{false, QSize(900, 700)};
  QStringList taps;
  hz::kit::ContextMenu* menu = nullptr;

  // Row numbers used by the tests count dividers too: 0 is a leaf, 1 a divider, 2 a parent with
  // rows 0 to 2 of its own, 3 a disabled leaf and 4 a disabled parent. Reordering this list
  // changes the meaning of every hover, click and key path below.
  QList<hz::kit::ContextMenuItem> entries() {
    // The callback captures this and reads menu when it runs, because open() calls entries()
    // before it assigns the new menu. The suffix records whether the menu was already closing at
    // that moment, so one string checks both which action ran and when.
    auto note = [this](const QString& s) { return [this, s] { taps << s + (menu->isClosing() ? "@closed" : "@open"); }; };
    return {
        leaf(QStringLiteral("复制"), note(QStringLiteral("copy"))),
        hz::kit::ContextMenuItem::divider(),
        parentOf(QStringLiteral("编号"), {leaf(QStringLiteral("1. 2. 3."), note(QStringLiteral("arabic"))),
                                         hz::kit::ContextMenuItem::divider(),
                                         leaf(QStringLiteral("清除编号"), note(QStringLiteral("clear")))}),
        leaf(QStringLiteral("不可用"), note(QStringLiteral("disabled")), false),
        parentOf(QStringLiteral("禁用子菜单"), {leaf(QStringLiteral("内部"), note(QStringLiteral("inner")))}, false),
    };
  }

  // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to return
  // void and hands the menu over through the member.
  void open(QPoint local = QPoint(100, 100)) {
    menu = hz::kit::showContextMenu(&host, entries(), host.mapToGlobal(local));
    ASSERT_TRUE(kit::test::routeOpen(menu));
  }
  // Level 0 is the top panel and level 1 its submenu. A submenu's panel exists only while it is
  // open, so a test must hover the parent row before it asks for a row at level 1.
  QWidget* row(int level, int index) { return menu->panels().at(level)->row(index); }
  void hover(int level, int index) { QTest::mouseMove(row(level, index), centreOf(row(level, index))); }
  void click(int level, int index) { QTest::mouseClick(row(level, index), Qt::LeftButton, {}, centreOf(row(level, index))); }
};

TEST_F(ContextMenuTest, HoverOpensSubmenuAndLeafHoverClosesItAtOnce) {
  open();
  // The panel starts 2 px right of and below the pointer, so (100, 100) becomes (102, 102).
  EXPECT_EQ(menu->topPlacement().rect.topLeft(), QPointF(102, 102));
  hover(0, 2);
  ASSERT_EQ(menu->panels().size(), 2);
  // The path holds one row index per level, from the top panel down. Hovering a parent opens its
  // submenu without selecting a row in it, so the path still has one entry.
  EXPECT_EQ(menu->openPath(), QList<int>{2});
  // The submenu beside its entry: parent top + 6 + 32 + 9 − 4.
  EXPECT_EQ(menu->panels()[1]->geometry().topLeft(), QPoint(102 + 212 - 4, 102 + 6 + 32 + 9 - 4));
  hover(1, 2);
  // A leaf in the submenu lengthens the path but opens no panel: row 2 of the top panel, then row
  // 2 of the submenu, with two panels as before.
  EXPECT_EQ(menu->openPath(), (QList<int>{2, 2}));
  EXPECT_EQ(menu->panels().size(), 2);
  hover(0, 0);
  // There is no wait between the hover and these checks, so the submenu must close within the
  // mouse event itself. The close delay covers only a pointer that has left all panels.
  EXPECT_EQ(menu->openPath(), QList<int>{0});
  EXPECT_EQ(menu->panels().size(), 1);
}

// Panels keep their widths unless a label would be cut: then they grow to show it whole.
TEST_F(ContextMenuTest, PanelsGrowOnlyForLabelsThatWouldBeCut) {
  open();
  // With short labels the top panel is 212 px wide and a submenu 210. The placement checks use the
  // same two numbers.
  EXPECT_EQ(menu->panels()[0]->width(), 212);
  hover(0, 2);
  ASSERT_EQ(menu->panels().size(), 2);
  EXPECT_EQ(menu->panels()[1]->width(), 210);
  // The first menu is closed before another is opened, and the member is then pointed at the new
  // one.
  menu->close(std::nullopt);

  const QString longer = QStringLiteral("将当前形状同步至全图所有节点");
  const QString sub = QStringLiteral("将当前连线形态同步至全图所有节点");
  menu = hz::kit::showContextMenu(&host, {leaf(longer, [] {}), parentOf(QStringLiteral("更多"), {leaf(sub, [] {})})},
                                host.mapToGlobal(QPoint(100, 100)));
  ASSERT_TRUE(kit::test::routeOpen(menu));
  // The measurement is only meaningful with the font the rows draw with, size 13 and weight 500.
  // If the row font changes, this has to change too.
  const QFontMetricsF label(kit::kitFont(13, 500));
  // A row shows its label from 36 px in and keeps 12 px at its right end.
  EXPECT_GE(menu->panels()[0]->width(), 36 + label.horizontalAdvance(longer) + 12);
  hover(0, 1);
  ASSERT_EQ(menu->panels().size(), 2);
  EXPECT_GE(menu->panels()[1]->width(), 36 + label.horizontalAdvance(sub) + 12);
  // Growing must not push a panel out of the window, so the widened submenu has to fit inside the
  // host as a whole.
  EXPECT_TRUE(QRect(QPoint(0, 0), host.size()).contains(menu->panels()[1]->geometry()));
  // Pictures are saved only when HZ_SHOT_DIR is set. The wait runs the event loop for 200 ms
  // before the window is grabbed; normal runs skip it.
  if (const QString out = qEnvironmentVariable("HZ_SHOT_DIR"); !out.isEmpty()) {
    QTest::qWait(200);
    host.grab().save(QDir(out).filePath(QStringLiteral("menu_long_labels.png")));
  }
}

TEST_F(ContextMenuTest, LeavingAllPanelsClosesSubmenuAfterTheDelay) {
  open();
  EXPECT_EQ(menu->closeTimer()->interval(), 220);
  // The delay is shortened before the pointer first leaves the panels, so the timer started below
  // already uses 40 ms and the test needn't wait for the default 220.
  menu->setSubmenuCloseDelay(40);
  hover(0, 2);
  ASSERT_EQ(menu->panels().size(), 2);
  // Out to empty window space, then back into the submenu before the timer ends: kept.
  QTest::mouseMove(menu, QPoint(700, 600));
  EXPECT_TRUE(menu->closeTimer()->isActive());
  hover(1, 0);
  EXPECT_FALSE(menu->closeTimer()->isActive());
  // Twice the shortened delay: a timer left running would have fired by now and closed the
  // submenu.
  QTest::qWait(80);
  EXPECT_EQ(menu->panels().size(), 2);
  // Out again and staying out: the cascade closes, the top panel stays.
  QTest::mouseMove(menu, QPoint(700, 600));
  // Nothing moves the pointer back this time, so the cascade closes when the timer fires. The 2000
  // ms is only an upper limit for slow machines.
  ASSERT_TRUE(waitUntil([&] { return menu->openPath().isEmpty(); }, 2000));
  EXPECT_EQ(menu->panels().size(), 1);
  EXPECT_FALSE(menu->isClosing());
}

TEST_F(ContextMenuTest, LeafTapClosesThenRunsOnce) {
  open();
  // The result is watched from before the click, so the wait below covers the whole closing of the
  // menu.
  kit::test::Running<std::optional<QVariant>> closed(menu->result());
  hover(0, 2);
  hover(1, 2);
  click(1, 2);
  ASSERT_TRUE(closed.wait());
  // Comparing the whole list checks three things together: the right action ran, it ran once, and
  // the menu was already closing when it did. An action that opens a dialog, for instance,
  // therefore doesn't start under an active menu.
  EXPECT_EQ(taps, QStringList{QStringLiteral("clear@closed")});
}

TEST_F(ContextMenuTest, DisabledEntriesAndOutsideTapsRunNothing) {
  open();
  kit::test::Running<std::optional<QVariant>> closed(menu->result());
  click(0, 3);  // disabled leaf
  hover(0, 4);  // a disabled entry still opens its submenu on hover
  EXPECT_EQ(menu->panels().size(), 2);
  click(0, 4);
  click(0, 1);  // divider
  // A disabled leaf, a disabled parent and a divider swallow the click: none of them may close the
  // menu.
  EXPECT_FALSE(menu->isClosing());
  // The point (800, 650) is inside the window but outside both panels, so the click lands on the
  // menu's own surface and dismisses it.
  QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(800, 650));
  ASSERT_TRUE(closed.wait());
  EXPECT_TRUE(taps.isEmpty());
}

TEST_F(ContextMenuTest, KeysWalkTheCascade) {
  open();
  kit::test::Running<std::optional<QVariant>> closed(menu->result());
  // Only rows 0 and 2 of the top panel can be selected. Down therefore goes 0, 2 and, past rows 3
  // and 4, back to 0; Up from 0 wraps to 2. Right enters the submenu at row 0, Down skips its
  // divider to row 2, and Left drops the last index. Return on a parent acts like Right and runs
  // nothing.
  const struct {
    Qt::Key key;
    QList<int> path;
  } steps[] = {
      {Qt::Key_Down, {0}},     {Qt::Key_Down, {2}},    // the divider is skipped
      {Qt::Key_Down, {0}},     {Qt::Key_Up, {2}},      // disabled entries too, and it wraps
      {Qt::Key_Right, {2, 0}}, {Qt::Key_Down, {2, 2}}, {Qt::Key_Left, {2}}, {Qt::Key_Return, {2, 0}},
  };
  for (const auto& s : steps) {
    QTest::keyClick(menu, s.key);
    EXPECT_EQ(menu->openPath(), s.path) << QKeySequence(s.key).toString().toStdString();
  }
  EXPECT_EQ(menu->panels().size(), 2);
  // The path is now {2, 0}, a leaf, so the same key that entered the submenu a step earlier runs
  // the action.
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(closed.wait());
  EXPECT_EQ(taps, QStringList{QStringLiteral("arabic@closed")});
}

TEST_F(ContextMenuTest, EscapeClosesWithoutAction) {
  open();
  kit::test::Running<std::optional<QVariant>> closed(menu->result());
  // Selecting a row first matters: Escape must drop the selection without running it, which an
  // untouched menu couldn't show.
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_TRUE(closed.wait());
  EXPECT_TRUE(taps.isEmpty());
}

TEST_F(ContextMenuTest, TallMenuNearTheEdgesScrolls) {
  QList<hz::kit::ContextMenuItem> many;
  // Forty rows need 12 + 40 × 32 = 1292 px, far more than the window's 700.
  for (int i = 0; i < 40; ++i) many << leaf(QStringLiteral("项 %1").arg(i), [] {});
  menu = hz::kit::showContextMenu(&host, many, host.mapToGlobal(QPoint(850, 600)));
  ASSERT_TRUE(kit::test::routeOpen(menu));
  const QRect r = menu->panels()[0]->geometry();
  // To the right the panel would end at 850 + 2 + 212 = 1064, beyond 900, so it opens leftwards
  // from 850 - 2 - 212 = 636. Its height is limited to the window less 12 px at the top and
  // bottom, 676, and the remaining rows are reached by scrolling.
  EXPECT_EQ(r, QRect(850 - 214, 12, 212, 700 - 24));
  EXPECT_TRUE(menu->panels()[0]->scrolls());
  QTest::keyClick(menu, Qt::Key_Escape);
}

// --- Toolbar drop-down -----------------------------------------------------------------

QList<kit::GlassDropdownItem> sizeItems() {
  QList<kit::GlassDropdownItem> out;
  // The value is a double and the label its shortest text, so 10.0 is shown as "10". The last
  // three fields stay empty.
  for (double v : {10.0, 12.0, 13.0, 14.0, 16.0}) out << kit::GlassDropdownItem{v, QString::number(v), {}, {}, {}};
  return out;
}

QList<kit::GlassDropdownItem> fontItems() {
  QList<kit::GlassDropdownItem> out;
  for (const char* f : {"Arial", "Microsoft YaHei", "Roboto"}) {
    out << kit::GlassDropdownItem{QString::fromUtf8(f), QString::fromUtf8(f), {}, {}, {}};
  }
  return out;
}

// changes is declared before host and so destroyed after it. A callback that fires while the host
// is being torn down still finds the list alive.
class DropdownTest : public ::testing::Test {
 protected:
  QList<QVariant> changes;
  kit::test::Host host{false, QSize(800, 600)};
  // Without a width the box is 145 px wide. Every box is placed at (40, 40), so several made in
  // one test overlap; such a test must send its events straight to a widget.
  hz::kit::ToolbarDropdown* make(hz::kit::DropdownValueKind kind, bool editable, QList<kit::GlassDropdownItem> items,
                               std::optional<double> width = std::nullopt) {
    auto* d = new hz::kit::ToolbarDropdown(kind, editable, 28, width, &host);
    d->setItems(std::move(items));
    d->setOnChanged([this](const QVariant& v) { changes << v; });
    d->setGeometry(40, 40, width ? static_cast<int>(*width) : 145, 28);
    d->show();
    return d;
  }
};

TEST_F(DropdownTest, DisplayLabel) {
  auto* size = make(hz::kit::DropdownValueKind::Number, false, sizeItems(), 52);
  // 15 is not among the listed sizes, so the label has to come from the number itself, without
  // decimals.
  size->setValue(15.0);
  EXPECT_EQ(size->displayLabel(), QStringLiteral("15"));
  size->setValue(13.0);
  EXPECT_EQ(size->displayLabel(), QStringLiteral("13"));
  auto* font = make(hz::kit::DropdownValueKind::Text, true, fontItems());
  font->setValue(QStringLiteral("Noto Serif CJK"));
  EXPECT_EQ(font->field()->text(), QStringLiteral("Noto Serif CJK"));
}

TEST_F(DropdownTest, TypedSelectionByKind) {
  auto* text = make(hz::kit::DropdownValueKind::Text, true, fontItems());
  auto* number = make(hz::kit::DropdownValueKind::Number, true, sizeItems());
  auto* other = make(hz::kit::DropdownValueKind::Other, true,
                     {{QStringLiteral("rounded"), QStringLiteral("圆角矩形"), {}, {}, {}},
                      {QStringLiteral("rect"), QStringLiteral("Rect"), {}, {}, {}}});
  // Each kind treats typed text differently. Text accepts any name once trimmed, Number needs
  // something that parses, and Other accepts only a listed entry, ignoring case, and reports its
  // value: "RECT" gives "rect". Blank text is rejected, not reported as an empty font name.
  const struct {
    hz::kit::ToolbarDropdown* box;
    const char* typed;
    std::optional<QVariant> want;
  } cases[] = {
      {text, "  Fira Sans  ", QVariant(QStringLiteral("Fira Sans"))},
      {text, "   ", std::nullopt},
      {number, "abc", std::nullopt},
      {number, " 17.5 ", QVariant(17.5)},
      {other, "RECT", QVariant(QStringLiteral("rect"))},
      {other, "ellipse", std::nullopt},
  };
  for (const auto& c : cases) {
    c.box->field()->setFocus();  // the field left before submits its own text
    // Clearing must follow the focus change, since that change makes the previous field report its
    // text. The other way round, the report would be counted for the current case.
    changes.clear();
    c.box->field()->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(c.box->field(), Qt::Key_Return);
    if (c.want) {
      ASSERT_EQ(changes.size(), 1) << c.typed;
      EXPECT_EQ(changes[0], *c.want) << c.typed;
    } else {
      EXPECT_TRUE(changes.isEmpty()) << c.typed;
      EXPECT_EQ(c.box->field()->text(), QString::fromUtf8(c.typed));  // kept as typed
    }
  }
}

TEST_F(DropdownTest, FieldFollowsValueOnlyWithoutFocus) {
  auto* font = make(hz::kit::DropdownValueKind::Text, true, fontItems());
  font->setValue(QStringLiteral("Arial"));
  font->field()->setFocus();
  // Focus may arrive only after some events have been handled, and the next lines depend on the
  // field having it.
  ASSERT_TRUE(waitUntil([&] { return font->field()->hasFocus(); }, 1000));
  font->field()->setText(QStringLiteral("Rob"));
  font->setValue(QStringLiteral("Roboto"));
  // A value set from outside while someone is typing must not overwrite the unfinished text.
  EXPECT_EQ(font->field()->text(), QStringLiteral("Rob"));
  // Leaving the field submits it.
  host.setFocus();
  ASSERT_TRUE(waitUntil([&] { return !font->field()->hasFocus(); }, 1000));
  // Exactly one report: the typed text when the field is left. The setValue() calls report
  // nothing, which keeps a value set by the program from coming back as a user's change.
  EXPECT_EQ(changes, QList<QVariant>{QStringLiteral("Rob")});
  font->setValue(QStringLiteral("Microsoft YaHei"));
  EXPECT_EQ(font->field()->text(), QStringLiteral("Microsoft YaHei"));
}

TEST_F(DropdownTest, ListTapPutsLabelInFieldBeforeReporting) {
  auto* font = make(hz::kit::DropdownValueKind::Text, true, fontItems());
  font->setValue(QStringLiteral("Arial"));
  QString fieldAtReport;
  font->setOnChanged([&](const QVariant& v) {
    changes << v;
    // Reading the field inside the callback captures the order of steps. Checking it after the
    // click would pass even if the label were written after the report.
    fieldAtReport = font->field()->text();
  });
  QTest::mouseClick(font->arrowButton(), Qt::LeftButton, {}, font->arrowButton()->rect().center());
  // The cast gives null if the topmost route is something other than the drop-down list.
  auto* list = qobject_cast<hz::kit::ToolbarDropdownList*>(kit::GlassRoute::topRoute(&host));
  ASSERT_TRUE(kit::test::routeOpen(list));
  EXPECT_EQ(list->options().barrierLabel, QStringLiteral("ToolbarDropdownDismiss"));
  ASSERT_EQ(list->rows().size(), 3);
  // The box's top at 40, its height of 28 and a gap of 6 put the list at 74.
  EXPECT_EQ(list->card()->geometry().top(), 40 + 28 + 6);
  QWidget* roboto = list->rows()[2];
  QTest::mouseClick(roboto, Qt::LeftButton, {}, roboto->rect().center());
  // No wait comes before this check, so the report must be made during the click, without waiting
  // for the list to finish closing.
  EXPECT_EQ(changes, QList<QVariant>{QStringLiteral("Roboto")});
  EXPECT_EQ(fieldAtReport, QStringLiteral("Roboto"));
  EXPECT_TRUE(list->isClosing());
}

TEST_F(DropdownTest, ReadOnlyBoxOpensOnTapAndOutsideTapReportsNothing) {
  auto* size = make(hz::kit::DropdownValueKind::Number, false, sizeItems(), 52);
  size->setValue(13.0);
  // A box without an editable field opens from a click on its middle; the editable one above is
  // opened through its arrow button.
  QTest::mouseClick(size, Qt::LeftButton, {}, size->rect().center());
  auto* list = qobject_cast<hz::kit::ToolbarDropdownList*>(kit::GlassRoute::topRoute(&host));
  ASSERT_TRUE(kit::test::routeOpen(list));
  EXPECT_TRUE(list->placement().compact);
  EXPECT_EQ(list->card()->width(), 52);
  kit::test::Running<std::optional<QVariant>> closed(list->result());
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(700, 500));
  ASSERT_TRUE(closed.wait());
  // An empty result means the list was dismissed without a choice, and onChanged must stay silent
  // as well.
  EXPECT_FALSE(closed.result().has_value());
  EXPECT_TRUE(changes.isEmpty());
}

}  // namespace
