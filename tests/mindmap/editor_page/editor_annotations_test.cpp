// Study annotation cards on the editor page, driven as a user drives them: the add commands,
// a double click into a card, typing, undo, the card menu, a card dragged to another topic.
// Each document change is one undo step; a read-only page changes nothing.
#include "cards_page.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/map_style_side.h"
#include "mindmap/page_modules/map_style_commands.h"
#include "mindmap/page_modules/map_annotation_cards.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/chrome/ribbon_tabs.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/panels_ui/node_text_context_menu.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables/table_measure.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "kit/menu_driver.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "kit/ui/toolbar_parts.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

using cardspage::CardsPage;

TEST_F(CardsPage, AddCommandsMakeOneCardOfEachKindInOneStepEach) {
  open(false, QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"}]}})"));
  QSignalSpy ravel(canvas(), &MindMapCanvas::ravelChipActivated);
  struct Case {
    const char* command;
    QeltType type;
    bool table;
    bool editsText;
  };
  const Case cases[] = {{"qelt_add_vok", QeltType::vok, false, true},
                        {"qelt_add_tesk", QeltType::tesk, false, true},
                        {"qelt_add_tesk_table", QeltType::tesk, true, false},
                        {"qelt_add_kivrel", QeltType::kivrel, false, true},
                        {"qelt_add_ravel", QeltType::ravel, false, false}};
  for (const Case& c : cases) {
    const int before = steps();
    const size_t count = node("a").qeltAnnotations.size();
    ASSERT_TRUE(run(c.command, QStringLiteral("a"))) << c.command;
    ASSERT_EQ(node("a").qeltAnnotations.size(), count + 1) << c.command;
    const QeltAnnotation& added = node("a").qeltAnnotations.back();
    EXPECT_EQ(added.type, c.type);
    EXPECT_EQ(added.tableData.has_value(), c.table);
    EXPECT_EQ(steps(), before + 1) << c.command;
    // A new table opens in its cell editor; a logic card opens its sub-map instead.
    EXPECT_EQ(page->cards().editingAnnotationId(), c.editsText || c.table ? added.id : QString()) << c.command;
    if (c.table) {
      auto* editor = canvas()->findChild<QeltTableEditor*>();
      ASSERT_TRUE(editor) << c.command;
      EXPECT_TRUE(editor->isVisible());
      EXPECT_TRUE(editor->cellField(tableHeaderKey(0)));
    }
    if (c.editsText) {
      ASSERT_TRUE(canvas()->annotationEditor());
      EXPECT_TRUE(canvas()->annotationEditor()->isVisible());
      // Typed and ended: one more step, and the card stays.
      QTest::keyClicks(canvas()->annotationEditor(), QStringLiteral("x"));
      QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Escape);
      EXPECT_EQ(steps(), before + 2) << c.command;
    }
  }
  ASSERT_EQ(ravel.count(), 1);
  EXPECT_EQ(ravel.at(0).at(0).toString(), node("a").qeltAnnotations.back().id);
  // The same kind again opens the card there is; nothing is added.
  const int before = steps();
  ASSERT_TRUE(run("qelt_add_vok", QStringLiteral("a")));
  EXPECT_EQ(node("a").qeltAnnotations.size(), 5u);
  EXPECT_EQ(page->cards().editingAnnotationId(), node("a").qeltAnnotations[0].id);
  EXPECT_EQ(steps(), before);
}

TEST_F(CardsPage, AnEmptyNewCardGoesWhenItsEditingEndsWithoutAStepOfItsOwn) {
  open();
  ASSERT_TRUE(run("qelt_add_kivrel", QStringLiteral("b")));
  const int afterAdd = steps();
  ASSERT_EQ(node("b").qeltAnnotations.size(), 1u);
  // Only bold marks around spaces: nothing shows.
  QTest::keyClicks(canvas()->annotationEditor(), QStringLiteral("  "));
  page->cards().finishEditingAnnotation();
  EXPECT_TRUE(node("b").qeltAnnotations.empty());
  EXPECT_EQ(steps(), afterAdd + 1);  // the typed spaces changed the text: that step
  // Left untouched, the card goes with no step at all.
  ASSERT_TRUE(run("qelt_add_kivrel", QStringLiteral("b")));
  const int again = steps();
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(20, canvas()->height() - 120));
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  EXPECT_TRUE(node("b").qeltAnnotations.empty());
  EXPECT_EQ(steps(), again);
}

