// The editor page's ribbon driven as a user drives it: tabs switched by clicks and by table
// editing, each tab's buttons running their commands, a read-only page refusing them, the
// style gallery and the pickers applied as one undo step each.
#include "kit/kit_test_host.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "ink/core/ink_controller.h"
#include "mindmap/chrome/style_gallery.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/chrome_ui/style_dialogs.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/editor_page/opened_page.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/kit_paint.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "scene/ui/zoom_bar.h"
#include "mindmap/layout/card_style.h"
#include "kit/menu_driver.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "support/test_env.h"

#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// r 心脏: a 左心 (a1 左心房), b 右心, c 血管; a floating topic f 附注.
const QString kRibbonMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"}]},)"
    R"({"id":"b","text":"右心"},{"id":"c","text":"血管"}]},)"
    R"("floatingNodes":[{"id":"f","text":"附注","shape":"bubble","connectorStyle":"straight","x":600,"y":400}],"title":"心脏"})");

struct RibbonPage {
  explicit RibbonPage(bool readOnly = false, bool dark = false)
      : host(dark, QSize(1280, 760)), page(hz::mindmap::test::openMapPage(host, kRibbonMap, readOnly, &toasts)) {}
  MindMapRibbon& ribbon() { return *page->ribbonPart().ribbon(); }
  RavelNode& node(const QString& id) { return *page->document().findNode(id); }
  void select(const QString& id) {
    if (id.isEmpty()) page->canvas()->selection().clear();
    else page->canvas()->selectSingleNode(id);
  }
  void openTab(const QString& label) {
    QWidget* tab = ribbon().tabWidget(label);
    ASSERT_TRUE(tab) << label.toStdString();
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QCoreApplication::processEvents();
  }
  // Clicks a button of the open row; false when it is missing or disabled.
  bool click(const QString& label) {
    hz::kit::RibbonToolbarButton* b = ribbon().button(label);
    if (!b || !b->isEnabledButton()) return false;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
    return true;
  }
  bool clickChip(const QString& label) {
    for (QWidget* w : ribbon().findChildren<QWidget*>()) {
      if (w->accessibleName() == label && w->property("command").isValid() && w->isVisible()) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        return true;
      }
    }
    return false;
  }
  QStringList tabLabels() {
    QStringList out;
    for (QWidget* w : ribbon().tabWidgets()) out << w->accessibleName();
    return out;
  }
  int steps() { return page->state().undoCount(); }
  template <class T>
  T* openDialog() {
    T* found = nullptr;
    waitUntil([&] {
      auto* route = qobject_cast<hz::kit::GlassDialogRoute*>(hz::kit::GlassRoute::topRoute(page.get()));
      found = route ? route->findChild<T*>() : nullptr;
      return found != nullptr;
    });
    return found;
  }
  void waitClosed() {
    waitUntil([&] { return hz::kit::GlassRoute::topRoute(page.get()) == nullptr; });
  }

  QStringList toasts;
  hz::kit::test::Host host;
  std::unique_ptr<RavelMindMapEditor> page;
};

const QStringList kSevenTabs = {QStringLiteral("文件"), QStringLiteral("开始"), QStringLiteral("插入"),
                                QStringLiteral("绘图"), QStringLiteral("样式"), QStringLiteral("视图"),
                                QStringLiteral("学习")};

}  // namespace

