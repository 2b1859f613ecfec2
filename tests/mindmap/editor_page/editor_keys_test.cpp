// The editor page's keys as the keyboard table decides them, the menu bar's events arriving
// through the window's command registry, the keyboard guide and the first-run tour.
#include "mindmap/edit_samples.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "kit/kit_test_host.h"
#include "kit/menu_driver.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/onboarding_coach.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/page_modules/map_compact_part.h"
#include "mindmap/page_modules/map_file_commands.h"
#include "mindmap/page_modules/map_style_commands.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/keys/editor_key_table.h"
#include "mindmap/keys/editor_tour.h"
#include "engine/command_registry.h"
#include "engine/custom_shortcuts.h"
#include "mindmap/keys_ui/shortcut_guide_dialog.h"
#include "scene/ui/zoom_bar.h"
#include "platform/preference_store.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>

#include <algorithm>
#include <set>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hz::mindmap;
using hz::test::childTexts;
using hz::test::waitUntil;

namespace {

// 心脏 ─ 左心 (左心房), 右心, 血管; a relationship line from 左心 to 血管.
const QString kKeysMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","children":[{"id":"a1","text":"左心房"}]},)"
    R"({"id":"b","text":"右心"},{"id":"c","text":"血管"}]},)"
    R"("connections":[{"id":"k1","startNodeId":"a","endNodeId":"c"}],"title":"心脏"})");

// The menu bar's entries that an editor takes while it is shown.
const QStringList& menuEntries() {
  static const QStringList kIds = {
      QStringLiteral("open_file"),         QStringLiteral("import_markdown"),   QStringLiteral("save_file"),
      QStringLiteral("save_as"),           QStringLiteral("export_pdf"),        QStringLiteral("export_markdown"),
      QStringLiteral("export_png"),        QStringLiteral("undo"),              QStringLiteral("redo"),
      QStringLiteral("cut"),               QStringLiteral("copy"),              QStringLiteral("paste"),
      QStringLiteral("delete"),            QStringLiteral("delete_parent"),     QStringLiteral("select_all"),
      QStringLiteral("insert_child_node"), QStringLiteral("insert_sibling_node"), QStringLiteral("insert_sibling_before_node"),
      QStringLiteral("insert_parent_node"), QStringLiteral("ask_ai"),           QStringLiteral("zoom_in"),
      QStringLiteral("zoom_out"),          QStringLiteral("zoom_reset"),        QStringLiteral("center_map")};
  return kIds;
}

class KeysPage : public ::testing::Test {
 public:
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs{dir.filePath(QStringLiteral("p.sqlite"))};
  // The window's registry, with a window command of every id the menu bar's editor entries
  // name: what runs when no page takes the id.
  hz::engine::CommandRegistry commands;
  QStringList unhandled;
  hz::kit::test::Host host{false, QSize(1200, 800)};
  QStringList toasts;
  std::vector<std::unique_ptr<RavelMindMapEditor>> pages;
  RavelMindMapEditor* page = nullptr;

  void SetUp() override {
    for (const QString& id : menuEntries()) {
      hz::engine::Command c;
      c.id = id;
      c.run = [this, id] { unhandled << id; };
      ASSERT_TRUE(commands.add(hz::engine::CommandRegistry::kWindowScope, std::move(c)));
    }
    new QVBoxLayout(&host);
  }
  RavelMindMapEditor* open(bool readOnly = false, bool tour = false) {
    EditorPageServices s;
    s.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    s.copyText = [](const QString&) {};
    s.close = [](QWidget*) {};
    s.commands = &commands;
    s.prefs = &prefs;
    s.showTour = tour;
    hz::seams::MindMapEditorParams p;
    p.content = kKeysMap;
    p.title = QStringLiteral("心脏");
    p.readOnly = readOnly;
    pages.push_back(std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host));
    page = pages.back().get();
    host.layout()->addWidget(page);
    host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(30);
    return page;
  }
  void TearDown() override {
    for (auto& p : pages) p.reset();
  }
  MindMapCanvas* canvas() { return page->canvas(); }
  MindMapDocument& doc() { return page->document(); }
  const RavelNode& node(const char* id) { return *doc().findNode(QString::fromLatin1(id)); }
  void select(const QStringList& ids) {
    if (ids.isEmpty()) canvas()->selection().clear();
    else canvas()->selection().set(ids, ids.last());
  }
  // A key as the window sends it to the focused canvas (a held one flagged as repeated).
  void press(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, bool held = false) {
    canvas()->setFocus();
    if (!held) return QTest::keyClick(canvas(), k, m);
    QKeyEvent e(QEvent::KeyPress, k, m, QString(), true);
    QApplication::sendEvent(canvas(), &e);
  }
};

QStringList ids(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* s : list) out << QString::fromLatin1(s);
  return out;
}

}  // namespace