TEST_F(CardsPage, UndoWalksTheCardTextThenEndsTheEditingThenUndoesTheDocument) {
  open();
  const QByteArray start = page->currentText();
  ASSERT_TRUE(run("qelt_add_vok", QStringLiteral("b")));
  const QString id = node("b").qeltAnnotations[0].id;
  const double narrow = canvas()->annotationSceneRect(QStringLiteral("b"), id)->width();
  canvas()->annotationEditor()->insertPlainText(QStringLiteral("主动脉瓣关闭不全的听诊特点"));
  // The text flows into the card as it is typed, and the card grows with it.
  EXPECT_EQ(node("b").qeltAnnotations[0].content, "主动脉瓣关闭不全的听诊特点");
  EXPECT_GT(canvas()->annotationSceneRect(QStringLiteral("b"), id)->width(), narrow);
  QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Z, Qt::ControlModifier);
  // First the card's own history: still editing, the text as it began.
  EXPECT_EQ(page->cards().editingAnnotationId(), id);
  EXPECT_EQ(node("b").qeltAnnotations[0].content, "");
  // Past its start: the editing ends (the emptied card goes) and the add is undone.
  QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  EXPECT_EQ(page->currentText(), start);

  // Typed text ends as one step of its own.
  ASSERT_TRUE(run("qelt_add_vok", QStringLiteral("b")));
  canvas()->annotationEditor()->insertPlainText(QStringLiteral("瓣膜"));
  const int typed = steps();
  QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Escape);
  EXPECT_EQ(steps(), typed + 1);
  EXPECT_EQ(node("b").qeltAnnotations[0].content, "瓣膜");
  page->undo();
  EXPECT_EQ(node("b").qeltAnnotations[0].content, "");
}

TEST_F(CardsPage, DoubleClickEditsAndTheMenuRemovesACard) {
  open();
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, cardAt("a", "v1"));
  EXPECT_EQ(canvas()->selection().primaryId(), "a");
  EXPECT_EQ(page->cards().focusedAnnotationId(QStringLiteral("a")), "v1");
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, cardAt("a", "v1"));
  EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
  QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Escape);
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());

  QTest::mouseClick(canvas(), Qt::RightButton, {}, cardAt("a", "v1"));
  hz::kit::ContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = page->menus().openMenu()) != nullptr; }, 2000));
  QStringList labels;
  for (const hz::kit::ContextMenuItem& i : menu->entriesAt(0)) labels << i.label.value_or(QString());
  EXPECT_EQ(labels, (QStringList{"编辑标注文本", "", "删除衍生关联 (衍)"}));
  const int before = steps();
  menu->tapEntry(0, 2);
  QTest::qWait(20);
  EXPECT_TRUE(node("a").qeltAnnotations.empty());
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(toasts.contains(QStringLiteral("已删除衍生关联内容")));
}

TEST_F(CardsPage, RemovingALogicCardDeletesItsSubMap) {
  open(false, QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","qeltAnnotations":[)"
                             R"({"id":"c1","type":"ravel","content":"a→b","subMapId":"s1"}]},)"
                             R"("subMaps":{"s1":"{}"}})"));
  ASSERT_EQ(page->document().subMaps.size(), 1u);
  page->cards().removeAnnotation(QStringLiteral("r"), QStringLiteral("c1"));
  EXPECT_TRUE(page->document().subMaps.empty());
  EXPECT_EQ(deletedSubMaps, QStringList{QStringLiteral("s1")});
}

TEST_F(CardsPage, AHeldCardDropsOntoAnotherTopic) {
  open();
  const QPoint from = cardAt("a", "v1");
  // Held and released in place: the card's menu, nothing moves.
  QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
  ASSERT_TRUE(waitUntil([&] { return canvas()->cardDrag().annotationId == QStringLiteral("v1"); }, 3000));
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from);
  ASSERT_TRUE(waitUntil([&] { return page->menus().openMenu() != nullptr; }, 2000));
  delete page->menus().openMenu();
  EXPECT_EQ(node("a").qeltAnnotations.size(), 1u);

  const int before = steps();
  // The hold may have scrolled the view: the points are taken again.
  const QPoint from2 = cardAt("a", "v1"), to2 = topicAt("b");
  QTest::mousePress(canvas(), Qt::LeftButton, {}, from2);
  ASSERT_TRUE(waitUntil([&] { return canvas()->cardDrag().annotationId == QStringLiteral("v1"); }, 3000));
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(canvas(), from2 + (to2 - from2) * i / 10);
  EXPECT_EQ(canvas()->cardDrag().targetNodeId, "b");
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to2);
  EXPECT_TRUE(node("a").qeltAnnotations.empty());
  ASSERT_EQ(node("b").qeltAnnotations.size(), 1u);
  EXPECT_TRUE(node("b").qeltAnnotations[0].isUserEdited);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(toasts.contains(QStringLiteral("已把衍生关联移到新节点")));
}