// The table tab's format buttons name the keys the table's commands are bound to, and follow
// the user's own keys (none: no key named).
TEST(EditorRibbonTabs, TheTableTabsTooltipsNameTheTablesKeys) {
  RibbonPage s;
  s.select(QStringLiteral("b"));
  s.page->commandsModule().handleMenuEvent(QStringLiteral("qelt_add_tesk_table"));
  ASSERT_TRUE(waitUntil([&] { return s.page->canvas()->isEditingAnnotationTable(); }));
  auto tip = [&](const char* label) {
    hz::kit::RibbonToolbarButton* b = s.ribbon().button(QString::fromUtf8(label));
    return b ? b->toolTip() : QStringLiteral("no button");
  };
  struct Case {
    const char* label;
    const char* id;
    const char* before;
    QList<QKeySequence> custom;
    const char* after;
  };
  const Case cases[] = {
      {"加粗", "table_bold", "切换文字加粗 (Ctrl+B)", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B)}, "切换文字加粗 (Ctrl+Alt+B)"},
      {"斜体", "table_italic", "切换文字斜体 (Ctrl+I)", {}, "切换文字斜体"},
      {"下划线", "table_underline", "切换文字下划线 (Ctrl+U)", {QKeySequence(Qt::Key_F4)}, "切换文字下划线 (F4)"},
  };
  QHash<QString, QList<QKeySequence>> custom;
  for (const Case& c : cases) {
    EXPECT_EQ(tip(c.label), QString::fromUtf8(c.before));
    custom.insert(QString::fromLatin1(c.id), c.custom);
  }
  s.page->commandsModule().scope().registry().setCustomShortcuts(custom);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(waitUntil([&] { return tip(c.label) == QString::fromUtf8(c.after); })) << tip(c.label).toStdString();
  }
}

// Editing a table opens 表格编辑 over the tab that was open, its buttons run the table's
// commands, and ending the editing (or tapping another tab) closes it again.
TEST(EditorRibbonTabs, TableEditingSwitchesToTheTableTabAndBack) {
  RibbonPage s;
  EXPECT_EQ(s.ribbon().currentTab(), static_cast<int>(RibbonTab::home));
  EXPECT_EQ(s.tabLabels(), kSevenTabs);
  ASSERT_TRUE(s.page->styleSide().styleToolbar()->isVisible()) << "the style row leads the home tab";

  s.openTab(QStringLiteral("视图"));
  EXPECT_EQ(s.ribbon().currentTab(), static_cast<int>(RibbonTab::view));
  EXPECT_FALSE(s.page->styleSide().styleToolbar()->isVisible());

  s.select(QStringLiteral("b"));
  s.page->commandsModule().handleMenuEvent(QStringLiteral("qelt_add_tesk_table"));
  ASSERT_TRUE(waitUntil([&] { return s.page->canvas()->isEditingAnnotationTable(); }));
  EXPECT_EQ(s.ribbon().currentTab(), static_cast<int>(RibbonTab::tableEdit));
  EXPECT_EQ(s.tabLabels(), kSevenTabs + QStringList{QStringLiteral("表格编辑")});

  // A ribbon button adds a row to the table being edited: one document step.
  const int rowsBefore = AnnotationTable::parse(s.node("b").qeltAnnotations.front())->rowCount();
  const int steps = s.steps();
  ASSERT_TRUE(s.click(QStringLiteral("向下插入行")));
  EXPECT_EQ(AnnotationTable::parse(s.node("b").qeltAnnotations.front())->rowCount(), rowsBefore + 1);
  EXPECT_EQ(s.steps(), steps + 1);

  // The colour buttons open the table's pickers; the table stays in editing.
  for (const char* button : {"文字颜色", "背景高亮", "表格颜色"}) {
    SCOPED_TRACE(button);
    ASSERT_TRUE(s.click(QString::fromUtf8(button)));
    hz::kit::ColorDropdown* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return (picker = qobject_cast<hz::kit::ColorDropdown*>(hz::kit::GlassRoute::topRoute(s.page.get()))) != nullptr;
    }));
    delete picker;
    EXPECT_TRUE(s.page->canvas()->isEditingAnnotationTable());
  }

  // 完成编辑 returns to the tab before the table.
  ASSERT_TRUE(s.click(QStringLiteral("完成编辑")));
  ASSERT_TRUE(waitUntil([&] { return !s.page->canvas()->isEditingAnnotationTable(); }));
  EXPECT_EQ(s.ribbon().currentTab(), static_cast<int>(RibbonTab::view));
  EXPECT_EQ(s.tabLabels(), kSevenTabs);

  // Tapping 插入 while the table is edited ends the editing and opens 插入.
  s.page->cards().startEditingAnnotation(QStringLiteral("b"), s.node("b").qeltAnnotations.front().id);
  ASSERT_EQ(s.ribbon().currentTab(), static_cast<int>(RibbonTab::tableEdit));
  s.openTab(QStringLiteral("插入"));
  EXPECT_FALSE(s.page->canvas()->isEditingAnnotationTable());
  EXPECT_EQ(s.ribbon().currentTab(), static_cast<int>(RibbonTab::insert));
  EXPECT_EQ(s.tabLabels(), kSevenTabs);
}

