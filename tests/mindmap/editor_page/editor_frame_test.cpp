// The page's frame, driven offscreen: the theme switch and the map's canvas colour, the save
// and AI preview buttons, the action pill at the selected topic, zen mode's exit button, and
// the ribbon's split buttons and 多个主题.
#include "editing/ui/save_status_chip.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "engine/command_registry.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/page_modules/map_canvas_overlays.h"
#include "mindmap/page_modules/map_style_commands.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "kit/ui/context_menu.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"
#include "platform/preference_store.h"
#include "seams/core/not_available.h"
#include "support/test_env.h"
#include "support/callback_store.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// 心脏 ─ 左心 ─ 左心房, 右心.
QString mapWith(const QString& extra) {
  // The extra text goes into the outer object right after the title, so it must be empty or begin
  // with a comma, as in ,"canvasCustomBgColor":4294967295.
  return QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[)"
                        R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"}]},)"
                        R"({"id":"b","text":"右心"}]},"title":"心脏")") +
         extra + QStringLiteral("}");
}

// Counts the topic itself and everything below it. The map above gives 4: the root, 左心 with 左心房,
// and 右心.
int topicCount(const RavelNode& n) {
  int count = 1;
  for (const RavelNode& c : n.children) count += topicCount(c);
  return count;
}

// Members are destroyed in reverse order, so the page, declared last, goes before the host,
// preferences, store and folder it depends on. Most tests open one page per table row and call
// TearDown themselves between rows; the host and the recorded results live on through all the
// rows.
class FramePage : public ::testing::Test {
 public:  // the cases' checks read the page
  QTemporaryDir dir;
  hz::platform::PreferenceStore store{dir.filePath(QStringLiteral("p.sqlite"))};
  MindMapPreferencesService prefs{store};
  hz::kit::test::Host host{false, QSize(1100, 760)};
  QStringList toasts;
  QStringList saved;
  // Read when a save runs and not when the page opens.
  bool saveFails = false;
  // Set by the close callback in place of really closing the window, so that the page can still be
  // examined afterwards.
  bool closed = false;
  std::unique_ptr<RavelMindMapEditor> page;

  // The defaults describe a plain editable map in the light theme without the pill. A case sets
  // only what it is about.
  struct Options {
    QString content = mapWith({});
    bool dark = false;
    bool readOnly = false;
    bool preview = false;
    bool pill = false;
  };