// The topic menu is where a user reaches the cards: written by hand, removed one by one, or
// cleared from every selected topic in one step.
TEST_F(CardsPage, TheTopicMenuAddsAndRemovesCards) {
  using hz::kit::test::menuLabels;
  using hz::kit::test::tapMenuPath;
  open();
  auto menuOn = [&](const QString& id) {
    QTest::mouseClick(canvas(), Qt::RightButton, {}, topicAt(id));
    hz::kit::ContextMenu* m = nullptr;
    waitUntil([&] { return (m = page->menus().openMenu()) != nullptr; }, 2000);
    return m;
  };
  const QString study = QStringLiteral("智能学习标注");

  hz::kit::ContextMenu* m = menuOn(QStringLiteral("b"));
  ASSERT_TRUE(m);
  ASSERT_TRUE(menuLabels(m).contains(study));
  // A topic without cards offers no removal.
  EXPECT_FALSE(menuLabels(m).filter(QStringLiteral("删除澜岳数联标注")).size());
  int before = steps();
  ASSERT_TRUE(tapMenuPath(m, {study, QStringLiteral("自己编写批注"), QStringLiteral("手写发散构想 (散)")}));
  ASSERT_EQ(node("b").qeltAnnotations.size(), 1u);
  EXPECT_EQ(node("b").qeltAnnotations[0].type, QeltType::kivrel);
  EXPECT_EQ(steps(), before + 1);
  QTest::keyClicks(canvas()->annotationEditor(), QStringLiteral("idea"));
  QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Escape);

  m = menuOn(QStringLiteral("b"));
  ASSERT_TRUE(m);
  ASSERT_TRUE(tapMenuPath(m, {study}));
  EXPECT_EQ(menuLabels(m, 1), (QStringList{"自己编写批注", "", "AI 智能生成标注", "", "删除标注内容 (1)"}));
  delete m;
  // One card: a plain removal entry at the top level.
  m = menuOn(QStringLiteral("b"));
  before = steps();
  ASSERT_TRUE(tapMenuPath(m, {QStringLiteral("删除澜岳数联标注")}));
  EXPECT_TRUE(node("b").qeltAnnotations.empty());
  EXPECT_EQ(steps(), before + 1);

  // Two topics selected, both with cards: one step clears them all.
  page->cards().addAnnotation(QStringLiteral("b"), QeltType::vok);
  page->cards().finishEditingAnnotation(true);
  canvas()->selection().set({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b"));
  m = menuOn(QStringLiteral("b"));
  ASSERT_TRUE(m);
  before = steps();
  ASSERT_TRUE(tapMenuPath(m, {QStringLiteral("清除选中主题的所有澜岳数联内容")}));
  EXPECT_TRUE(node("a").qeltAnnotations.empty());
  EXPECT_TRUE(node("b").qeltAnnotations.empty());
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(toasts.contains(QStringLiteral("已清除选中主题的所有澜岳数联内容")));
  page->undo();
  EXPECT_EQ(node("a").qeltAnnotations.size(), 1u);
  EXPECT_EQ(node("b").qeltAnnotations.size(), 1u);
}

// A secondary click in a table being edited opens the table's own menu and nothing else.
TEST_F(CardsPage, ASecondaryClickInAnEditedTableOpensOnlyItsMenu) {
  open();
  ASSERT_TRUE(run("qelt_add_tesk_table", QStringLiteral("b")));
  auto* editor = canvas()->findChild<QeltTableEditor*>();
  ASSERT_TRUE(editor && editor->isVisible());
  QTextEdit* cell = editor->cellField(tableCellKey(1, 1));
  ASSERT_TRUE(cell);
  auto openMenus = [&] {
    QList<hz::kit::ContextMenu*> out;
    for (hz::kit::ContextMenu* m : host.findChildren<hz::kit::ContextMenu*>())
      if (m->isVisible() && !m->isClosing()) out << m;
    return out;
  };
  for (QWidget* target : {cell->viewport(), static_cast<QWidget*>(editor)}) {
    // As the window system delivers it: the press, then the menu request, then the release.
    const QPoint at = target == editor ? QPoint(1, 1) : cell->viewport()->rect().center();
    QTest::mousePress(target, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &request);
    QTest::mouseRelease(target, Qt::RightButton, {}, at);
    QList<hz::kit::ContextMenu*> menus;
    ASSERT_TRUE(waitUntil([&] { return !(menus = openMenus()).isEmpty(); }, 2000));
    QTest::qWait(50);
    menus = openMenus();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_TRUE(hz::kit::test::menuLabels(menus[0]).contains(QStringLiteral("合并单元格")));
    EXPECT_EQ(page->menus().openMenu(), nullptr);
    delete menus[0];
  }
}

// What is being typed in a card, text or table, is in every save and draft before the editing
// ends; ending it (as leaving does) is still one undo step.
TEST_F(CardsPage, TypingInACardReachesSavesBeforeItsEditingEnds) {
  open();
  ASSERT_TRUE(run("qelt_add_tesk_table", QStringLiteral("b")));
  auto* editor = canvas()->findChild<QeltTableEditor*>();
  ASSERT_TRUE(editor);
  QTextEdit* cell = editor->cellField(tableCellKey(0, 1));
  ASSERT_TRUE(cell);
  cell->setFocus();
  QTest::keyClicks(cell, QStringLiteral("Mitral"));
  int before = steps();
  EXPECT_TRUE(page->currentText().contains("Mitral"));
  EXPECT_EQ(steps(), before);
  static_cast<hz::editing::EditedDocument&>(page->editing()).flushPendingText(true);
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  EXPECT_EQ(steps(), before + 1);
  ASSERT_TRUE(node("b").qeltAnnotations[0].tableData);
  EXPECT_TRUE(node("b").qeltAnnotations[0].tableData->contains(QStringLiteral("Mitral")));
  page->undo();
  EXPECT_FALSE(page->currentText().contains("Mitral"));

  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  ASSERT_TRUE(canvas()->annotationEditor());
  QTest::keyClicks(canvas()->annotationEditor(), QStringLiteral("Aortic"));
  before = steps();
  EXPECT_TRUE(page->currentText().contains("Aortic"));
  EXPECT_EQ(steps(), before);
  static_cast<hz::editing::EditedDocument&>(page->editing()).flushPendingText(true);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_TRUE(node("a").qeltAnnotations[0].content.contains(QStringLiteral("Aortic")));
}

// A secondary click in a card being typed opens the text menu (not the field's own); its
// formats reach the card and ending the editing makes them one step.
TEST_F(CardsPage, TheCardTextMenuFormatsTheSelectedWords) {
  open();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  AnnotationTextEditor* field = canvas()->annotationEditor();
  ASSERT_TRUE(field && field->isVisible());
  field->selectAll();
  const QPoint at(4, 4);
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, field->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(field->viewport(), &request);
  hz::kit::ContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = page->menus().openMenu()) != nullptr; }, 2000));
  const int before = steps();
  ASSERT_TRUE(hz::kit::test::tapMenuPath(menu, {QStringLiteral("字体与样式"), QStringLiteral("加粗")}));
  ASSERT_TRUE(waitUntil([&] { return node("a").qeltAnnotations[0].content == QStringLiteral("**联系**"); }, 2000));
  EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(node("a").qeltAnnotations[0].content, "**联系**");
}

