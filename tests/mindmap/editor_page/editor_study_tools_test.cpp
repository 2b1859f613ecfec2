// The learning tab's study tools hand the map to the study areas: AI 出题 the outline of the
// main tree, 生成复习闪卡 the tree and the cards of the map's own rules, 我的题库 the map's titles,
// whose new-set action starts AI 出题 again. The map's ink, free topics and sub-maps stay out.
// The capsule over the canvas shows how a question run goes.
#include "base/json.h"
#include "mindmap/page_modules/map_menus.h"
#include "support/window_registry.h"
#include "kit/kit_test_host.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/page_modules/quiz_run_capsule.h"
#include "mindmap/page_modules/map_ribbon_part.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/panels_ui/node_text_context_menu.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/ribbon_toolbar_button.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "seams/ui/map_study_seams.h"
#include "support/test_env.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::mindmap;
using hz::test::waitUntil;

namespace {

// 心脏 with 左心 (左心房) and 右心; a free topic, an ink stroke and a sub-map beside it.
const QString kStudyMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[)"
    R"({"id":"a","text":"左心","content":"体循环","children":[{"id":"a1","text":"左心房"}]},{"id":"b","text":"右心"}]},)"
    R"("floatingNodes":[{"id":"f","text":"附注","x":600,"y":400}],)"
    R"("drawingStrokes":[{"points":[[1,2],[3,4]],"color":4278190080,"width":2}],)"
    R"("subMaps":{"sub1":"{\"rootNode\":{\"id\":\"s\",\"text\":\"推导子图\"}}"},"title":"心脏"})");

// What the editor handed over, call by call.
class RecordedStudy : public seams::MapStudySeam {
 public:
  base::Task<> generateQuestions(QWidget* context, seams::MapStudyTarget map, QString outline,
                                 seams::QuestionRunEvents runEvents) override {
    calls << QStringLiteral("questions");
    events = std::move(runEvents);
    contexts << context;
    targets.push_back(map);
    outlines << outline;
    co_return;
  }
  void showQuizHistory(QWidget* context, seams::MapStudyTarget map, std::function<void()> onGenerateNew) override {
    calls << QStringLiteral("history");
    contexts << context;
    targets.push_back(map);
    newSet = std::move(onGenerateNew);
  }
  base::Task<> generateFlashcards(QWidget* context, seams::MapStudyTarget map, QString mapJson, base::Json localCards) override {
    calls << QStringLiteral("cards");
    contexts << context;
    targets.push_back(map);
    mapTexts << mapJson;
    cards = std::move(localCards);
    co_return;
  }

  QStringList calls;
  QList<QWidget*> contexts;
  std::vector<seams::MapStudyTarget> targets;
  QStringList outlines;
  QStringList mapTexts;
  base::Json cards;
  std::function<void()> newSet;
  seams::QuestionRunEvents events;
};

struct StudyPage {
  StudyPage() {
    seams::MindMapEditorParams p;
    p.title = QStringLiteral("心脏");
    p.content = kStudyMap;
    p.bookTitle = QStringLiteral("内科");
    p.chapterTitle = QStringLiteral("循环");
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    s.study = &study;
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    QTest::qWait(60);
    QWidget* tab = page->ribbonPart().ribbon()->tabWidget(QStringLiteral("学习"));
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QCoreApplication::processEvents();
  }
  bool click(const QString& label) {
    hz::kit::RibbonToolbarButton* b = page->ribbonPart().ribbon()->button(label);
    if (!b || !b->isEnabledButton()) return false;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->mainZone().center());
    return true;
  }

  RecordedStudy study;
  QStringList toasts;
  kit::test::Host host{false, QSize(1280, 760)};
  std::unique_ptr<RavelMindMapEditor> page;
};

}  // namespace