  // Opens a page and returns once its view is at rest. Call TearDown before opening another one:
  // the new page is built before the assignment drops the old one, and an open menu would stay
  // behind. Theme and preference are set first, so the page starts with them.
  void open(const Options& o) {
    host.setDark(o.dark);
    prefs.setShowActionPill(o.pill);
    hz::seams::MindMapEditorParams p;
    p.content = o.content;
    p.title = QStringLiteral("心脏");
    p.readOnly = o.readOnly;
    p.isNewGeneratedPreview = o.preview;
    // Stands in for the disk. It returns the error text on failure and nothing on success, and a
    // failed save returns before it is recorded, so saved holds only the texts that were accepted.
    p.store = hz::test::storeOf([this](QString json) -> hz::base::Task<std::optional<QString>> {
      if (saveFails) co_return QStringLiteral("磁盘已满");
      saved << json;
      co_return std::nullopt;
    });
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    s.close = [this](QWidget*) { closed = true; };
    s.mindMapPrefs = &prefs;
    // The theme belongs to the host window, so the page's switch has to act on the host for the
    // page's colours to follow.
    s.setDarkTheme = [this](bool dark) { host.setDark(dark); };
    // The page has the host as its Qt parent and is also held by the unique_ptr. That works
    // because the pointer deletes it first, and a deleted widget takes itself off its parent's
    // list.
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    // The host outlives the rows and a widget can have only one layout, so the layout is created
    // once and used again.
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Topic a has a scene rectangle only once the map is laid out. Content passed to open() must
    // therefore contain a topic with the id a.
    ASSERT_TRUE(waitUntil([&] { return canvas()->nodeSceneRect(QStringLiteral("a")).has_value(); }, 5000));
    // The first frame selects the root and centres the view, late on a busy machine: the
    // cases start from the settled page.
    hz::scene::ViewTransform last = canvas()->viewTransform();
    ASSERT_TRUE(waitUntil(
        [&] {
          // Two readings 60 ms apart must be equal before the view counts as still. Without this
          // wait a late centring could move the topics, or change the selection, in the middle of
          // a case.
          QTest::qWait(60);
          const bool still = canvas()->viewTransform() == last;
          last = canvas()->viewTransform();
          return still;
        },
        5000));
    QTest::qWait(50);
    // Drops any messages from opening, so that a case can count its own from zero.
    toasts.clear();
  }
  // Runs by hand between rows and once more from the test framework, so it must also work when the
  // page is already gone. The menu is deleted first, since only a living page can name it.
  void TearDown() override {
    if (hz::kit::ContextMenu* m = page ? page->menus().openMenu() : nullptr) delete m;
    page.reset();
  }
  MindMapCanvas* canvas() { return page->canvas(); }
  int steps() { return page->state().undoCount(); }
  // Looks the topic up anew at each call. Null means it is no longer in the map.
  const RavelNode* node(const char* id) { return page->document().findNode(QString::fromLatin1(id)); }
  // Makes the last id the current topic, so the list must not be empty.
  void select(const QStringList& ids) { canvas()->selection().set(ids, ids.last()); }
  // The colour the canvas paints where no topic is (the small map stands centred).
  QColor canvasPixel() { return canvas()->grab().toImage().pixelColor(4, canvas()->height() - 5); }
  // Returns null when no menu has opened after two seconds; the caller has to check.
  hz::kit::ContextMenu* waitMenu() {
    hz::kit::ContextMenu* m = nullptr;
    waitUntil([&] { return (m = page->menus().openMenu()) != nullptr; }, 2000);
    return m;
  }
  // Lists the first level of the menu in order and skips the entries that have no label.
  static QStringList labels(hz::kit::ContextMenu* m) {
    QStringList out;
    for (const hz::kit::ContextMenuItem& i : m->entriesAt(0))
      if (i.label) out << *i.label;
    return out;
  }
  // Calls the entry's action directly, without a mouse click. It returns right after the first
  // match, so the loop never goes on over a menu that the action may have closed.
  static void tapEntry(hz::kit::ContextMenu* m, const QString& label) {
    for (const hz::kit::ContextMenuItem& i : m->entriesAt(0))
      if (i.label == label && i.onTap) return i.onTap();
    ADD_FAILURE() << "no entry " << label.toStdString();
  }
};

TEST_F(FramePage, TheThemeSwitchKeepsTheMapsCanvasColour) {
  struct Case {
    // The two flags cover the switch and the way back separately, since a colour can suit one
    // theme and be left out in the other.
    const char* name;
    std::optional<Argb> color;
    bool startDark;
    bool leftOut;     // after the switch the canvas shows the theme's own background
    bool leftOutBack; // after switching back
  };
  // White opened in the light theme shows as white, gives way to the dark background after the
  // switch, and is white again after the way back. 玄武岩 goes the other way: it stays in the dark
  // theme and is left out on the return to the light one.
  const Case cases[] = {
      {"no colour", std::nullopt, false, false, false},
      {"纯净白 into the dark", 0xFFFFFFFF, false, true, false},
      {"玄武岩 into the dark", 0xFF1E293B, false, false, true},
      {"极客黑 into the light", 0xFF121212, true, true, false},
      {"护眼绿 into the light", 0xFFE8F5E9, true, false, true},
  };
  const QColor lightTheme = QColor::fromRgba(0xFFF8FAFC), darkTheme = QColor::fromRgba(0xFF1E1E24);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    // JSON has no hexadecimal numbers, so the colour is written in decimal: 0xFFFFFFFF becomes
    // 4294967295.
    o.content = mapWith(c.color ? QStringLiteral(R"(,"canvasCustomBgColor":%1)").arg(*c.color) : QString());
    o.dark = c.startDark;
    open(o);
    const QColor custom = c.color ? QColor::fromRgba(*c.color) : QColor();
    // On opening, the stored colour shows in either theme. 玄武岩 is seen here in the light theme,
    // although switching back to that theme later leaves it out.
    EXPECT_EQ(canvasPixel(), c.color ? custom : (c.startDark ? darkTheme : lightTheme));
    const QByteArray text = page->currentText();
    const int before = steps();
    ASSERT_TRUE(page->frame().themeButton()->isVisible());
    // The button shows the theme that a click leads to: a moon while it is light, a sun while it
    // is dark.
    EXPECT_EQ(page->frame().themeButton()->text(), c.startDark ? QStringLiteral("☀") : QStringLiteral("☾"));
    QTest::mouseClick(page->frame().themeButton(), Qt::LeftButton);
    // The checks below mean nothing if the theme did not change, so this one ends the test.
    ASSERT_EQ(hz::kit::styleFor(page.get()).colors.dark, !c.startDark);
    EXPECT_EQ(page->frame().themeButton()->text(), c.startDark ? QStringLiteral("☾") : QStringLiteral("☀"));
    // The map keeps its colour: no step, nothing changed to save.
    EXPECT_EQ(page->document().canvasCustomBgColor, c.color);
    // The whole saved text is compared, which would also catch a change outside the colour.
    EXPECT_EQ(page->currentText(), text);
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(steps(), before);
    const QColor themeNow = c.startDark ? lightTheme : darkTheme;
    EXPECT_EQ(canvasPixel(), c.color && !c.leftOut ? custom : themeNow);
    // One message tells the user when the map's colour is left out; a switch that keeps it stays
    // silent.
    EXPECT_EQ(toasts.size(), c.leftOut ? 1 : 0);
    // Back to the first theme: the same rule, against that theme.
    QTest::mouseClick(page->frame().themeButton(), Qt::LeftButton);
    // The colour left out before must come back from the document, which shows that the switch
    // only changed what is painted.
    EXPECT_EQ(canvasPixel(), c.color && !c.leftOutBack ? custom : (c.startDark ? darkTheme : lightTheme));
    EXPECT_EQ(page->document().canvasCustomBgColor, c.color);
    EXPECT_FALSE(page->isModified());
    TearDown();
  }
}

