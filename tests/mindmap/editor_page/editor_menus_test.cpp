// The editor's pop-up menus driven offscreen: the node menu's entries for each kind of target
// (root, single topic, multi selection, tags, folding) and what they do, the canvas menu's
// zoom reset, and the ribbon's delete and paste drop-downs and the numbering overflow.
#include "kit/kit_test_host.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/editor_page/opened_page.h"
#include "kit/ui/glass_route.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/menu_driver.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "support/test_env.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// 心脏 ─ a 左心 (a1, a2), b 右心 (tagged 重点), c 血管 (tagged 重点 and 难点).
const QString kMenuMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"},{"id":"a2","text":"左心室"}]},)"
    R"({"id":"b","text":"右心","tags":["重点"]},)"
    R"({"id":"c","text":"<font size=\"20\">血管</font>","tags":["重点","难点"]}]},"title":"心脏"})");

// Fixture for the menu tests. A test calls open() before it uses page, and the tests that change
// the document call it again for each case: "删除标签 (2)" can only be found twice on c if both its
// tags are back.
class MenuPage : public hz::mindmap::test::OpenedPage {
 public:
  MenuPage() : OpenedPage(kMenuMap, QSize(1100, 760)) {}
  // The lookup is dereferenced at once, so the id must exist in the document. Checks that a topic
  // is gone call findNode themselves and compare with nullptr.
  RavelNode& node(const char* id) { return *page->document().findNode(QString::fromUtf8(id)); }
  // The last id becomes the primary one, so {"b", "r"} selects both with r as primary. The list
  // must not be empty.
  void select(const QStringList& ids) { page->canvas()->selection().set(ids, ids.last()); }
  // Tests compare this count before and after an action, never its absolute value.
  int steps() { return page->state().undoCount(); }
  // Polls for up to two seconds, because the menu need not be open when the show call returns. On
  // a time-out the result is null, which callers assert on.
  hz::kit::ContextMenu* waitMenu() {
    hz::kit::ContextMenu* m = nullptr;
    waitUntil([&] { return (m = page->menus().openMenu()) != nullptr; }, 2000);
    return m;
  }
  hz::kit::ContextMenu* nodeMenu(const char* id) {
    page->edits().showNodeMenu(QPoint(300, 300), QString::fromUtf8(id));
    return waitMenu();
  }
  // Matches the whole label, count and dots included, and returns a copy of the first match. An
  // entry without a label never matches. No value means the entry is missing, which differs from
  // an entry that is there but disabled.
  std::optional<hz::kit::ContextMenuItem> entry(hz::kit::ContextMenu* m, const QString& label, int level = 0) {
    for (const hz::kit::ContextMenuItem& i : m->entriesAt(level))
      if (i.label == label) return i;
    return std::nullopt;
  }
};

}  // namespace

