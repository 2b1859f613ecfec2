// The editor page on a narrow window: the compact chrome in place of the ribbon, switched
// live by the window's width, its toolbars' and panel's buttons running the page's commands,
// a read-only page refusing them, and a tap that changes nothing recording no undo step.
#include "kit/kit_test_host.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome_ui/compact_dock.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/edit/edit_common.h"
#include "mindmap/editor/map_change_batches.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/editor_page/opened_page.h"
#include "mindmap/page_modules/map_compact_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/glass_route.h"
#include "mindmap/outline/outline_model.h"
#include "mindmap/outline_ui/mind_map_outline_panel.h"
#include "kit/ui/context_menu.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace hz::mindmap;

namespace {

// r 心脏: a 左心 (a1 左心房), b 右心 (size 36), c 血管.
const QString kCompactMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"}]},)"
    R"({"id":"b","text":"右心","fontSize":36},{"id":"c","text":"血管"}]},"title":"心脏"})");

// Well below the limit. The limit itself still counts as compact; one pixel more brings the
// ribbon.
constexpr int kNarrow = kCompactLayoutMaxWidth - 100;

// One page in its own window with the small map loaded, plus helpers that act as a user would and
// then let pending events run. Buttons are looked up by label at each tap, because the chrome may
// make them anew after a change.
struct CompactPage {
  explicit CompactPage(bool readOnly = false, int width = kNarrow)
      : host(false, QSize(width, 700)), page(hz::mindmap::test::openMapPage(host, kCompactMap, readOnly, &toasts)) {}
  MindMapCompactChrome& chrome() { return *page->compact().chrome(); }
  // Null when the topic is gone, which the delete case relies on. Ask again after an edit instead
  // of keeping the pointer.
  const RavelNode* node(const QString& id) { return page->document().findNode(id); }
  // An empty id clears the selection. The events are run so that work queued by the change is done
  // before a test looks for a button.
  void select(const QString& id) {
    if (id.isEmpty()) page->canvas()->selection().clear();
    else page->canvas()->selectSingleNode(id);
    QCoreApplication::processEvents();
  }
  void resizeTo(int width) {
    host.resize(width, 700);
    QCoreApplication::processEvents();
  }
  // False means the button is missing or disabled, and no click is sent then. Taps chained with &&
  // therefore stop at the first button that cannot be used. The button is not touched after the
  // click, since its command may have replaced it.
  static bool click(QAbstractButton* b) {
    if (!b || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    QCoreApplication::processEvents();
    return true;
  }
  bool tapToolbar(const QString& label) { return click(chrome().toolbarButton(label)); }
  bool tapPanel(const QString& label) { return click(chrome().panelButton(label)); }
  bool openTab(const QString& label) { return click(chrome().panelTabButton(label)); }
  // The total count, so tests note it after opening and compare differences.
  int steps() { return page->state().undoCount(); }

  // The order of these members matters: the page is built from the host and the address of the
  // toast list, so both must exist before it and be destroyed after it.
  QStringList toasts;
  hz::kit::test::Host host;
  std::unique_ptr<RavelMindMapEditor> page;
};

}  // namespace

// The window's width picks the chrome, live and both ways; the selection stays as it was.
TEST(EditorCompactChrome, WidthSwitchesBetweenRibbonAndCompactChrome) {
  CompactPage s(false, 1280);
  s.select(QStringLiteral("a"));
  struct Step {
    int width;
    bool compact;
  };
  // The order makes every step switch the chrome: from 1280 to the limit (compact), one pixel over
  // (ribbon), narrow (compact) and back to 1280 (ribbon). The first two pin the exact boundary.
  for (const Step step : {Step{kCompactLayoutMaxWidth, true}, Step{kCompactLayoutMaxWidth + 1, false}, Step{kNarrow, true},
                          Step{1280, false}}) {
    s.resizeTo(step.width);
    EXPECT_EQ(s.chrome().isVisible(), step.compact) << step.width;
    EXPECT_EQ(s.page->ribbonPart().ribbon()->isVisible(), !step.compact) << step.width;
    EXPECT_EQ(s.page->canvas()->selection().primaryId(), QStringLiteral("a")) << step.width;
  }
  s.resizeTo(kNarrow);
  EXPECT_EQ(s.chrome().shownToolbar(), CompactToolbar::node) << "the selected topic's toolbar";
  // The window is still narrow here, so the width alone does not decide whether the chrome shows.
  s.page->frame().setZenMode(true);
  EXPECT_FALSE(s.chrome().isVisible()) << "zen mode hides it";
}