TEST_F(FramePage, AColourPickedAfterTheSwitchShowsAtOnce) {
  Options o;
  o.content = mapWith(QStringLiteral(R"(,"canvasCustomBgColor":4294967295)"));
  open(o);
  QTest::mouseClick(page->frame().themeButton(), Qt::LeftButton);
  // The starting point of this test: the stored white is left out in the dark theme.
  ASSERT_EQ(canvasPixel(), QColor::fromRgba(0xFF1E1E24));
  // The same white picked again is the user's choice in the dark theme.
  page->style().setCanvasColor(0xFFFFFFFF);
  // The document already holds this white, so a shortcut for "same value, nothing to do" would
  // leave the canvas dark. Picking a colour has to lift the leaving out even when the value does
  // not change.
  EXPECT_EQ(canvasPixel(), QColor(Qt::white));
  page->style().setCanvasColor(0xFF1E293B);
  EXPECT_EQ(canvasPixel(), QColor::fromRgba(0xFF1E293B));
}

TEST_F(FramePage, SaveAndPreviewButtonsOfTheTitleBar) {
  struct Case {
    const char* name;
    bool preview;
    bool readOnly;
  };
  // A preview has its own button for saving and leaving, so the ordinary save button is hidden
  // there, as it is on a map that cannot be edited.
  const Case cases[] = {{"a map", false, false}, {"a read-only map", false, true}, {"a preview", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.preview = c.preview;
    o.readOnly = c.readOnly;
    open(o);
    EXPECT_EQ(page->frame().saveButton()->isVisible(), !c.preview && !c.readOnly);
    EXPECT_EQ(page->frame().keepPreviewButton()->isVisible(), c.preview);
    EXPECT_EQ(page->frame().discardPreviewButton()->isVisible(), c.preview);
    EXPECT_EQ(page->frame().keepPreviewButton()->toolTip(), QStringLiteral("保存并退出"));
    EXPECT_EQ(page->frame().discardPreviewButton()->toolTip(), QStringLiteral("不满意 / 放弃并反馈"));
    // The theme belongs to the window: a read-only page switches it too.
    EXPECT_TRUE(page->frame().themeButton()->isVisible());
    TearDown();
  }
}

TEST_F(FramePage, KeepingAPreviewSavesAndLeavesOnlyWhenTheSaveWorked) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the save fails" : "the save works");
    // The fixture lives through both rows, so the records of the first have to be cleared before
    // the second.
    saved.clear();
    closed = false;
    saveFails = fails;
    Options o;
    o.preview = true;
    open(o);
    QTest::mouseClick(page->frame().keepPreviewButton(), Qt::LeftButton);
    if (fails) {
      // Nothing signals a failed save here, so the test waits a fixed time in which a wrong close
      // would show.
      QTest::qWait(100);
      EXPECT_TRUE(saved.isEmpty());
      EXPECT_FALSE(closed);
      EXPECT_TRUE(page->frame().isPreviewPending());
      // Both buttons stay, so the user can try again or give the preview up.
      EXPECT_TRUE(page->frame().keepPreviewButton()->isVisible());
      EXPECT_TRUE(page->frame().discardPreviewButton()->isVisible());
    } else {
      ASSERT_TRUE(waitUntil([&] { return closed; }, 3000));
      ASSERT_EQ(saved.size(), 1);
      // 左心房 is the deepest topic, so finding it shows that the lower levels were written too.
      EXPECT_TRUE(saved[0].contains(QStringLiteral("左心房")));
      EXPECT_FALSE(page->frame().isPreviewPending());
      EXPECT_TRUE(page->hasLeft());
    }
    TearDown();
  }
  // The feedback sheet is not here yet: the button says so and leaves the preview as it is.
  saveFails = false;
  closed = false;
  Options o;
  o.preview = true;
  open(o);
  QTest::mouseClick(page->frame().discardPreviewButton(), Qt::LeftButton);
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.back(), hz::seams::notAvailableYet(QStringLiteral("不满意 / 放弃并反馈")));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(page->frame().isPreviewPending());
}