// A button of every tab runs its command, and the page shows what it did.
TEST(EditorRibbonButtons, EachTabsButtonsRunTheirCommands) {
  struct Case {
    const char* tab;
    const char* button;
    const char* select;
    std::function<bool(RibbonPage&)> done;
  };
  const Case cases[] = {
      {"开始", "子主题", "c", [](RibbonPage& s) { return s.node("c").children.size() == 1; }},
      {"开始", "删除", "b", [](RibbonPage& s) { return s.page->document().findNode("b") == nullptr; }},
      {"开始", "浮动主题", "", [](RibbonPage& s) { return s.page->document().floatingNodes.size() == 2; }},
      {"插入", "表格", "c",
       [](RibbonPage& s) { return s.openDialog<hz::richtext::TableGridPickerDialog>() != nullptr; }},
      {"绘图", "钢笔", "", [](RibbonPage& s) { return s.page->canvas()->ink().tool() == hz::ink::DrawingTool::pen; }},
      {"样式", "彩虹分支", "", [](RibbonPage& s) { return s.page->document().isRainbowMode; }},
      {"视图", "折叠全部", "", [](RibbonPage& s) { return !s.node("r").isExpanded; }},
      {"视图", "背景:纯净", "", [](RibbonPage& s) { return s.page->document().canvasGridStyle == 1; }},
      {"视图", "全屏模式", "", [](RibbonPage& s) { return s.page->frame().isZenMode() && !s.page->ribbonPart().ribbon()->isVisible(); }},
      {"学习", "问 AI", "a",
       [](RibbonPage& s) { return s.toasts.contains(QStringLiteral("「问一问AI」暂未开放，敬请期待")); }},
      {"学习", "AI 出题", "a",
       [](RibbonPage& s) { return s.toasts.contains(QStringLiteral("「AI 出题」暂未开放，敬请期待")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tab) + " " + c.button);
    RibbonPage s;
    s.openTab(QString::fromUtf8(c.tab));
    s.select(QString::fromUtf8(c.select));
    ASSERT_TRUE(s.click(QString::fromUtf8(c.button)));
    EXPECT_TRUE(waitUntil([&] { return c.done(s); }, 1500));
  }
}

// Zen mode hides the title bar and the ribbon; Escape brings them back.
TEST(EditorRibbonButtons, EscapeEndsZenMode) {
  RibbonPage s;
  s.openTab(QStringLiteral("视图"));
  ASSERT_TRUE(s.click(QStringLiteral("全屏模式")));
  ASSERT_TRUE(s.page->frame().isZenMode());
  QTest::keyClick(s.page->canvas(), Qt::Key_Escape);
  EXPECT_FALSE(s.page->frame().isZenMode());
  EXPECT_TRUE(s.ribbon().isVisible());
}

// Clicks on the ribbon (a tab, a button, the zoom slider) leave a card being typed open.
TEST(EditorRibbonButtons, ClicksOnTheRibbonKeepACardBeingTyped) {
  RibbonPage s;
  s.select(QStringLiteral("b"));
  s.page->commandsModule().handleMenuEvent(QStringLiteral("qelt_add_vok"));
  ASSERT_TRUE(waitUntil([&] { return !s.page->cards().editingAnnotationId().isEmpty(); }));
  const QString card = s.page->cards().editingAnnotationId();
  s.openTab(QStringLiteral("视图"));
  ASSERT_TRUE(s.click(QStringLiteral("放大")));
  QSlider* slider = s.ribbon().zoomSlider();
  ASSERT_TRUE(slider);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, slider->height() / 2));
  QTest::qWait(50);
  EXPECT_EQ(s.page->cards().editingAnnotationId(), card);
}