// The range selected in a card being typed names the card; an edit of the map keeps it while
// the card is there, and the range belongs to no topic.
TEST_F(CardsPage, ATextRangeInACardOutlastsAnEditOfTheMap) {
  open();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  AnnotationTextEditor* field = canvas()->annotationEditor();
  ASSERT_TRUE(field && field->isVisible());
  field->selectAll();
  const std::optional<hz::editing::SelectionOwner::TextRange> range = page->selection().textRange();
  ASSERT_TRUE(range);
  EXPECT_EQ(*range, (hz::editing::SelectionOwner::TextRange{QStringLiteral("v1"), 0, 2}));
  EXPECT_FALSE(page->selection().textRangeIn(QStringLiteral("a")));
  page->edits().applyEdit([](MindMapDocument& doc, hz::editing::SelectionOwner&) {
    doc.findNode(QStringLiteral("b"))->text = QStringLiteral("右心房");
    return EditOutcome::changedWith();
  });
  ASSERT_EQ(node("b").text, QStringLiteral("右心房"));
  EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
  EXPECT_EQ(page->selection().textRangeIn(QStringLiteral("v1")), range);
}

TEST_F(CardsPage, AReadOnlyPageChangesNoCard) {
  open(true);
  const QByteArray before = page->currentText();
  EXPECT_FALSE(page->commandsModule().scope().isEnabled(QStringLiteral("qelt_add_vok")));
  page->cards().addAnnotation(QStringLiteral("b"), QeltType::vok);
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, cardAt("a", "v1"));
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, cardAt("a", "v1"));
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  QTest::mouseClick(canvas(), Qt::RightButton, {}, cardAt("a", "v1"));
  QTest::qWait(50);
  EXPECT_EQ(page->menus().openMenu(), nullptr);
  page->cards().removeAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  page->style().setCanvasGridStyle(2);
  EXPECT_EQ(page->currentText(), before);
}

TEST_F(CardsPage, CanvasSettingsMarkTheDocumentChangedWithoutAStep) {
  open();
  struct Case {
    std::function<void(RavelMindMapEditor&)> change;
  };
  const Case cases[] = {{[](RavelMindMapEditor& p) { p.style().setCanvasGridStyle(2); }},
                        {[](RavelMindMapEditor& p) { p.style().setCanvasColor(0xFF112233); }},
                        {[](RavelMindMapEditor& p) { p.style().setRainbowBranches(true); }}};
  for (const Case& c : cases) {
    page->state().markSaved();
    ASSERT_FALSE(page->isModified());
    const int before = steps();
    c.change(*page);
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(steps(), before);
  }
}

// --- the floating text toolbar over a card's or a cell's selection; the table at a zoom

// 左心 carries a text card and a table (部位 | 杂音).
QString toolbarMap() {
  AnnotationTable t;
  t.columns = {QStringLiteral("部位"), QStringLiteral("杂音")};
  t.rows = {{QStringLiteral("二尖瓣"), QStringLiteral("舒张期 隆隆样")}, {QStringLiteral("主动脉瓣"), QStringLiteral("收缩期")}};
  QString table = t.toJsonText();
  table.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心","qeltAnnotations":[)"
                        R"({"id":"v1","type":"vok","content":"二尖瓣 狭窄 杂音"},)"
                        R"({"id":"t1","type":"tesk","content":"","tableData":"%1"}]}]}})")
      .arg(table);
}

void selectIn(QTextEdit* field, int from, int to) {
  QTextCursor c = field->textCursor();
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  field->setTextCursor(c);
}