// Keys on the canvas reach the commands the table names; what they leave in the document.
TEST_F(KeysPage, KeysRunTheCommandsTheTableNames) {
  struct Case {
    const char* name;
    QStringList selected;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool held;
    std::function<bool(KeysPage&)> check;
  };
  auto cards = [](KeysPage& t, const char* id, QeltType type) {
    const auto& list = t.node(id).qeltAnnotations;
    return list.size() == 1 && list.front().type == type;
  };
  const Case cases[] = {
      {"alt+p puts a card on each selected topic", ids({"a", "b"}), Qt::Key_P, Qt::AltModifier, false,
       [&](KeysPage& t) {
         return cards(t, "a", QeltType::vok) && cards(t, "b", QeltType::vok) &&
                t.toasts.contains(QStringLiteral("已添加关联延展 (Alt+P)"));
       }},
      {"alt+shift+n a summary table", ids({"b"}), Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier, false,
       [&](KeysPage& t) { return cards(t, "b", QeltType::tesk) && t.node("b").qeltAnnotations[0].tableData.has_value(); }},
      {"alt+s gives only the first selected topic a logic card", ids({"a", "b"}), Qt::Key_S, Qt::AltModifier, false,
       [&](KeysPage& t) {
         return cards(t, "a", QeltType::ravel) && t.node("b").qeltAnnotations.empty() &&
                t.toasts.contains(QStringLiteral("已开启推理脉络子导图 (Alt+S)"));
       }},
      {"alt+p with nothing selected passes", {}, Qt::Key_P, Qt::AltModifier, false,
       [](KeysPage& t) { return t.toasts.isEmpty() && t.node("a").qeltAnnotations.empty(); }},
      {"tab adds a child being typed", ids({"b"}), Qt::Key_Tab, Qt::NoModifier, false,
       [](KeysPage& t) { return t.node("b").children.size() == 1 && t.canvas()->editingId() == t.node("b").children[0].id; }},
      {"a held tab adds nothing", ids({"b"}), Qt::Key_Tab, Qt::NoModifier, true,
       [](KeysPage& t) { return t.node("b").children.empty(); }},
      {"enter on the root adds a child", ids({"r"}), Qt::Key_Return, Qt::NoModifier, false,
       [](KeysPage& t) { return t.doc().rootNode.children.size() == 4; }},
      {"f2 opens the topic", ids({"c"}), Qt::Key_F2, Qt::NoModifier, false,
       [](KeysPage& t) { return t.canvas()->editingId() == QStringLiteral("c"); }},
      {"space opens the topic", ids({"c"}), Qt::Key_Space, Qt::NoModifier, false,
       [](KeysPage& t) { return t.canvas()->editingId() == QStringLiteral("c") && t.node("c").text == QStringLiteral("血管"); }},
      {"escape clears the selection", ids({"a"}), Qt::Key_Escape, Qt::NoModifier, false,
       [](KeysPage& t) { return t.canvas()->selection().ids().isEmpty(); }},
      {"ctrl+shift+m adds a callout being typed", ids({"b"}), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, false,
       [](KeysPage& t) {
         const auto& kids = t.node("b").children;
         return kids.size() == 1 && kids[0].text == QStringLiteral("标注") && kids[0].shape == QStringLiteral("callout") &&
                t.canvas()->editingId() == kids[0].id;
       }},
      {"ctrl+shift+m with nothing selected passes", {}, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, false,
       [](KeysPage& t) { return !t.page->canUndo(); }},
      {"backspace on the root passes", ids({"r"}), Qt::Key_Backspace, Qt::NoModifier, false,
       [](KeysPage& t) { return t.doc().rootNode.children.size() == 3 && !t.page->canUndo(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pages.clear();
    toasts.clear();
    open();
    select(c.selected);
    press(c.key, c.mods, c.held);
    EXPECT_TRUE(c.check(*this));
  }
}

TEST_F(KeysPage, DeleteTakesTheSelectedLineBeforeTheTopic) {
  open();
  select(ids({"a"}));
  canvas()->setSelectedConnection(0);
  press(Qt::Key_Delete);
  EXPECT_TRUE(doc().connections.empty());
  EXPECT_EQ(childTexts(doc().rootNode), (QStringList{QStringLiteral("左心"), QStringLiteral("右心"), QStringLiteral("血管")}));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已删除关系线")));
  page->undo();  // one step
  EXPECT_EQ(doc().connections.size(), 1u);
}

TEST_F(KeysPage, TypingKeysGoThroughTheTableToo) {
  open();
  select(ids({"b"}));
  press(Qt::Key_F2);
  NodeTextEditor* field = canvas()->editor();
  ASSERT_TRUE(field);
  // Alt+C while typing ends the typing and opens a creative card on the topic.
  QTest::keyClick(field, Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(canvas()->editingId().isEmpty());
  ASSERT_EQ(node("b").qeltAnnotations.size(), 1u);
  EXPECT_EQ(node("b").qeltAnnotations[0].type, QeltType::kivrel);
  EXPECT_TRUE(toasts.isEmpty());  // the toast is for selections
  // Backspace in a blanked topic removes it; Escape ends the typing.
  page->cards().finishEditingAnnotation();
  select(ids({"c"}));
  press(Qt::Key_F2);
  field = canvas()->editor();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);  // the text goes first
  ASSERT_EQ(canvas()->editingId(), QStringLiteral("c"));
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(doc().findNode(QStringLiteral("c")), nullptr);
  select(ids({"a"}));
  press(Qt::Key_F2);
  // Ctrl+B makes the selected words of the typed topic bold.
  canvas()->editor()->selectAll();
  QTest::keyClick(canvas()->editor(), Qt::Key_B, Qt::ControlModifier);
  QTest::keyClick(canvas()->editor(), Qt::Key_Escape);
  EXPECT_TRUE(canvas()->editingId().isEmpty());
  EXPECT_EQ(node("a").text, QStringLiteral("**左心**"));
}

// Every key binding of the page is a registered command of its scope (or a key handed on to
// the text), and every row of the keyboard table is one of them: no key is decided elsewhere.
TEST_F(KeysPage, EveryKeyBindingIsARegisteredCommand) {
  open();
  const auto bindings = page->commandsModule().scope().keyBindings();
  std::set<int> rows;
  for (const auto& [command, binding] : bindings) {
    const keys::KeyRow* row = keys::rowOfBinding(*binding);
    ASSERT_NE(row, nullptr);
    rows.insert(row->number);
    EXPECT_EQ(command, row->intent) << row->number;
    if (command.isEmpty()) {
      EXPECT_EQ(row->result, keys::KeyResult::passed) << row->number;
    } else {
      EXPECT_TRUE(page->commandsModule().scope().owns(command)) << command.toStdString();
    }
  }
  for (const keys::KeyRow& r : keys::editorKeyTable()) EXPECT_TRUE(rows.count(r.number)) << r.number;
  // Hints come from the bindings.
  EXPECT_EQ(page->commandsModule().scope().shortcutText(QStringLiteral("shortcut_guide")), QStringLiteral("F1"));
  EXPECT_EQ(page->commandsModule().scope().shortcutText(QStringLiteral("delete")), QStringLiteral("Delete"));
  EXPECT_EQ(page->commandsModule().scope().shortcutText(QStringLiteral("qelt_add_vok")), QStringLiteral("Alt+P"));
}

// Every entry of the page's context menus runs a command of the page's registry: the topic
// menu (one topic and a selection, with tags, cards and a picture), the canvas menu, the
// card menu and the ribbon's drop-downs.
TEST_F(KeysPage, EveryMenuEntryIsARegisteredCommand) {
  open();
  RavelNode& a = *doc().findNode(QStringLiteral("a"));
  a.tags = {QStringLiteral("解剖"), QStringLiteral("生理")};
  a.qeltAnnotations = {QeltAnnotation(QStringLiteral("q1"), QeltType::vok, QStringLiteral("教学样例")),
                       QeltAnnotation(QStringLiteral("q2"), QeltType::ravel, QString())};
  RavelNode& b = *doc().findNode(QStringLiteral("b"));
  b.tags = {QStringLiteral("解剖")};
  b.imageUrl = QStringLiteral("data:image/png;base64,");
  b.qeltAnnotations = {QeltAnnotation(QStringLiteral("q3"), QeltType::tesk, QString())};
  page->commandsModule().scope().run(QStringLiteral("copy"));  // the canvas menu offers to paste here

  int entries = 0;
  std::function<void(const QList<hz::kit::ContextMenuItem>&, const QString&)> walk =
      [&](const QList<hz::kit::ContextMenuItem>& items, const QString& menu) {
        for (const hz::kit::ContextMenuItem& i : items) {
          if (i.isDivider) continue;
          const QString label = i.label.value_or(QString());
          if (i.hasSubmenu()) {
            walk(i.submenu, QString(menu + QStringLiteral(" > ") + label));
            continue;
          }
          ++entries;
          SCOPED_TRACE(QString(menu + QStringLiteral(" > ") + label).toStdString());
          ASSERT_FALSE(i.command.isEmpty());
          // The AI's generators come with the AI, which registers them in the page's scope;
          // without it their entries are there and cannot be chosen.
          if (i.command.startsWith(QStringLiteral("qelt_ai_generate_")) && !page->commandsModule().scope().owns(i.command)) {
            EXPECT_FALSE(i.enabled);
            continue;
          }
          EXPECT_TRUE(page->commandsModule().scope().owns(i.command));
        }
      };
  auto take = [&](const char* name) {
    hz::kit::ContextMenu* m = page->menus().openMenu();
    if (!m) {
      ADD_FAILURE() << "no menu: " << name;
      return;
    }
    walk(m->entriesAt(0), QString::fromLatin1(name));
    delete m;
  };
  const QPoint at = canvas()->mapToGlobal(QPoint(40, 40));
  for (const QStringList& selected : {QStringList{QStringLiteral("a")}, QStringList{QStringLiteral("b")},
                                      QStringList{QStringLiteral("a"), QStringLiteral("b")}}) {
    select(selected);
    page->edits().showNodeMenu(at, selected.front());
    take("topic menu");
  }
  page->edits().showCanvasMenu(at, QPointF(10, 10));
  take("canvas menu");
  page->cards().showAnnotationMenu(at, QStringLiteral("a"), QStringLiteral("q1"));
  take("card menu");
  page->cards().showAnnotationMenu(at, QStringLiteral("a"), QStringLiteral("q2"));
  take("logic card menu");
  select({QStringLiteral("b")});
  page->menus().showDeleteDropdown(at);
  take("delete drop-down");
  page->menus().showPasteDropdown(at);
  take("paste drop-down");
  page->menus().showMoreNumbering(nullptr);
  take("numbering drop-down");
  for (int which : {0, 1, 2}) {
    page->style().showStyleMenu(canvas(), which);
    take("style menu");
  }
  page->ribbonPart().showCanvasColorMenu();
  take("canvas colour menu");
  page->compact().showMoreMenu(page->frame().compactMoreButton());
  take("compact more menu");
  // The text menus over a topic being typed and a card being typed, words selected in each.
  select(ids({"a"}));
  page->startEditing(QStringLiteral("a"));
  ASSERT_NE(canvas()->editor(), nullptr);
  canvas()->textController().setSelection(hz::richtext::TextSelection{0, 1});
  QContextMenuEvent topicText(QContextMenuEvent::Mouse, QPoint(5, 5), canvas()->editor()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(canvas()->editor()->viewport(), &topicText);
  ASSERT_TRUE(waitUntil([&] { return page->menus().openMenu() != nullptr; }));
  take("topic text menu");
  page->finishEditing();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("q1"));
  AnnotationTextEditor* card = canvas()->annotationEditor();
  ASSERT_TRUE(card && card->isVisible());
  card->selectAll();
  QContextMenuEvent cardText(QContextMenuEvent::Mouse, QPoint(4, 4), card->viewport()->mapToGlobal(QPoint(4, 4)));
  QCoreApplication::sendEvent(card->viewport(), &cardText);
  ASSERT_TRUE(waitUntil([&] { return page->menus().openMenu() != nullptr; }));
  take("card text menu");
  page->cards().finishEditingAnnotation();
  EXPECT_GE(entries, 100);
  // The 文件 menu under its button.
  page->files().showMenu(page->frame().fileButton());
  QMenu* fileMenu = page->findChild<QMenu*>();
  ASSERT_TRUE(fileMenu);
  int fileEntries = 0;
  for (QAction* a : fileMenu->actions()) {
    if (a->isSeparator()) continue;
    ++fileEntries;
    SCOPED_TRACE(a->text().toStdString());
    EXPECT_TRUE(page->commandsModule().scope().owns(a->objectName()));
  }
  EXPECT_EQ(fileEntries, 8);
  delete fileMenu;

  // An entry's argument reaches its command: the tag it names goes, with its notice.
  select({QStringLiteral("a")});
  page->edits().showNodeMenu(at, QStringLiteral("a"));
  hz::kit::ContextMenu* m = page->menus().openMenu();
  ASSERT_TRUE(m);
  ASSERT_TRUE(hz::kit::test::tapMenuPath(m, {QStringLiteral("删除标签 (2)"), QStringLiteral("删除「生理」")}));
  waitUntil([&] { return node("a").tags.size() == 1; }, 2000);
  EXPECT_EQ(node("a").tags, QStringList{QStringLiteral("解剖")});
  EXPECT_TRUE(toasts.contains(QStringLiteral("已删除「生理」标签")));
}

// One key, two states: the canvas with a selected topic, and that topic's field being typed.
// What the key runs follows the binding's condition.
TEST_F(KeysPage, BindingsFollowWhetherATopicIsTyped) {
  struct Case {
    const char* name;
    bool typing;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::function<bool(KeysPage&)> check;
  };
  const Case cases[] = {
      {"escape on the canvas clears the selection", false, Qt::Key_Escape, Qt::NoModifier,
       [](KeysPage& t) { return t.canvas()->selection().ids().isEmpty(); }},
      {"escape in the field ends the typing, the topic kept", true, Qt::Key_Escape, Qt::NoModifier,
       [](KeysPage& t) {
         return t.canvas()->editingId().isEmpty() && t.canvas()->selection().ids() == QStringList{QStringLiteral("b")};
       }},
      {"backspace on the canvas deletes the topic", false, Qt::Key_Backspace, Qt::NoModifier,
       [](KeysPage& t) { return t.doc().findNode(QStringLiteral("b")) == nullptr; }},
      {"backspace in the field types", true, Qt::Key_Backspace, Qt::NoModifier,
       [](KeysPage& t) { return t.doc().findNode(QStringLiteral("b")) && t.canvas()->editingId() == QStringLiteral("b"); }},
      {"space on the canvas opens the topic", false, Qt::Key_Space, Qt::NoModifier,
       [](KeysPage& t) { return t.canvas()->editingId() == QStringLiteral("b"); }},
      {"ctrl+shift+l on the canvas opens the tags overview, typing does not", true, Qt::Key_L,
       Qt::ControlModifier | Qt::ShiftModifier, [](KeysPage& t) { return t.canvas()->editingId() == QStringLiteral("b"); }},
      {"tab in the field adds a child being typed", true, Qt::Key_Tab, Qt::NoModifier,
       [](KeysPage& t) {
         return t.node("b").children.size() == 1 && t.canvas()->editingId() == t.node("b").children[0].id;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(ids({"b"}));
    if (c.typing) {
      press(Qt::Key_F2);
      ASSERT_EQ(canvas()->editingId(), QStringLiteral("b"));
      QTest::keyClick(canvas()->editor(), c.key, c.mods);
    } else {
      press(c.key, c.mods);
    }
    EXPECT_TRUE(c.check(*this));
    host.layout()->removeWidget(page);
    pages.back().reset();
  }
}

// Typing on a selected topic (nothing being typed) is a key no row takes: the topic stays as
// it was and nothing opens. Return or Tab then Escape on the new, still empty topic takes the
// add back; a typed topic stays.
TEST_F(KeysPage, TypingOnASelectionChangesNothingAndEscapeDropsAnEmptyNewTopic) {
  open();
  select(ids({"b"}));
  press(Qt::Key_X);
  QTest::keyClicks(canvas(), QStringLiteral("yz"));
  EXPECT_EQ(node("b").text, QStringLiteral("右心"));
  EXPECT_TRUE(canvas()->editingId().isEmpty());
  EXPECT_EQ(canvas()->primaryId(), QStringLiteral("b"));

  const struct Case {
    const char* name;
    Qt::Key add;
    const char* typed;
    int topicsAfter;  // the root's children plus 左心's
  } cases[] = {{"Return, Escape", Qt::Key_Return, "", 4}, {"Tab, Escape", Qt::Key_Tab, "", 4},
               {"Return, typing, Escape", Qt::Key_Return, "肺动脉", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    select(ids({"b"}));
    const int steps = page->state().undoCount();
    press(c.add);
    ASSERT_FALSE(canvas()->editingId().isEmpty());
    const QString added = canvas()->editingId();
    if (*c.typed) hz::test::typeText(canvas()->editor(), QString::fromUtf8(c.typed));
    QTest::keyClick(canvas()->editor(), Qt::Key_Escape);
    EXPECT_TRUE(canvas()->editingId().isEmpty());
    const int topics = static_cast<int>(doc().rootNode.children.size() + node("a").children.size() +
                                        node("b").children.size());
    EXPECT_EQ(topics, c.topicsAfter);
    EXPECT_EQ(doc().findNode(added) != nullptr, *c.typed != 0);
    EXPECT_EQ(canvas()->primaryId(), *c.typed ? added : QStringLiteral("b"));
    if (!*c.typed) EXPECT_EQ(page->state().undoCount(), steps);
  }
}

TEST_F(KeysPage, AReadOnlyPageTakesNoKey) {
  open(true);
  const QByteArray before = page->currentText();
  select(ids({"a"}));
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Tab, Qt::NoModifier},   {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
      {Qt::Key_P, Qt::AltModifier},    {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier},
      {Qt::Key_F2, Qt::NoModifier},    {Qt::Key_BraceRight, Qt::ShiftModifier}};
  for (const auto& [k, m] : keys) press(k, m);
  EXPECT_EQ(page->currentText(), before);
  EXPECT_TRUE(canvas()->editingId().isEmpty());
  EXPECT_FALSE(page->canUndo());
}

// The menu bar's entries run the shown page's commands of their ids through the window's
// registry; once the page is hidden or gone the window's own commands take them again.
TEST_F(KeysPage, MenuEntriesRunTheShownPagesCommands) {
  open();
  for (const QString& id : menuEntries()) EXPECT_TRUE(page->commandsModule().scope().owns(id)) << id.toStdString();
  select(ids({"b"}));
  EXPECT_TRUE(commands.run(QStringLiteral("insert_child_node")));
  ASSERT_EQ(node("b").children.size(), 1u);
  page->finishEditing();
  commands.run(QStringLiteral("undo"));
  EXPECT_TRUE(node("b").children.empty());
  commands.run(QStringLiteral("redo"));
  EXPECT_EQ(node("b").children.size(), 1u);
  commands.run(QStringLiteral("select_all"));
  EXPECT_EQ(canvas()->selection().ids().size(), 6);
  const double scale = canvas()->viewTransform().s;
  commands.run(QStringLiteral("zoom_in"));
  EXPECT_GT(canvas()->viewTransform().s, scale);
  select(ids({"a"}));
  commands.run(QStringLiteral("delete"));
  EXPECT_EQ(doc().findNode(QStringLiteral("a")), nullptr);
  EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join(QLatin1Char(' ')).toStdString();
  // Hidden, the page takes no entry; gone, it leaves no command behind.
  page->hide();
  commands.run(QStringLiteral("undo"));
  EXPECT_EQ(unhandled, QStringList{QStringLiteral("undo")});
  page->show();
  pages.clear();
  EXPECT_EQ(commands.activeScope(), hz::engine::CommandRegistry::kWindowScope);
  commands.run(QStringLiteral("redo"));
  EXPECT_EQ(unhandled, (QStringList{QStringLiteral("undo"), QStringLiteral("redo")}));
}

// With no topic selected or typed the menu bar's node commands act on the root: a new child
// goes under it, and what the root cannot take does nothing.
TEST_F(KeysPage, MenuEventsWithNothingSelectedActOnTheRoot) {
  struct Case {
    const char* event;
    size_t rootChildren;
    bool changed;
  };
  const Case cases[] = {
      {"insert_child_node", 4, true},
      {"insert_sibling_node", 3, false},
      {"insert_sibling_before_node", 3, false},
      {"insert_parent_node", 3, false},
      {"delete", 3, false},
      {"delete_parent", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    pages.clear();
    open();
    select({});
    const QByteArray before = page->currentText();
    commands.run(QString::fromLatin1(c.event));
    EXPECT_EQ(doc().rootNode.children.size(), c.rootChildren);
    EXPECT_EQ(page->currentText() != before, c.changed);
    EXPECT_TRUE(doc().floatingNodes.empty());
  }
}

TEST_F(KeysPage, MenuEventsChangeNothingOnAReadOnlyPage) {
  open(true);
  select(ids({"a"}));
  const QByteArray before = page->currentText();
  for (const QString& name : menuEntries()) {
    // Dialogs of files and exports would wait for a user: only the edits are run.
    if (name.startsWith(QStringLiteral("open")) || name.startsWith(QStringLiteral("import")) ||
        name.startsWith(QStringLiteral("save")) || name.startsWith(QStringLiteral("export")))
      continue;
    commands.run(name);
  }
  EXPECT_EQ(page->currentText(), before);
  EXPECT_FALSE(page->isModified());
  EXPECT_TRUE(canvas()->editingId().isEmpty());
}

TEST_F(KeysPage, TheGuideShowsTheTableAndCloses) {
  open();
  // A page without the command of a line: here one taken out of its scope.
  ASSERT_TRUE(page->commandsModule().scope().registry().remove(page->commandsModule().scope().id(), QStringLiteral("apply_last_tags")));
  press(Qt::Key_F1, Qt::ShiftModifier);
  ShortcutGuideView* guide = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (guide = host.findChild<ShortcutGuideView*>()) != nullptr; }));
  const QStringList rows = guide->rows();
  EXPECT_TRUE(rows.contains(QStringLiteral("Ctrl+S\t快速保存当前导图")));
  EXPECT_TRUE(rows.contains(QStringLiteral("Ctrl+Z\t撤销操作")));
  EXPECT_TRUE(rows.contains(QStringLiteral("Tab / Insert\t插入子主题")));
  EXPECT_TRUE(rows.contains(QStringLiteral("Alt+Shift+N\t添加 要（要点表格）")));
  // Ctrl+Shift+M adds a callout on this page.
  EXPECT_TRUE(rows.contains(QStringLiteral("Ctrl+Shift+M\t添加主题标注气泡")));
  // A line whose command this page lacks is left out.
  for (const QString& r : rows) EXPECT_FALSE(r.contains(QStringLiteral("上一次添加的标签"))) << r.toStdString();
  EXPECT_EQ(guide->size(), shortcutGuideSize(host.size()));
  // Keys belong to the guide while it is open.
  select(ids({"b"}));
  press(Qt::Key_Tab);
  EXPECT_TRUE(node("b").children.empty());
  QTest::mouseClick(guide->doneButton(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return host.findChild<ShortcutGuideView*>() == nullptr; }));
}

TEST_F(KeysPage, TheTourShowsOnceAndIsRemembered) {
  using hz::kit::AppOnboardingManager;
  open(false, true);
  ASSERT_TRUE(waitUntil([&] { return AppOnboardingManager::of(page).activeRoute() != nullptr; }, 4000));
  hz::kit::CoachOverlay* overlay = AppOnboardingManager::of(page).activeRoute()->overlay();
  ASSERT_EQ(overlay->stepCount(), 11);
  EXPECT_EQ(AppOnboardingManager::of(page).activeFeature(), keys::kEditorTourFeature);
  for (int i = 0; i < 10; ++i) overlay->nextStep();
  EXPECT_EQ(overlay->stepIndex(), 10);
  overlay->nextStep();  // past the last step
  ASSERT_TRUE(waitUntil([&] { return !AppOnboardingManager::of(page).hasActiveOnboarding(); }));
  EXPECT_TRUE(waitUntil([&] { return hz::kit::onboardingShown(&prefs, keys::kEditorTourFeature); }));
  // The next editor shows none.
  pages.clear();
  open(false, true);
  // The page's first steps have run to their end: no tour waits to show.
  EXPECT_TRUE(waitUntil([&] { return page->work().pendingCount() == 0; }));
  EXPECT_FALSE(AppOnboardingManager::of(page).hasActiveOnboarding());
}

// The user's own key stands in place of the table's in the window's registry: the old key does
// nothing, the new one runs the command, and the hint says so.
TEST_F(KeysPage, TheUsersOwnKeysReplaceTheTablesKeys) {
  ASSERT_TRUE(hz::engine::storeCustomShortcut(prefs, QStringLiteral("add_callout"), {QKeySequence(Qt::Key_F8)}));
  // The window's registry follows the preferences as the window's engine makes it do.
  hz::engine::followCustomShortcuts(prefs, commands, &host);
  open();
  select(ids({"b"}));
  EXPECT_EQ(page->commandsModule().scope().shortcutText(QStringLiteral("add_callout")), QStringLiteral("F8"));
  press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(node("b").children.empty());
  press(Qt::Key_F8);
  ASSERT_EQ(node("b").children.size(), 1u);
  EXPECT_EQ(node("b").children[0].shape, QStringLiteral("callout"));
  // Given back: the table's key again.
  ASSERT_TRUE(hz::engine::clearCustomShortcut(prefs, QStringLiteral("add_callout")));
  EXPECT_EQ(page->commandsModule().scope().shortcutText(QStringLiteral("add_callout")), QStringLiteral("Ctrl+Shift+M"));
  page->finishEditing();
  select(ids({"c"}));
  press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(node("c").children.size(), 1u);
}

// A page has no registry of its own: made without its window's, it is refused (its keys and
// menus would be missing from the window's), and nothing of it is left on the window.
TEST(KeysPageRegistry, APageWithoutTheWindowsRegistryIsRefused) {
  hz::kit::test::Host host{false, QSize(800, 600)};
  hz::seams::MindMapEditorParams p;
  p.content = kKeysMap;
  p.title = QStringLiteral("心脏");
  EditorPageServices s;
  s.close = [](QWidget*) {};
  EXPECT_THROW({ RavelMindMapEditor refused(std::move(p), std::move(s), &host); }, std::invalid_argument);
  EXPECT_TRUE(host.findChildren<RavelMindMapEditor*>().isEmpty());
}

// After the user sets keys of their own, the keyboard guide's lines, the card keys' toasts and
// the ribbon's tooltips name those keys; a command left without a key drops out of the guide.
TEST_F(KeysPage, TheGuideToastsAndTooltipsNameTheUsersOwnKeys) {
  struct Case {
    const char* id;
    QList<QKeySequence> keys;
    const char* guideRow;  // nullptr: no line of the guide names the description
    const char* description;
  };
  const Case cases[] = {
      {"qelt_add_vok", {QKeySequence(Qt::Key_F9)}, "F9\t添加 联（关联延展）", "添加 联（关联延展）"},
      {"insert_child_node", {QKeySequence(Qt::Key_F7)}, "F7\t插入子主题", "插入子主题"},
      {"undo", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)}, "Ctrl+Alt+Z\t撤销操作", "撤销操作"},
      {"redo", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y), QKeySequence(Qt::Key_F6)}, "Ctrl+Alt+Y / F6\t重做操作", "重做操作"},
      {"add_callout", {}, nullptr, "添加主题标注气泡"},
  };
  QHash<QString, QList<QKeySequence>> custom;
  for (const Case& c : cases) custom.insert(QString::fromLatin1(c.id), c.keys);
  commands.setCustomShortcuts(custom);
  open();

  press(Qt::Key_F1);
  ShortcutGuideView* guide = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (guide = host.findChild<ShortcutGuideView*>()) != nullptr; }));
  const QStringList rows = guide->rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QString description = QString::fromUtf8(c.description);
    const auto line = std::find_if(rows.begin(), rows.end(), [&](const QString& r) { return r.endsWith(QLatin1Char('\t') + description); });
    if (c.guideRow) {
      ASSERT_NE(line, rows.end());
      EXPECT_EQ(*line, QString::fromUtf8(c.guideRow));
    } else {
      EXPECT_EQ(line, rows.end()) << line->toStdString();
    }
  }
  // Lines of commands the user left alone keep the table's keys.
  EXPECT_TRUE(rows.contains(QStringLiteral("Ctrl+S\t快速保存当前导图")));
  QTest::mouseClick(guide->doneButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return host.findChild<ShortcutGuideView*>() == nullptr; }));

  // A card key's toast names the key that ran it.
  select(ids({"a", "b"}));
  press(Qt::Key_F9);
  EXPECT_EQ(node("a").qeltAnnotations.size(), 1u);
  EXPECT_TRUE(toasts.contains(QStringLiteral("已添加关联延展 (F9)"))) << toasts.join(QLatin1Char('|')).toStdString();
  for (const QString& t : toasts) EXPECT_FALSE(t.contains(QStringLiteral("Alt+P"))) << t.toStdString();

  // The ribbon's tooltip of the same command.
  hz::kit::RibbonToolbarButton* child = page->ribbonPart().ribbon()->button(QStringLiteral("子主题"));
  ASSERT_TRUE(child);
  EXPECT_EQ(child->toolTip(), QStringLiteral("插入子主题 (F7)"));
  // The title bar's undo and redo.
  EXPECT_EQ(page->frame().undoButton()->toolTip(), QStringLiteral("撤销 (Ctrl+Alt+Z)"));
  EXPECT_EQ(page->frame().redoButton()->toolTip(), QStringLiteral("重做 (Ctrl+Alt+Y)"));
}