// Each button runs its command: a table of taps and what they change.
TEST(EditorCompactChrome, ButtonsRunTheirCommands) {
  // `selected` is the topic chosen before the taps, empty for none. `taps` tells whether each
  // button could be pressed, `check` whether the map or the chrome changed as wanted.
  struct Case {
    const char* name;
    const char* selected;
    std::function<bool(CompactPage&)> taps;
    std::function<bool(CompactPage&)> check;
  };
  const Case cases[] = {
      {"child", "c", [](CompactPage& s) { return s.tapToolbar(QStringLiteral("子主题")); },
       [](CompactPage& s) { return s.node(QStringLiteral("c"))->children.size() == 1; }},
      {"sibling", "c", [](CompactPage& s) { return s.tapToolbar(QStringLiteral("同级")); },
       [](CompactPage& s) { return s.page->document().rootNode.children.size() == 4; }},
      {"delete", "c", [](CompactPage& s) { return s.tapToolbar(QStringLiteral("删除")); },
       [](CompactPage& s) { return s.node(QStringLiteral("c")) == nullptr; }},
      {"floating card", "", [](CompactPage& s) { return s.tapToolbar(QStringLiteral("浮动卡")); },
       [](CompactPage& s) { return s.page->document().floatingNodes.size() == 1; }},
      {"multi-select", "c", [](CompactPage& s) { return s.tapToolbar(QStringLiteral("多选")); },
       [](CompactPage& s) {
         // The badge is tested for null before its text is read. One topic was selected when the
         // mode began, so it counts 1.
         return s.chrome().shownToolbar() == CompactToolbar::multiSelect && s.chrome().badge() &&
                s.chrome().badge()->text() == QStringLiteral("已选 1");
       }},
      {"format tab bold", "c",
       [](CompactPage& s) { return s.tapToolbar(QStringLiteral("样式")) && s.tapPanel(QStringLiteral("B")); },
       [](CompactPage& s) { return s.node(QStringLiteral("c"))->isBold; }},
      {"format tab plus", "c",
       [](CompactPage& s) { return s.tapToolbar(QStringLiteral("样式")) && s.tapPanel(QStringLiteral("+")); },
       [](CompactPage& s) { return s.node(QStringLiteral("c"))->fontSize == 15.0; }},
      {"format tab fill", "c",
       [](CompactPage& s) { return s.tapToolbar(QStringLiteral("样式")) && s.tapPanel(QStringLiteral("浅绿")); },
       [](CompactPage& s) { return s.node(QStringLiteral("c"))->fillColor == 0xFFD1FAE5u; }},
      {"style bar colour dot", "c",
       [](CompactPage& s) {
         // The colour dots sit in the style bar, not in the panel, hence the direct click on a
         // button from another lookup.
         return s.tapToolbar(QStringLiteral("样式")) && CompactPage::click(s.chrome().styleBarButton(QStringLiteral("绯红")));
       },
       [](CompactPage& s) { return s.node(QStringLiteral("c"))->textColor == 0xFFEF4444u; }},
      {"layout tab", "a",
       [](CompactPage& s) { return s.tapToolbar(QStringLiteral("布局")) && s.tapPanel(QStringLiteral("向左展开")); },
       [](CompactPage& s) { return s.node(QStringLiteral("a"))->branchLayout == MindMapLayout::left; }},
      {"insert tab parent", "c",
       [](CompactPage& s) { return s.tapToolbar(QStringLiteral("插入")) && s.tapPanel(QStringLiteral("父主题")); },
       [](CompactPage& s) {
         // The id of the inserted topic is not known beforehand, so it is enough that c has a
         // parent and that this is no longer the root.
         const RavelNode* parent = hz::mindmap::edit::parentOf(s.page->document(), QStringLiteral("c"));
         return parent && parent->id != QStringLiteral("r");
       }},
      {"outline tab collapse", "",
       [](CompactPage& s) {
         // The toolbar button opens the panel on another tab, so the outline tab has to be chosen
         // before its button can be found.
         return s.tapToolbar(QStringLiteral("学习")) && s.openTab(QStringLiteral("大纲")) &&
                s.tapPanel(QStringLiteral("折叠全部"));
       },
       [](CompactPage& s) { return !s.node(QStringLiteral("a"))->isExpanded; }},
      {"numbering two topics", "",
       [](CompactPage& s) {
         // Sets two topics at once with c as the primary one. This goes past select(), so the
         // events must be run here for the toolbar to follow.
         s.page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("c")}, QStringLiteral("c"));
         QCoreApplication::processEvents();
         return s.tapToolbar(QStringLiteral("加编号"));
       },
       [](CompactPage& s) { return s.node(QStringLiteral("a"))->text.startsWith(QStringLiteral("1.")); }},
      {"done keeps the last", "",
       [](CompactPage& s) {
         // Of the three selected topics c is the primary, and it is the one that must remain when
         // the multiple selection is finished.
         s.page->canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                                           QStringLiteral("c"));
         QCoreApplication::processEvents();
         return s.tapToolbar(QStringLiteral("完成"));
       },
       [](CompactPage& s) {
         return s.page->canvas()->selection().ids() == QStringList{QStringLiteral("c")} &&
                s.chrome().shownToolbar() == CompactToolbar::node;
       }},
  };
  for (const Case& c : cases) {
    // A new page for each row, so no edit or selection carries over to the next.
    CompactPage s;
    s.select(QString::fromLatin1(c.selected));
    // A tap that fails stops the whole table, while a wrong result is only noted and the remaining
    // rows still run.
    ASSERT_TRUE(c.taps(s)) << c.name << ": a button was missing or disabled";
    EXPECT_TRUE(c.check(s)) << c.name;
  }
}