void clickButton(MindMapFloatingTextToolbar* bar, const char* tip) {
  hz::kit::ToolbarIconButton* b = bar->button(QString::fromUtf8(tip));
  ASSERT_TRUE(b) << tip;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Where a toolbar over field's range should stand: half-way across it, on its first line's top.
QPoint rangeTop(QTextEdit* field, int from, int to, QWidget* in) {
  QTextCursor c(field->document());
  c.setPosition(from);
  const QRect first = field->cursorRect(c);
  c.setPosition(to);
  const QRect last = field->cursorRect(c);
  return field->viewport()->mapTo(in, QPoint((first.left() + last.left()) / 2, first.top()));
}

class CardToolbarPage : public CardsPage {
 protected:
  void openCentred(double scale = 1) {
    open(false, toolbarMap());
    // The text card in the middle of the view: the toolbar is not pushed off its place by an edge.
    const QRectF card = *canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("v1"));
    hz::scene::ViewTransform v{scale, 0, 0};
    v.tx = canvas()->width() / 2.0 - card.center().x() * scale;
    v.ty = canvas()->height() / 2.0 - card.center().y() * scale;
    canvas()->setViewTransform(v);
  }
  const QeltAnnotation& card(const QString& id) {
    for (const QeltAnnotation& x : node(QStringLiteral("a")).qeltAnnotations)
      if (x.id == id) return x;
    throw std::runtime_error("no card");
  }
  AnnotationTable storedTable() { return readAnnotationTable(*card(QStringLiteral("t1")).tableData).table; }
};

TEST_F(CardToolbarPage, SelectingWordsInATypedCardShowsTheToolbarAboveThem) {
  openCentred();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  AnnotationTextEditor* field = canvas()->annotationEditor();
  ASSERT_TRUE(field && field->isVisible());
  EXPECT_TRUE(!page->styleSide().floatingTextToolbar() || page->styleSide().floatingTextToolbar()->isHidden());
  selectIn(field, 4, 6);  // 狭窄
  MindMapFloatingTextToolbar* bar = page->styleSide().floatingTextToolbar();
  ASSERT_TRUE(bar && bar->isVisible());
  const QPoint top = rangeTop(field, 4, 6, canvas());
  EXPECT_LE(bar->geometry().bottom(), top.y());
  EXPECT_NEAR(bar->geometry().center().x(), top.x(), 1);
  EXPECT_EQ(bar->params().controller, &field->controller());
  // A caret alone hides it; a range ending in a blank shrinks to the word before it shows.
  selectIn(field, 5, 5);
  EXPECT_TRUE(bar->isHidden());
  selectIn(field, 0, 4);  // "二尖瓣 "
  EXPECT_EQ(field->controller().selection(), (hz::richtext::TextSelection{0, 3}));
  EXPECT_TRUE(bar->isVisible());
  // Ending the editing takes it away.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(bar->isHidden());
}