TEST(EditorStudyTools, TheLearningTabsToolsHandTheMapOver) {
  struct Case {
    const char* button;
    const char* call;
  };
  const Case cases[] = {{"AI 出题", "questions"}, {"生成复习闪卡", "cards"}, {"我的题库", "history"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    StudyPage s;
    ASSERT_TRUE(s.click(QString::fromUtf8(c.button)));
    ASSERT_TRUE(waitUntil([&] { return !s.study.calls.isEmpty(); }, 1500));
    EXPECT_EQ(s.study.calls, QStringList{QString::fromUtf8(c.call)});
    EXPECT_EQ(s.study.contexts.value(0), s.page.get());
    ASSERT_EQ(s.study.targets.size(), 1u);
    EXPECT_EQ(s.study.targets[0].title, QStringLiteral("心脏"));
    EXPECT_EQ(s.study.targets[0].bookTitle, QStringLiteral("内科"));
    EXPECT_EQ(s.study.targets[0].chapterTitle, QStringLiteral("循环"));
    EXPECT_TRUE(s.toasts.isEmpty());
  }
}

TEST(EditorStudyTools, WhatTheToolsAreGiven) {
  StudyPage s;
  ASSERT_TRUE(s.click(QStringLiteral("AI 出题")));
  ASSERT_TRUE(s.click(QStringLiteral("生成复习闪卡")));
  ASSERT_TRUE(waitUntil([&] { return s.study.calls.size() == 2; }, 1500));
  // The outline: the main tree only.
  EXPECT_EQ(s.study.outlines.value(0), QStringLiteral("# 心脏\n\n## 左心\n\n体循环\n\n### 左心房\n\n## 右心\n"));
  // The tree for the AI, without the free topic; the cards of the map's own rules.
  const auto tree = base::parseJson(s.study.mapTexts.value(0));
  ASSERT_TRUE(tree && tree->is_object());
  EXPECT_EQ((*tree)["text"], "心脏");
  EXPECT_FALSE(s.study.mapTexts.value(0).contains(QStringLiteral("附注")));
  EXPECT_FALSE(s.study.mapTexts.value(0).contains(QStringLiteral("推导子图")));
  ASSERT_TRUE(s.study.cards.is_array());
  QStringList fronts;
  for (const base::Json& card : s.study.cards) fronts << base::jsonString(card, "front");
  EXPECT_EQ(fronts, (QStringList{QStringLiteral("请问「心脏」主要包含哪些方面/要点？"),
                                 QStringLiteral("【心脏】请问「左心」主要包含哪些方面/要点？")}));
}

TEST(EditorStudyTools, TheHistorysNewSetStartsQuestionsAgain) {
  StudyPage s;
  ASSERT_TRUE(s.click(QStringLiteral("我的题库")));
  ASSERT_TRUE(s.study.newSet);
  s.study.newSet();
  ASSERT_TRUE(waitUntil([&] { return s.study.calls.size() == 2; }, 1500));
  EXPECT_EQ(s.study.calls, (QStringList{QStringLiteral("history"), QStringLiteral("questions")}));
  // Called after the page has gone, it starts nothing.
  std::function<void()> late = s.study.newSet;
  s.page.reset();
  late();
  EXPECT_EQ(s.study.calls.size(), 2);
}

// The capsule over the canvas follows the run: progress, ready (a tap practises, the close
// button does not), hidden in zen mode and after a failure.
TEST(EditorStudyTools, TheCapsuleFollowsTheRun) {
  StudyPage s;
  ASSERT_TRUE(s.click(QStringLiteral("AI 出题")));
  ASSERT_TRUE(waitUntil([&] { return s.study.events.started != nullptr; }, 1500));
  EXPECT_EQ(s.page->findChild<QuizRunCapsule*>(), nullptr);
  int practised = 0;
  auto practise = [&] { ++practised; };

  s.study.events.started(QStringLiteral("单选题"));
  auto* capsule = s.page->findChild<QuizRunCapsule*>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_TRUE(capsule->isVisible());
  EXPECT_EQ(capsule->titleLabel()->text(), QStringLiteral("「心脏」AI 命制单选题中..."));
  EXPECT_EQ(capsule->chipLabel()->text(), QStringLiteral("生成中..."));
  EXPECT_EQ(capsule->y(), 16);
  EXPECT_LE(capsule->width(), 580);
  QTest::mouseClick(capsule, Qt::LeftButton);
  EXPECT_TRUE(capsule->isVisible()) << "a run under way does not react to taps";

  s.study.events.finished(QStringLiteral("单选题"), 3, practise);
  EXPECT_EQ(capsule->titleLabel()->text(), QStringLiteral("「心脏」练习题已生成完毕"));
  EXPECT_EQ(capsule->lineLabel()->text(), QStringLiteral("已成功命制 3 道单选题，点击立即练习"));
  QTest::mouseClick(capsule, Qt::LeftButton);
  EXPECT_EQ(practised, 1);
  EXPECT_FALSE(capsule->isVisible());

  s.study.events.finished(QStringLiteral("多选题"), 2, practise);
  ASSERT_TRUE(capsule->isVisible());
  QTest::mouseClick(capsule->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(capsule->isVisible());
  EXPECT_EQ(practised, 1);

  // Zen mode hides it and keeps its state; a failed run removes it.
  s.study.events.started(QStringLiteral("病例分析题"));
  s.page->frame().setZenMode(true);
  EXPECT_FALSE(capsule->isVisible());
  s.page->frame().setZenMode(false);
  EXPECT_TRUE(capsule->isVisible());
  s.study.events.failed();
  EXPECT_FALSE(capsule->isVisible());
}

// The topic text menu's card entry makes cards of the whole map, as the ribbon's button does.
TEST(EditorStudyTools, TheTextMenusCardEntryRunsTheCardTool) {
  StudyPage s;
  s.page->startEditing(QStringLiteral("a"));
  NodeTextEditor* editor = s.page->canvas()->editor();
  ASSERT_NE(editor, nullptr);
  s.page->canvas()->textController().setSelection(richtext::TextSelection{0, 1});
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(editor->viewport(), &menuEvent);
  hz::kit::ContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = s.page->menus().openMenu()) != nullptr && kit::test::routeOpen(menu); }));
  const QList<hz::kit::ContextMenuItem> items = menu->entriesAt(0);
  int entry = -1;
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].label == QStringLiteral("将选中考点制成复习闪卡")) entry = i;
  }
  ASSERT_GE(entry, 0);
  QWidget* row = menu->panels().value(0)->row(entry);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  ASSERT_TRUE(waitUntil([&] { return !s.study.calls.isEmpty(); }, 1500));
  EXPECT_EQ(s.study.calls, QStringList{QStringLiteral("cards")});
  ASSERT_TRUE(s.study.cards.is_array());
  EXPECT_EQ(s.study.cards.size(), 2u);
}