// A read-only page shows the chrome with its editing buttons disabled; the view stays usable.
TEST(EditorCompactChrome, ReadOnlyPageRefusesEveryEdit) {
  CompactPage s(true);
  // Counted after opening, so whatever loading the map recorded does not matter.
  const int opened = s.steps();
  ASSERT_TRUE(s.chrome().isVisible());
  s.select({});
  ASSERT_EQ(s.chrome().shownToolbar(), CompactToolbar::global);
  // With nothing selected the global toolbar is shown; the labels are not ASCII, so they have to
  // be read as UTF-8.
  for (const char* label : {"样式", "布局", "浮动卡", "插入", "学习"}) {
    QAbstractButton* b = s.chrome().toolbarButton(QString::fromUtf8(label));
    ASSERT_TRUE(b) << label;
    EXPECT_FALSE(b->isEnabled()) << label;
  }
  ASSERT_TRUE(s.chrome().toolbarButton(QStringLiteral("居中")));
  EXPECT_TRUE(s.chrome().toolbarButton(QStringLiteral("居中"))->isEnabled()) << "the view is no edit";
  s.select(QStringLiteral("c"));
  // Selecting a topic still works on a read-only page and brings the topic's own toolbar, whose
  // editing buttons must be disabled as well.
  for (const char* label : {"子主题", "同级", "删除", "多选", "编辑", "样式"}) {
    QAbstractButton* b = s.chrome().toolbarButton(QString::fromUtf8(label));
    ASSERT_TRUE(b) << label;
    EXPECT_FALSE(b->isEnabled()) << label;
  }
  EXPECT_FALSE(s.page->compact().chrome()->panel()->isVisible());
  // click() refuses a disabled button, so the step count and the three topics under the root must
  // be as they were.
  EXPECT_FALSE(CompactPage::click(s.chrome().toolbarButton(QStringLiteral("子主题"))));
  EXPECT_EQ(s.steps(), opened);
  EXPECT_EQ(s.page->document().rootNode.children.size(), 3u);
}

