// The editor page's styling driven as a user drives it: the format painter from its ribbon
// button onto topics tapped on the canvas, colours by scope and shapes from the style row,
// the floating text toolbar over the text being typed, the property pane, a read-only page.
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "mindmap/edit/edit_styling.h"
#include "mindmap/canvas/canvas_painter.h"
#include "kit/menu_driver.h"
#include "kit/ui/context_menu.h"
#include "mindmap/editor/map_change_batches.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "kit/ui/toolbar_parts.h"
#include "mindmap/widgets/node_property_panel.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_style_commands.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// r 心脏: a 左心 (bold, palette 3, ellipse), b 右心 (b1 右心房, b2 右心室), c 血管.
const QString kStyledMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","isBold":true,"colorIndex":3,"shape":"ellipse"},)"
    R"({"id":"b","text":"右心","children":[{"id":"b1","text":"右心房"},{"id":"b2","text":"右心室"}]},)"
    R"({"id":"c","text":"血管"}]},"title":"心脏"})");

// A page in a themed host window, with the toasts it showed.
struct StyledPage {
  explicit StyledPage(bool readOnly = false, bool dark = false, QSize size = QSize(1200, 760))
      : host(dark, size) {
    hz::seams::MindMapEditorParams p;
    p.title = QStringLiteral("心脏");
    p.content = kStyledMap;
    p.readOnly = readOnly;
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind k) { toasts << qMakePair(t, k); };
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    auto* lay = new QVBoxLayout(&host);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(page.get());
    page->show();
    canvas().setClock([this] { return nowUs; });
    QTest::qWait(60);  // the first frame fits the map into view
  }

  RavelNode& node(const QString& id) { return *page->document().findNode(id); }
  MindMapCanvas& canvas() { return *page->canvas(); }
  QPoint at(const QString& id) {
    const QRectF r = canvas().viewTransform().mapRect(*canvas().nodeSceneRect(id));
    return r.center().toPoint();
  }
  // A tap on a topic's card, out of reach of the canvas's double-tap and press shields.
  void tap(const QString& id) {
    later(450);
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, at(id));
  }
  // The canvas's gesture clock moves on.
  void later(int ms) { nowUs += qint64(ms) * 1000; }
  hz::kit::RibbonToolbarButton* button(const QString& label) { return page->styleSide().styleToolbar()->button(label); }
  void click(hz::kit::RibbonToolbarButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center()); }
  bool toasted(const QString& text) const {
    for (const auto& t : toasts) {
      if (t.first == text) return true;
    }
    return false;
  }
  // The topic's look: what the painter and the colour commands change.
  QString look(const QString& id) {
    const RavelNode& n = node(id);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(n.colorIndex)
        .arg(n.customColorValue ? QString::number(*n.customColorValue, 16) : QStringLiteral("-"))
        .arg(n.shape.value_or(QStringLiteral("-")))
        .arg(n.isBold ? QStringLiteral("B") : QStringLiteral("-"));
  }

  qint64 nowUs = 1'000'000'000;  // the canvas's gesture clock
  hz::kit::test::Host host;
  std::unique_ptr<RavelMindMapEditor> page;
  QList<QPair<QString, hz::kit::ToastKind>> toasts;
};

template <class T>
T* topRouteAs(QWidget* w) {
  T* found = nullptr;
  waitUntil([&] { return (found = qobject_cast<T*>(hz::kit::GlassRoute::topRoute(w))) != nullptr; });
  return found;
}

int entryIndex(const hz::kit::ContextMenu* menu, const QString& label) {
  const auto entries = menu->entriesAt(0);
  for (int i = 0; i < entries.size(); ++i) {
    if (entries[i].label == label) return i;
  }
  return -1;
}

}  // namespace