TEST_F(CardToolbarPage, TheToolbarFormatsTheCardTextAndItsAlignment) {
  openCentred();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  AnnotationTextEditor* field = canvas()->annotationEditor();
  ASSERT_TRUE(field);
  selectIn(field, 4, 6);
  MindMapFloatingTextToolbar* bar = page->styleSide().floatingTextToolbar();
  ASSERT_TRUE(bar && bar->isVisible());
  const int before = steps();
  clickButton(bar, "加粗");
  // The card holds the markup at once; the field shows the text; the editing goes on.
  EXPECT_EQ(card(QStringLiteral("v1")).content, "二尖瓣 **狭窄** 杂音");
  EXPECT_EQ(field->toPlainText(), "二尖瓣 狭窄 杂音");
  EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(steps(), before);
  // A click on the toolbar between its controls keeps the editing.
  QTest::mouseClick(bar->expanded(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(page->cards().editingAnnotationId(), "v1");
  // Ended: one document step, which one undo takes back.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(steps(), before + 1);
  page->undo();
  EXPECT_EQ(card(QStringLiteral("v1")).content, "二尖瓣 狭窄 杂音");

  // Alignment is the card's: one step, the field aligned, still typing.
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  selectIn(field, 0, 3);
  ASSERT_TRUE(bar->isVisible());
  const int aligned = steps();
  clickButton(bar, "居中对齐");
  EXPECT_EQ(card(QStringLiteral("v1")).textAlign, "center");
  EXPECT_EQ(steps(), aligned + 1);
  EXPECT_EQ(field->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(page->cards().editingAnnotationId(), "v1");

  // With a caret alone a format takes the whole text and leaves the caret where it was.
  selectIn(field, 2, 2);
  ASSERT_TRUE(page->cards().applyCardTextFormat(
      [](hz::richtext::MarkdownColorTextEditingController& c) { c.toggleTagSpan(QStringLiteral("<u>")); }));
  EXPECT_EQ(card(QStringLiteral("v1")).content, "<u>二尖瓣 狭窄 杂音</u>");
  EXPECT_FALSE(field->textCursor().hasSelection());
  EXPECT_EQ(field->textCursor().position(), 2);
  EXPECT_TRUE(bar->isHidden());
  // Nothing to format when no card is typed.
  page->cards().finishEditingAnnotation();
  EXPECT_FALSE(page->cards().applyCardTextFormat([](hz::richtext::MarkdownColorTextEditingController&) {}));
}

TEST_F(CardToolbarPage, TheToolbarOverACellAndCtrlBFormatTheCellInOneStepEach) {
  openCentred();
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("t1"));
  auto* editor = canvas()->findChild<QeltTableEditor*>();
  ASSERT_TRUE(editor);
  QTextEdit* cell = editor->cellField(QStringLiteral("cell_0_1"));
  ASSERT_TRUE(cell);
  cell->setFocus();
  selectIn(cell, 0, 3);  // 舒张期
  MindMapFloatingTextToolbar* bar = editor->floatingToolbar();
  ASSERT_TRUE(bar && bar->isVisible());
  const QPoint top = rangeTop(cell, 0, 3, bar->parentWidget());
  EXPECT_LE(bar->geometry().bottom(), top.y());
  EXPECT_NEAR(bar->geometry().center().x(), top.x(), 1);

  const int before = steps();
  clickButton(bar, "加粗");
  EXPECT_EQ(storedTable().cell(0, 1), "**舒张期** 隆隆样");
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(page->cards().editingAnnotationId(), "t1");
  EXPECT_TRUE(bar->isVisible());
  clickButton(bar, "居中对齐");
  EXPECT_EQ(storedTable().cellAlignments.value(QStringLiteral("cell_0_1")), "center");
  EXPECT_EQ(steps(), before + 2);

  // A caret alone hides the toolbar; Ctrl+B then takes the whole cell.
  selectIn(cell, 1, 1);
  EXPECT_TRUE(bar->isHidden());
  QTest::keyClick(cell, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(storedTable().cell(0, 1), "**舒张期 隆隆样**");
  EXPECT_EQ(steps(), before + 3);
  QTest::keyClick(editor->cellField(QStringLiteral("cell_1_0")), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(storedTable().cell(1, 0), "*主动脉瓣*");
  EXPECT_EQ(steps(), before + 4);
  // One undo, one format.
  page->undo();
  EXPECT_EQ(storedTable().cell(1, 0), "主动脉瓣");
  EXPECT_EQ(storedTable().cell(0, 1), "**舒张期 隆隆样**");
  // The table stays open on the restored table, in the one editor there is.
  EXPECT_EQ(page->cards().editingAnnotationId(), "t1");
  EXPECT_EQ(canvas()->findChildren<QeltTableEditor*>(), QList<QeltTableEditor*>{editor});
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->cellField(QStringLiteral("cell_1_0"))->toPlainText(), "主动脉瓣");
}

TEST_F(CardToolbarPage, TheTableEditorCoversTheDrawnTableAtEveryZoom) {
  openCentred(0.5);
  page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("t1"));
  auto* editor = canvas()->findChild<QeltTableEditor*>();
  ASSERT_TRUE(editor && editor->isVisible());
  for (const double scale : {0.5, 2.0}) {
    SCOPED_TRACE(scale);
    if (scale != canvas()->viewTransform().s) {
      // Zoomed while the table is edited: the editor follows.
      const QRectF area = *canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("t1"));
      canvas()->setViewTransform(
          {scale, canvas()->width() / 2.0 - area.center().x() * scale, canvas()->height() / 2.0 - area.center().y() * scale});
    }
    const hz::scene::ViewTransform view = canvas()->viewTransform();
    ASSERT_DOUBLE_EQ(view.s, scale);
    const QeltAnnotation& a = card(QStringLiteral("t1"));
    const TableFont font = tableFontFor(a, node(QStringLiteral("a")));
    const std::optional<AnnotationTable> table = AnnotationTable::parse(a);
    ASSERT_TRUE(table);
    const TableGeometry& g = tableGeometry(*table, font);  // kept with the table
    // Where the canvas draws the table, in the canvas's pixels.
    const QPointF corner = tableCardArea(*canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("t1"))).topLeft();
    auto drawn = [&](const QRectF& unit) { return view.mapRect(unit.translated(corner)); };
    auto expectNear = [](const QRectF& got, const QRectF& want) {
      EXPECT_NEAR(got.left(), want.left(), 1e-6);
      EXPECT_NEAR(got.top(), want.top(), 1e-6);
      EXPECT_NEAR(got.width(), want.width(), 1e-6);
      EXPECT_NEAR(got.height(), want.height(), 1e-6);
    };
    const QPointF at = editor->pos();
    expectNear(editor->frameRect().translated(at), drawn(QRectF(QPointF(0, 0), g.frameSize())));
    for (int col = 0; col < 2; ++col) {
      expectNear(editor->cellRect(-1, col).translated(at), drawn(g.headerCellRect(col)));
      for (int row = 0; row < 2; ++row) expectNear(editor->cellRect(row, col).translated(at), drawn(g.bodyCellRect(row, col)));
    }
    EXPECT_LT(editor->width(), g.frameSize().width() * scale + 2);
    EXPECT_LT(editor->height(), g.frameSize().height() * scale + 2);
    QTextEdit* cell = editor->cellField(QStringLiteral("cell_0_0"));
    EXPECT_EQ(cell->document()->defaultFont().pixelSize(), std::lround(tableCellFont(font, false).pixelSize() * scale));
  }
}


// --- a summary table takes the clicks and keys of its cells