// The view tab's zoom slider follows the canvas, clamped into its range; the label does not.
TEST(EditorRibbonButtons, ZoomSliderAndLabelFollowTheCanvas) {
  RibbonPage s;
  s.openTab(QStringLiteral("视图"));
  ASSERT_TRUE(s.ribbon().zoomSlider());
  const struct {
    double scale;
    int slider;
    const char* label;
  } cases[] = {{3.0, 200, "300%"}, {1.0, 100, "100%"}, {0.25, 30, "25%"}};
  for (const auto& c : cases) {
    s.page->canvas()->setZoomScale(c.scale);
    const double shown = s.page->canvas()->viewTransform().s;
    if (std::abs(shown - c.scale) > 1e-6) continue;  // the canvas keeps its own bounds
    EXPECT_EQ(s.ribbon().zoomSlider()->value(), c.slider) << c.label;
    EXPECT_EQ(s.ribbon().zoomLabel()->text(), QString::fromLatin1(c.label));
  }
  s.ribbon().zoomSlider()->setValue(150);
  EXPECT_NEAR(s.page->canvas()->viewTransform().s, 1.5, 1e-6);
}

// A read-only page draws the editing buttons disabled, and running their commands anyway
// changes nothing; viewing still works.
TEST(EditorRibbonReadOnly, EditingCommandsAreRefused) {
  RibbonPage s(true);
  s.select(QStringLiteral("a"));
  const QByteArray before = s.page->currentText();
  const int steps = s.steps();
  for (const char* tab : {"开始", "插入", "样式"}) {
    s.openTab(QString::fromUtf8(tab));
    for (hz::kit::RibbonToolbarButton* b : s.ribbon().buttons())
      EXPECT_FALSE(b->isEnabledButton()) << tab << " " << b->spec().label.toStdString();
  }
  for (const char* id : {"quick_style_1", "layout_down", "rainbow_branches", "add_floating_topic", "expand_all",
                         "cycle_canvas_grid", "style_gallery"})
    s.page->commandsModule().handleMenuEvent(QString::fromLatin1(id));
  EXPECT_EQ(s.page->currentText(), before);
  EXPECT_EQ(s.steps(), steps);
  EXPECT_EQ(hz::kit::GlassRoute::topRoute(s.page.get()), nullptr);
  s.openTab(QStringLiteral("视图"));
  ASSERT_TRUE(s.click(QStringLiteral("放大")));
}

// A quick preset is one step that sets shapes, connectors and rainbow together; tapping it
// again changes nothing and adds no step.
// 彩虹分支 colours each main branch and what hangs from it in turn on the canvas, and
// turning it off brings the one theme colour back; light and dark alike.
TEST(EditorRibbonStyle, RainbowBranchesColourTheMainBranchesOnTheCanvas) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    RibbonPage s(false, dark);
    s.openTab(QStringLiteral("样式"));
    MindMapCanvas* canvas = s.page->canvas();
    auto shown = [&](const char* id) {
      return canvas->viewTransform().mapRect(*canvas->nodeSceneRect(QString::fromUtf8(id)));
    };
    canvas->fitViewToCenter(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] {
      const QRectF area = canvas->rect().adjusted(20, 20, -20, -20);
      return area.contains(shown("a")) && area.contains(shown("a1")) && area.contains(shown("b")) &&
             area.contains(shown("c"));
    }));
    // The fill of a card beside its text, as painted.
    auto fillOf = [&](const char* id) {
      const QImage shot = canvas->grab().toImage();
      const QRectF r = shown(id);
      return shot.pixelColor((QPointF(r.left() + 5, r.center().y()) * shot.devicePixelRatio()).toPoint());
    };
    const QColor plainBefore = fillOf("b");
    ASSERT_TRUE(s.click(QStringLiteral("彩虹分支")));
    ASSERT_TRUE(waitUntil([&] { return s.toasts.contains(QStringLiteral("已开启彩虹分支色彩")); }));
    ASSERT_TRUE(waitUntil([&] { return fillOf("b") != plainBefore; }));
    const QColor a = fillOf("a"), a1 = fillOf("a1"), b = fillOf("b"), c = fillOf("c");
    EXPECT_EQ(a1, a);  // a topic keeps its branch's colour
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // Each tint is its own branch's colour over the canvas, nearer to it than to the others'.
    const QImage shot = canvas->grab().toImage();
    const QColor under = shot.pixelColor(QPoint(10, 10) * shot.devicePixelRatio());
    auto tint = [&](int branch) {
      const QColor c = QColor::fromRgba(rainbowColor(branch));
      auto mix = [](int bg, int fg) { return (bg * 229 + fg * 26) / 255; };
      return QColor(mix(under.red(), c.red()), mix(under.green(), c.green()), mix(under.blue(), c.blue()));
    };
    auto distance = [](QColor x, QColor y) {
      return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
    };
    const std::pair<QColor, int> seen[] = {{a, 0}, {b, 1}, {c, 2}};
    for (const auto& [colour, branch] : seen) {
      EXPECT_LE(distance(colour, tint(branch)), 6) << branch;
      for (int other = 0; other < 3; ++other)
        if (other != branch) EXPECT_LT(distance(colour, tint(branch)), distance(colour, tint(other))) << branch;
    }
    ASSERT_TRUE(s.click(QStringLiteral("彩虹分支")));
    ASSERT_TRUE(waitUntil([&] { return s.toasts.contains(QStringLiteral("已恢复统一主题色彩")); }));
    EXPECT_TRUE(waitUntil([&] { return fillOf("a") == plainBefore && fillOf("c") == plainBefore; }));
  }
}