TEST_F(FramePage, TheActionPillShowsOnlyForOneQuietTopic) {
  struct Case {
    const char* name;
    bool pillPreference;
    bool readOnly;
    QStringList selected;
    bool editing;
    QStringList tooltips;  // none: no pill
  };
  // Serves as the full set for an ordinary topic and as the list to probe below, so a row also
  // fails when a button shows that it does not name. The root has neither the sibling nor the
  // delete button.
  const QStringList all = {"添加子主题 (Tab)", "添加同级主题 (Enter)", "操作菜单 (模拟右键)", "删除 (Delete)"};
  const Case cases[] = {
      {"a topic", true, false, {"a"}, false, all},
      {"the root", true, false, {"r"}, false, {"添加子主题 (Tab)", "操作菜单 (模拟右键)"}},
      {"the preference off", false, false, {"a"}, false, {}},
      {"a read-only map", true, true, {"a"}, false, {}},
      {"two topics", true, false, {"a", "b"}, false, {}},
      {"a topic being typed", true, false, {"a"}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.pill = c.pillPreference;
    o.readOnly = c.readOnly;
    open(o);
    select(c.selected);
    if (c.editing) page->startEditing(c.selected.last());
    MindMapSelectionToolbar* pill = page->overlays().actionPill();
    ASSERT_TRUE(pill);
    // The pill follows the selection once the page's queued updates have run.
    QTest::qWait(100);
    // Only a row that expects the pill waits longer for it. For the others, the fixed wait above
    // is the time in which a wrong pill could appear.
    if (!c.tooltips.isEmpty()) waitUntil([&] { return pill->isVisible(); }, 2000);
    EXPECT_EQ(pill->isVisible(), !c.tooltips.isEmpty());
    if (pill->isVisible()) {
      for (const QString& tip : all) EXPECT_EQ(pill->control(tip) != nullptr, c.tooltips.contains(tip)) << tip.toStdString();
      // Above its topic, inside the canvas.
      const QRectF card = canvas()->viewTransform().mapRect(*canvas()->nodeSceneRect(c.selected.last()));
      // The topic's rectangle is in scene coordinates and was mapped through the view, so that it
      // can be compared with the pill's place on the canvas.
      EXPECT_LE(pill->geometry().bottom(), card.top());
      // The pill keeps 8 pixels from the canvas's sides, even when its topic stands near an edge.
      EXPECT_GE(pill->x(), 8);
      EXPECT_LE(pill->geometry().right(), canvas()->width() - 8);
    }
    TearDown();
  }
}

TEST_F(FramePage, ThePillsButtonsActOnItsTopicInOneStep) {
  struct Case {
    const char* name;
    const char* tooltip;
    // Called once and not polled: a change to the map must be complete when the click returns.
    // Only the menu's check waits, through waitMenu().
    std::function<bool(FramePage&)> done;
    int stepsAdded;
  };
  // Topic a starts with one child and the root with two, so adding gives 2 and 3. Deleting a takes
  // a1 with it, and the whole branch still counts as one step.
  const Case cases[] = {
      {"add child", "添加子主题 (Tab)", [](FramePage& t) { return t.node("a")->children.size() == 2; }, 1},
      {"add sibling", "添加同级主题 (Enter)", [](FramePage& t) { return t.page->document().rootNode.children.size() == 3; }, 1},
      {"delete", "删除 (Delete)", [](FramePage& t) { return t.node("a") == nullptr && t.node("a1") == nullptr; }, 1},
      {"menu", "操作菜单 (模拟右键)",
       [](FramePage& t) {
         hz::kit::ContextMenu* m = t.waitMenu();
         return m && labels(m).contains(QStringLiteral("删除主题"));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.pill = true;
    open(o);
    select({QStringLiteral("a")});
    QTest::qWait(100);
    ASSERT_TRUE(waitUntil([&] { return page->overlays().actionPill()->isVisible(); }, 2000));
    const int before = steps();
    // The pill lays its buttons out after it shows; a loaded machine can be a moment late.
    QWidget* button = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
          // Asked again on each poll, so the button clicked is the one the pill holds at that
          // moment.
          button = page->overlays().actionPill()->control(QString::fromUtf8(c.tooltip));
          return button && button->isVisible();
        },
        2000));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(c.done(*this));
    EXPECT_EQ(steps(), before + c.stepsAdded);
    TearDown();
  }
}