// A tap that leaves the map as it was records no undo step; one that changes it records one.
TEST(EditorCompactChrome, NoOpTapsRecordNoUndoStep) {
  CompactPage s;
  const int opened = s.steps();
  s.select(QStringLiteral("b"));
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("样式")));
  struct Tap {
    const char* label;
    // The total since opening, not the steps of this one tap.
    int steps;
  };
  // Topic b starts at size 36 without a fill, so + and 无背景 change nothing (0, 0). The first 正文
  // changes it (1), the second finds it already so (still 1), and − makes it smaller (2).
  for (const Tap& t : {Tap{"+", 0}, Tap{"无背景", 0}, Tap{"正文", 1}, Tap{"正文", 1}, Tap{"−", 2}}) {
    ASSERT_TRUE(s.tapPanel(QString::fromUtf8(t.label))) << t.label;
    EXPECT_EQ(s.steps() - opened, t.steps) << t.label;
  }
  EXPECT_EQ(s.node(QStringLiteral("b"))->fontSize, 11.0);
  EXPECT_FALSE(s.node(QStringLiteral("b"))->isBold);
}

// A burst of steps (live study cards) makes the chrome's buttons once, when it ends, and
// they show the last step: here the selected topic bold again after two toggles.
TEST(EditorCompactChrome, BatchedStepsRefreshTheButtonsOnceWithTheLastState) {
  CompactPage s;
  s.select(QStringLiteral("c"));
  // The panel must be open on the style tab, or there is no bold button to watch.
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("样式")));
  QAbstractButton* bold = s.chrome().panelButton(QStringLiteral("B"));
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->font().weight(), QFont::Normal);
  const int opened = s.steps();
  // Edits the document directly instead of tapping, as a change from elsewhere would. The calls
  // below go true, false, true on a topic that is not bold, so each one is a real change.
  auto setBold = [&](bool on) {
    s.page->edits().applyEdit([on](MindMapDocument& doc, hz::editing::SelectionOwner&) {
      doc.findNode(QStringLiteral("c"))->isBold = on;
      return EditOutcome::changedWith();
    });
  };
  s.page->batches().begin();
  setBold(true);
  setBold(false);
  setBold(true);
  // Compares the pointers: the same widget must still be there after three steps.
  EXPECT_EQ(s.chrome().panelButton(QStringLiteral("B")), bold) << "not made again inside the burst";
  s.page->batches().end();
  EXPECT_EQ(s.steps() - opened, 3) << "each step is its own undo step";
  // Looked up again, because the end of the batch replaces the button and the old pointer must not
  // be used from here on.
  QAbstractButton* after = s.chrome().panelButton(QStringLiteral("B"));
  ASSERT_TRUE(after);
  EXPECT_NE(after, bold);
  EXPECT_EQ(after->font().weight(), QFont::DemiBold) << "the button shows the topic bold";
}

// The title bar's "更多操作" button comes with the compact chrome; its menu lists the study
// tools, and an entry runs its command (the AI tools say they are not here yet).
TEST(EditorCompactChrome, MoreMenuListsTheStudyTools) {
  // Opened wide so that the button can be seen to appear with the switch to the narrow layout.
  CompactPage s(false, 1280);
  QAbstractButton* more = s.page->frame().compactMoreButton();
  ASSERT_TRUE(more);
  EXPECT_FALSE(more->isVisible()) << "the desktop layout has the ribbon's learning tab";
  s.resizeTo(kNarrow);
  ASSERT_TRUE(more->isVisible());
  QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
  hz::kit::ContextMenu* menu = nullptr;
  // The condition also stores the menu it finds. The result of the wait is not used, since the
  // assertion below fails if none came.
  hz::test::waitUntil([&] { return (menu = s.page->menus().openMenu()) != nullptr; }, 2000);
  ASSERT_TRUE(menu);
  QStringList labels;
  // An entry without a label becomes an empty string, so it would still show up in the comparison.
  for (const hz::kit::ContextMenuItem& item : menu->entriesAt(0)) labels << item.label.value_or(QString());
  EXPECT_EQ(labels, (QStringList{QStringLiteral("加入书签栏"), QStringLiteral("AI出题"), QStringLiteral("我的题库"), QStringLiteral("AI闪卡"),
                                 QStringLiteral("生成衍生关联 (衍)"), QStringLiteral("生成要点汇整 (要/表格)"),
                                 QStringLiteral("生成发散构想 (散)"), QStringLiteral("生成推理链条 (推)")}));
  const hz::kit::ContextMenuItem questions = menu->entriesAt(0).at(1);
  ASSERT_TRUE(questions.enabled && questions.onTap);
  // Cleared so that the single toast expected below can only come from this entry.
  s.toasts.clear();
  questions.onTap();
  ASSERT_EQ(s.toasts.size(), 1);
  EXPECT_TRUE(s.toasts.front().contains(QStringLiteral("AI 出题"))) << s.toasts.front().toStdString();
  // The entry's callback was called directly and not through a click in the menu, so the test
  // removes the menu itself.
  delete menu;
}