TEST(EditorRibbonStyle, QuickPresetIsOneStepAndARepeatAddsNone) {
  RibbonPage s;
  s.openTab(QStringLiteral("样式"));
  const int steps = s.steps();
  ASSERT_TRUE(s.clickChip(QStringLiteral("严谨括号")));
  EXPECT_EQ(s.steps(), steps + 1);
  for (const char* id : {"r", "a", "a1", "b", "c"}) {
    EXPECT_EQ(s.node(id).shape, QStringLiteral("rect")) << id;
    EXPECT_EQ(s.node(id).connectorStyle, QStringLiteral("bracket")) << id;
  }
  EXPECT_EQ(s.node("f").shape, QStringLiteral("bubble"));
  EXPECT_TRUE(s.toasts.contains(QStringLiteral("已应用「严谨括号」框线组合")));
  ASSERT_TRUE(s.clickChip(QStringLiteral("严谨括号")));
  EXPECT_EQ(s.steps(), steps + 1);
  s.page->undo();
  EXPECT_EQ(s.node("a").shape, std::nullopt);
  EXPECT_EQ(s.node("a").connectorStyle, QStringLiteral("bezier"));
}

// The gallery applies a preset with each scope as exactly one undo step, and opens afresh.
TEST(EditorRibbonStyle, GalleryPresetWithEachScopeIsOneStep) {
  const MindMapStylePreset& preset = mindMapStylePresets()[6];  // 暗黑分类括号: rect, bracket
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "整张导图" : "选中分支");
    RibbonPage s;
    s.select(QStringLiteral("a"));
    s.openTab(QStringLiteral("样式"));
    ASSERT_TRUE(s.click(QStringLiteral("风格画廊")));
    StyleGalleryPanel* gallery = s.openDialog<StyleGalleryPanel>();
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->category(), QStringLiteral("all"));
    EXPECT_TRUE(gallery->wholeMap());
    ASSERT_EQ(gallery->cards().size(), 9);
    if (!whole) {
      QWidget* chip = gallery->scopeChip(QStringLiteral("选中分支"));
      ASSERT_TRUE(chip);
      QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
      ASSERT_TRUE(waitUntil([&] { return !gallery->wholeMap(); }));
    }
    const QByteArray before = s.page->currentText();
    const int steps = s.steps();
    QWidget* card = gallery->cards()[6];
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    s.waitClosed();
    EXPECT_EQ(s.steps(), steps + 1);
    EXPECT_EQ(s.node("a").shape, preset.branchShape);
    EXPECT_EQ(s.node("a1").connectorStyle, preset.connectorStyle);
    EXPECT_EQ(s.node("b").shape.has_value(), whole);
    EXPECT_EQ(s.node("r").shape.has_value(), whole);
    EXPECT_EQ(s.node("f").shape, QStringLiteral("bubble"));
    EXPECT_EQ(s.page->document().customThemeColor, preset.themeColor);
    s.page->undo();
    EXPECT_EQ(s.page->currentText(), before);

    // Opened again: the filter and the scope start afresh; a tap outside applies nothing.
    ASSERT_TRUE(s.click(QStringLiteral("风格画廊")));
    gallery = s.openDialog<StyleGalleryPanel>();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(gallery->wholeMap());
    auto* route = hz::kit::GlassRoute::topRoute(s.page.get());
    route->barrierTapped();
    s.waitClosed();
    EXPECT_EQ(s.page->currentText(), before);
  }
}

