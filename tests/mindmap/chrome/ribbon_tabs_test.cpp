// The ribbon's open tab through taps and table editing.
#include "mindmap/chrome/ribbon_tabs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hz::mindmap;

namespace {
// Tabs are tapped by plain index, so a case can also use one that belongs to no tab.
constexpr int kHome = static_cast<int>(RibbonTab::home);
constexpr int kInsert = static_cast<int>(RibbonTab::insert);
constexpr int kViewTab = static_cast<int>(RibbonTab::view);
constexpr int kTable = static_cast<int>(RibbonTab::tableEdit);
}  // namespace

// Table editing borrows the ribbon: starting it remembers the open tab and switches to the table
// tab, and ending it goes back unless another tab was tapped meanwhile.
TEST(RibbonTabState, TapsAndTableEditing) {
  struct Case {
    const char* name;
    std::function<void(RibbonTabState&)> steps;
    // The raw index and the content are expected separately, because they part for an unknown tab:
    // tapping 42 keeps 42 as current but shows the home row.
    int current;
    RibbonTab shown;
  };
  // In "a second start keeps the first tab before", the second start finds the table tab open and
  // must not remember that one; ending the edit therefore returns to the view tab.
  const Case cases[] = {
      {"a new page opens on 开始", [](RibbonTabState&) {}, kHome, RibbonTab::home},
      {"a tap opens its tab", [](RibbonTabState& t) { t.tap(kViewTab, false); }, kViewTab, RibbonTab::view},
      {"table editing opens 表格编辑", [](RibbonTabState& t) { t.tap(kViewTab, false), t.tableEditingStarted(); }, kTable,
       RibbonTab::tableEdit},
      {"ending it returns to the tab before",
       [](RibbonTabState& t) { t.tap(kViewTab, false), t.tableEditingStarted(), t.editingEnded(); }, kViewTab, RibbonTab::view},
      {"without a tap before, ending returns to 开始", [](RibbonTabState& t) { t.tableEditingStarted(), t.editingEnded(); },
       kHome, RibbonTab::home},
      {"a tapped tab wins over the return",
       [](RibbonTabState& t) {
         t.tap(kViewTab, false);
         t.tableEditingStarted();
         // The view tab was remembered by the start, but this tap replaces the return, so ending
         // the edit stays on insert.
         t.tap(kInsert, true);
         t.editingEnded();
       },
       kInsert, RibbonTab::insert},
      {"a second start keeps the first tab before",
       [](RibbonTabState& t) { t.tap(kViewTab, false), t.tableEditingStarted(), t.tableEditingStarted(), t.editingEnded(); },
       kViewTab, RibbonTab::view},
      {"ending a text card leaves the tab", [](RibbonTabState& t) { t.tap(kInsert, false), t.editingEnded(); }, kInsert,
       RibbonTab::insert},
      {"an unknown index shows the home row", [](RibbonTabState& t) { t.tap(42, false); }, 42, RibbonTab::home},
  };
  for (const Case& c : cases) {
    RibbonTabState t;
    c.steps(t);
    EXPECT_EQ(t.current(), c.current) << c.name;
    EXPECT_EQ(t.shownContent(), c.shown) << c.name;
  }
}

TEST(RibbonTabState, OnlyAnotherTabEndsTheTable) {
  // The return value of tap tells the caller whether to end table editing. That takes a running
  // edit and a tab other than the table's own.
  const struct {
    int tapped;
    bool editing;
    bool ends;
  } cases[] = {{kInsert, true, true}, {kTable, true, false}, {kInsert, false, false}, {kHome, true, true}};
  for (const auto& c : cases) {
    RibbonTabState t;
    // The state is fresh and already on the home tab, yet tapping home during an edit still
    // answers true: the table tab is what counts, not the current one.
    EXPECT_EQ(t.tap(c.tapped, c.editing), c.ends) << c.tapped << " " << c.editing;
  }
}

TEST(RibbonTabs, TheStripShowsTheTableTabOnlyWhileATableIsEdited) {
  QStringList plain;
  for (const RibbonTabSpec& s : ribbonTabs(false)) plain << s.label;
  EXPECT_EQ(plain, (QStringList{"文件", "开始", "插入", "绘图", "样式", "视图", "学习"}));
  const QList<RibbonTabSpec> editing = ribbonTabs(true);
  // The size is asserted first, because back() needs a list that is not empty.
  ASSERT_EQ(editing.size(), 8);
  EXPECT_EQ(editing.back().label, QStringLiteral("表格编辑"));
  EXPECT_TRUE(editing.back().special);
  EXPECT_EQ(editing.back().tab, RibbonTab::tableEdit);
}

TEST(RibbonTabs, TheRibbonNeedsAWideWindow) {
  // The limit itself still belongs to the compact layout; the ribbon starts one pixel above it.
  EXPECT_FALSE(showsDesktopRibbon(kCompactLayoutMaxWidth));
  EXPECT_TRUE(showsDesktopRibbon(kCompactLayoutMaxWidth + 1));
  EXPECT_FALSE(showsDesktopRibbon(400));
}