TEST_F(FramePage, ZenModesExitButtonBringsTheChromeBack) {
  Options o;
  open(o);
  ASSERT_TRUE(page->ribbonPart().ribbon()->isVisible());
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("toggle_zen_mode")));
  EXPECT_FALSE(page->frame().backButton()->isVisible());
  EXPECT_FALSE(page->ribbonPart().ribbon()->isVisible());
  MindMapSelectionToolbar* exit = page->overlays().zenExitButton();
  ASSERT_TRUE(exit && exit->isVisible());
  // At the top right of the canvas.
  EXPECT_EQ(exit->y(), 16);
  // QRect::right() is the last column inside the rectangle, so + 1 gives the true edge, which
  // stands exactly 16 pixels from the canvas's side.
  EXPECT_EQ(exit->geometry().right() + 1, canvas()->width() - 16);
  const int before = steps();
  // The exit button is a toolbar with a single named control, so the click goes to that control
  // and not to the bar.
  QTest::mouseClick(exit->control(QStringLiteral("退出全屏模式")), Qt::LeftButton);
  EXPECT_FALSE(page->frame().isZenMode());
  EXPECT_TRUE(page->frame().backButton()->isVisible());
  EXPECT_TRUE(page->ribbonPart().ribbon()->isVisible());
  EXPECT_FALSE(exit->isVisible());
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.back(), QStringLiteral("已退出全屏模式"));
  // Zen mode is a state of the page and not of the map, so neither entering nor leaving it can be
  // undone.
  EXPECT_EQ(steps(), before);
  // A read-only page shows it in zen mode too.
  TearDown();
  // The same options are used again with only this flag changed.
  o.readOnly = true;
  open(o);
  ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("toggle_zen_mode")));
  EXPECT_TRUE(page->overlays().zenExitButton()->isVisible());
}