// Tap arms the painter from the selected topic; a tapped topic takes its look and is not
// selected; the single painter ends after one use, in one undo step.
TEST(EditorFormatPainter, SingleTapPaintsOneTopicInOneUndoStep) {
  StyledPage s;
  s.tap(QStringLiteral("a"));
  ASSERT_EQ(s.canvas().primaryId(), QStringLiteral("a"));
  s.click(s.button(QStringLiteral("格式刷")));
  EXPECT_TRUE(s.page->styleSide().isFormatPainterArmed());
  EXPECT_TRUE(s.button(QStringLiteral("格式刷"))->spec().isSelected);
  EXPECT_TRUE(s.canvas().isFormatPainterArmed());
  EXPECT_EQ(s.canvas().cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(s.toasted(QStringLiteral("格式刷已激活：点击目标节点应用格式 (双击可连续应用)")));

  const QString before = s.look(QStringLiteral("c"));
  const int steps = s.page->state().undoCount();
  s.tap(QStringLiteral("c"));
  EXPECT_EQ(s.look(QStringLiteral("c")), s.look(QStringLiteral("a")));
  // Its own words, in the source's bold.
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("**血管**"));
  EXPECT_EQ(s.canvas().primaryId(), QStringLiteral("a"));                // not selected
  EXPECT_FALSE(s.page->styleSide().isFormatPainterArmed());
  EXPECT_FALSE(s.button(QStringLiteral("格式刷"))->spec().isSelected);
  EXPECT_NE(s.canvas().cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(s.page->state().undoCount(), steps + 1);

  // A later tap selects again.
  s.tap(QStringLiteral("b"));
  EXPECT_EQ(s.canvas().primaryId(), QStringLiteral("b"));
  s.page->undo();
  EXPECT_EQ(s.look(QStringLiteral("c")), before);
}

// A double tap arms the continuous painter: every tapped topic is painted, one step each,
// until Escape ends it with its toast.
TEST(EditorFormatPainter, DoubleTapPaintsUntilEscape) {
  StyledPage s;
  s.tap(QStringLiteral("a"));
  hz::kit::RibbonToolbarButton* painter = s.button(QStringLiteral("格式刷"));
  s.click(painter);
  s.click(painter);
  ASSERT_TRUE(s.page->styleSide().isFormatPainterArmed());
  EXPECT_TRUE(s.page->styleSide().formatPainter().continuous);
  EXPECT_TRUE(s.toasted(QStringLiteral("连续格式刷已激活：可连续点击多个节点，按 Esc 退出")));

  const QString b2Before = s.look(QStringLiteral("b2"));
  const int steps = s.page->state().undoCount();
  s.tap(QStringLiteral("b1"));
  s.tap(QStringLiteral("b2"));
  EXPECT_EQ(s.look(QStringLiteral("b1")), s.look(QStringLiteral("a")));
  EXPECT_EQ(s.look(QStringLiteral("b2")), s.look(QStringLiteral("a")));
  EXPECT_TRUE(s.page->styleSide().isFormatPainterArmed());
  EXPECT_EQ(s.page->state().undoCount(), steps + 2);

  s.toasts.clear();
  QTest::keyClick(&s.canvas(), Qt::Key_Escape);
  EXPECT_FALSE(s.page->styleSide().isFormatPainterArmed());
  EXPECT_TRUE(s.toasted(QStringLiteral("格式刷已退出")));
  EXPECT_EQ(s.canvas().primaryId(), QStringLiteral("a"));  // Escape ended the painter only
  // One undo takes back the last painting only.
  s.page->undo();
  EXPECT_EQ(s.look(QStringLiteral("b2")), b2Before);
  EXPECT_EQ(s.look(QStringLiteral("b1")), s.look(QStringLiteral("a")));
}

// A topic added while the painter is armed is selected and keeps its own look; the
// painter stays armed for the next tap.
TEST(EditorFormatPainter, AddingATopicWhileArmedSelectsItWithoutPainting) {
  // The same child added on a page without the painter is what it must look like.
  QString plainLook;
  {
    StyledPage plain;
    plain.tap(QStringLiteral("a"));
    QTest::keyClick(&plain.canvas(), Qt::Key_Tab);
    ASSERT_FALSE(plain.node(QStringLiteral("a")).children.empty());
    plainLook = plain.look(plain.node(QStringLiteral("a")).children.back().id);
  }
  StyledPage s;
  s.tap(QStringLiteral("a"));
  s.page->styleSide().toggleFormatPainter(false);
  ASSERT_TRUE(s.page->styleSide().isFormatPainterArmed());
  QTest::keyClick(&s.canvas(), Qt::Key_Tab);  // a child of 左心
  ASSERT_FALSE(s.node(QStringLiteral("a")).children.empty());
  const QString id = s.node(QStringLiteral("a")).children.back().id;
  EXPECT_EQ(s.canvas().primaryId(), id);
  EXPECT_EQ(s.look(id), plainLook);
  EXPECT_NE(s.look(id), s.look(QStringLiteral("a")));
  EXPECT_TRUE(s.page->styleSide().isFormatPainterArmed());
}

// The colour panel of the style row colours by its scope: the topic, its subtree or its
// siblings; one undo step.
TEST(EditorColorScope, ToolbarSwatchColoursByScope) {
  struct Case {
    int scope;
    QString target;
    QStringList coloured;
  };
  const QList<Case> cases = {
      {0, QStringLiteral("b"), {QStringLiteral("b")}},
      {1, QStringLiteral("b"), {QStringLiteral("b"), QStringLiteral("b1"), QStringLiteral("b2")}},
      {2, QStringLiteral("b1"), {QStringLiteral("b1"), QStringLiteral("b2")}},
      {2, QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
  };
  const QStringList all = {QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b1"),
                           QStringLiteral("b2"), QStringLiteral("c")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    SCOPED_TRACE(c.target.toStdString());
    StyledPage s;
    QMap<QString, int> before;
    for (const QString& id : all) before[id] = s.node(id).colorIndex;
    s.tap(c.target);
    const int steps = s.page->state().undoCount();
    s.click(s.button(QStringLiteral("颜色")));
    auto* popup = topRouteAs<StylePopup>(s.page.get());
    ASSERT_TRUE(popup);
    auto* panel = qobject_cast<NodeColorPanel*>(popup->content());
    ASSERT_TRUE(panel);
    panel->scopeBox()->choose(c.scope);
    EXPECT_EQ(s.page->style().colorScope(), c.scope);
    QWidget* swatch = panel->swatches()[6];
    QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->rect().center());
    for (const QString& id : all) {
      EXPECT_EQ(s.node(id).colorIndex, c.coloured.contains(id) ? 6 : before[id]) << id.toStdString();
    }
    EXPECT_EQ(s.page->state().undoCount(), steps + 1);
    EXPECT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(s.page.get()) == nullptr; }));
  }
}