// The ribbon's tooltips name the keys their commands are bound to, the user's own included,
// and a button whose command has no key names none.
TEST_F(KeysPage, TheRibbonsTooltipsNameTheBoundKeys) {
  open();
  ASSERT_TRUE(page->ribbonPart().ribbon());
  auto tip = [&](const char* label) {
    hz::kit::RibbonToolbarButton* b = page->ribbonPart().ribbon()->button(QString::fromUtf8(label));
    return b ? b->toolTip() : QStringLiteral("no button");
  };
  EXPECT_EQ(tip("粘贴"), QStringLiteral("粘贴节点 (Ctrl+V)"));
  EXPECT_EQ(tip("子主题"), QStringLiteral("插入子主题 (Tab)"));
  EXPECT_EQ(tip("删除"), QStringLiteral("删除选中分支 (Delete)"));
  EXPECT_EQ(tip("父主题"), QStringLiteral("插入父主题"));
  commands.setCustomShortcuts({{QStringLiteral("paste"), {QKeySequence(QStringLiteral("Ctrl+Alt+V"))}},
                               {QStringLiteral("insert_child_node"), {}}});
  EXPECT_TRUE(waitUntil([&] { return tip("粘贴") == QStringLiteral("粘贴节点 (Ctrl+Alt+V)"); }, 2000));
  EXPECT_EQ(tip("子主题"), QStringLiteral("插入子主题"));
}