// The pickers: their titles and marks follow the selection; a choice without a selection
// styles the main tree (floating topics keep theirs).
TEST(EditorRibbonStyle, ShapeAndConnectorPickers) {
  struct Case {
    const char* button;
    const char* select;
    const char* title;
    const char* marked;  // the label of the marked card
    int card;
    std::function<bool(RibbonPage&)> done;
    const char* toast;
  };
  const Case cases[] = {
      // The map's tree layout draws its own elbows: none of the forms is ticked.
      {"连线形态", "", "全图连线形态", "", 1,
       [](RibbonPage& s) {
         return s.node("a1").connectorStyle == QStringLiteral("bracket") &&
                s.node("f").connectorStyle == QStringLiteral("straight");
       },
       // The map's tree layout draws its own elbows: the toast says so.
       "已将连线样式应用至全图；树状布局的连线固定为直角折线，换成其他布局后才会显示「圆弧折线 / 大括号」"},
      {"连线形态", "b", "分支连线形态", "平滑贝塞尔曲线 (柔和自然)", 2,
       [](RibbonPage& s) {
         return s.node("b").connectorStyle == QStringLiteral("straight") &&
                s.node("c").connectorStyle == QStringLiteral("bezier");
       },
       "已应用连接线形态"},
      {"节点形状", "", "全图节点形状样式", "圆角矩形 (默认)", 1,
       [](RibbonPage& s) { return s.node("a1").shape == QStringLiteral("rect") && s.node("f").shape == QStringLiteral("bubble"); },
       "已将形状样式应用至全图"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RibbonPage s;
    s.select(QString::fromUtf8(c.select));
    s.openTab(QStringLiteral("样式"));
    ASSERT_TRUE(s.click(QString::fromUtf8(c.button)));
    StylePickerPanel* picker = s.openDialog<StylePickerPanel>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), QString::fromUtf8(c.title));
    QStringList marked;
    for (QWidget* card : picker->cards())
      if (card->property("current").toBool()) marked << card->accessibleName();
    EXPECT_EQ(marked, *c.marked ? QStringList{QString::fromUtf8(c.marked)} : QStringList{});
    // Without a tick the picker says why.
    EXPECT_EQ(picker->note() != nullptr, !*c.marked);
    const int steps = s.steps();
    QWidget* card = picker->cards()[c.card];
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    s.waitClosed();
    EXPECT_TRUE(c.done(s));
    EXPECT_EQ(s.steps(), steps + 1);
    EXPECT_TRUE(s.toasts.contains(QString::fromUtf8(c.toast)));
  }
}