// The shape menu's whole-map entries reach every topic of the main tree.
TEST(EditorShapeMenu, WholeMapEntriesStyleEveryTopic) {
  struct Case {
    QString select;  // empty: nothing selected
    QString entry;
    std::optional<QString> shape;
    QString toast;
  };
  const QList<Case> cases = {
      {QStringLiteral("a"), QStringLiteral("将当前形状同步至全图所有节点"), QStringLiteral("ellipse"),
       QStringLiteral("已将形状样式应用至全图")},
      {QStringLiteral("c"), QStringLiteral("将当前形状同步至全图所有节点"), QStringLiteral("rounded"),
       QStringLiteral("已将形状样式应用至全图")},
      {QString(), QStringLiteral("重置为默认形状"), std::nullopt, QStringLiteral("已重置为默认形状")},
      {QString(), QStringLiteral("矩形"), QStringLiteral("rect"), QStringLiteral("已将形状样式应用至全图")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.toStdString());
    StyledPage s;
    if (c.select.isEmpty()) s.canvas().selection().clear();
    else s.tap(c.select);
    s.click(s.button(QStringLiteral("形状")));
    auto* menu = topRouteAs<hz::kit::ContextMenu>(s.page.get());
    ASSERT_TRUE(menu);
    const int i = entryIndex(menu, c.entry);
    ASSERT_GE(i, 0);
    menu->tapEntry(0, i);
    ASSERT_TRUE(waitUntil([&] { return s.toasted(c.toast); }));
    for (const QString& id : {QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("b1"), QStringLiteral("c")}) {
      EXPECT_EQ(s.node(id).shape, c.shape) << id.toStdString();
    }
  }
}

// The style menu applies a look to the whole map: theme colour, rainbow flag, shapes and
// connectors, in one undo step.
TEST(EditorStyleMenu, PresetStylesTheWholeMap) {
  StyledPage s;
  s.tap(QStringLiteral("b"));
  s.click(s.button(QStringLiteral("风格")));
  auto* menu = topRouteAs<hz::kit::ContextMenu>(s.page.get());
  ASSERT_TRUE(menu);
  const StylePreset& look = editorStylePresets()[1];  // rect topics, bracket connectors
  const int i = entryIndex(menu, look.displayName);
  ASSERT_GE(i, 0);
  const int steps = s.page->state().undoCount();
  menu->tapEntry(0, i);
  // The map's tree layout draws its own elbows, so the toast says the brackets wait for another layout.
  ASSERT_TRUE(waitUntil([&] {
    return s.toasted(QStringLiteral("已将「%1」风格应用至整图；树状布局的连线固定为直角折线，换成其他布局后才会显示「圆弧折线 / 大括号」")
                         .arg(look.displayName));
  }));
  EXPECT_EQ(s.page->document().customThemeColor, look.primaryColor);
  EXPECT_EQ(s.page->document().isRainbowMode, look.isRainbow);
  EXPECT_EQ(s.node(QStringLiteral("r")).shape, look.rootShape);
  for (const QString& id : {QStringLiteral("a"), QStringLiteral("b1"), QStringLiteral("c")}) {
    EXPECT_EQ(s.node(id).shape, look.nodeShape) << id.toStdString();
    EXPECT_EQ(s.node(id).connectorStyle, look.connectorStyle) << id.toStdString();
  }
  EXPECT_EQ(s.page->state().undoCount(), steps + 1);
}

// The numbering button numbers the selected topics in tree order, in one undo step.
TEST(EditorStyleMenu, NumberingButtonNumbersTheSelection) {
  StyledPage s;
  s.tap(QStringLiteral("b2"));
  s.later(450);
  QTest::mouseClick(&s.canvas(), Qt::LeftButton, Qt::ShiftModifier, s.at(QStringLiteral("b1")));
  ASSERT_EQ(s.canvas().selectedIds().size(), 2);
  const int steps = s.page->state().undoCount();
  s.click(s.button(QStringLiteral("编号")));
  EXPECT_EQ(s.node(QStringLiteral("b1")).text, QStringLiteral("1. 右心房"));
  EXPECT_EQ(s.node(QStringLiteral("b2")).text, QStringLiteral("2. 右心室"));
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("血管"));
  EXPECT_EQ(s.page->state().undoCount(), steps + 1);
}