class TableKeysPage : public CardToolbarPage {
 protected:
  void openTable() {
    openCentred();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(waitUntil(
        [&] { return canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("t1")).has_value(); }, 2000));
  }
  // A cell of the drawn table (row -1: the header), in the canvas's pixels.
  QPoint drawnCell(int row, int col) {
    const QeltAnnotation& a = card(QStringLiteral("t1"));
    const std::optional<AnnotationTable> table = AnnotationTable::parse(a);
    const TableGeometry& g = tableGeometry(*table, tableFontFor(a, node(QStringLiteral("a"))));  // kept with the table
    const QPointF corner = tableCardArea(*canvas()->annotationSceneRect(QStringLiteral("a"), QStringLiteral("t1"))).topLeft();
    const QRectF box = row < 0 ? g.headerCellRect(col) : g.bodyCellRect(row, col);
    return canvas()->viewTransform().map(box.center() + corner).toPoint();
  }
  QeltTableEditor* editor() { return canvas()->findChild<QeltTableEditor*>(); }
  QString cellText(const QString& key) { return editor()->cellField(key)->toPlainText(); }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, static_cast<Qt::Key>(k), mods);
  }
  void type(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    hz::test::typeText(focus, text);
  }
  void openOnCell(int row, int col) {
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, drawnCell(row, col));
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->isVisible(); }, 2000));
  }
};

// One click on a cell opens the table on that cell: typing and pasting go into the cell, not
// into the topic; Tab and Shift+Tab move between cells.
TEST_F(TableKeysPage, AClickedCellTakesTypingPastingAndTab) {
  struct Case {
    int row, col;
    const char* focused;
    const char* after;  // the cell's text after typing "X" and pasting "瓣"
    const char* tab;       // the cell Tab moves to
    const char* backtab;   // and Shift+Tab from there
  } cases[] = {
      {1, 0, "cell_1_0", "主动脉瓣X瓣", "cell_1_1", "cell_1_0"},
      {-1, 1, "header_1", "杂音X瓣", "cell_0_0", "header_1"},
      {1, 1, "cell_1_1", "收缩期X瓣", "cell_1_1", "cell_1_0"},  // the last cell: Tab stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    ASSERT_NO_FATAL_FAILURE(openTable());
    const int children = static_cast<int>(node(QStringLiteral("a")).children.size());
    ASSERT_NO_FATAL_FAILURE(openOnCell(c.row, c.col));
    EXPECT_EQ(page->cards().editingAnnotationId(), "t1");
    EXPECT_EQ(editor()->state().focusedKey(), QString::fromUtf8(c.focused));
    EXPECT_EQ(QApplication::focusWidget(), editor()->cellField(QString::fromUtf8(c.focused)));
    type(QStringLiteral("X"));
    QGuiApplication::clipboard()->setText(QStringLiteral("瓣"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cellText(QString::fromUtf8(c.focused)), QString::fromUtf8(c.after));
    EXPECT_EQ(node(QStringLiteral("a")).text, "左心");
    EXPECT_EQ(static_cast<int>(node(QStringLiteral("a")).children.size()), children);
    key(Qt::Key_Tab);
    EXPECT_EQ(editor()->state().focusedKey(), QString::fromUtf8(c.tab));
    EXPECT_EQ(QApplication::focusWidget(), editor()->cellField(QString::fromUtf8(c.tab)));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor()->state().focusedKey(), QString::fromUtf8(c.backtab));
    for (const char* k : {"header_0", "header_1", "cell_0_0", "cell_0_1", "cell_1_0", "cell_1_1"})
      EXPECT_FALSE(cellText(QString::fromUtf8(k)).contains(QLatin1Char('\t'))) << k;
    TearDown();
  }
}