// Typing a topic closes the panel; a tab's relation-line button closes it too.
TEST(EditorCompactChrome, PanelMakesRoomForTypingAndLineDrawing) {
  CompactPage s;
  s.select(QStringLiteral("c"));
  // The panel is opened first; otherwise finding it hidden later would prove nothing.
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("插入")));
  ASSERT_TRUE(s.chrome().panel()->isVisible());
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("编辑")));
  EXPECT_EQ(s.page->canvas()->selection().editingId(), QStringLiteral("c"));
  EXPECT_FALSE(s.chrome().panel()->isVisible());
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("编辑"))) << "the same button ends the typing";
  EXPECT_TRUE(s.page->canvas()->selection().editingId().isEmpty());

  // Typing closed the panel, so it is opened again for the second half.
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("插入")));
  ASSERT_TRUE(s.tapPanel(QStringLiteral("关系线")));
  EXPECT_TRUE(s.page->canvas()->relationDrawingMode());
  EXPECT_FALSE(s.chrome().panel()->isVisible());
}

// A colour scheme chip is a view choice: it colours the map and is saved with it, but takes
// no undo step; a second tap on the same chip changes nothing.
TEST(EditorCompactChrome, ThemeSchemeChipsColourTheMapWithoutAnUndoStep) {
  CompactPage s;
  const int opened = s.steps();
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("布局")));
  ASSERT_TRUE(s.tapPanel(QStringLiteral("薄荷")));
  EXPECT_EQ(s.page->document().customThemeColor, std::optional<Argb>(0xFF059669));
  EXPECT_EQ(s.steps(), opened);
  // The map counts as modified although the undo count stayed the same, so the one cannot be
  // worked out from the other.
  EXPECT_TRUE(s.page->state().isModified());
  // A second scheme replaces the first colour, again without a step.
  ASSERT_TRUE(s.tapPanel(QStringLiteral("极客")));
  EXPECT_EQ(s.page->document().customThemeColor, std::optional<Argb>(0xFF475569));
  EXPECT_EQ(s.steps(), opened);
  // Read-only: the chips are disabled.
  CompactPage readOnly(true);
  readOnly.page->compact().chrome();
  EXPECT_FALSE(readOnly.tapPanel(QStringLiteral("薄荷")));
  EXPECT_FALSE(readOnly.page->document().customThemeColor.has_value());
}