// While a topic is typed the painter button copies characters inside its text instead.
TEST(EditorFormatPainter, WhileTypingItArmsTheTextPainter) {
  struct Case {
    int selected;  // characters selected before the tap
    QString toast;
    bool armed;
  };
  const QList<Case> cases = {
      {0, QStringLiteral("请先选中一段文字，再点击格式刷"), false},
      {1, QStringLiteral("文本格式刷已激活：请选中目标文字应用格式"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    StyledPage s;
    s.page->startEditing(QStringLiteral("c"));
    NodeTextEditor* editor = s.canvas().editor();
    ASSERT_TRUE(editor);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(c.selected, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    s.click(s.button(QStringLiteral("格式刷")));
    EXPECT_TRUE(s.toasted(c.toast));
    EXPECT_EQ(s.canvas().textController().isFormatPainterActive(), c.armed);
    EXPECT_FALSE(s.page->styleSide().isFormatPainterArmed());  // the node painter stays off
    EXPECT_EQ(s.canvas().editingId(), QStringLiteral("c"));
  }
}

// The text menu acts on the range of the topic it opened on. The canvas has one text field
// for every topic: once another topic is typed and a range selected in it, an entry of the
// menu still open over the first one changes neither topic.
TEST(EditorTextMenu, ActsOnlyOnTheRangeOfItsOwnTopic) {
  StyledPage s;
  auto typeAndSelect = [&](const QString& id, int from, int to) {
    s.page->startEditing(id);
    NodeTextEditor* editor = s.canvas().editor();
    if (!editor) return false;
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    return s.canvas().editingId() == id;
  };
  auto openMenuOn = [&](const QString& id) {
    s.page->menus().showTopicTextMenu(s.canvas().mapToGlobal(s.at(id)), id);
    return s.page->menus().openMenu();
  };
  const QStringList bold = {QStringLiteral("字体与样式"), QStringLiteral("加粗")};

  ASSERT_TRUE(typeAndSelect(QStringLiteral("c"), 0, 1));
  QPointer<hz::kit::ContextMenu> menu = openMenuOn(QStringLiteral("c"));
  ASSERT_TRUE(menu);
  const auto inC = s.page->selection().textRange();
  ASSERT_TRUE(inC);
  EXPECT_EQ(inC->nodeId, QStringLiteral("c"));
  ASSERT_TRUE(typeAndSelect(QStringLiteral("b1"), 1, 3));
  ASSERT_TRUE(menu) << "the menu over c stays open";
  ASSERT_EQ(s.page->selection().textRange()->nodeId, QStringLiteral("b1"));
  const int steps = s.page->state().undoCount();
  ASSERT_TRUE(hz::kit::test::tapMenuPath(menu, bold));
  EXPECT_EQ(s.canvas().textController().markdownText(), QStringLiteral("右心房"));
  s.page->finishEditing();
  EXPECT_EQ(s.node(QStringLiteral("b1")).text, QStringLiteral("右心房"));
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("血管"));
  EXPECT_EQ(s.page->state().undoCount(), steps);

  // The menu opened on the topic typed now bolds its range.
  ASSERT_TRUE(typeAndSelect(QStringLiteral("b1"), 1, 3));
  menu = openMenuOn(QStringLiteral("b1"));
  ASSERT_TRUE(menu);
  ASSERT_TRUE(hz::kit::test::tapMenuPath(menu, bold));
  EXPECT_EQ(s.node(QStringLiteral("b1")).text, QStringLiteral("右**心房**"));
}

// While a topic's text is typed, selecting characters shows the floating toolbar over
// them; bold applies to those characters and is a step of the text's own history.
TEST(EditorTextToolbar, AppearsOverTheSelectionAndBoldsIt) {
  StyledPage s;
  s.page->startEditing(QStringLiteral("c"));
  NodeTextEditor* editor = s.canvas().editor();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(!s.page->styleSide().floatingTextToolbar() || s.page->styleSide().floatingTextToolbar()->isHidden());
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(1, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  MindMapFloatingTextToolbar* bar = s.page->styleSide().floatingTextToolbar();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(bar->isVisible());
  const QRect editorRect = editor->geometry();
  EXPECT_LE(bar->geometry().bottom(), editorRect.top());  // above the line
  EXPECT_TRUE(s.canvas().rect().contains(bar->geometry()));

  hz::kit::ToolbarIconButton* bold = bar->button(QStringLiteral("加粗"));
  ASSERT_TRUE(bold);
  QTest::mouseClick(bold, Qt::LeftButton, {}, bold->rect().center());
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("**血**管"));
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("血管"));
  EXPECT_EQ(s.canvas().editingId(), QStringLiteral("c"));
  // Undo inside the text takes back the bold and keeps typing.
  s.page->undo();
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("血管"));
  EXPECT_EQ(s.canvas().editingId(), QStringLiteral("c"));
  s.page->finishEditing();
  EXPECT_TRUE(bar->isHidden());
}

