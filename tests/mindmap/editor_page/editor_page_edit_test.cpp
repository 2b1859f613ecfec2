// The editor page's editing commands driven as a user drives them: keys on the canvas,
// right-clicks that open the node and canvas menus, entries tapped in those menus, a topic
// dragged with the mouse. Each change must be one undo step; a read-only page takes none.
#include "mindmap/edit_samples.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "engine/command_registry.h"
#include "kit/kit_test_host.h"
#include "kit/ui/app_toast.h"
#include "mindmap/edit/edit_clipboard.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/model/mind_map_document.h"
#include "kit/ui/context_menu.h"
#include "kit/menu_driver.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/mind_map_editor_toolbar.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor/map_text_history.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "scene/ui/zoom_bar.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace hz::mindmap;
using hz::test::childTexts;
using hz::test::waitUntil;

namespace {

// 心脏 ─ 左心 ─ 左心房, 左心室; 右心; 血管 (a fill colour and a rectangle).
const QString kEditMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"},{"id":"a2","text":"左心室"}]},)"
    R"({"id":"b","text":"**右心** <font color=\"#ff0000\">红</font>","isBold":true,"colorIndex":3},)"
    R"({"id":"c","text":"血管","fillColor":4278255360,"shape":"rectangle"}]},"title":"心脏"})");

QStringList childIds(const RavelNode& n) {
  QStringList out;
  for (const RavelNode& c : n.children) out << c.id;
  return out;
}

// A page in a themed window, with its toasts and a stand-in for the system clipboard.
class EditPage : public ::testing::Test {
 protected:
  hz::kit::test::Host host{false, QSize(1100, 760)};
  QStringList toasts;
  QString clipboard;
  std::unique_ptr<RavelMindMapEditor> page;
  // The window's commands, when a test lends the page some.
  hz::engine::CommandRegistry* windowCommands = nullptr;

  void open(bool readOnly = false, const QString& content = kEditMap) {
    EditorPageServices s;
    s.commands = windowCommands ? windowCommands : &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    s.copyText = [this](const QString& t) { clipboard = t; };
    s.clipboardText = [this]() -> std::optional<QString> {
      if (clipboard.isEmpty()) return std::nullopt;
      return clipboard;
    };
    s.close = [](QWidget*) {};
    hz::seams::MindMapEditorParams p;
    p.content = content;
    p.title = QStringLiteral("心脏");
    p.readOnly = readOnly;
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(30);
  }
  void TearDown() override {
    if (hz::kit::ContextMenu* m = page ? page->menus().openMenu() : nullptr) delete m;
    page.reset();
  }

  MindMapDocument& doc() { return page->document(); }
  MindMapCanvas* canvas() { return page->canvas(); }
  const RavelNode& node(const QString& id) { return *doc().findNode(id); }
  void select(const QStringList& ids) { canvas()->selection().set(ids, ids.last()); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(canvas(), k, m); }
  QPoint at(const QString& id) {
    return canvas()->viewTransform().mapRect(*canvas()->nodeSceneRect(id)).center().toPoint();
  }

  // Right-clicks a topic (or the empty canvas at a point) and waits for the menu.
  hz::kit::ContextMenu* rightClick(QPoint where) {
    QTest::mouseClick(canvas(), Qt::RightButton, {}, where);
    hz::kit::ContextMenu* m = nullptr;
    waitUntil([&] { return (m = page->menus().openMenu()) != nullptr; }, 2000);
    return m;
  }
  bool tap(hz::kit::ContextMenu* m, const QStringList& path) { return hz::kit::test::tapMenuPath(m, path); }
  QStringList labels(hz::kit::ContextMenu* m, int level = 0) { return hz::kit::test::menuLabels(m, level); }
  std::optional<hz::kit::ContextMenuItem> item(hz::kit::ContextMenu* m, const QString& label, int level = 0) {
    for (const hz::kit::ContextMenuItem& i : m->entriesAt(level))
      if (i.label == label) return i;
    return std::nullopt;
  }
  // One undo brings back exactly the text before the command.
  void expectOneUndoStep(const QByteArray& before) {
    EXPECT_NE(page->currentText(), before);
    page->undo();
    EXPECT_EQ(page->currentText(), before);
  }
};