// The pickers are opaque cards over the map and mark the look the map shows: the selected
// topic's own, else the one the map's topics are drawn with.
TEST(EditorRibbonStyle, PickersAreOpaqueAndMarkWhatTheMapShows) {
  struct Case {
    const char* name;
    bool dark;
    const char* button;
    const char* select;
    const char* marked;
  };
  const Case cases[] = {
      // The tree layout draws its elbows whatever the topics hold: nothing is ticked.
      {"connectors of the whole map", false, "连线形态", "", ""},
      {"shapes of the whole map, dark", true, "节点形状", "", "直角矩形"},
      {"a selected topic's own connector, dark", true, "连线形态", "b", "圆弧折线 / 大括号 (逻辑分明)"},
      {"a selected topic's own shape", false, "节点形状", "b", "直角矩形"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RibbonPage s(false, c.dark);
    s.openTab(QStringLiteral("样式"));
    // The quick look gives every topic of the main tree rectangles and brackets.
    ASSERT_TRUE(s.clickChip(QStringLiteral("严谨括号")));
    ASSERT_TRUE(waitUntil([&] { return s.node("b").connectorStyle == QStringLiteral("bracket"); }));
    s.select(QString::fromUtf8(c.select));
    ASSERT_TRUE(s.click(QString::fromUtf8(c.button)));
    StylePickerPanel* picker = s.openDialog<StylePickerPanel>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(s.page.get())->isOpenFinished(); }));
    QStringList marked;
    for (QWidget* card : picker->cards())
      if (card->property("current").toBool()) marked << card->accessibleName();
    EXPECT_EQ(marked, *c.marked ? QStringList{QString::fromUtf8(c.marked)} : QStringList{});
    // The padding beside the cards shows the card's own fill, not the map under the barrier.
    const QImage shot = s.host.grab().toImage();
    const QPoint inPadding = picker->mapTo(&s.host, QPoint(8, picker->height() / 2));
    QColor fill = hz::kit::styleFor(picker).colors.dialog.fill;
    fill.setAlpha(255);
    const QColor seen = shot.pixelColor(inPadding * shot.devicePixelRatio());
    EXPECT_LE(std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) + std::abs(seen.blue() - fill.blue()), 12)
        << seen.name().toStdString() << " where " << fill.name().toStdString() << " was expected";
    // The cards' texts read on that fill in either theme.
    auto luminance = [](const QColor& c) {
      auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    for (QWidget* card : picker->cards()) {
      for (QLabel* label : card->findChildren<QLabel*>()) {
        const double a = luminance(label->palette().color(QPalette::WindowText)), b = luminance(fill);
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5) << label->text().toStdString();
      }
    }
    hz::kit::GlassRoute::topRoute(s.page.get())->close();
    s.waitClosed();
  }
}

// Every way to fit the view shows the whole map, however far the view was, and says so.
TEST(EditorRibbonView, EveryFitShowsTheWholeMap) {
  // r 心脏: a 左心 (a1 左心房), b 右心, c 血管; a floating topic f 附注 below and to the right.
  const QString map = QStringLiteral(
      R"({"rootNode":{"id":"r","text":"心脏","children":[)"
      R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"}]},)"
      R"({"id":"b","text":"右心"},{"id":"c","text":"血管"}]},)"
      R"("floatingNodes":[{"id":"f","text":"附注","positionX":20500,"positionY":20300}],"title":"心脏"})");
  struct Page {
    QStringList toasts;
    hz::kit::test::Host host{false, QSize(1280, 760)};
    std::unique_ptr<RavelMindMapEditor> page;
  };
  struct Case {
    const char* name;
    std::function<void(Page&)> fit;
  };
  const Case cases[] = {
      {"the ribbon's 适应画布",
       [](Page& s) {
         QWidget* tab = s.page->ribbonPart().ribbon()->tabWidget(QStringLiteral("视图"));
         QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
         hz::kit::RibbonToolbarButton* b = nullptr;
         ASSERT_TRUE(waitUntil([&] {
           b = s.page->ribbonPart().ribbon()->button(QStringLiteral("适应画布"));
           return b && b->isVisible() && b->isEnabledButton();
         }));
         QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
       }},
      {"the zoom bar's centre",
       [](Page& s) {
         hz::scene::ZoomBar* bar = s.page->canvas()->zoomBar();
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->partRect(hz::scene::ZoomBar::Part::centre).center().toPoint());
       }},
      {"Ctrl+0", [](Page& s) { QTest::keyClick(s.page->canvas(), Qt::Key_0, Qt::ControlModifier); }},
      {"the canvas menu's 自适应视野居中",
       [](Page& s) {
         s.page->edits().showCanvasMenu(s.page->canvas()->mapToGlobal(QPoint(300, 300)), QPointF(0, 0));
         hz::kit::ContextMenu* m = nullptr;
         ASSERT_TRUE(waitUntil([&] { return (m = s.page->menus().openMenu()) != nullptr; }));
         ASSERT_TRUE(hz::kit::test::tapMenuPath(m, {QStringLiteral("自适应视野居中")}));
       }},
  };
  const QStringList ids = {QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("b"),
                           QStringLiteral("c"), QStringLiteral("f")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page s;
    s.page = hz::mindmap::test::openMapPage(s.host, map, false, &s.toasts);
    MindMapCanvas* canvas = s.page->canvas();
    auto allShown = [&] {
      const QRectF view(QPointF(0, 0), QSizeF(canvas->size()));
      for (const QString& id : ids) {
        const std::optional<QRectF> card = canvas->nodeSceneRect(id);
        if (!card || !view.contains(canvas->viewTransform().mapRect(*card))) return false;
      }
      return true;
    };
    // The view far from the map, as after a change of layout.
    ASSERT_TRUE(waitUntil([&] {
      canvas->setViewTransform({1.2, -3000, -2500});
      return !allShown();
    }));
    canvas->selectSingleNode(QStringLiteral("b"));
    c.fit(s);
    ASSERT_TRUE(waitUntil(allShown, 3000));
    // A toast still on screen lets the new one wait its turn.
    EXPECT_TRUE(waitUntil([&] {
      hz::kit::ToastCard* toast = hz::kit::ToastHost::of(s.page.get())->current();
      return toast && toast->message() == QStringLiteral("已自适应视野居中");
    }));
  }
}