// A format from the toolbar right after typing is a step of its own in the text's history:
// the first undo takes back the format alone, the next one the typed letter.
TEST(EditorTextToolbar, AFormatRightAfterTypingIsAStepOfItsOwn) {
  StyledPage s;
  s.page->startEditing(QStringLiteral("c"));
  NodeTextEditor* editor = s.canvas().editor();
  ASSERT_TRUE(editor);
  editor->moveCursor(QTextCursor::End);
  QTest::keyClick(editor, Qt::Key_X);
  ASSERT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("血管x"));
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(1, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  MindMapFloatingTextToolbar* bar = s.page->styleSide().floatingTextToolbar();
  ASSERT_TRUE(bar && bar->isVisible());
  hz::kit::ToolbarIconButton* bold = bar->button(QStringLiteral("加粗"));
  ASSERT_TRUE(bold);
  QTest::mouseClick(bold, Qt::LeftButton, {}, bold->rect().center());
  ASSERT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("**血**管x"));
  s.page->undo();
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("血管x"));
  s.page->undo();
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("血管"));
  EXPECT_EQ(s.canvas().editingId(), QStringLiteral("c"));
}

// Keys typed under the text toolbar, light and dark: after each key the canvas shows in the
// window what a whole paint of the window shows there (the canvas and the widgets over it
// repaint only what changed). Toasts fading in or out are left out of the comparison.
TEST(EditorTextToolbar, TheCanvasAfterEachKeyEqualsAWholePaint) {
  // A steady text cursor: a blink between the two pictures is not what is compared.
  const int flash = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    StyledPage s(false, dark);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.host));
    s.page->startEditing(QStringLiteral("b1"));
    NodeTextEditor* editor = s.canvas().editor();
    ASSERT_TRUE(editor);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    MindMapFloatingTextToolbar* bar = s.page->styleSide().floatingTextToolbar();
    ASSERT_TRUE(bar && bar->isVisible());
    editor->moveCursor(QTextCursor::End);
    // The view rests first (the opening fit may still be zooming, shown soft until it rests).
    for (int i = 0; i < 20; ++i) {
      const hz::scene::ViewTransform was = s.canvas().viewTransform();
      QTest::qWait(CanvasPainter::kZoomSettleMs + 100);
      if (s.canvas().viewTransform() == was) break;
    }
    const QRect canvasArea(s.canvas().mapTo(&s.host, QPoint()), s.canvas().size());
    // The canvas's part of an image of the window, toasts blanked.
    auto canvasPart = [&](const QImage& window) {
      QImage part = window.convertToFormat(QImage::Format_RGB32).copy(canvasArea);
      for (QWidget* w : s.host.findChildren<QWidget*>()) {
        if (!w->isVisible() || !QByteArray(w->metaObject()->className()).contains("Toast")) continue;
        const QRect r(w->mapTo(&s.host, QPoint()) - canvasArea.topLeft(), w->size());
        for (int y = std::max(0, r.top()); y <= std::min(part.height() - 1, r.bottom()); ++y)
          for (int x = std::max(0, r.left()); x <= std::min(part.width() - 1, r.right()); ++x) part.setPixel(x, y, 0);
      }
      return part;
    };
    auto shown = [&] {
      QCoreApplication::processEvents();
      return canvasPart(s.host.screen()->grabWindow(s.host.winId()).toImage());
    };
    const QImage before = shown();
    for (const char* keys : {"a", "bc", "de", "fghij"}) {
      SCOPED_TRACE(keys);
      QTest::keyClicks(editor, QString::fromLatin1(keys));
      const QImage onScreen = shown();
      const QImage whole = canvasPart(s.host.grab().toImage());
      ASSERT_EQ(onScreen.size(), whole.size());
      EXPECT_TRUE(onScreen == whole) << "the window shows something else than a whole paint";
    }
    EXPECT_TRUE(bar->isVisible());
    EXPECT_NE(shown(), before);
    EXPECT_EQ(s.node(QStringLiteral("b1")).text, QStringLiteral("右心房abcdefghij"));
  }
}

// Near the top of the canvas the toolbar goes under the selected line, inside the canvas.
TEST(EditorTextToolbar, NearTheTopEdgeItGoesBelowTheLine) {
  StyledPage s;
  s.page->startEditing(QStringLiteral("c"));
  const QRectF card = *s.canvas().nodeSceneRect(QStringLiteral("c"));
  hz::scene::ViewTransform v = s.canvas().viewTransform();
  v.ty = 12 - card.top() * v.s;  // the card's top 12 px under the canvas's top
  v.tx = 40 - card.left() * v.s;  // and near its left edge
  s.canvas().setViewTransform(v);
  NodeTextEditor* editor = s.canvas().editor();
  ASSERT_TRUE(editor);
  QTextCursor cursor = editor->textCursor();
  cursor.select(QTextCursor::Document);
  editor->setTextCursor(cursor);
  MindMapFloatingTextToolbar* bar = s.page->styleSide().floatingTextToolbar();
  ASSERT_TRUE(bar && bar->isVisible());
  EXPECT_GE(bar->geometry().top(), editor->geometry().top() + 10);
  EXPECT_EQ(bar->geometry().left(), 8);  // pushed right to the 8 px margin
}