// Which entries the node menu shows for its target, and which of them may be tapped.
TEST_F(MenuPage, NodeMenuEntriesFollowTheTarget) {
  // Labels in enabled and disabled must both be in the menu and differ only in whether they can be
  // tapped; those in absent must not be there at all. Entries in none of the lists are not
  // checked.
  struct Case {
    const char* name;
    const char* target;
    QStringList selected;
    bool multiMode;
    QStringList enabled;
    QStringList disabled;
    QStringList absent;
  };
  // The labels depend on the selection as well as on the target. With b and r selected they carry
  // the count (2), and the clear-tags entry shows because b is tagged; with a1 and a2, which have
  // no tags, it is absent.
  const Case cases[] = {
      {"the root",
       "r",
       {"r"},
       false,
       {"编辑文本", "复制", "插入子主题", "多选主题", "折叠子分支", "设置文字/主题颜色...", "段落布局...", "添加标签...",
        "问一问AI...", "AI 助记口诀..."},
       {"剪切", "插入同级主题", "插入父主题", "插入上级同级主题", "添加概要", "删除主题", "删除父主题 (提升下级)", "AI 专项改写"},
       {"展开子分支", "管理标签..."}},
      {"the root within a selection of two",
       "r",
       {"b", "r"},
       false,
       {"AI 专项改写选中主题 (2)", "问一问AI (2)...", "AI 助记口诀 (2 个节点)...", "段落布局 (2)...", "为选中主题添加标签...",
        "清除选中主题的所有标签"},
       {"剪切选中主题 (2)"},
       {"AI 专项改写", "添加标签..."}},
      {"a leaf with one tag", "b", {"b"}, false, {"管理标签...", "删除标签「重点」", "AI 专项改写"}, {}, {"折叠子分支", "展开子分支", "删除标签 (1)"}},
      {"a topic with two tags", "c", {"c"}, false, {"删除标签 (2)"}, {}, {"删除标签「重点」"}},
      {"a selection of one counts as none", "a", {"a"}, false, {"剪切", "复制", "折叠子分支"}, {}, {"剪切选中主题 (1)"}},
      {"in multi-select mode", "a", {"a"}, true, {"退出多选模式"}, {}, {"多选主题"}},
      {"a selection without tags", "a1", {"a1", "a2"}, false, {"为选中主题添加标签..."}, {}, {"清除选中主题的所有标签"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(c.selected);
    // Set before the menu opens, since the entry's label depends on the mode: 多选主题 when it is off,
    // 退出多选模式 when it is on.
    page->selection().setMultiSelectMode(c.multiMode);
    hz::kit::ContextMenu* m = nodeMenu(c.target);
    ASSERT_TRUE(m);
    for (const QString& l : c.enabled) {
      SCOPED_TRACE(l.toStdString());
      const auto i = entry(m, l);
      // Ends the test on a missing entry, so the empty optional is not dereferenced below.
      ASSERT_TRUE(i.has_value());
      EXPECT_TRUE(i->enabled);
    }
    for (const QString& l : c.disabled) {
      SCOPED_TRACE(l.toStdString());
      const auto i = entry(m, l);
      ASSERT_TRUE(i.has_value());
      EXPECT_FALSE(i->enabled);
    }
    for (const QString& l : c.absent) EXPECT_FALSE(entry(m, l).has_value()) << l.toStdString();
    delete m;
  }
}

// In an 840-px window the node menu fits without scrolling, down to 智能学习标注 and the
// deletions, for a branch, a tagged topic and a multi selection.
TEST_F(MenuPage, NodeMenuFitsAnEightHundredFortyPixelWindow) {
  struct Case {
    const char* target;
    QStringList selected;
  };
  const Case cases[] = {{"a", {"a"}}, {"c", {"c"}}, {"b", {"b", "c"}}};
  open();
  // The fixture's window is 760 px high; this gives the menu the 840 px that the test is about.
  // The page is opened once, so the size holds for all three cases.
  host.resize(1100, 840);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    select(c.selected);
    hz::kit::ContextMenu* m = nodeMenu(c.target);
    ASSERT_TRUE(m);
    // The rectangles below are read only once the menu reports that its opening is finished, so
    // they are not taken halfway through it.
    ASSERT_TRUE(waitUntil([&] { return m->isOpenFinished(); }));
    hz::kit::ContextMenuPanel* top = m->panels().value(0);
    ASSERT_TRUE(top);
    // Checked besides the panel's place in the window, because a panel that scrolls could also lie
    // within the window while hiding some of its rows.
    EXPECT_FALSE(top->scrolls());
    const QRect window = host.rect();
    EXPECT_TRUE(window.contains(QRect(top->mapTo(&host, QPoint(0, 0)), top->size())));
    const QList<hz::kit::ContextMenuItem> items = m->entriesAt(0);
    for (int i = 0; i < items.size(); ++i) {
      // Dividers are skipped but still counted: row(i) takes the same index as the entry list.
      if (items[i].isDivider) continue;
      QWidget* row = top->row(i);
      ASSERT_TRUE(row);
      EXPECT_TRUE(window.contains(QRect(row->mapTo(&host, QPoint(0, 0)), row->size())))
          << items[i].label.value_or(QString()).toStdString();
      // Without a least height, a menu could pass the fit checks by squeezing its rows.
      EXPECT_GE(row->height(), 24) << "rows stay tall enough to hit";
    }
    // The page stays open between cases, so the old menu has to go before waitMenu looks for the
    // next one.
    delete m;
  }
}

// What the node menu's entries do: the document, the selection, the toast and the undo steps.
TEST_F(MenuPage, NodeMenuEntriesActOnTheirTarget) {
  // path lists the labels to tap from the top menu down into submenus. addedSteps is the exact
  // number of new undo steps, and an empty toast means that none is checked.
  struct Case {
    const char* name;
    const char* target;
    QStringList selected;
    QStringList path;
    std::function<bool(MenuPage&)> done;
    int addedSteps;
    QString toast;
  };
  // Example: c carries 重点 and 难点. The path opens 删除标签 (2) and taps 删除「难点」, which leaves only 重点
  // and adds one step. Clearing the tags of both b and c also counts as one step, while switching
  // the selection mode adds none.
  const Case cases[] = {
      {"fold a branch", "a", {"a"}, {"折叠子分支"}, [](MenuPage& t) { return !t.node("a").isExpanded; }, 1, {}},
      {"multi-select mode on, the topic added", "b", {"a"}, {"多选主题"},
       [](MenuPage& t) {
         // a was selected before the menu opened on b, so b has to join behind it and become
         // primary, not replace it.
         return t.page->selection().multiSelectMode() && t.page->selection().ids() == QStringList{"a", "b"} &&
                t.page->selection().primaryId() == QStringLiteral("b");
       },
       0, {}},
      {"the only tag removed", "b", {"b"}, {"删除标签「重点」"}, [](MenuPage& t) { return t.node("b").tags.isEmpty(); }, 1,
       QStringLiteral("已从主题中删除「重点」标签")},
      {"one of two tags removed", "c", {"c"}, {"删除标签 (2)", "删除「难点」"},
       [](MenuPage& t) { return t.node("c").tags == QStringList{"重点"}; }, 1, QStringLiteral("已删除「难点」标签")},
      {"all tags of a topic cleared", "c", {"c"}, {"删除标签 (2)", "清空此主题所有标签"},
       [](MenuPage& t) { return t.node("c").tags.isEmpty(); }, 1, QStringLiteral("已清空此主题的所有标签")},
      {"the tags of the selection cleared", "b", {"b", "c"}, {"清除选中主题的所有标签"},
       [](MenuPage& t) { return t.node("b").tags.isEmpty() && t.node("c").tags.isEmpty(); }, 1,
       QStringLiteral("已清除选中主题的所有标签")},
      {"an AI tool not there yet changes nothing", "b", {"b"}, {"AI 专项改写"},
       [](MenuPage& t) { return t.node("b").text == QStringLiteral("右心"); }, 0, QStringLiteral("「AI 专项改写」暂未开放，敬请期待")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(c.selected);
    const int before = steps();
    hz::kit::ContextMenu* m = nodeMenu(c.target);
    ASSERT_TRUE(m);
    ASSERT_TRUE(hz::kit::test::tapMenuPath(m, c.path));
    // Waits for the effect before counting the steps. For the AI entry the condition holds from
    // the start, so there the step count and the toast carry the check.
    EXPECT_TRUE(waitUntil([&] { return c.done(*this); }, 2000));
    EXPECT_EQ(steps(), before + c.addedSteps);
    if (!c.toast.isEmpty()) {
      EXPECT_TRUE(toasts.contains(c.toast)) << toasts.join(QLatin1Char('|')).toStdString();
    }
  }
}

// The text colour from the node menu: the colour drop-down's choice replaces every font tag.
TEST_F(MenuPage, TextColourReplacesEveryFontTag) {
  // The text of c starts inside a font tag with size 20. A colour leaves one tag holding only the
  // colour, with the alpha byte dropped: 0xFF10B981 becomes #10b981. No colour leaves the bare
  // text, so the size is gone in both cases.
  struct Case {
    const char* name;
    std::optional<Argb> color;
    QString text;
  };
  const Case cases[] = {
      {"a colour", 0xFF10B981, QStringLiteral("<font color=\"#10b981\">血管</font>")},
      {"no colour", std::nullopt, QStringLiteral("血管")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select({"c"});
    const int before = steps();
    ASSERT_TRUE(hz::kit::test::tapMenuPath(nodeMenu("c"), {"设置文字/主题颜色..."}));
    hz::kit::ColorDropdown* dropdown = nullptr;
    // The cast gives null while there is no top route or it is of another kind, so polling goes on
    // until the colour drop-down itself is on top.
    ASSERT_TRUE(waitUntil([&] { return (dropdown = qobject_cast<hz::kit::ColorDropdown*>(kit::GlassRoute::topRoute(&host))) != nullptr; }, 2000));
    dropdown->chooseColor(c.color);
    EXPECT_TRUE(waitUntil([&] { return node("c").text == c.text; }, 2000)) << node("c").text.toStdString();
    EXPECT_EQ(steps(), before + 1);
  }
}

TEST_F(MenuPage, CanvasMenuResetsTheScaleOnly) {
  open();
  // The page places its first view after opening; on a busy machine that may come late.
  hz::scene::ViewTransform moved;
  // Sets the view, reads it back and looks again 100 ms later. If the page has placed its own view
  // in between, the two differ and the round is repeated, for up to three seconds.
  ASSERT_TRUE(waitUntil([&] {
    page->canvas()->setViewTransform({1.7, 60, -40});
    moved = page->canvas()->viewTransform();
    QTest::qWait(100);
    return page->canvas()->viewTransform() == moved;
  }, 3000));
  page->edits().showCanvasMenu(QPoint(200, 200), QPointF(0, 0));
  hz::kit::ContextMenu* m = waitMenu();
  ASSERT_TRUE(m);
  const QStringList labels = hz::kit::test::menuLabels(m);
  // The reset entry must come directly after the fit entry. If both were missing, this would
  // compare -1 with 0 and fail.
  EXPECT_EQ(labels.indexOf(QStringLiteral("重置缩放 (100%)")), labels.indexOf(QStringLiteral("自适应视野居中")) + 1);
  const int before = steps();
  ASSERT_TRUE(hz::kit::test::tapMenuPath(m, {"重置缩放 (100%)"}));
  // Only the scale goes to 1 and the offsets stay: {1.7, 60, -40} becomes {1, 60, -40}.
  EXPECT_EQ(page->canvas()->viewTransform(), (hz::scene::ViewTransform{1, moved.tx, moved.ty}));
  // Shows that the scale was not 1 before the tap, as otherwise the reset would prove nothing.
  EXPECT_NE(moved.s, 1);
  EXPECT_EQ(steps(), before);
}

// The ribbon's delete and paste drop-downs and the toolbar's numbering overflow.
TEST_F(MenuPage, DropDownsListTheirEntriesAndRunThem) {
  // An empty tap ends the case after the label check, so done may be left empty there, as it may
  // when no menu opens.
  struct Case {
    const char* name;
    QStringList selected;
    std::function<void(MenuPage&)> show;
    QStringList labels;  // empty: no menu opens
    QString tap;
    std::function<bool(MenuPage&)> done;
  };
  const Case cases[] = {
      {"delete on the root opens nothing", {"r"}, [](MenuPage& t) { t.page->menus().showDeleteDropdown({300, 100}); }, {}, {}, {}},
      {"delete a branch", {"a"}, [](MenuPage& t) { t.page->menus().showDeleteDropdown({300, 100}); },
       {"删除主题分支", "删除父主题 (提升下级)"}, QStringLiteral("删除主题分支"),
       [](MenuPage& t) { return t.page->document().findNode(QStringLiteral("a")) == nullptr; }},
      {"delete a parent keeps its children", {"a"}, [](MenuPage& t) { t.page->menus().showDeleteDropdown({300, 100}); },
       {"删除主题分支", "删除父主题 (提升下级)"}, QStringLiteral("删除父主题 (提升下级)"),
       [](MenuPage& t) {
         // Finding a1 after a is gone is what tells lifting the children apart from deleting the
         // whole branch.
         return t.page->document().findNode(QStringLiteral("a")) == nullptr &&
                t.page->document().findNode(QStringLiteral("a1")) != nullptr;
       }},
      {"delete a selection", {"b", "c"}, [](MenuPage& t) { t.page->menus().showDeleteDropdown({300, 100}); },
       {"批量删除选中的主题 (2)", "删除父主题 (提升下级)"}, QStringLiteral("批量删除选中的主题 (2)"),
       [](MenuPage& t) { return t.page->document().rootNode.children.size() == 1; }},
      {"paste modes", {"b"}, [](MenuPage& t) { t.page->menus().showPasteDropdown({300, 100}); },
       {"保留原格式", "匹配当前格式", "保留纯文本"}, {}, {}},
      {"more numbering styles", {"a1", "a2"},
       [](MenuPage& t) {
         // The page is the button's parent and deletes it. The numbering follows the selection: a1
         // gets "A. " and a2 gets "B. ".
         auto* anchor = new QPushButton(QStringLiteral("更多"), t.page.get());
         anchor->show();
         t.page->menus().showMoreNumbering(anchor);
       },
       {"（一）（二）（三）", "A. B. C.", "① ② ③", "", "清除编号"}, QStringLiteral("A. B. C."),
       [](MenuPage& t) { return t.node("a1").text.startsWith(QStringLiteral("A. ")) && t.node("a2").text.startsWith(QStringLiteral("B. ")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(c.selected);
    const int before = steps();
    c.show(*this);
    // A short fixed wait instead of waitMenu, which would use up its full two seconds in the case
    // where no menu may open.
    QTest::qWait(30);
    hz::kit::ContextMenu* m = page->menus().openMenu();
    if (c.labels.isEmpty()) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_TRUE(m);
    EXPECT_EQ(hz::kit::test::menuLabels(m), c.labels);
    if (c.tap.isEmpty()) continue;
    ASSERT_TRUE(hz::kit::test::tapMenuPath(m, {c.tap}));
    EXPECT_TRUE(waitUntil([&] { return c.done(*this); }, 2000));
    // One step for each tapped entry, even where two topics are deleted or numbered at once.
    EXPECT_EQ(steps(), before + 1);
  }
}

TEST_F(MenuPage, ReadOnlyPageOpensNoMenus) {
  open(true);
  // A branch that is not the root, for which the delete drop-down does open on an editable page,
  // so read-only mode is the reason that nothing shows.
  select({"a"});
  page->edits().showNodeMenu({300, 300}, QStringLiteral("a"));
  page->edits().showCanvasMenu({300, 300}, {});
  page->menus().showDeleteDropdown({300, 100});
  page->menus().showPasteDropdown({300, 100});
  page->menus().showMoreNumbering(nullptr);
  // Gives a menu that opens late time to appear; the one check below then covers all five calls.
  QTest::qWait(30);
  EXPECT_EQ(page->menus().openMenu(), nullptr);
}