// The narrow window's outline is a sheet: it counts every topic once, a level button of the
// outline tab folds the map, and a tap on a row closes the sheet on that topic.
TEST(EditorCompactChrome, OutlineSheetJumpsToATopic) {
  CompactPage s;
  ASSERT_TRUE(s.tapToolbar(QStringLiteral("样式")));
  ASSERT_TRUE(s.openTab(QStringLiteral("大纲")));
  // Topic a is the only one below the root with a child, so its expanded flag shows whether a
  // level button folded or unfolded the map. It must be open again before the sheet is used,
  // because a1 is the row to be tapped.
  ASSERT_TRUE(s.tapPanel(QStringLiteral("1级")));
  EXPECT_FALSE(s.node(QStringLiteral("a"))->isExpanded);
  ASSERT_TRUE(s.tapPanel(QStringLiteral("4级")));
  EXPECT_TRUE(s.node(QStringLiteral("a"))->isExpanded);
  ASSERT_TRUE(s.tapPanel(QStringLiteral("大纲抽屉")));
  MindMapOutlinePanel* panel = nullptr;
  // Waits for the end of the opening as well as for the panel, because its place and size are
  // measured next. Passing this also means that both the route and the panel exist.
  ASSERT_TRUE(hz::test::waitUntil([&] {
    auto* route = hz::kit::GlassRoute::topRoute(s.page.get());
    panel = route ? route->findChild<MindMapOutlinePanel*>() : nullptr;
    return panel && route->isOpenFinished();
  }, 3000));
  // Five topics: r, a, a1, b and c.
  EXPECT_EQ(panel->title()->text(), QStringLiteral("思维导图大纲 (5)"));
  // 72 % of the window high, and wholly inside it.
  auto* route = hz::kit::GlassRoute::topRoute(s.page.get());
  const QRect shown(panel->mapTo(route, QPoint(0, 0)), panel->size());
  // A window 700 high gives 504, and one pixel is allowed for rounding.
  EXPECT_GE(shown.height(), static_cast<int>(s.page->window()->height() * 0.72) - 1);
  EXPECT_TRUE(route->rect().contains(shown)) << shown.y() << "+" << shown.height() << " in " << route->height();
  const int row = panel->model().rowOf(QStringLiteral("a1"));
  // A negative row would mean that the outline does not list the topic, and there would be nothing
  // to click.
  ASSERT_GE(row, 0);
  QListView* view = panel->view();
  // The rectangle is in the viewport's coordinates, so the click has to go to the viewport and not
  // to the list view.
  const QRect r = view->visualRect(panel->model().index(row));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center() + QPoint(40, 0));
  EXPECT_TRUE(hz::test::waitUntil([&] { return hz::kit::GlassRoute::topRoute(s.page.get()) == nullptr; }, 3000));
  EXPECT_EQ(s.page->canvas()->selection().primaryId(), QStringLiteral("a1"));
}

// The more menu's bookmark row: kept by the page when nobody owns the bookmark (with a toast),
// else changed only once the owner stored it.
TEST(EditorCompactChrome, BookmarkRowFollowsWhatTheOwnerStored) {
  {
    CompactPage s;
    ASSERT_TRUE(s.page->commandsModule().scope().run(QStringLiteral("toggle_favorite")));
    // No owner is set here, so the page keeps the flag itself; it may change only after run() has
    // returned, hence the wait.
    EXPECT_TRUE(hz::test::waitUntil([&] { return s.page->compact().isFavorite(); }, 2000));
    EXPECT_TRUE(s.toasts.contains(QStringLiteral("已加入书签栏")));
  }
  // The owner is asked in both rounds and answers once that it stored the change and once that it
  // did not.
  for (const bool stored : {true, false}) {
    hz::kit::test::Host host(false, QSize(kNarrow, 700));
    // Declared before the page, because the callback held by the page writes to it by reference.
    QList<bool> asked;
    auto page = hz::mindmap::test::openMapPage(host, kCompactMap, false, nullptr, [&](hz::seams::MindMapEditorParams& p) {
      p.isFavorite = true;
      // This lambda is a coroutine, and its captures live in the lambda object and not in the
      // coroutine's frame, so the stored callback must outlive the task.
      p.onToggleFavorite = [&asked, stored](bool v) -> hz::base::Task<bool> {
        asked << v;
        co_return stored;
      };
    });
    ASSERT_TRUE(page->compact().isFavorite());
    page->commandsModule().scope().run(QStringLiteral("toggle_favorite"));
    ASSERT_TRUE(hz::test::waitUntil([&] { return !asked.isEmpty(); }, 2000));
    // The wait above ends when the question is asked; this lets the page deal with the answer.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, QList<bool>{false});
    // The bookmark starts set and the owner is asked once for false. Stored, it ends cleared; not
    // stored, it stays set.
    EXPECT_EQ(page->compact().isFavorite(), !stored) << stored;
  }
}