// Layout chips: the root's chip changes the map, another topic's only its branch.
TEST(EditorRibbonStyle, LayoutChipsTargetTheMapOrTheBranch) {
  RibbonPage s;
  s.openTab(QStringLiteral("样式"));
  s.select(QStringLiteral("r"));
  ASSERT_TRUE(s.clickChip(QStringLiteral("向下展开")));
  EXPECT_EQ(s.page->document().layout, MindMapLayout::down);
  s.select(QStringLiteral("b"));
  ASSERT_TRUE(s.clickChip(QStringLiteral("向左展开")));
  EXPECT_EQ(s.node("b").branchLayout, MindMapLayout::left);
  EXPECT_EQ(s.page->document().layout, MindMapLayout::down);
}

// Screenshots of every tab and of the gallery in light and dark, for looking at them:
// skipped unless HZ_SHOT_DIR is set.
TEST(EditorRibbonShots, TabsAndGallery) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    RibbonPage s(false, dark);
    s.select(QStringLiteral("a"));
    const QStringList names = {"file", "home", "insert", "drawing", "style", "view", "learning"};
    for (int i = 0; i < kSevenTabs.size(); ++i) {
      s.openTab(kSevenTabs[i]);
      QTest::qWait(80);
      ASSERT_TRUE(s.ribbon().grab().save(QDir(dir).filePath(QStringLiteral("ribbon_") + names[i] + theme + ".png")));
    }
    s.page->commandsModule().handleMenuEvent(QStringLiteral("qelt_add_tesk_table"));
    QTest::qWait(120);
    ASSERT_TRUE(s.host.grab().save(QDir(dir).filePath(QStringLiteral("ribbon_table") + theme + ".png")));
    s.page->cards().finishEditingAnnotation();
    s.openTab(QStringLiteral("样式"));
    ASSERT_TRUE(s.click(QStringLiteral("风格画廊")));
    ASSERT_TRUE(s.openDialog<StyleGalleryPanel>());
    QTest::qWait(400);
    ASSERT_TRUE(s.host.grab().save(QDir(dir).filePath(QStringLiteral("style_gallery") + theme + ".png")));
    hz::kit::GlassRoute::topRoute(s.page.get())->close();
    s.waitClosed();
    ASSERT_TRUE(s.click(QStringLiteral("节点形状")));
    ASSERT_TRUE(s.openDialog<StylePickerPanel>());
    QTest::qWait(400);
    ASSERT_TRUE(s.host.grab().save(QDir(dir).filePath(QStringLiteral("shape_picker") + theme + ".png")));
  }
}