// Delete, Backspace and their Shift forms on the canvas: what goes, what is selected after,
// and one undo step that brings it all back.
TEST_F(EditPage, DeleteKeysRemoveBranchesInOneUndoStep) {
  struct Case {
    const char* name;
    QStringList selected;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QStringList rootChildrenAfter;
    QStringList selectedAfter;
    QString toast;
  };
  const Case cases[] = {
      {"first child with its branch", {"a"}, Qt::Key_Delete, Qt::NoModifier, {"b", "c"}, {"b"}, {}},
      {"middle child", {"b"}, Qt::Key_Backspace, Qt::NoModifier, {"a", "c"}, {"a"}, {}},
      {"keeping the children", {"a"}, Qt::Key_Delete, Qt::ShiftModifier, {"a1", "a2", "b", "c"}, {"a1"}, {}},
      {"a selection of two", {"a1", "c"}, Qt::Key_Delete, Qt::NoModifier, {"a", "b"}, {"r"},
       QStringLiteral("已批量删除 2 个主题")},
      {"a topic and its own child", {"a", "a2"}, Qt::Key_Backspace, Qt::NoModifier, {"b", "c"}, {"r"},
       QStringLiteral("已批量删除 1 个主题")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(c.selected);
    const QByteArray before = page->currentText();
    key(c.key, c.mods);
    EXPECT_EQ(childIds(doc().rootNode), c.rootChildrenAfter);
    EXPECT_EQ(canvas()->selectedIds(), c.selectedAfter);
    if (!c.toast.isEmpty()) {
      EXPECT_TRUE(toasts.contains(c.toast)) << toasts.join('|').toStdString();
    }
    expectOneUndoStep(before);
    toasts.clear();
    page.reset();
  }

  // The root is never removed, by either form.
  open();
  select({QStringLiteral("r")});
  const QByteArray before = page->currentText();
  key(Qt::Key_Delete);
  key(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(page->currentText(), before);
  EXPECT_FALSE(page->canUndo());
}

// While a topic is typed, its field keeps Ctrl+C/X/V/A for its text; Backspace in an emptied
// topic removes it and Shift+Backspace lifts its children, each one undo step.
TEST_F(EditPage, KeysWhileTypingATopic) {
  open();
  page->startEditing(QStringLiteral("a"));
  ASSERT_EQ(canvas()->editingId(), QStringLiteral("a"));
  NodeTextEditor* field = canvas()->editor();
  ASSERT_TRUE(field);
  const QByteArray before = page->currentText();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(field->textCursor().selectedText(), QStringLiteral("左心"));
  EXPECT_EQ(canvas()->selectedIds(), QStringList{QStringLiteral("a")});
  EXPECT_TRUE(page->edits().nodeClipboard().isEmpty());
  EXPECT_EQ(page->currentText(), before);

  QTest::keyClick(field, Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_TRUE(canvas()->editingId().isEmpty());
  EXPECT_EQ(childIds(doc().rootNode), (QStringList{"a1", "a2", "b", "c"}));
  expectOneUndoStep(before);

  // A new topic, emptied again, goes with Backspace.
  page->edits().addChild(QStringLiteral("b"));
  ASSERT_EQ(node(QStringLiteral("b")).children.size(), 1u);
  field = canvas()->editor();
  ASSERT_TRUE(field);
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_TRUE(node(QStringLiteral("b")).children.empty());
  EXPECT_EQ(canvas()->selectedIds(), QStringList{QStringLiteral("b")});
  page->undo();
  EXPECT_EQ(node(QStringLiteral("b")).children.size(), 1u);
}

// The zoom bar floats over the bottom of the canvas: a topic added near the bottom edge is
// brought above it, and the window's toasts rise above it instead of covering it.
TEST_F(EditPage, NewTopicsAndToastsStayClearOfTheZoomBar) {
  open();
  QWidget* bar = canvas()->zoomBar();
  ASSERT_TRUE(bar && bar->isVisible());
  hz::scene::ViewTransform v = canvas()->viewTransform();
  const QRectF card = *canvas()->nodeSceneRect(QStringLiteral("c"));
  v.ty = canvas()->height() - 30 - card.bottom() * v.s;  // c ends 30 px above the bottom edge
  canvas()->setViewTransform(v);
  page->edits().addChild(QStringLiteral("c"));
  const QString added = canvas()->editingId();
  ASSERT_FALSE(added.isEmpty());
  EXPECT_TRUE(waitUntil([&] {
    const auto r = canvas()->nodeSceneRect(added);
    return r && canvas()->viewTransform().mapRect(*r).bottom() <= bar->geometry().top();
  }));

  hz::kit::AppToast::show(page.get(), QStringLiteral("已保存"));
  hz::kit::ToastCard* toast = hz::kit::ToastHost::of(page.get())->current();
  ASSERT_NE(toast, nullptr);
  const QRect barBox(bar->mapTo(toast->parentWidget(), QPoint(0, 0)), bar->size());
  EXPECT_FALSE(toast->cardGeometry().intersects(barBox));
  EXPECT_GT(toast->cardGeometry().width(), 0);
  if (const QString out = qEnvironmentVariable("HZ_SHOT_DIR"); !out.isEmpty()) {
    QTest::qWait(300);  // the toast faded in
    host.grab().save(QDir(out).filePath(QStringLiteral("zoom_bar_clear.png")));
  }
}

// The window's menu events reach the same commands as the keys.
TEST_F(EditPage, MenuEventsRunTheCommands) {
  struct Case {
    const char* event;
    QStringList selected;
    QStringList rootChildrenAfter;
    int clipboardAfter;
    bool changes;
  };
  const Case cases[] = {
      {"delete", {"b"}, {"a", "c"}, 0, true},
      {"delete_parent", {"a"}, {"a1", "a2", "b", "c"}, 0, true},
      {"cut", {"c"}, {"a", "b"}, 1, true},
      {"cut", {"b", "c"}, {"a"}, 2, true},
      {"copy", {"a", "c"}, {"a", "b", "c"}, 2, false},
      {"insert_parent_node", {"c"}, {"a", "b", "?"}, 0, true},
      {"select_all", {"c"}, {"a", "b", "c"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    open();
    select(c.selected);
    const QByteArray before = page->currentText();
    page->commandsModule().handleMenuEvent(QString::fromLatin1(c.event));
    page->finishEditing();
    QStringList after = childIds(doc().rootNode);
    // A new parent has a fresh id: it stands where the topic stood, holding it.
    if (c.rootChildrenAfter.endsWith(QStringLiteral("?")) && after.size() == 3) {
      EXPECT_EQ(childIds(doc().rootNode.children[2]), QStringList{QStringLiteral("c")});
      after[2] = QStringLiteral("?");
    }
    EXPECT_EQ(after, c.rootChildrenAfter);
    EXPECT_EQ(page->edits().nodeClipboard().size(), c.clipboardAfter);
    EXPECT_EQ(page->currentText() != before, c.changes);
    if (c.changes) expectOneUndoStep(before);
    page.reset();
  }

  // "paste" puts the copies under the first selected topic.
  open();
  select({QStringLiteral("a1")});
  page->commandsModule().handleMenuEvent(QStringLiteral("copy"));
  select({QStringLiteral("c"), QStringLiteral("b")});
  page->commandsModule().handleMenuEvent(QStringLiteral("paste"));
  EXPECT_EQ(childTexts(node(QStringLiteral("c"))), QStringList{QStringLiteral("左心房")});
  EXPECT_TRUE(node(QStringLiteral("b")).children.empty());
  // "select_all" selects every topic.
  page->commandsModule().handleMenuEvent(QStringLiteral("select_all"));
  EXPECT_EQ(canvas()->selectedIds().size(), 7);
}

// A summary over a deleted branch goes with it; a line to it goes with the batch delete.
TEST_F(EditPage, DeletingABranchTakesItsSummaryAlong) {
  open();
  select({QStringLiteral("a1")});
  key(Qt::Key_BraceRight, Qt::ShiftModifier);
  ASSERT_EQ(doc().summaries.size(), 1u);
  const QString summaryTopic = doc().summaries.front().summaryNode.id;
  EXPECT_EQ(doc().summaries.front().parentId, QStringLiteral("a"));
  EXPECT_EQ(doc().summaries.front().startNodeId, QStringLiteral("a1"));
  // The new summary topic opens for typing once placed.
  EXPECT_TRUE(waitUntil([&] { return canvas()->editingId() == summaryTopic; }, 2000));
  page->finishEditing();
  select({QStringLiteral("a")});
  key(Qt::Key_Delete);
  EXPECT_TRUE(doc().summaries.empty());
  EXPECT_EQ(doc().findNode(summaryTopic), nullptr);
}

// Cutting N topics is one undo step; the texts go to the system clipboard, the copies to the
// page's clipboard, and Ctrl+V puts fresh copies under the current topic.
TEST_F(EditPage, CutOfSeveralTopicsIsOneStepAndPastesBack) {
  open();
  select({QStringLiteral("a1"), QStringLiteral("c")});
  const QByteArray before = page->currentText();
  key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(doc().findNode(QStringLiteral("a1")), nullptr);
  EXPECT_EQ(doc().findNode(QStringLiteral("c")), nullptr);
  EXPECT_TRUE(toasts.contains(QStringLiteral("已剪切 2 个节点")));
  EXPECT_EQ(clipboard, QStringLiteral("左心房\n血管"));
  EXPECT_EQ(page->edits().nodeClipboard().size(), 2);
  expectOneUndoStep(before);

  // The undo restored them; the clipboard still holds the copies.
  select({QStringLiteral("b")});
  const QByteArray beforePaste = page->currentText();
  key(Qt::Key_V, Qt::ControlModifier);
  const RavelNode& b = node(QStringLiteral("b"));
  ASSERT_EQ(b.children.size(), 2u);
  EXPECT_EQ(childTexts(b), (QStringList{QStringLiteral("左心房"), QStringLiteral("血管")}));
  EXPECT_NE(b.children[0].id, QStringLiteral("a1"));
  EXPECT_EQ(canvas()->selectedIds(), childIds(b));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已粘贴 2 个节点")));
  // A second paste makes other copies.
  select({QStringLiteral("b")});
  key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(node(QStringLiteral("b")).children.size(), 4u);
  EXPECT_NE(node(QStringLiteral("b")).children[2].id, node(QStringLiteral("b")).children[0].id);
  page->undo();
  expectOneUndoStep(beforePaste);
}

// Copy, then paste through the node menu's paste submenu in each of its three modes.
TEST_F(EditPage, PasteModesFromTheNodeMenu) {
  struct Case {
    const char* label;
    QString text;
    bool bold;
    int colorIndex;
    std::optional<Argb> fill;
    std::optional<QString> shape;
  };
  const Argb green = 4278255360u;
  const Case cases[] = {
      {"保留原格式", QStringLiteral("**右心** <font color=\"#ff0000\">红</font>"), true, 3, std::nullopt, std::nullopt},
      {"匹配当前格式", QStringLiteral("**右心** 红"), false, 0, green, QStringLiteral("rectangle")},
      {"保留纯文本", QStringLiteral("右心 红"), false, 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    open();
    hz::kit::ContextMenu* m = rightClick(at(QStringLiteral("b")));
    ASSERT_TRUE(m);
    ASSERT_TRUE(tap(m, {QStringLiteral("复制")}));
    EXPECT_EQ(clipboard, node(QStringLiteral("b")).text);
    EXPECT_FALSE(page->canUndo());  // copying changes nothing
    QTest::qWait(200);
    m = rightClick(at(QStringLiteral("c")));
    ASSERT_TRUE(m);
    const QByteArray before = page->currentText();
    ASSERT_TRUE(tap(m, {QStringLiteral("选择性粘贴"), QString::fromUtf8(c.label)}));
    const RavelNode& target = node(QStringLiteral("c"));
    ASSERT_EQ(target.children.size(), 1u);
    const RavelNode& pasted = target.children.front();
    EXPECT_EQ(pasted.text, c.text);
    EXPECT_EQ(pasted.isBold, c.bold);
    EXPECT_EQ(pasted.colorIndex, c.colorIndex);
    EXPECT_EQ(pasted.fillColor, c.fill);
    EXPECT_EQ(pasted.shape, c.shape);
    EXPECT_EQ(canvas()->selectedIds(), QStringList{pasted.id});
    expectOneUndoStep(before);
    page.reset();
  }
}

// On an empty topic Ctrl+V pastes the copied subtree, not the copied text into the topic.
TEST_F(EditPage, PasteOnAnEmptyTopicPastesTheSubtree) {
  open(false, QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[)"
                             R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"}]},)"
                             R"({"id":"e","text":"","imageUrl":"/tmp/none.png"}]}})"));
  select({QStringLiteral("a")});
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard, QStringLiteral("左心"));
  select({QStringLiteral("e")});
  key(Qt::Key_V, Qt::ControlModifier);
  const RavelNode& e = node(QStringLiteral("e"));
  EXPECT_EQ(e.text, QString());
  ASSERT_EQ(e.children.size(), 1u);
  EXPECT_EQ(e.children.front().text, QStringLiteral("左心"));
  EXPECT_EQ(childTexts(e.children.front()), QStringList{QStringLiteral("左心房")});

  // Without copied topics the system clipboard's lines become topics.
  page.reset();
  open();
  clipboard = QStringLiteral("甲\r\n\n  乙  ");
  select({QStringLiteral("a2")});
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(childTexts(node(QStringLiteral("a2"))), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

// The canvas menu pastes the copies as floating topics where it was opened.
TEST_F(EditPage, CanvasMenuPastesHereAndAddsFloatingTopics) {
  open();
  QTest::qWait(300);  // the first view has settled
  QPoint empty(40, 40);
  hz::kit::ContextMenu* m = rightClick(empty);
  ASSERT_TRUE(m);
  // Where the menu was opened; a new topic being typed may then scroll the view.
  const QPointF scene = canvas()->viewTransform().unmap(QPointF(empty));
  EXPECT_FALSE(labels(m).contains(QStringLiteral("粘贴主题在此处")));  // nothing copied yet
  ASSERT_TRUE(tap(m, {QStringLiteral("新建自由主题")}));
  ASSERT_EQ(doc().floatingNodes.size(), 1u);
  EXPECT_NEAR(doc().floatingNodes.front().position.x(), scene.x(), 1.0);
  EXPECT_EQ(canvas()->editingId(), doc().floatingNodes.front().id);
  page->finishEditing();
  page->undo();
  ASSERT_TRUE(doc().floatingNodes.empty());

  select({QStringLiteral("a1"), QStringLiteral("b")});
  key(Qt::Key_C, Qt::ControlModifier);
  QTest::qWait(400);
  m = rightClick(empty);
  ASSERT_TRUE(m);
  const QPointF here = canvas()->viewTransform().unmap(QPointF(empty));
  const QByteArray before = page->currentText();
  ASSERT_TRUE(tap(m, {QStringLiteral("在此处粘贴 2 个主题")}));
  ASSERT_EQ(doc().floatingNodes.size(), 2u);
  EXPECT_NEAR(doc().floatingNodes[0].position.x(), here.x(), 1.0);
  EXPECT_NEAR(doc().floatingNodes[0].position.y(), here.y(), 1.0);
  EXPECT_NEAR(doc().floatingNodes[1].position.y(), here.y() + 60, 1.0);
  EXPECT_TRUE(toasts.contains(QStringLiteral("已在画布粘贴 2 个自由节点")));
  expectOneUndoStep(before);
}

// A topic dragged with the mouse onto another one becomes its child: one undo step.
TEST_F(EditPage, DraggingATopicOntoAnotherReparentsIt) {
  open();
  const QByteArray before = page->currentText();
  const QPoint from = at(QStringLiteral("a2"));
  QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
  QTest::qWait(360);
  ASSERT_TRUE(waitUntil([&] { return canvas()->isDragging(); }, 3000));
  const QPoint to = at(QStringLiteral("c"));
  QTest::mouseMove(canvas(), (from + to) / 2);
  QTest::mouseMove(canvas(), to);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
  EXPECT_EQ(childIds(node(QStringLiteral("c"))), QStringList{QStringLiteral("a2")});
  EXPECT_EQ(childIds(node(QStringLiteral("a"))), QStringList{QStringLiteral("a1")});
  EXPECT_EQ(canvas()->selectedIds(), QStringList{QStringLiteral("a2")});
  expectOneUndoStep(before);

  // A drop with a sibling target through the page's hook: in place above b.
  SnapTarget above;
  above.nodeId = QStringLiteral("b");
  above.mode = SnapMode::siblingAbove;
  page->edits().dropNodes({QStringLiteral("a1")}, above);
  EXPECT_EQ(childIds(doc().rootNode), (QStringList{QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("b"),
                                                   QStringLiteral("c")}));
  // A topic dropped onto its own child moves nowhere and records nothing.
  const QByteArray now = page->currentText();
  SnapTarget inside;
  inside.nodeId = QStringLiteral("a2");
  inside.mode = SnapMode::child;
  page->edits().dropNodes({QStringLiteral("a")}, inside);
  EXPECT_EQ(page->currentText(), now);
}

// The node menu's numbering submenu numbers the selection in tree order; one undo.
TEST_F(EditPage, NumberingFromTheNodeMenu) {
  struct Case {
    const char* label;
    QStringList texts;
    QString toast;
  };
  const Case cases[] = {
      {"1、2、3、", {"1、左心房", "2、左心室"}, QStringLiteral("已为 2 个主题应用「1、2、3、」编号")},
      {"（一）（二）", {"（一）左心房", "（二）左心室"}, QStringLiteral("已为 2 个主题应用「（一）（二）」编号")},
      {"清除编号", {"左心房", "左心室"}, QStringLiteral("已清除 2 个主题的编号")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    open();
    doc().findNode(QStringLiteral("a1"))->text = QStringLiteral("3. 左心房");
    page->commit();
    // Selected in reverse: the numbers follow the tree.
    select({QStringLiteral("a2"), QStringLiteral("a1")});
    hz::kit::ContextMenu* m = rightClick(at(QStringLiteral("a2")));
    ASSERT_TRUE(m);
    const QByteArray before = page->currentText();
    ASSERT_TRUE(tap(m, {QStringLiteral("标题编号 (2 个主题)"), QString::fromUtf8(c.label)}));
    EXPECT_EQ(childTexts(node(QStringLiteral("a"))), c.texts);
    EXPECT_TRUE(toasts.contains(c.toast)) << toasts.join('|').toStdString();
    expectOneUndoStep(before);
    page.reset();
    toasts.clear();
  }
}

// Numbering the topic being typed shows its new text in the open field at once; the field's
// text and the document agree, and one undo takes the number back.
TEST_F(EditPage, NumberingTheTopicBeingTyped) {
  open();
  page->startEditing(QStringLiteral("a1"));
  NodeTextEditor* field = canvas()->editor();
  ASSERT_TRUE(field);
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClicks(field, QStringLiteral("X"));
  page->edits().applyNumbering(NumberingStyle::circle);
  EXPECT_EQ(canvas()->editingId(), QStringLiteral("a1"));
  EXPECT_EQ(field->toPlainText(), QStringLiteral("① 左心房X"));
  page->finishEditing();
  EXPECT_EQ(node(QStringLiteral("a1")).text, QStringLiteral("① 左心房X"));
  page->undo();
  EXPECT_EQ(node(QStringLiteral("a1")).text, QStringLiteral("左心房X"));
}

// The node menu: labels for one topic and for a selection, what the root cannot do, and the
// delete entries.
TEST_F(EditPage, NodeMenuEntriesFollowTheSelection) {
  open();
  hz::kit::ContextMenu* m = rightClick(at(QStringLiteral("r")));
  ASSERT_TRUE(m);
  for (const QString& label : {QStringLiteral("剪切"), QStringLiteral("删除主题"), QStringLiteral("插入同级主题"),
                               QStringLiteral("删除父主题 (提升下级)"), QStringLiteral("添加概要")}) {
    const std::optional<hz::kit::ContextMenuItem> i = item(m, label);
    ASSERT_TRUE(i) << label.toStdString();
    EXPECT_FALSE(i->enabled) << label.toStdString();
  }
  ASSERT_TRUE(item(m, QStringLiteral("粘贴为子节点")));
  EXPECT_FALSE(item(m, QStringLiteral("粘贴为子节点"))->enabled);
  ASSERT_TRUE(tap(m, {QStringLiteral("插入子主题")}));
  EXPECT_EQ(doc().rootNode.children.size(), 4u);
  page->finishEditing();
  page->undo();
  QTest::qWait(400);

  select({QStringLiteral("a1"), QStringLiteral("b")});
  m = rightClick(at(QStringLiteral("b")));
  ASSERT_TRUE(m);
  EXPECT_TRUE(labels(m).contains(QStringLiteral("批量删除选中的主题 (2)")));
  EXPECT_TRUE(labels(m).contains(QStringLiteral("复制选中主题 (2)")));
  EXPECT_TRUE(labels(m).contains(QStringLiteral("标题编号 (2 个主题)")));
  const QByteArray before = page->currentText();
  ASSERT_TRUE(tap(m, {QStringLiteral("批量删除选中的主题 (2)")}));
  EXPECT_EQ(childIds(doc().rootNode), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
  expectOneUndoStep(before);
  QTest::qWait(400);

  // Keeping the children from the menu.
  m = rightClick(at(QStringLiteral("a")));
  ASSERT_TRUE(m);
  ASSERT_TRUE(tap(m, {QStringLiteral("删除父主题 (提升下级)")}));
  EXPECT_EQ(childIds(doc().rootNode), (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b"),
                                                   QStringLiteral("c")}));
}

// The numbering submenu holds the eight styles in order, with the clearing entry last.
TEST_F(EditPage, NumberingSubmenuHoldsTheEightStyles) {
  open();
  hz::kit::ContextMenu* m = rightClick(at(QStringLiteral("a")));
  ASSERT_TRUE(m);
  ASSERT_TRUE(tap(m, {QStringLiteral("标题编号")}));
  QStringList shown = labels(m, 1);
  shown.removeAll(QString());  // the divider
  EXPECT_EQ(shown, (QStringList{"1. 2. 3.", "1、2、3、", "（1）（2）", "一、二、", "（一）（二）", "A. B. C.", "① ② ③",
                                "清除编号"}));
}

// Ctrl+A selects every topic, folded and floating ones included.
TEST_F(EditPage, SelectAllTakesEveryTopic) {
  open(false, QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[)"
                             R"({"id":"a","text":"左心","isExpanded":false,"children":[{"id":"a1","text":"左心房"}]}]},)"
                             R"("floatingNodes":[{"id":"f","text":"自由","positionX":100,"positionY":100}]})"));
  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(canvas()->selectedIds(), (QStringList{"r", "a", "a1", "f"}));
  EXPECT_EQ(canvas()->primaryId(), QStringLiteral("r"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已全选所有主题 (4 个节点)")));
  EXPECT_FALSE(page->canUndo());
}

// Selecting a topic's siblings is no step: the siblings become the selection with the topic
// kept current and taps adding to it; the root has none and keeps the selection as it was.
TEST_F(EditPage, SelectSiblingsTakesTheParentsChildrenAndSaysHowMany) {
  open();
  auto run = [this] { return page->commandsModule().scope().run(QStringLiteral("select_siblings")); };
  select({QStringLiteral("a1")});
  ASSERT_TRUE(run());
  EXPECT_EQ(canvas()->selectedIds(), (QStringList{"a1", "a2"}));
  EXPECT_EQ(canvas()->primaryId(), QStringLiteral("a1"));
  EXPECT_TRUE(page->selection().multiSelectMode());
  EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("已全选同级共 2 个主题"));
  page->selection().setMultiSelectMode(false);
  select({QStringLiteral("r")});
  ASSERT_TRUE(run());
  EXPECT_EQ(canvas()->selectedIds(), QStringList{QStringLiteral("r")});
  EXPECT_FALSE(page->selection().multiSelectMode());
  EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("中心主题无同级主题"));
  EXPECT_FALSE(page->canUndo());
}

// A read-only page ignores every editing key, opens no menu and takes no drop or paste.
TEST_F(EditPage, ReadOnlyPageIgnoresAllOfIt) {
  open(true);
  ASSERT_TRUE(page->isReadOnly());
  const QByteArray before = page->currentText();
  select({QStringLiteral("a"), QStringLiteral("b")});
  for (auto [k, mods] : {std::pair{Qt::Key_Delete, Qt::KeyboardModifiers(Qt::NoModifier)},
                         {Qt::Key_Backspace, Qt::ShiftModifier},
                         {Qt::Key_X, Qt::ControlModifier},
                         {Qt::Key_C, Qt::ControlModifier},
                         {Qt::Key_V, Qt::ControlModifier},
                         {Qt::Key_A, Qt::ControlModifier},
                         {Qt::Key_BraceRight, Qt::ShiftModifier}}) {
    key(k, mods);
  }
  QTest::mouseClick(canvas(), Qt::RightButton, {}, at(QStringLiteral("a")));
  QTest::qWait(50);
  EXPECT_EQ(page->menus().openMenu(), nullptr);
  page->edits().showCanvasMenu(QPoint(10, 10), QPointF(0, 0));
  EXPECT_EQ(page->menus().openMenu(), nullptr);
  SnapTarget onto;
  onto.nodeId = QStringLiteral("c");
  onto.mode = SnapMode::child;
  page->edits().dropNodes({QStringLiteral("a")}, onto);
  page->edits().deleteParentTheme(QStringLiteral("a"));
  page->edits().applyNumbering(NumberingStyle::circle);
  page->edits().addSummary();
  page->edits().pasteAt(QPointF(0, 0));
  EXPECT_EQ(page->currentText(), before);
  EXPECT_TRUE(page->edits().nodeClipboard().isEmpty());
  EXPECT_TRUE(clipboard.isEmpty());
  EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();
}

// The node menu as drawn: inside the window, its rows painted. HZ_SHOTS_DIR keeps a picture.
TEST_F(EditPage, NodeMenuIsDrawnInsideTheWindow) {
  open();
  hz::kit::ContextMenu* m = rightClick(at(QStringLiteral("b")));
  ASSERT_TRUE(m);
  QTest::qWait(250);  // past the opening fade
  ASSERT_FALSE(m->panels().isEmpty());
  QWidget* panel = m->panels().front();
  const QRect inWindow(panel->mapTo(host.window(), QPoint(0, 0)), panel->size());
  EXPECT_TRUE(host.window()->rect().contains(inWindow));
  const QImage shot = host.window()->grab().toImage();
  // The rows are painted: the panel is not one flat colour.
  const QImage part = shot.copy(inWindow);
  QSet<QRgb> colours;
  for (int y = 0; y < part.height(); y += 3)
    for (int x = 0; x < part.width(); x += 3) colours.insert(part.pixel(x, y));
  EXPECT_GT(colours.size(), 20);
  if (const QByteArray dir = qgetenv("HZ_SHOTS_DIR"); !dir.isEmpty())
    shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/node_menu.png"));
}

// The menus and the title bar name their keys as a Linux desktop does.
void expectNoMacKeys(const QString& text) {
  for (const char* mac : {"⌘", "⇧", "⌥", "⌫", "⇥", "Cmd", "Meta", "Backtab"})
    EXPECT_FALSE(text.contains(QString::fromUtf8(mac))) << text.toStdString();
}

QHash<QString, QString> menuShortcuts(hz::kit::ContextMenu* m) {
  QHash<QString, QString> out;
  for (const hz::kit::ContextMenuItem& i : m->entriesAt(0))
    if (i.label && i.shortcut) out.insert(*i.label, *i.shortcut);
  return out;
}

TEST_F(EditPage, NodeMenuAndTooltipsNameLinuxKeys) {
  open();
  QTest::qWait(300);
  hz::kit::ContextMenu* m = rightClick(at(QStringLiteral("b")));
  ASSERT_TRUE(m);
  const QHash<QString, QString> keys = menuShortcuts(m);
  EXPECT_EQ(keys.value(QStringLiteral("剪切")), QStringLiteral("Ctrl+X"));
  EXPECT_EQ(keys.value(QStringLiteral("复制")), QStringLiteral("Ctrl+C"));
  EXPECT_EQ(keys.value(QStringLiteral("插入子主题")), QStringLiteral("Tab"));
  EXPECT_EQ(keys.value(QStringLiteral("插入上级同级主题")), QStringLiteral("Shift+Tab"));
  EXPECT_EQ(keys.value(QStringLiteral("添加概要")), QStringLiteral("Shift+]"));
  EXPECT_EQ(keys.value(QStringLiteral("删除父主题 (提升下级)")), QStringLiteral("Shift+Backspace"));
  for (const QString& k : keys) expectNoMacKeys(k);
  EXPECT_EQ(page->frame().undoButton()->toolTip(), QStringLiteral("撤销 (Ctrl+Z)"));
  // Redo's first bound key, as the menu bar and the keyboard guide name it (Ctrl+Y works too).
  EXPECT_EQ(page->frame().redoButton()->toolTip(), QStringLiteral("重做 (Ctrl+Shift+Z)"));
  for (QWidget* w : page->findChildren<QWidget*>()) expectNoMacKeys(w->toolTip());
}

TEST_F(EditPage, CanvasMenuNamesLinuxKeys) {
  open();
  QTest::qWait(300);
  hz::kit::ContextMenu* m = rightClick(QPoint(40, 40));
  ASSERT_TRUE(m);
  const QHash<QString, QString> keys = menuShortcuts(m);
  EXPECT_EQ(keys.value(QStringLiteral("自适应视野居中")), QStringLiteral("Ctrl+0"));
  EXPECT_EQ(keys.value(QStringLiteral("全选")), QStringLiteral("Ctrl+A"));
  EXPECT_EQ(keys.value(QStringLiteral("重做")), QStringLiteral("Ctrl+Shift+Z"));
  for (const QString& k : keys) expectNoMacKeys(k);
}


// The menu bar's event, the key and the node menu's entry run one command of the page: what
// the command answers is what the menu shows, and each road runs it once.
TEST_F(EditPage, MenuEventKeyAndContextEntryRunTheSameCommand) {
  open();
  QTest::qWait(300);
  hz::engine::CommandScope& commands = page->commandsModule().scope();
  const QString id = QStringLiteral("insert_child_node");
  const hz::engine::Command* registered = commands.find(id);
  ASSERT_NE(registered, nullptr);
  // The page's own command, counted and relabelled, in its place.
  hz::engine::Command counted = *registered;
  int runs = 0;
  bool enabled = true;
  counted.label = QStringLiteral("新增下级");
  counted.run = [&runs, original = registered->run] {
    ++runs;
    original();
  };
  counted.enabled = [&enabled, original = registered->enabled] { return enabled && original(); };
  ASSERT_TRUE(commands.registry().remove(commands.id(), id));
  ASSERT_TRUE(commands.add(counted));

  select({QStringLiteral("c")});
  page->commandsModule().handleMenuEvent(id);
  page->finishEditing();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(node(QStringLiteral("c")).children.size(), 1u);

  select({QStringLiteral("c")});
  key(Qt::Key_Tab);
  page->finishEditing();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(node(QStringLiteral("c")).children.size(), 2u);

  hz::kit::ContextMenu* m = rightClick(at(QStringLiteral("b")));
  ASSERT_TRUE(m);
  const std::optional<hz::kit::ContextMenuItem> entry = item(m, QStringLiteral("新增下级"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->shortcut, QStringLiteral("Tab"));
  EXPECT_TRUE(entry->enabled);
  ASSERT_TRUE(tap(m, {QStringLiteral("新增下级")}));
  page->finishEditing();
  EXPECT_EQ(runs, 3);
  // The menu's topic took it, not the one selected before.
  EXPECT_EQ(node(QStringLiteral("b")).children.size(), 1u);
  EXPECT_EQ(node(QStringLiteral("c")).children.size(), 2u);

  // Disabled: no road runs it, the entry is greyed, and the key is left to others.
  enabled = false;
  select({QStringLiteral("c")});
  page->commandsModule().handleMenuEvent(id);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas(), &tab);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(node(QStringLiteral("c")).children.size(), 2u);
  hz::kit::ContextMenu* again = rightClick(at(QStringLiteral("c")));
  ASSERT_TRUE(again);
  const std::optional<hz::kit::ContextMenuItem> greyed = item(again, QStringLiteral("新增下级"));
  ASSERT_TRUE(greyed);
  EXPECT_FALSE(greyed->enabled);
}


// The style row's buttons run the page's commands: tapping a button runs its command once
// and no other, and the button is drawn enabled and checked as the command answers.
TEST_F(EditPage, StyleRowButtonsRunTheirCommands) {
  open();
  QTest::qWait(300);
  hz::engine::CommandScope& commands = page->commandsModule().scope();
  MindMapEditorToolbar* row = page->styleSide().styleToolbar();
  ASSERT_NE(row, nullptr);
  struct Case {
    const char* button;
    const char* command;
  };
  const Case cases[] = {{"格式刷", MindMapEditorToolbar::kFormatPainter}, {"编号", MindMapEditorToolbar::kNumbering},
                        {"查找", MindMapEditorToolbar::kFind},           {"标签", MindMapEditorToolbar::kTags},
                        {"属性", MindMapEditorToolbar::kPropertyPane}};
  // Every command of the row stands in counted, enabled and checked at will.
  QHash<QString, int> runs;
  QHash<QString, bool> enabled, checked;
  for (const Case& c : cases) {
    const QString id = QString::fromLatin1(c.command);
    ASSERT_NE(commands.find(id), nullptr) << c.command;
    hz::engine::Command stand;
    stand.id = id;
    stand.label = commands.label(id);
    stand.shortcuts = commands.registry().shortcuts(commands.id(), id);
    stand.run = [&runs, id] { ++runs[id]; };
    stand.enabled = [&enabled, id] { return enabled.value(id, true); };
    stand.checked = [&checked, id] { return checked.value(id, false); };
    ASSERT_TRUE(commands.registry().remove(commands.id(), id));
    ASSERT_TRUE(commands.add(stand));
  }
  auto click = [](hz::kit::RibbonToolbarButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center()); };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const QString id = QString::fromLatin1(c.command);
    hz::kit::RibbonToolbarButton* b = row->button(QString::fromUtf8(c.button));
    ASSERT_NE(b, nullptr);
    runs.clear();
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // no double tap of the painter
    click(b);
    EXPECT_EQ(runs, (QHash<QString, int>{{id, 1}}));

    checked[id] = true;
    commands.notifyChanged();
    EXPECT_TRUE(b->spec().isSelected);
    checked[id] = false;
    commands.notifyChanged();
    EXPECT_FALSE(b->spec().isSelected);

    // Disabled: greyed, and a tap runs nothing.
    enabled[id] = false;
    commands.notifyChanged();
    EXPECT_FALSE(b->isEnabledButton());
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    click(b);
    EXPECT_EQ(runs.value(id), 1);
    enabled[id] = true;
    commands.notifyChanged();
    EXPECT_TRUE(b->isEnabledButton());
  }
  // The find button names the key of its command.
  EXPECT_EQ(row->button(QStringLiteral("查找"))->toolTip(), QStringLiteral("查找与替换 (Ctrl+F)"));

  // A second tap within the double-click time arms the continuous painter instead.
  runs.clear();
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  click(row->button(QStringLiteral("格式刷")));
  click(row->button(QStringLiteral("格式刷")));
  EXPECT_EQ(runs.value(QString::fromLatin1(MindMapEditorToolbar::kFormatPainter)), 1);
}

// One command, three roads: the style row's button, the menu bar's event and the key run it
// alike, and none of them while it may not run.
TEST_F(EditPage, StyleRowButtonMenuEventAndKeyRunTheSameCommand) {
  open();
  QTest::qWait(300);
  hz::engine::CommandScope& commands = page->commandsModule().scope();
  const QString id = QString::fromLatin1(MindMapEditorToolbar::kFind);
  const hz::engine::Command* registered = commands.find(id);
  ASSERT_NE(registered, nullptr);
  hz::engine::Command counted = *registered;
  int runs = 0;
  bool enabled = true;
  counted.run = [&runs] { ++runs; };
  counted.enabled = [&enabled, original = registered->enabled] { return enabled && original(); };
  ASSERT_TRUE(commands.registry().remove(commands.id(), id));
  ASSERT_TRUE(commands.add(counted));
  hz::kit::RibbonToolbarButton* b = page->styleSide().styleToolbar()->button(QStringLiteral("查找"));
  ASSERT_NE(b, nullptr);

  select({QStringLiteral("c")});
  QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
  EXPECT_EQ(runs, 1);
  page->commandsModule().handleMenuEvent(id);
  EXPECT_EQ(runs, 2);
  key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(runs, 3);

  enabled = false;
  commands.notifyChanged();
  EXPECT_FALSE(b->isEnabledButton());
  QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
  page->commandsModule().handleMenuEvent(id);
  key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(runs, 3);
}

// The row's own commands serve the menu bar too, and the row shows what they did.
TEST_F(EditPage, MenuEventsRunTheStyleRowsCommands) {
  open();
  QTest::qWait(300);
  MindMapEditorToolbar* row = page->styleSide().styleToolbar();
  select({QStringLiteral("a")});
  EXPECT_FALSE(row->button(QStringLiteral("格式刷"))->spec().isSelected);
  page->commandsModule().handleMenuEvent(QString::fromLatin1(MindMapEditorToolbar::kFormatPainter));
  EXPECT_TRUE(page->styleSide().isFormatPainterArmed());
  EXPECT_TRUE(row->button(QStringLiteral("格式刷"))->spec().isSelected);

  ASSERT_TRUE(page->styleSide().isPropertyPaneShown());
  EXPECT_TRUE(row->button(QStringLiteral("属性"))->spec().isSelected);
  page->commandsModule().handleMenuEvent(QString::fromLatin1(MindMapEditorToolbar::kPropertyPane));
  EXPECT_FALSE(page->styleSide().isPropertyPaneShown());
  EXPECT_FALSE(row->button(QStringLiteral("属性"))->spec().isSelected);

  select({QStringLiteral("a1"), QStringLiteral("a2")});
  page->commandsModule().handleMenuEvent(QString::fromLatin1(MindMapEditorToolbar::kNumbering));
  EXPECT_EQ(node(QStringLiteral("a1")).text, QStringLiteral("1. 左心房"));
  EXPECT_EQ(node(QStringLiteral("a2")).text, QStringLiteral("2. 左心室"));
}

// A read-only page: the row's commands refuse and its buttons are greyed.
TEST_F(EditPage, ReadOnlyStyleRowCommandsRefuse) {
  open(true);
  QTest::qWait(300);
  for (const char* id : {MindMapEditorToolbar::kFormatPainter, MindMapEditorToolbar::kFormatPainterContinuous,
                         MindMapEditorToolbar::kNumbering, MindMapEditorToolbar::kFind, MindMapEditorToolbar::kTags,
                         MindMapEditorToolbar::kPropertyPane}) {
    EXPECT_FALSE(page->commandsModule().scope().isEnabled(QString::fromLatin1(id))) << id;
  }
  for (hz::kit::RibbonToolbarButton* b : page->styleSide().styleToolbar()->buttons()) {
    EXPECT_FALSE(b->isEnabledButton()) << b->spec().label.toStdString();
  }
}

// The window's menu events run the shown page's command of the same id (the editing items
// too, not only the file and insert ones); once the page is hidden the window's own
// handling takes them again.
TEST_F(EditPage, WindowMenuEventsReachTheShownPage) {
  hz::engine::CommandRegistry window;
  windowCommands = &window;
  QStringList fallback;
  for (const char* name : {"cut", "copy", "paste", "select_all", "delete_parent", "insert_parent_node", "undo"}) {
    hz::engine::Command c;
    c.id = QString::fromLatin1(name);
    c.run = [&fallback, id = c.id] { fallback << id; };
    ASSERT_TRUE(window.add(hz::engine::CommandRegistry::kWindowScope, std::move(c)));
  }
  open();
  ASSERT_EQ(window.activeScope(), page->commandsModule().scope().id());
  select({QStringLiteral("c")});
  const QByteArray before = page->currentText();
  EXPECT_TRUE(window.run(QStringLiteral("cut")));
  EXPECT_EQ(doc().findNode(QStringLiteral("c")), nullptr);
  EXPECT_EQ(page->edits().nodeClipboard().size(), 1);
  EXPECT_TRUE(window.run(QStringLiteral("undo")));
  EXPECT_EQ(page->currentText(), before);
  select({QStringLiteral("a")});
  EXPECT_TRUE(window.run(QStringLiteral("delete_parent")));
  EXPECT_EQ(childIds(doc().rootNode), (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b"),
                                                   QStringLiteral("c")}));
  EXPECT_TRUE(fallback.isEmpty()) << fallback.join(QLatin1Char(' ')).toStdString();

  page->hide();
  EXPECT_EQ(window.activeScope(), hz::engine::CommandRegistry::kWindowScope);
  window.run(QStringLiteral("cut"));
  EXPECT_EQ(fallback, QStringList{QStringLiteral("cut")});
  page.reset();
  windowCommands = nullptr;
}

}  // namespace

// Typing a topic has a history of its own: keys less than a second apart are one step, undo
// walks the steps back to the text the edit started with, redo walks them forth, and once
// the steps are spent undo ends the typing and takes back the document's last step.
TEST_F(EditPage, TypedTextUndoesInBurstsThenTheDocumentsStep) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> at;  // when each of the keys a, b, c is typed (ms)
    QStringList undone;            // the text after each undo, until the start is back
  };
  const std::vector<Case> cases = {
      {"one burst", {0, 400, 800}, {"左心"}},
      {"a pause after two keys", {0, 400, 1500}, {"左心ab", "左心"}},
      {"every key a second apart", {0, 1000, 2000}, {"左心ab", "左心a", "左心"}},
      {"a pause after the first key", {0, 1200, 1300}, {"左心a", "左心"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    std::int64_t now = 0;
    page->textHistory().setClock([&now] { return now; });
    // A step of the document before the typing: the added topic.
    page->edits().addChild(QStringLiteral("b"));
    page->finishEditing();
    ASSERT_EQ(node(QStringLiteral("b")).children.size(), 1u);
    page->startEditing(QStringLiteral("a"), 2);
    NodeTextEditor* field = canvas()->editor();
    ASSERT_TRUE(field);
    EXPECT_FALSE(page->textHistory().canUndo());
    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_B, Qt::Key_C};
    for (std::size_t i = 0; i < 3; ++i) {
      now = c.at[i];
      QTest::keyClick(field, keys[i]);
    }
    ASSERT_EQ(canvas()->textController().markdownText(), QStringLiteral("左心abc"));
    EXPECT_TRUE(page->frame().undoButton()->isEnabled());

    for (const QString& text : c.undone) {
      page->undo();
      EXPECT_EQ(canvas()->textController().markdownText(), text);
      EXPECT_EQ(node(QStringLiteral("a")).text, text);
      EXPECT_EQ(canvas()->editingId(), QStringLiteral("a"));
    }
    EXPECT_FALSE(page->textHistory().canUndo());
    // Forth again to the last text, step by step.
    QStringList redone = c.undone;
    redone.removeLast();
    std::reverse(redone.begin(), redone.end());
    redone << QStringLiteral("左心abc");
    for (const QString& text : redone) {
      ASSERT_TRUE(page->textHistory().canRedo());
      page->redo();
      EXPECT_EQ(node(QStringLiteral("a")).text, text);
    }
    EXPECT_FALSE(page->textHistory().canRedo());
    for (qsizetype i = 0; i < c.undone.size(); ++i) page->undo();
    EXPECT_EQ(node(QStringLiteral("a")).text, QStringLiteral("左心"));

    // The steps are spent: the typing ends and the added topic goes.
    page->undo();
    EXPECT_TRUE(canvas()->editingId().isEmpty());
    EXPECT_TRUE(node(QStringLiteral("b")).children.empty());
    EXPECT_EQ(node(QStringLiteral("a")).text, QStringLiteral("左心"));
    page.reset();
  }
}

// Each topic typed starts a history of its own: steps typed into one topic are not taken
// back inside the next, and a format from a toolbar is a step apart from the keys before it.
TEST_F(EditPage, EachTypedTopicHasItsOwnTextHistory) {
  open();
  std::int64_t now = 0;
  page->textHistory().setClock([&now] { return now; });
  page->startEditing(QStringLiteral("a"), 2);
  QTest::keyClick(canvas()->editor(), Qt::Key_X);
  EXPECT_TRUE(page->textHistory().canUndo());
  EXPECT_EQ(page->textHistory().nodeId(), QStringLiteral("a"));
  page->startEditing(QStringLiteral("c"), 2);
  ASSERT_EQ(canvas()->editingId(), QStringLiteral("c"));
  EXPECT_EQ(page->textHistory().nodeId(), QStringLiteral("c"));
  EXPECT_FALSE(page->textHistory().canUndo());
  EXPECT_FALSE(page->textHistory().canRedo());
  QTest::keyClick(canvas()->editor(), Qt::Key_Y);
  // Within the same burst, but apart from the key before it.
  canvas()->textController().setMarkdownText(QStringLiteral("**血管y**"));
  page->textHistory().recordApart();
  page->undo();
  EXPECT_EQ(node(QStringLiteral("c")).text, QStringLiteral("血管y"));
  page->undo();
  EXPECT_EQ(node(QStringLiteral("c")).text, QStringLiteral("血管"));
  EXPECT_EQ(node(QStringLiteral("a")).text, QStringLiteral("左心x"));
  page->finishEditing();
  EXPECT_TRUE(page->textHistory().nodeId().isEmpty());
  EXPECT_FALSE(page->textHistory().canUndo());
}

// The edit commands change the selection while the document is half edited; the selection's
// listeners hear of it once, after the step is recorded, and read the final selection.
TEST_F(EditPage, TheSelectionIsHeardOnceAfterAnEditsStep) {
  struct Case {
    const char* name;
    std::function<void(RavelMindMapEditor&)> edit;
    bool selects;  // the edit leaves another selection, one topic alone
    QStringList selected = {QStringLiteral("c")};  // before the edit, the last one current
  };
  const QStringList several = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  const std::vector<Case> cases = {
      {"a child added", [](RavelMindMapEditor& p) { p.edits().addChild(QStringLiteral("c")); }, true},
      {"a child added while several topics are selected",
       [](RavelMindMapEditor& p) { p.edits().addChild(QStringLiteral("c")); }, true, several},
      {"a parent over the selected branches", [](RavelMindMapEditor& p) { p.edits().addParent(QStringLiteral("c")); },
       true, several},
      {"a callout by its command",
       [](RavelMindMapEditor& p) { ASSERT_TRUE(p.commandsModule().scope().run(QStringLiteral("add_callout"))); }, true,
       several},
      {"a floating topic", [](RavelMindMapEditor& p) { p.edits().addFloatingTopic(QPointF(600, 400)); }, true, several},
      {"a command that selects another topic",
       [](RavelMindMapEditor& p) {
         p.edits().applyEdit([](MindMapDocument& d, hz::editing::SelectionOwner& sel) {
           d.findNode(QStringLiteral("b"))->text = QStringLiteral("右心房");
           sel.selectSingle(QStringLiteral("b"));
           sel.selectSingle(QStringLiteral("a1"));
           return EditOutcome::changedWith();
         });
       },
       true},
      {"a command that keeps the selection",
       [](RavelMindMapEditor& p) {
         p.edits().applyEdit([](MindMapDocument& d, hz::editing::SelectionOwner&) {
           d.findNode(QStringLiteral("c"))->text = QStringLiteral("血管壁");
           return EditOutcome::changedWith();
         });
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(c.selected);
    const int before = page->state().undoCount();
    std::vector<int> stepsHeard;
    QStringList selectedHeard;
    QObject::connect(&page->selection(), &hz::editing::SelectionOwner::selectionChanged, page.get(), [&] {
      stepsHeard.push_back(page->state().undoCount());
      selectedHeard = page->selection().ids();
    });
    c.edit(*page);
    EXPECT_EQ(page->state().undoCount(), before + 1);
    if (c.selects) {
      ASSERT_EQ(stepsHeard.size(), 1u);
      EXPECT_EQ(stepsHeard.front(), before + 1) << "heard before the step was recorded";
      EXPECT_EQ(selectedHeard, page->selection().ids());
      ASSERT_EQ(page->selection().ids().size(), 1u);
      EXPECT_EQ(page->selection().primaryId(), page->selection().ids().front());
      EXPECT_FALSE(c.selected.contains(page->selection().primaryId()));
    } else {
      EXPECT_TRUE(stepsHeard.empty());
    }
    page.reset();
  }
}