namespace {

// The entry with the label, in the items or their submenus; null when none.
const hz::kit::ContextMenuItem* menuItem(const QList<hz::kit::ContextMenuItem>& items, const QString& label) {
  for (const hz::kit::ContextMenuItem& i : items) {
    if (i.label == label) return &i;
    if (const hz::kit::ContextMenuItem* inner = menuItem(i.submenu, label)) return inner;
  }
  return nullptr;
}

}  // namespace

// After the user sets keys of their own, the zoom bar, the first-run tour and the text menus
// over a typed topic and a typed card name those keys; a command left without a key shows
// none, and the text field's own keys stay as they are.
// The continuous format painter's toast names the key that ends it as the user bound it,
// and none when the user left it without one.
TEST_F(KeysPage, TheContinuousPaintersToastNamesTheKeyThatEndsIt) {
  struct Case {
    const char* name;
    std::optional<QList<QKeySequence>> keys;  // none: the default
    QString toast;
  };
  const Case cases[] = {
      {"default", std::nullopt, QStringLiteral("连续格式刷已激活：可连续点击多个节点，按 Esc 退出")},
      {"own key", QList<QKeySequence>{QKeySequence(Qt::Key_F9)},
       QStringLiteral("连续格式刷已激活：可连续点击多个节点，按 F9 退出")},
      {"no key", QList<QKeySequence>{}, QStringLiteral("连续格式刷已激活：可连续点击多个节点")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QHash<QString, QList<QKeySequence>> custom;
    if (c.keys) custom[QStringLiteral("exit_format_painter")] = *c.keys;
    commands.setCustomShortcuts(custom);
    open();
    select(ids({"a"}));
    toasts.clear();
    page->styleSide().toggleFormatPainter(true);
    EXPECT_EQ(toasts, QStringList{c.toast});
    if (c.keys && !c.keys->isEmpty()) {
      press(Qt::Key_F9);
      EXPECT_FALSE(page->styleSide().isFormatPainterArmed());
    }
  }
}

TEST_F(KeysPage, TheZoomBarTourAndTextMenusNameTheUsersOwnKeys) {
  commands.setCustomShortcuts({
      {QStringLiteral("zoom_reset"), {QKeySequence(Qt::Key_F4)}},
      {QStringLiteral("undo"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)}},
      {QStringLiteral("insert_child_node"), {QKeySequence(Qt::Key_F7)}},
      {QStringLiteral("insert_sibling_node"), {}},
      {QStringLiteral("format_bold"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B)}},
      {QStringLiteral("format_italic"), {}},
      {QStringLiteral("qelt_add_vok"), {}},
      {QStringLiteral("qelt_text_bold"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J)}},
  });
  open(false, true);

  EXPECT_EQ(canvas()->zoomBar()->centreToolTip(), QStringLiteral("自适应居中，显示整张导图 (F4)"));

  using hz::kit::AppOnboardingManager;
  ASSERT_TRUE(waitUntil([&] { return AppOnboardingManager::of(page).activeRoute() != nullptr; }, 4000));
  const QList<hz::kit::OnboardingStep>& steps = AppOnboardingManager::of(page).activeRoute()->overlay()->steps();
  ASSERT_EQ(steps.size(), 11);
  EXPECT_EQ(steps[2].description,
            QStringLiteral("点击此处可添加子主题、同级节点、父主题、概括外框与双向关联线；熟练运用快捷键（F7/Shift+Enter），双手不离键盘。"));
  EXPECT_EQ(steps[10].description,
            QStringLiteral("无论导图延伸多大，点击居中按钮即可一键自适应全景居中；支持 Ctrl+Alt+Z 多级历史撤销与重做，创作无忧。"));
  AppOnboardingManager::of(page).activeRoute()->overlay()->skipAll();
  ASSERT_TRUE(waitUntil([&] { return !AppOnboardingManager::of(page).hasActiveOnboarding(); }));

  struct Case {
    const char* label;
    const char* key;  // nullptr: the entry names none
  };
  const auto check = [](const QList<hz::kit::ContextMenuItem>& items, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const hz::kit::ContextMenuItem* item = menuItem(items, QString::fromUtf8(c.label));
      ASSERT_TRUE(item);
      EXPECT_EQ(item->shortcut, c.key ? std::optional(QString::fromUtf8(c.key)) : std::nullopt);
    }
  };

  // The topic being typed.
  select(ids({"b"}));
  press(Qt::Key_F2);
  ASSERT_EQ(canvas()->editingId(), QStringLiteral("b"));
  page->menus().showTopicTextMenu(canvas()->mapToGlobal(QPoint(200, 200)), QStringLiteral("b"));
  hz::kit::ContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = page->menus().openMenu()) != nullptr; }, 2000));
  check(menu->entriesAt(0), {{"剪切", "Ctrl+X"},
                        {"全选", "Ctrl+A"},
                        {"保留纯文本粘贴", nullptr},
                        {"加粗", "Ctrl+Alt+B"},
                        {"斜体", nullptr},
                        {"下划线", "Ctrl+U"},
                        {"删除线", nullptr},
                        {"添加「联」(衍生关联)", nullptr},
                        {"添加「要」(要点汇整)", "Alt+N"}});
  menu->close();
  ASSERT_TRUE(waitUntil([&] { return page->menus().openMenu() == nullptr; }, 2000));
  page->finishEditing();

  // A card being typed names the card's format keys.
  select(ids({"b"}));
  press(Qt::Key_N, Qt::AltModifier);
  ASSERT_EQ(node("b").qeltAnnotations.size(), 1u);
  page->cards().startEditingAnnotation(QStringLiteral("b"), node("b").qeltAnnotations[0].id);
  AnnotationTextEditor* field = canvas()->annotationEditor();
  ASSERT_TRUE(field && field->isVisible());
  const QPoint at(4, 4);
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, field->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(field->viewport(), &request);
  ASSERT_TRUE(waitUntil([&] { return (menu = page->menus().openMenu()) != nullptr; }, 2000));
  check(menu->entriesAt(0), {{"剪切", "Ctrl+X"}, {"加粗", "Ctrl+Alt+J"}, {"斜体", "Ctrl+I"}, {"保留纯文本粘贴", nullptr}});
  menu->close();

  // Given back: the default keys; without a key the zoom bar names none.
  commands.setCustomShortcuts({{QStringLiteral("zoom_reset"), {}}});
  EXPECT_TRUE(waitUntil([&] { return canvas()->zoomBar()->centreToolTip() == QStringLiteral("自适应居中，显示整张导图"); }, 2000));
  commands.setCustomShortcuts({});
  EXPECT_TRUE(waitUntil([&] { return canvas()->zoomBar()->centreToolTip() == QStringLiteral("自适应居中，显示整张导图 (Ctrl+0)"); }, 2000));
}