// Ctrl+Z in a cell takes back the last typing, merge or split and keeps the table open;
// Ctrl+Y puts it back.
TEST_F(TableKeysPage, CtrlZUndoesTheLastTypingMergeOrSplitInsideTheTable) {
  enum class Act { typing, merge, split };
  const struct Case {
    Act act;
    const char* name;
  } cases[] = {{Act::typing, "typing"}, {Act::merge, "merge"}, {Act::split, "split"}};
  auto selectColumn = [&] {
    // A drag from cell (0, 0) down to (1, 0).
    QTextEdit* from = editor()->cellField(QStringLiteral("cell_0_0"));
    QWidget* vp = from->viewport();
    const QPoint a = vp->mapFrom(editor(), editor()->cellRect(0, 0).center().toPoint());
    const QPoint b = vp->mapFrom(editor(), editor()->cellRect(1, 0).center().toPoint());
    QTest::mousePress(vp, Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), vp->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(openTable());
    ASSERT_NO_FATAL_FAILURE(openOnCell(0, 0));
    // Typing in another cell first (Tab selects its text, the typing replaces it): a step of
    // its own, kept by the undo below.
    key(Qt::Key_Tab);
    type(QStringLiteral("早"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    if (c.act == Act::split) {
      selectColumn();
      ASSERT_TRUE(editor()->runCommand(QStringLiteral("table_merge_cells")));
      ASSERT_EQ(storedTable().merges.size(), 1u);
    }
    const AnnotationTable before = page->canvas()->isEditingAnnotationTable()
                                       ? readAnnotationTable(editor()->currentJson()).table
                                       : storedTable();
    switch (c.act) {
      case Act::typing: type(QStringLiteral("Y")); break;
      case Act::merge:
        selectColumn();
        ASSERT_TRUE(editor()->runCommand(QStringLiteral("table_merge_cells")));
        break;
      case Act::split: ASSERT_TRUE(editor()->runCommand(QStringLiteral("table_split_cells"))); break;
    }
    const AnnotationTable done = readAnnotationTable(editor()->currentJson()).table;
    ASSERT_NE(done.toJsonText(), before.toJsonText());
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(page->cards().editingAnnotationId(), "t1");
    ASSERT_TRUE(editor());
    EXPECT_EQ(readAnnotationTable(editor()->currentJson()).table.toJsonText(), before.toJsonText());
    EXPECT_EQ(storedTable().merges, before.merges);
    EXPECT_EQ(storedTable().cell(0, 1), "早");
    EXPECT_EQ(canvas()->findChildren<QeltTableEditor*>().size(), 1);
    ASSERT_TRUE(QApplication::focusWidget());
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(readAnnotationTable(editor()->currentJson()).table.toJsonText(), done.toJsonText());
    EXPECT_EQ(page->cards().editingAnnotationId(), "t1");
    TearDown();
  }
}

// The title bar's 撤销 steps back inside the table being edited, not over the whole table.
TEST_F(TableKeysPage, TitleBarUndoStepsBackInsideTheTable) {
  ASSERT_NO_FATAL_FAILURE(openTable());
  ASSERT_TRUE(run("qelt_add_tesk_table", QStringLiteral("r")));
  ASSERT_TRUE(editor());
  const QString id = page->cards().editingAnnotationId();
  ASSERT_FALSE(id.isEmpty());
  editor()->cellField(QStringLiteral("cell_0_1"))->setFocus();
  type(QStringLiteral("A"));
  key(Qt::Key_Tab);
  type(QStringLiteral("B"));
  QAbstractButton* undo = page->frame().undoButton();
  ASSERT_TRUE(undo && undo->isEnabled());
  QTest::mouseClick(undo, Qt::LeftButton);
  ASSERT_EQ(page->cards().editingAnnotationId(), id);
  EXPECT_EQ(cellText(QStringLiteral("cell_0_1")), "A");
  EXPECT_EQ(cellText(QStringLiteral("cell_0_2")), "");
  QTest::mouseClick(undo, Qt::LeftButton);
  ASSERT_EQ(page->cards().editingAnnotationId(), id);
  EXPECT_EQ(cellText(QStringLiteral("cell_0_1")), "");
  ASSERT_EQ(node(QStringLiteral("r")).qeltAnnotations.size(), 1u);
  // Past the table's own steps the editing ends, and the step before goes: the new table.
  QTest::mouseClick(undo, Qt::LeftButton);
  EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
  EXPECT_TRUE(node(QStringLiteral("r")).qeltAnnotations.empty());
}

// However the editing of a table ends, its editor goes and the ribbon leaves the table tab.
TEST_F(TableKeysPage, EndingATableLeavesNoEditorAndNoTableTab) {
  enum class End { removeTable, escape, clickOutside, undoPastStart };
  const struct Case {
    End end;
    const char* name;
    bool tableStays;
  } cases[] = {{End::removeTable, "删除表格", false},
               {End::escape, "Escape", true},
               {End::clickOutside, "a click on the canvas", true},
               {End::undoPastStart, "undo past the start", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(openTable());
    ASSERT_TRUE(page->ribbonPart().ribbon());
    const int tabBefore = page->ribbonPart().ribbon()->currentTab();
    page->cards().startEditingAnnotation(QStringLiteral("a"), QStringLiteral("t1"));
    ASSERT_TRUE(editor());
    editor()->cellField(QStringLiteral("cell_0_0"))->setFocus();
    editor()->cellField(QStringLiteral("cell_0_0"))->moveCursor(QTextCursor::End);
    ASSERT_EQ(page->ribbonPart().ribbon()->currentTab(), static_cast<int>(RibbonTab::tableEdit));
    type(QStringLiteral("Z"));
    switch (c.end) {
      case End::removeTable: ASSERT_TRUE(editor()->runCommand(QStringLiteral("table_delete"))); break;
      case End::escape: key(Qt::Key_Escape); break;
      case End::clickOutside: QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(5, canvas()->height() - 5)); break;
      case End::undoPastStart:
        key(Qt::Key_Z, Qt::ControlModifier);
        key(Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    EXPECT_TRUE(waitUntil([&] { return canvas()->findChildren<QeltTableEditor*>().isEmpty(); }, 2000));
    EXPECT_TRUE(page->cards().editingAnnotationId().isEmpty());
    EXPECT_EQ(page->ribbonPart().ribbon()->currentTab(), tabBefore);
    bool held = false;
    for (const QeltAnnotation& x : node(QStringLiteral("a")).qeltAnnotations) held = held || x.id == "t1";
    EXPECT_EQ(held, c.tableStays);
    if (c.end == End::removeTable) {
      // The typing was kept as a step first: undo brings the table back with it.
      page->undo();
      EXPECT_EQ(storedTable().cell(0, 0), "二尖瓣Z");
    }
    TearDown();
  }
}

}  // namespace