// An undo replaces the document's topics. The text toolbar and the property pane, also
// while hidden, keep showing and changing the topics as they now are.
TEST(EditorTextToolbar, ToolbarAndPaneFollowTheTopicsAcrossAnUndo) {
  StyledPage s;
  const QString family = QStringLiteral("Noto Serif CJK SC");
  s.tap(QStringLiteral("c"));
  s.page->startEditing(QStringLiteral("c"));
  NodeTextEditor* editor = s.canvas().editor();
  ASSERT_TRUE(editor);
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(1, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  MindMapFloatingTextToolbar* bar = s.page->styleSide().floatingTextToolbar();
  ASSERT_TRUE(bar && bar->isVisible());
  // With the caret alone the family is the whole topic's.
  cursor.setPosition(1);
  editor->setTextCursor(cursor);
  bar->pickFontFamily(family);
  EXPECT_EQ(s.node(QStringLiteral("c")).fontFamily, family);
  s.page->finishEditing();
  EXPECT_TRUE(bar->isHidden());
  s.click(s.button(QStringLiteral("属性")));  // the pane goes out of sight
  ASSERT_FALSE(s.page->styleSide().propertyPane()->isVisible());

  s.page->undo();
  ASSERT_EQ(s.node(QStringLiteral("c")).fontFamily, std::nullopt);
  // A topic typed again: both hear the text field while out of sight.
  s.page->startEditing(QStringLiteral("c"));
  ASSERT_TRUE(s.canvas().editor());
  s.canvas().editor()->insertPlainText(QStringLiteral("壁"));
  EXPECT_NE(bar->shownFontFamily(), family);
  s.page->finishEditing();
  s.page->edits().addChild(QStringLiteral("b"));
  EXPECT_NE(bar->shownFontFamily(), family);

  s.click(s.button(QStringLiteral("属性")));
  ASSERT_TRUE(s.page->styleSide().propertyPane()->isVisible());
  NodePropertyPanel* panel = s.page->styleSide().propertyPanel();
  ASSERT_TRUE(panel->familyBox());
  EXPECT_NE(panel->familyBox()->value().toString(), family);
}

// The property pane follows the selection; a change made in it is one undo step.
TEST(EditorPropertyPane, FollowsTheSelectionAndRecordsOneStep) {
  StyledPage s;
  ASSERT_TRUE(s.page->styleSide().isPropertyPaneShown());
  ASSERT_TRUE(s.page->styleSide().propertyPane()->isVisible());
  NodePropertyPanel* panel = s.page->styleSide().propertyPanel();
  // At opening the root is selected and shown.
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->params().nodeId, QStringLiteral("r"));
  s.tap(QStringLiteral("b"));
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->params().nodeId, QStringLiteral("b"));
  s.tap(QStringLiteral("c"));
  ASSERT_EQ(panel->params().nodeId, QStringLiteral("c"));

  const int steps = s.page->state().undoCount();
  NodePropertyDropdown* shape = panel->shapeBox();
  ASSERT_TRUE(shape);
  int rect = -1;
  for (int i = 0; i < shape->items().size(); ++i) {
    if (shape->items()[i].value.toString() == QLatin1String("rect")) rect = i;
  }
  ASSERT_GE(rect, 0);
  shape->choose(rect);
  EXPECT_EQ(s.node(QStringLiteral("c")).shape, QStringLiteral("rect"));
  EXPECT_EQ(s.page->state().undoCount(), steps + 1);
  s.page->undo();
  EXPECT_EQ(s.node(QStringLiteral("c")).shape, std::nullopt);
  // After the undo the pane reaches the topic as it now is.
  EXPECT_EQ(panel->params().findNode(QStringLiteral("c")), &s.node(QStringLiteral("c")));

  // The row's toggle hides the pane and shows it again.
  s.click(s.button(QStringLiteral("属性")));
  EXPECT_FALSE(s.page->styleSide().propertyPane()->isVisible());
  s.click(s.button(QStringLiteral("属性")));
  EXPECT_TRUE(s.page->styleSide().propertyPane()->isVisible());
}

