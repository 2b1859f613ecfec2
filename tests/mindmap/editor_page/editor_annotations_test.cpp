// Study annotation cards on the editor page, driven as a user drives them: the add commands,
// a double click into a card, typing, undo, the card menu, a card dragged to another topic.
// Each document change is one undo step; a read-only page changes nothing.
#include "cards_page.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "mindmap/widgets/menu_driver.h"

#include <QSignalSpy>
#include <QTest>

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
    EXPECT_EQ(page->editingAnnotationId(), c.editsText || c.table ? added.id : QString()) << c.command;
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
  EXPECT_EQ(page->editingAnnotationId(), node("a").qeltAnnotations[0].id);
  EXPECT_EQ(steps(), before);
}

TEST_F(CardsPage, AnEmptyNewCardGoesWhenItsEditingEndsWithoutAStepOfItsOwn) {
  open();
  ASSERT_TRUE(run("qelt_add_kivrel", QStringLiteral("b")));
  const int afterAdd = steps();
  ASSERT_EQ(node("b").qeltAnnotations.size(), 1u);
  // Only bold marks around spaces: nothing shows.
  QTest::keyClicks(canvas()->annotationEditor(), QStringLiteral("  "));
  page->finishEditingAnnotation();
  EXPECT_TRUE(node("b").qeltAnnotations.empty());
  EXPECT_EQ(steps(), afterAdd + 1);  // the typed spaces changed the text: that step
  // Left untouched, the card goes with no step at all.
  ASSERT_TRUE(run("qelt_add_kivrel", QStringLiteral("b")));
  const int again = steps();
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(20, canvas()->height() - 120));
  EXPECT_TRUE(page->editingAnnotationId().isEmpty());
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
  EXPECT_EQ(page->editingAnnotationId(), id);
  EXPECT_EQ(node("b").qeltAnnotations[0].content, "");
  // Past its start: the editing ends (the emptied card goes) and the add is undone.
  QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(page->editingAnnotationId().isEmpty());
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
  EXPECT_EQ(page->focusedAnnotationId(QStringLiteral("a")), "v1");
  EXPECT_TRUE(page->editingAnnotationId().isEmpty());
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, cardAt("a", "v1"));
  EXPECT_EQ(page->editingAnnotationId(), "v1");
  QTest::keyClick(canvas()->annotationEditor(), Qt::Key_Escape);
  EXPECT_TRUE(page->editingAnnotationId().isEmpty());

  QTest::mouseClick(canvas(), Qt::RightButton, {}, cardAt("a", "v1"));
  MindMapContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = page->openMenu()) != nullptr; }, 2000));
  QStringList labels;
  for (const MindMapMenuItem& i : menu->entriesAt(0)) labels << i.label.value_or(QString());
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
  page->removeAnnotation(QStringLiteral("r"), QStringLiteral("c1"));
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
  ASSERT_TRUE(waitUntil([&] { return page->openMenu() != nullptr; }, 2000));
  delete page->openMenu();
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
  using hz::mindmap::test::menuLabels;
  using hz::mindmap::test::tapMenuPath;
  open();
  auto menuOn = [&](const QString& id) {
    QTest::mouseClick(canvas(), Qt::RightButton, {}, topicAt(id));
    MindMapContextMenu* m = nullptr;
    waitUntil([&] { return (m = page->openMenu()) != nullptr; }, 2000);
    return m;
  };
  const QString study = QStringLiteral("智能学习标注");

  MindMapContextMenu* m = menuOn(QStringLiteral("b"));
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
  page->addAnnotation(QStringLiteral("b"), QeltType::vok);
  page->finishEditingAnnotation(true);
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

TEST_F(CardsPage, AReadOnlyPageChangesNoCard) {
  open(true);
  const QByteArray before = page->currentText();
  EXPECT_FALSE(page->commands().isEnabled(QStringLiteral("qelt_add_vok")));
  page->addAnnotation(QStringLiteral("b"), QeltType::vok);
  page->startEditingAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, cardAt("a", "v1"));
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, cardAt("a", "v1"));
  EXPECT_TRUE(page->editingAnnotationId().isEmpty());
  QTest::mouseClick(canvas(), Qt::RightButton, {}, cardAt("a", "v1"));
  QTest::qWait(50);
  EXPECT_EQ(page->openMenu(), nullptr);
  page->removeAnnotation(QStringLiteral("a"), QStringLiteral("v1"));
  page->setCanvasGridStyle(2);
  EXPECT_EQ(page->currentText(), before);
}

TEST_F(CardsPage, CanvasSettingsMarkTheDocumentChangedWithoutAStep) {
  open();
  struct Case {
    std::function<void(RavelMindMapEditor&)> change;
  };
  const Case cases[] = {{[](RavelMindMapEditor& p) { p.setCanvasGridStyle(2); }},
                        {[](RavelMindMapEditor& p) { p.setCanvasColor(0xFF112233); }},
                        {[](RavelMindMapEditor& p) { p.setRainbowBranches(true); }}};
  for (const Case& c : cases) {
    page->state().markSaved();
    ASSERT_FALSE(page->isModified());
    const int before = steps();
    c.change(*page);
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(steps(), before);
  }
}

}  // namespace