// Below 600 the title and the save status leave the bar for a row of their own under it,
// where a read-only page shows its save status too; from 600 on they stand in the bar.
TEST_F(FramePage, ANarrowWindowShowsTheTitleAndSaveStatusInASecondRow) {
  struct Case {
    const char* name;
    int width;
    bool readOnly;
    bool narrow;
  };
  // The rows stand on both sides of the limit: 599 is the last narrow width and 600 the first wide
  // one.
  const Case cases[] = {
      {"599 wide", 599, false, true},
      {"600 wide", 600, false, false},
      {"599 wide, read-only", 599, true, true},
      {"600 wide, read-only", 600, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the previous page down at the start of the row, because two of the paths below leave
    // the row early with continue. The window is then resized before the page is built, so the
    // page opens at the tested width.
    TearDown();
    host.resize(c.width, 760);
    Options o;
    o.readOnly = c.readOnly;
    open(o);
    // The window's width decides, not the page's.
    ASSERT_TRUE(waitUntil([&] { return host.width() == c.width && page->isVisible(); }));
    // findChild also finds hidden widgets, so the row must exist at any width and only its
    // visibility changes.
    auto* row = page->findChild<QWidget*>(QStringLiteral("EditorNarrowTitleRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->isVisible(), c.narrow);
    EXPECT_EQ(page->frame().titleLabel()->isVisible(), !c.narrow);
    // In the wide bar exactly one of the two chips shows, chosen by whether the map is read-only.
    // In a narrow window neither does, and the row's own status takes over.
    EXPECT_EQ(page->frame().statusChip()->isVisible(), !c.narrow && !c.readOnly);
    EXPECT_EQ(page->frame().readOnlyChip()->isVisible(), !c.narrow && c.readOnly);
    if (!c.narrow) {
      EXPECT_EQ(page->frame().titleLabel()->text(), QStringLiteral("心脏"));
      continue;
    }
    EXPECT_EQ(row->height(), 30);
    auto* title = row->findChild<QLabel*>();
    auto* status = row->findChild<hz::editing::SaveStatusChip*>();
    ASSERT_TRUE(title && status);
    EXPECT_EQ(title->text(), QStringLiteral("心脏"));
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(status->label().isEmpty());
    // The row has a chip of its own, so its text has to be kept equal to that of the hidden one in
    // the bar.
    EXPECT_EQ(status->label(), page->frame().statusChip()->label());
    EXPECT_GT(status->width(), title->width()) << "the status has twice the title's share";
    if (c.readOnly) continue;
    // An edit shows in the row's status.
    const QString before = status->label();
    select({QStringLiteral("b")});
    ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("insert_child_node")));
    // Ends any typing the new topic has started, so that the edit is complete before the status is
    // read.
    page->finishEditing();
    EXPECT_TRUE(waitUntil([&] { return status->label() != before; }));
    EXPECT_EQ(status->label(), page->frame().statusChip()->label());
    // Widened, the page takes them back into the bar.
    host.resize(900, 760);
    // The change must also work on a page that is already open, not only at the width it was
    // opened with.
    EXPECT_TRUE(waitUntil([&] { return !row->isVisible() && page->frame().titleLabel()->isVisible(); }));
    EXPECT_TRUE(page->frame().statusChip()->isVisible());
  }
}

TEST_F(FramePage, SplitButtonsRunTheirCommandAndOpenTheirAlternatives) {
  // Each row opens the arrow's menu, compares all its entries in order and taps one that differs
  // from the button's own command.
  struct Case {
    const char* name;
    const char* button;
    QStringList entries;  // of the arrow's menu
    const char* entry;    // tapped there
    std::function<bool(FramePage&)> entryDone;
  };
  // Topic b has no children, so after the paste its only child must be the copied 左心. Deleting
  // only the parent removes a but keeps a1, where the plain delete would take both.
  const Case cases[] = {
      {"paste", "粘贴", {"保留原格式", "匹配当前格式", "保留纯文本"}, "保留原格式",
       [](FramePage& t) { return t.node("b")->children.size() == 1 && t.node("b")->children[0].text == "左心"; }},
      {"delete", "删除", {"删除主题分支", "删除父主题 (提升下级)"}, "删除父主题 (提升下级)",
       [](FramePage& t) { return t.node("a") == nullptr && t.node("a1") != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    open(o);
    // Something on the node clipboard for the paste.
    select({QStringLiteral("a")});
    ASSERT_TRUE(page->commandsModule().scope().run(QStringLiteral("copy")));
    // One side is made a std::string because comparing two char pointers would compare addresses.
    // The paste goes to b, so the copy does not land inside its own source, while the delete acts
    // on a.
    select({QString::fromLatin1(c.button == std::string("粘贴") ? "b" : "a")});
    // The ribbon switches its buttons on and off after the selection has changed, so it gets a
    // moment before the button is checked.
    QTest::qWait(30);
    hz::kit::RibbonToolbarButton* b = page->ribbonPart().ribbon()->button(QString::fromUtf8(c.button));
    ASSERT_TRUE(b && b->isEnabledButton());
    ASSERT_TRUE(b->isSplitLayout());
    // Counted after the copy, so that neither the copy nor opening the menu is mistaken for the
    // entry's own step.
    const int before = steps();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->arrowZone().center());
    hz::kit::ContextMenu* m = waitMenu();
    ASSERT_TRUE(m);
    EXPECT_EQ(labels(m), c.entries);
    // The menu stands under the button.
    EXPECT_EQ(steps(), before);
    tapEntry(m, QString::fromUtf8(c.entry));
    EXPECT_TRUE(c.entryDone(*this));
    EXPECT_EQ(steps(), before + 1);
    TearDown();
  }
  // The main parts run the default commands.
  Options o;
  open(o);
  select({QStringLiteral("a")});
  hz::kit::RibbonToolbarButton* del = page->ribbonPart().ribbon()->button(QStringLiteral("删除"));
  // A click on the main part runs the command directly: no menu opens, and the whole branch goes,
  // a1 included.
  QTest::mouseClick(del, Qt::LeftButton, {}, del->mainZone().center());
  EXPECT_EQ(page->menus().openMenu(), nullptr);
  EXPECT_EQ(node("a"), nullptr);
  EXPECT_EQ(node("a1"), nullptr);
  // On the root the delete button and its arrow are off.
  select({QStringLiteral("r")});
  QTest::qWait(30);
  EXPECT_FALSE(page->ribbonPart().ribbon()->button(QStringLiteral("删除"))->isEnabledButton());
}

TEST_F(FramePage, MultipleTopicsAddOneChildPerLineInOneStep) {
  struct Case {
    const char* name;
    const char* typed;
    const char* press;
    QStringList added;
  };
  // The first text has four lines. The blank one is dropped and the spaces around 主动脉瓣 are
  // trimmed, which leaves three topics. The second text leaves none, so confirming it must behave
  // like cancelling.
  const Case cases[] = {
      {"three lines", "二尖瓣\n\n  主动脉瓣  \n腱索", "确定", {"二尖瓣", "主动脉瓣", "腱索"}},
      {"blank lines only", "\n   \n", "确定", {}},
      {"cancelled", "二尖瓣", "取消", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    open(o);
    select({QStringLiteral("a")});
    QTest::qWait(30);
    const int before = steps();
    const int topics = topicCount(page->document().rootNode);
    hz::kit::RibbonToolbarButton* b = page->ribbonPart().ribbon()->button(QStringLiteral("多个主题"));
    ASSERT_TRUE(b && b->isEnabledButton());
    QTest::mouseClick(b, Qt::LeftButton);
    QPlainTextEdit* field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      // The dialog is searched for in the host and not in the page, and the search is repeated
      // until its text field exists.
      auto* w = host.findChild<QWidget*>(QStringLiteral("MultipleTopicsField"));
      field = w ? w->findChild<QPlainTextEdit*>() : nullptr;
      return field != nullptr;
    }));
    field->setPlainText(QString::fromUtf8(c.typed));
    ASSERT_TRUE(hz::kit::test::pressAction(&host, QString::fromUtf8(c.press)));
    // The route must be gone first: the topics are added only after the dialog has closed.
    ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(page.get()) == nullptr; }, 3000));
    // The dialog's answer reaches the page after the dialog has gone.
    waitUntil([&] { return steps() != before; }, c.added.isEmpty() ? 200 : 2000);
    QStringList children;
    for (const RavelNode& n : node("a")->children) children << n.text;
    // The new topics come after the child that was there, in the order they were typed.
    EXPECT_EQ(children, QStringList{QStringLiteral("左心房")} + c.added);
    // Counting the whole map catches topics that were added in a wrong place as well.
    EXPECT_EQ(topicCount(page->document().rootNode), topics + c.added.size());
    // Three topics still make a single step, so one undo takes them all back. With nothing to add,
    // no empty step may be left on the stack.
    EXPECT_EQ(steps(), before + (c.added.isEmpty() ? 0 : 1));
    // The selection stays and nothing is opened for typing.
    EXPECT_EQ(page->selection().ids(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(page->selection().editingId().isEmpty());
    TearDown();
  }
}

}  // namespace