// The pane's layout choices set the selected branch's layout, or the map's for its root.
// Typing into the topic the pane shows stores each key and leaves the pane as the user left
// it (scrolled down, its controls in place); a selection of characters still shows their style.
TEST(EditorPropertyPane, TypingKeepsThePaneAndItFollowsTheSelectedCharacters) {
  StyledPage s;
  s.tap(QStringLiteral("c"));
  s.node(QStringLiteral("c")).text = QStringLiteral("**血**管");
  s.page->startEditing(QStringLiteral("c"));
  NodeTextEditor* editor = s.canvas().editor();
  ASSERT_TRUE(editor);
  editor->setFocus();
  QTest::qWait(20);
  NodePropertyPanel* panel = s.page->styleSide().propertyPanel();
  ASSERT_TRUE(panel->isVisible());
  ASSERT_EQ(panel->params().nodeId, QStringLiteral("c"));
  auto* area = panel->findChild<QScrollArea*>();
  ASSERT_TRUE(area);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 40);  // the sections are taller than the window
  bar->setValue(40);

  EXPECT_FALSE(s.page->frame().undoButton()->isEnabled());
  QTest::keyClicks(editor, QStringLiteral("ab"));
  EXPECT_TRUE(s.page->frame().undoButton()->isEnabled());  // the typed text is a step to undo
  QTest::keyClick(editor, Qt::Key_Backspace);
  QTest::qWait(20);  // what the keys left for the event loop
  EXPECT_EQ(s.node(QStringLiteral("c")).text, QStringLiteral("**血**管a"));
  EXPECT_EQ(s.canvas().editingId(), QStringLiteral("c"));
  QScrollArea* shown = nullptr;
  for (auto* a : panel->findChildren<QScrollArea*>()) {
    if (a->isVisible()) shown = a;
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->verticalScrollBar()->value(), 40);

  auto boldShown = [&] {
    auto* b = qobject_cast<hz::kit::ToolbarIconButton*>(panel->control(QStringLiteral("加粗")));
    return b && b->isSelected();
  };
  EXPECT_FALSE(boldShown());
  struct Case {
    int from, to;
    bool bold;
  };
  for (const Case& c : {Case{0, 1, true}, Case{1, 3, false}, Case{0, 1, true}}) {
    SCOPED_TRACE(c.from);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(c.from);
    cursor.setPosition(c.to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    EXPECT_EQ(boldShown(), c.bold);
  }
  // Typed over the bold character: the caret alone again shows the topic's own style.
  QTest::keyClick(editor, Qt::Key_X);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("x管a"));
  EXPECT_FALSE(boldShown());
  s.page->finishEditing();
  EXPECT_EQ(s.node(QStringLiteral("c")).text.remove(QStringLiteral("**")), QStringLiteral("x管a"));
}

TEST(EditorPropertyPane, LayoutChoiceSetsTheBranchOrTheMap) {
  struct Case {
    QString select;
    MindMapLayout layout;
  };
  const QList<Case> cases = {{QStringLiteral("b"), MindMapLayout::left}, {QStringLiteral("r"), MindMapLayout::down}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select.toStdString());
    StyledPage s;
    const MindMapLayout mapBefore = s.page->document().layout;
    s.tap(c.select);
    // The pane shown now (one it replaced may still wait for deletion).
    auto shownPicker = [&]() -> LayoutPicker* {
      for (auto* p : s.page->styleSide().propertyPanel()->findChildren<LayoutPicker*>()) {
        if (p->isVisible()) return p;
      }
      return nullptr;
    };
    // Widgets put into a shown layout are shown by the next turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return shownPicker() != nullptr; }));
    LayoutPicker* picker = shownPicker();
    QWidget* cell = picker->cell(c.layout);
    ASSERT_TRUE(cell);
    const int steps = s.page->state().undoCount();
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    const bool root = c.select == QLatin1String("r");
    EXPECT_EQ(s.page->document().layout, root ? c.layout : mapBefore);
    EXPECT_EQ(s.node(c.select).branchLayout, root ? std::nullopt : std::optional<MindMapLayout>(c.layout));
    EXPECT_EQ(s.page->state().undoCount(), steps + 1);
    // The rebuilt pane marks the new choice.
    ASSERT_TRUE(waitUntil([&] { return shownPicker() && shownPicker() != picker; }));
    LayoutPicker* again = shownPicker();
    EXPECT_TRUE(again->cell(c.layout)->property("active").toBool());
  }
}

// Characters selected in the typed text stay visible under the selection's highlight.
TEST(EditorTextToolbar, SelectedCharactersStayVisible) {
  StyledPage s;
  s.page->startEditing(QStringLiteral("c"));
  NodeTextEditor* editor = s.canvas().editor();
  ASSERT_TRUE(editor);
  QTextCursor cursor = editor->textCursor();
  cursor.select(QTextCursor::Document);
  editor->setTextCursor(cursor);
  QTest::qWait(20);
  QTextCursor first(editor->document());
  first.setPosition(0);
  QTextCursor last(editor->document());
  last.setPosition(2);
  // From the first character to just before the caret at the end.
  const QRect a = editor->cursorRect(first);
  const QRect b = editor->cursorRect(last);
  const QRect text(a.left() + 2, a.top(), b.left() - a.left() - 5, a.height());
  const QImage shot = editor->viewport()->grab(text).toImage();
  int dark = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      // Ink of the text: dark in every channel.
      const QRgb px = shot.pixel(x, y);
      if (qRed(px) < 110 && qGreen(px) < 110 && qBlue(px) < 110 && qAlpha(px) > 200) ++dark;
    }
  }
  EXPECT_GT(dark, 20) << "the selected text is not drawn";
}

// A read-only page offers none of it.
TEST(EditorStyleReadOnly, EverythingIsDisabled) {
  StyledPage s(true);
  for (hz::kit::RibbonToolbarButton* b : s.page->styleSide().styleToolbar()->buttons()) {
    EXPECT_FALSE(b->isEnabledButton()) << b->spec().label.toStdString();
  }
  EXPECT_FALSE(s.page->styleSide().propertyPane()->isVisible());
  s.canvas().selectSingleNode(QStringLiteral("a"));
  s.click(s.button(QStringLiteral("格式刷")));
  s.page->styleSide().toggleFormatPainter(true);
  EXPECT_FALSE(s.page->styleSide().isFormatPainterArmed());
  const QString before = s.look(QStringLiteral("b"));
  s.page->style().applyPaletteColor(4);
  s.page->style().applyShape(QStringLiteral("rect"), true);
  EXPECT_EQ(s.look(QStringLiteral("b")), before);
  EXPECT_TRUE(s.toasts.isEmpty());
}

// A narrow window has no style row and no pane.
TEST(EditorStyleLayout, NarrowWindowHidesTheRowAndThePane) {
  StyledPage s(false, false, QSize(700, 600));
  EXPECT_FALSE(s.page->styleSide().styleToolbar()->isVisible());
  EXPECT_FALSE(s.page->styleSide().isPropertyPaneShown());
  s.host.resize(1200, 700);
  EXPECT_TRUE(waitUntil([&] { return s.page->styleSide().styleToolbar()->isVisible() && s.page->styleSide().propertyPane()->isVisible(); }));
}

// Edits applied as one batch (a burst of live study cards): each is its own undo step, and
// once the batch ends the pane, the undo button and the canvas show the last of them.
TEST(EditorPropertyPane, BatchedEditsAreStepsAndThePaneShowsTheLast) {
  StyledPage s;
  s.tap(QStringLiteral("c"));
  NodePropertyPanel* panel = s.page->styleSide().propertyPanel();
  ASSERT_EQ(panel->params().nodeId, QStringLiteral("c"));
  const int steps = s.page->state().undoCount();
  const QRectF before = *s.canvas().nodeSceneRect(QStringLiteral("c"));

  s.page->batches().begin();
  s.page->batches().begin();  // batches nest: the outer end counts
  s.page->style().applyShape(QStringLiteral("rect"), false);
  s.page->batches().end();
  s.page->edits().applyEdit([](MindMapDocument& doc, hz::editing::SelectionOwner&) {
    doc.findNode(QStringLiteral("c"))->text = QStringLiteral("血管与淋巴管及其分支");
    return EditOutcome::changedWith();
  });
  s.page->style().applyShape(QStringLiteral("ellipse"), false);
  s.page->batches().end();

  EXPECT_EQ(s.page->state().undoCount(), steps + 3);
  EXPECT_TRUE(s.page->frame().undoButton()->isEnabled());
  ASSERT_EQ(panel->params().nodeId, QStringLiteral("c"));
  ASSERT_TRUE(panel->shapeBox());
  EXPECT_EQ(panel->shapeBox()->value().toString(), QStringLiteral("ellipse"));
  // The longer text is laid out: the topic grew.
  EXPECT_GT(s.canvas().nodeSceneRect(QStringLiteral("c"))->width(), before.width());

  s.page->undo();
  EXPECT_EQ(s.node(QStringLiteral("c")).shape, QStringLiteral("rect"));
  EXPECT_EQ(panel->shapeBox()->value().toString(), QStringLiteral("rect"));
}

// Screenshots of the style row, the floating text toolbar, the colour panel and the
// property pane in light and dark, for looking at them: skipped unless HZ_SHOT_DIR is set.
TEST(EditorStyleShots, LightAndDark) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  auto save = [&](QWidget* w, const QString& name) {
    QTest::qWait(350);
    ASSERT_TRUE(w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
  };
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    StyledPage s(false, dark);
    s.tap(QStringLiteral("a"));
    s.page->styleSide().toggleFormatPainter(false);
    save(&s.host, QStringLiteral("editor_page") + theme);
    save(s.page->styleSide().styleToolbar(), QStringLiteral("style_row") + theme);
    save(s.page->styleSide().propertyPane(), QStringLiteral("property_pane") + theme);
    QTest::keyClick(&s.canvas(), Qt::Key_Escape);
    s.click(s.button(QStringLiteral("颜色")));
    ASSERT_TRUE(topRouteAs<StylePopup>(s.page.get()));
    save(&s.host, QStringLiteral("colour_panel") + theme);
    hz::kit::GlassRoute::topRoute(s.page.get())->close();
    waitUntil([&] { return hz::kit::GlassRoute::topRoute(s.page.get()) == nullptr; });
    s.page->style().applyStylePreset(editorStylePresets()[1], true);
    save(&s.canvas(), QStringLiteral("preset") + theme);
    s.page->startEditing(QStringLiteral("c"));
    QTextCursor cursor = s.canvas().editor()->textCursor();
    cursor.select(QTextCursor::Document);
    s.canvas().editor()->setTextCursor(cursor);
    save(&s.canvas(), QStringLiteral("text_toolbar") + theme);
  }
}
