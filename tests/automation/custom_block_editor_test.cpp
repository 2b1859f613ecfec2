// The custom block editor driven offscreen: how it opens a block, what it saves, the AI's
// draft filling the form, placeholders, the preview of the sources and the trial run, and the
// side operations held back while one runs.
#include "automation/automation_fixture.h"
#include "automation/ui/custom_block_editor.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/widget_style.h"
#include "kit/core/kit_style.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_route.h"
#include "support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::automation::test {
namespace {

// A signal keeps no memory of past emits, so open() must fire while the held AI call is already
// waiting on it. An emit before that wait would be lost and the call would stay suspended.
class Gate : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void open();
};

// Toasts and dialogs are recorded instead of shown, so a test reads them back as plain lists.
// googletest builds a new fixture for each test, so nothing recorded in one test reaches the next.
// Editors get raw pointers to the engine and the store, so an editor has to be destroyed before
// the fixture.
class BlockEditor : public EngineFixture, public ::testing::Test {
 protected:
  QStringList toasts;
  // Taken from the front, one for each AI call. When the list has run out the AI answers with an
  // empty string, which the trial run reports as a failure.
  QStringList replies;
  int aiCalls = 0;
  // Read after the call has been counted, so a call that hangs on the gate already shows in
  // aiCalls.
  bool hold = false;
  Gate gate;
  // Holds the label texts as copies, because the content widget they came from is deleted as soon
  // as the dialog has been recorded.
  struct Shown {
    QString title;
    QStringList texts;
  };
  std::vector<Shown> dialogs;
  std::unique_ptr<WorkflowEngine> engine;
  std::unique_ptr<CustomBlockService> store;

  void SetUp() override {
    // The coroutine reaches the fixture through the closure's captured this, so the closure has to
    // stay alive while a held call is suspended.
    AiCaller ai = [this](QString, std::optional<QString>) -> base::Task<QString> {
      ++aiCalls;
      if (hold) {
        auto opened = base::nextSignal(&gate, &Gate::open);
        co_await std::move(opened);
      }
      // takeFirst() must not run on an empty list, hence the check. The reply is picked after the
      // gate opens, so it may still be queued while the call is held.
      co_return replies.isEmpty() ? QString() : replies.takeFirst();
    };
    // Gives exactly count questions with distinct texts, the title followed by 0, 1, 2 and so on.
    // Unlike the text AI it neither uses up a reply nor raises aiCalls.
    QuizCaller quiz = [](QString, int count, QString, QString title) -> base::Task<std::vector<Json>> {
      std::vector<Json> out;
      for (int i = 0; i < count; ++i)
        out.push_back(Json{{"question", toStd(title + QString::number(i))},
                           {"options", Json::array({Json{{"label", "A"}, {"text", "甲"}}, Json{{"label", "B"}, {"text", "乙"}}})},
                           {"answer", "A"}});
      co_return out;
    };
    engine = std::make_unique<WorkflowEngine>(services(ai, quiz));
    store = std::make_unique<CustomBlockService>(*prefs);
    store->init();
    // One wrong answer of 内科学, a minute old on the fixture's clock. The preview and the trial run
    // below count it as "1 道".
    stores.wrong.push_back({FixtureStores::question("w1", "内科学", "心力衰竭"), clock.toMSecsSinceEpoch() - 60000});
  }

  // Makes a new set for each editor. The closures capture the fixture, and the toast and dialog
  // lists are shared by the editors of one test, so checks on toasts.last() depend on the order of
  // the calls.
  ui::CustomBlockEditor::Deps deps() {
    ui::CustomBlockEditor::Deps d;
    d.engine = engine.get();
    d.store = store.get();
    // A fixed time makes the results exact: it becomes the tail of a new block's id and the value
    // of updatedAt.
    d.nowMillis = [] { return qint64(1765000000123); };
    d.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    // Takes over the content widget: the label texts are read first, then the widget is deleted,
    // and no window opens. findChildren() searches nested children too, so labels inside rows or
    // cards are recorded as well.
    d.showDialog = [this](QWidget*, const QString& title, QWidget* content) {
      Shown s{title, {}};
      for (QLabel* l : content->findChildren<QLabel*>()) s.texts << l->text();
      dialogs.push_back(s);
      delete content;
    };
    return d;
  }

  // The id and the type say learning whatever category is passed. That lets a test give the block
  // another category and see that the id does not follow it.
  static WorkflowNode stored(Json params, WorkflowNodeCategory category = WorkflowNodeCategory::learning) {
    WorkflowNode n;
    n.id = QStringLiteral("custom_learning_17");
    n.type = QStringLiteral("custom_learning_17");
    n.name = QStringLiteral("旧块");
    n.category = category;
    n.params = std::move(params);
    return n;
  }
};

TEST_F(BlockEditor, OpensABlockAsItWasStored) {
  struct Case {
    const char* what;
    // Without a value the editor opens for a new block; with one it edits that block.
    std::optional<WorkflowNode> block;
    std::optional<WorkflowNodeCategory> category;
    QString title;
    WorkflowNodeCategory shownCategory;
    QStringList slots;
    QString subject;
    int count;
    QString output;
  };
  // The sources a new block starts with. A stored block without capabilitySlots starts with none
  // instead, as the empty lists in the stored cases show.
  const QStringList fresh{"bind_mistakes", "bind_textbook"};
  // The form does not show the trigger category: it becomes learning, both from the filter and
  // from a stored block, and a stored block's own category wins over the filter. Counts 7 and
  // "7.5" open as 5, while 10.0 counts as 10. The subject 全部科目 opens as 医学综合, and the key
  // bind_handwritten is shown as bind_notes_annotation.
  const Case cases[] = {
      {"new", std::nullopt, std::nullopt, "新建自定义组块", WorkflowNodeCategory::learning, fresh, "医学综合", 5, "text"},
      {"new from the trigger filter", std::nullopt, WorkflowNodeCategory::trigger, "新建自定义组块", WorkflowNodeCategory::learning,
       fresh, "医学综合", 5, "text"},
      {"new from the output filter", std::nullopt, WorkflowNodeCategory::output, "新建自定义组块", WorkflowNodeCategory::output,
       fresh, "医学综合", 5, "text"},
      {"a trigger block", stored(Json{{"count", 15}, {"subject", "内科学"}, {"outputMode", "quiz"}}, WorkflowNodeCategory::trigger),
       WorkflowNodeCategory::output, "编辑自定义组块", WorkflowNodeCategory::learning, {}, "内科学", 15, "quiz"},
      {"count 7", stored(Json{{"count", 7}, {"subject", "全部科目"}}), std::nullopt, "编辑自定义组块",
       WorkflowNodeCategory::learning, {}, "医学综合", 5, "text"},
      {"count 7.5", stored(Json{{"count", "7.5"}}), std::nullopt, "编辑自定义组块", WorkflowNodeCategory::learning, {}, "医学综合", 5, "text"},
      {"count 10.0", stored(Json{{"count", 10.0}, {"capabilitySlots", Json::array({"bind_handwritten", "bind_chat"})}}),
       std::nullopt, "编辑自定义组块", WorkflowNodeCategory::learning, {"bind_notes_annotation", "bind_chat"}, "医学综合", 5, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::CustomBlockEditor editor(c.block, c.category, deps());
    EXPECT_EQ(editor.title(), c.title);
    EXPECT_EQ(editor.category(), c.shownCategory);
    EXPECT_EQ(editor.slots(), c.slots);
    EXPECT_EQ(editor.subject(), c.subject);
    EXPECT_EQ(editor.count(), c.count);
    EXPECT_EQ(editor.outputMode(), c.output);
    // No case stores a notify key, so this checks that the switch is off by default for new and
    // stored blocks alike.
    EXPECT_FALSE(editor.notify());
  }
  ui::CustomBlockEditor newEditor(std::nullopt, std::nullopt, deps());
  EXPECT_EQ(newEditor.iconName(), QStringLiteral("smart_toy"));
  EXPECT_TRUE(newEditor.nameField()->text().isEmpty());
  // One line for each chosen source, in the order of the slots, joined by a line break.
  EXPECT_EQ(newEditor.summaryText(), QStringLiteral("我的错题：错题本里答错的题（题库与各训练模块），带正确答案和解析\n课本：在教材里搜和主题相关的段落"));
}

TEST_F(BlockEditor, SavesTheFormIntoTheLibrary) {
  std::vector<WorkflowNode> saved;
  {
    // The scope destroys the editor before the checks, so what they read comes from the signal and
    // the store and not from a living form.
    ui::CustomBlockEditor editor(std::nullopt, std::nullopt, deps());
    QObject::connect(&editor, &ui::CustomBlockEditor::saved, [&](const WorkflowNode& n) { saved.push_back(n); });
    // Name and instruction are both missing here, yet one toast appears: the name is checked first
    // and ends the save. With a name set, the next save gets as far as the instruction.
    hz::test::awaitTask(editor.save());
    editor.nameField()->setText(QStringLiteral("  易错点  "));
    hz::test::awaitTask(editor.save());
    EXPECT_EQ(toasts, (QStringList{"请输入组块名称", "请填写给 AI 的指令"}));
    EXPECT_TRUE(saved.empty());
    editor.instructionField()->setPlainText(QStringLiteral(" 整理{数量}条 "));
    editor.setCategory(WorkflowNodeCategory::logic);
    // A newly chosen source goes after the two default ones, which makes three, the number the
    // description names.
    editor.toggleSlot(QStringLiteral("bind_chat"));
    editor.setCount(10);
    editor.setNotify(true);
    hz::test::awaitTask(editor.save());
  }
  ASSERT_EQ(saved.size(), 1u);
  const WorkflowNode& n = saved[0];
  // The id is made of custom_, the category at the time of saving and the fixed clock value. The
  // type of a new block is the same string.
  EXPECT_EQ(n.id, QStringLiteral("custom_logic_1765000000123"));
  EXPECT_EQ(n.type, n.id);
  EXPECT_EQ(n.name, QStringLiteral("易错点"));
  EXPECT_EQ(n.description, QStringLiteral("读取 3 项资料后按指令生成"));
  // The instruction is trimmed but keeps {数量} unreplaced although the count is 10. The number is
  // put in when the block runs, so a later change of the count still takes effect. An empty topic
  // is written as an empty string and not left out.
  EXPECT_EQ(n.params, Json::parse(R"({"isCustom":true,"iconName":"smart_toy","promptTemplate":"整理{数量}条","topic":"",
      "capabilitySlots":["bind_mistakes","bind_textbook","bind_chat"],"subject":"医学综合","count":10,"outputMode":"text",
      "notify":true,"updatedAt":1765000000123})"));
  EXPECT_EQ(toasts.last(), QStringLiteral("自定义组块已保存"));
  ASSERT_EQ(store->blocks().size(), 1u);
  EXPECT_EQ(store->blocks()[0], n);

  // Editing keeps the id, the type and keys the form does not show; an unknown icon stays.
  saved.clear();
  WorkflowNode old = stored(Json{{"createdAt", 5}, {"aiGenerated", true}, {"iconName", "rocket"}, {"promptTemplate", "x"}});
  {
    ui::CustomBlockEditor editor(old, std::nullopt, deps());
    QObject::connect(&editor, &ui::CustomBlockEditor::saved, [&](const WorkflowNode& n) { saved.push_back(n); });
    editor.setCategory(WorkflowNodeCategory::output);
    // Toggling twice has to return to no sources, and the description saved below is then the one
    // for a block without sources.
    editor.toggleSlot(QStringLiteral("bind_mistakes"));
    EXPECT_TRUE(editor.slots().contains(QStringLiteral("bind_mistakes")));
    editor.toggleSlot(QStringLiteral("bind_mistakes"));
    EXPECT_TRUE(editor.slots().isEmpty());
    hz::test::awaitTask(editor.save());
  }
  ASSERT_EQ(saved.size(), 1u);
  // The category changed from learning to output, but the id still says learning. A new id would
  // turn the edit into a second block.
  EXPECT_EQ(saved[0].id, old.id);
  EXPECT_EQ(saved[0].type, old.type);
  EXPECT_EQ(saved[0].category, WorkflowNodeCategory::output);
  EXPECT_EQ(saved[0].description, QStringLiteral("按指令生成内容"));
  EXPECT_EQ(saved[0].params["createdAt"], 5);
  EXPECT_EQ(saved[0].params["aiGenerated"], true);
  EXPECT_EQ(saved[0].params["iconName"], "rocket");
  // This block was not in the library before, so saving it adds a second one beside the block from
  // the first half.
  EXPECT_EQ(store->blocks().size(), 2u);

  // A save the library refuses is said, and the dialog stays.
  saved.clear();
  WorkflowNode foreign = old;
  // Name and instruction come from the old block and are filled in, so the save passes the form's
  // own checks and is refused by the library.
  foreign.type = QStringLiteral("output_notification");
  ui::CustomBlockEditor editor(foreign, std::nullopt, deps());
  QObject::connect(&editor, &ui::CustomBlockEditor::saved, [&](const WorkflowNode& n) { saved.push_back(n); });
  hz::test::awaitTask(editor.save());
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(toasts.last(), QStringLiteral("自定义组块保存失败，请重试"));
}

// The editor stands on its own card in either theme: the glass dialog draws only the
// barrier, so without it the page behind showed through the form.
TEST_F(BlockEditor, DrawsItsCardInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QWidget host;
    // The theme is set on the host before the editor is made as its child, so the editor is built
    // under the theme being tested.
    hz::kit::setThemeIsDark(&host, dark);
    auto* editor = new ui::CustomBlockEditor(std::nullopt, std::nullopt, deps(), &host);
    editor->resize(600, 700);
    host.resize(600, 700);
    QImage shot(host.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::magenta);  // what lies behind the dialog
    // DrawWindowBackground is left out, so Qt does not fill the widget's background by itself.
    // Magenta stays wherever the editor paints nothing, which is what the count below relies on.
    editor->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor card = hz::kit::styleFor(editor).colors.card;
    // Every fourth pixel in both directions is sampled: 150 by 175, or 26250 points. More than
    // 6562 of them must have exactly the card's colour, and fewer than 40 may still be magenta.
    int onCard = 0, behind = 0;
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4) {
        const QColor c = shot.pixelColor(x, y);
        onCard += c == card;
        behind += c == QColor(Qt::magenta);
      }
    EXPECT_GT(onCard, (shot.width() / 4) * (shot.height() / 4) / 4) << "the card shows";
    EXPECT_LT(behind, 40) << "only the rounded corners let what is behind show";
  }
}

// In an 840-px window the editor's card stays inside the window and scrolls inside; the
// example sentences wrap instead of being cut.
TEST_F(BlockEditor, FitsAnEightHundredFortyPixelWindowAndCutsNoExample) {
  // The 840 is the height; the width is 900.
  hz::kit::test::Host host(false, QSize(900, 840));
  // The dialog runs as a task that ends when its route closes. The host is declared first and so
  // is destroyed after the task, whose dialog lives inside it.
  hz::kit::test::Running<std::optional<WorkflowNode>> shown(ui::showCustomBlockEditorDialog(&host, deps(), std::nullopt, std::nullopt));
  ui::CustomBlockEditor* editor = nullptr;
  ASSERT_TRUE(hz::test::waitUntil([&] { return (editor = host.findChild<ui::CustomBlockEditor*>()) != nullptr; }));
  // Positions are read once the route is open, so the card is measured at its final place.
  ASSERT_TRUE(hz::kit::test::routeOpen(hz::kit::GlassRoute::topRoute(&host)));
  QWidget* card = editor;
  // When the editor is the content of a scroll area it may be taller than the window, and then the
  // area is what has to fit. The test on area->widget() skips an outer scroll area that holds
  // something else.
  for (QWidget* w = editor->parentWidget(); w && w != &host; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() == editor) card = area;
  const QRect onScreen(card->mapTo(&host, QPoint()), card->size());
  EXPECT_TRUE(QRect(QPoint(), host.size()).contains(onScreen)) << "the dialog lies inside the window";
  const auto presets = editor->findChildren<QPushButton*>(QStringLiteral("editorPreset"));
  ASSERT_EQ(presets.size(), 3);
  for (QPushButton* b : presets) {
    // A button narrower than its size hint would cut its sentence. The next check catches the
    // other way to lose text, a button of full width that runs past the editor's edge.
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
    EXPECT_TRUE(editor->rect().contains(QRect(b->mapTo(editor, QPoint()), b->size()))) << b->text().toStdString();
  }
  // Closing the route lets the dialog's task finish. Waiting for it here keeps the task from still
  // running when the host is destroyed.
  hz::kit::GlassRoute::topRoute(&host)->close();
  ASSERT_TRUE(shown.wait());
}

TEST_F(BlockEditor, TheAisDraftFillsTheForm) {
  ui::CustomBlockEditor editor(std::nullopt, std::nullopt, deps());
  // Subject, notice and icon are not part of the draft. They get values other than the defaults
  // here, so the checks after the loop can tell whether a draft resets them.
  editor.setSubject(QStringLiteral("儿科学"));
  editor.setNotify(true);
  editor.setIconName(QStringLiteral("bolt"));
  hz::test::awaitTask(editor.generate(QStringLiteral("   ")));
  EXPECT_EQ(toasts.last(), QStringLiteral("先说说你想让这个组块做什么"));
  EXPECT_EQ(aiCalls, 0);

  // The count in a draft moves to the nearest choice of the form. 8 is two away from 10 and three
  // from 5, so it becomes 10; 4 lies midway between 3 and 5 and takes the lower; 1 rises to 3.
  const std::pair<int, int> counts[] = {{4, 3}, {8, 10}, {12, 10}, {18, 20}, {20, 20}, {1, 3}};
  for (const auto& [given, shown] : counts) {
    // The empty slots list is a choice and not a gap: it clears the two sources a new block starts
    // with.
    replies << QStringLiteral(R"({"name":"易错点","instruction":"整理","count":%1,"slots":[],"category":"output","output":"quiz","topic":"休克"})")
                   .arg(given);
    hz::test::awaitTask(editor.generate(QStringLiteral("整理易错点")));
    EXPECT_EQ(editor.count(), shown) << given;
  }
  EXPECT_EQ(toasts.last(), QStringLiteral("已按你的描述填好，可以继续修改"));
  EXPECT_EQ(editor.nameField()->text(), QStringLiteral("易错点"));
  EXPECT_EQ(editor.instructionField()->toPlainText(), QStringLiteral("整理"));
  EXPECT_EQ(editor.topicField()->text(), QStringLiteral("休克"));
  EXPECT_EQ(editor.category(), WorkflowNodeCategory::output);
  EXPECT_TRUE(editor.slots().isEmpty());
  EXPECT_EQ(editor.outputMode(), QStringLiteral("quiz"));
  EXPECT_EQ(editor.subject(), QStringLiteral("儿科学"));
  EXPECT_TRUE(editor.notify());
  EXPECT_EQ(editor.iconName(), QStringLiteral("bolt"));

  // A reply without any configuration changes nothing: the name from the last good draft is still
  // in the field.
  replies << QStringLiteral("没有配置");
  hz::test::awaitTask(editor.generate(QStringLiteral("随便")));
  EXPECT_EQ(toasts.last(), QStringLiteral("AI 没能生成配置，请换个说法或手动填写"));
  EXPECT_EQ(editor.nameField()->text(), QStringLiteral("易错点"));
}

TEST_F(BlockEditor, OneSideOperationAtATime) {
  ui::CustomBlockEditor editor(std::nullopt, std::nullopt, deps());
  editor.show();
  hold = true;
  replies << QStringLiteral(R"({"name":"甲","instruction":"乙"})");
  editor.aiField()->setText(QStringLiteral("整理错题"));
  // Enter in the description field starts the same draft as the generate button. The call then
  // hangs on the gate, which keeps the editor busy for as long as the checks need.
  QTest::keyClick(editor.aiField(), Qt::Key_Return);
  ASSERT_TRUE(hz::test::waitUntil([&] { return editor.isBusy(); }));
  EXPECT_FALSE(editor.saveEnabled());
  for (const char* name : {"editorGenerate", "editorPreview", "editorTrial", "editorSave"})
    EXPECT_FALSE(editor.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
  // Enter and the presets start nothing more while the draft is on its way.
  QTest::keyClick(editor.aiField(), Qt::Key_Return);
  editor.findChild<QPushButton*>(QStringLiteral("editorPreset"))->click();
  // Calls are counted before they wait on the gate, so a second one would show here at once even
  // though nothing has been answered.
  EXPECT_EQ(aiCalls, 1);
  Q_EMIT gate.open();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !editor.isBusy(); }));
  EXPECT_EQ(editor.nameField()->text(), QStringLiteral("甲"));
  EXPECT_TRUE(editor.saveEnabled());
}

TEST_F(BlockEditor, PlaceholdersGoWhereTheUserPoints) {
  ui::CustomBlockEditor editor(std::nullopt, std::nullopt, deps());
  editor.instructionField()->setPlainText(QStringLiteral("整理五条"));
  // The field has not had the focus yet, so there is no place the user pointed at and the
  // placeholder goes to the end.
  editor.insertPlaceholder(QStringLiteral("{主题}"));
  EXPECT_EQ(editor.instructionField()->toPlainText(), QStringLiteral("整理五条{主题}"));
  editor.show();
  editor.instructionField()->setFocus();
  // Qt sends a focus event only to a widget in an active window, and an offscreen window may not
  // become active. Sending the event by hand makes the editor see the focus in any case.
  QFocusEvent focusIn(QEvent::FocusIn);
  QApplication::sendEvent(editor.instructionField(), &focusIn);
  // textCursor() returns a copy, so the selection takes effect only once it is handed back with
  // setTextCursor().
  QTextCursor c = editor.instructionField()->textCursor();
  c.setPosition(2);
  c.setPosition(3, QTextCursor::KeepAnchor);  // "五"
  editor.instructionField()->setTextCursor(c);
  editor.insertPlaceholder(QStringLiteral("{数量}"));
  EXPECT_EQ(editor.instructionField()->toPlainText(), QStringLiteral("整理{数量}条{主题}"));
  // The placeholder replaces the selected character at position 2 and is four characters long, so
  // the cursor ends at 6, right behind it.
  EXPECT_EQ(editor.instructionField()->textCursor().position(), 6);
  EXPECT_FALSE(editor.instructionField()->textCursor().hasSelection());
}

TEST_F(BlockEditor, PreviewsTheSourcesAndRunsATrial) {
  ui::CustomBlockEditor editor(std::nullopt, std::nullopt, deps());
  // A new block has these two sources switched on, so toggling both leaves none. The preview then
  // shows a toast and no dialog, which the dialog count of 1 further down confirms.
  editor.toggleSlot(QStringLiteral("bind_mistakes"));
  editor.toggleSlot(QStringLiteral("bind_textbook"));
  hz::test::awaitTask(editor.preview());
  EXPECT_EQ(toasts.last(), QStringLiteral("还没选资料来源"));

  editor.toggleSlot(QStringLiteral("bind_mistakes"));
  editor.toggleSlot(QStringLiteral("bind_ecg"));
  hz::test::awaitTask(editor.preview());
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, QStringLiteral("这次能取到的资料"));
  // With no topic and the default subject there is nothing to search by, so the topic line is
  // absent. Once both are set it comes first, topic before subject.
  EXPECT_FALSE(dialogs[0].texts.join('|').contains(QStringLiteral("检索用的主题")));
  EXPECT_TRUE(dialogs[0].texts.contains(QStringLiteral("1 道")));
  EXPECT_TRUE(dialogs[0].texts.contains(QStringLiteral("还没获取这个专项工具")));
  editor.topicField()->setText(QStringLiteral("心力衰竭"));
  editor.setSubject(QStringLiteral("内科学"));
  hz::test::awaitTask(editor.preview());
  EXPECT_EQ(dialogs[1].texts.first(), QStringLiteral("检索用的主题：心力衰竭 内科学"));

  hz::test::awaitTask(editor.trialRun());
  EXPECT_EQ(toasts.last(), QStringLiteral("请先填写给 AI 的指令"));
  editor.instructionField()->setPlainText(QStringLiteral("整理易错点"));
  replies << QStringLiteral("## 易错点\n- 利尿剂");
  hz::test::awaitTask(editor.trialRun());
  EXPECT_EQ(dialogs.back().title, QStringLiteral("试运行结果"));
  // Text mode gives two labels and quiz mode one. The name is still empty, so the message uses
  // 自定义组块 in its place. Only its start is compared, because the ECG source that was not fetched is
  // named after it.
  EXPECT_EQ(dialogs.back().texts.size(), 2);
  EXPECT_TRUE(dialogs.back().texts[0].startsWith(QStringLiteral("【自定义组块】已按指令生成内容（参考了：我的错题 1 道")));

  editor.setOutputMode(QStringLiteral("quiz"));
  editor.nameField()->setText(QStringLiteral("出题"));
  hz::test::awaitTask(editor.trialRun());
  EXPECT_EQ(dialogs.back().title, QStringLiteral("试运行结果"));
  EXPECT_EQ(dialogs.back().texts.size(), 1);
  EXPECT_TRUE(dialogs.back().texts[0].startsWith(QStringLiteral("【出题】已生成 5 道题并存入题库")));
  // A trial run in quiz mode really writes to the question bank: five questions, the default
  // count.
  EXPECT_EQ(stores.questions.size(), 5u);

  editor.setOutputMode(QStringLiteral("text"));
  hz::test::awaitTask(editor.trialRun());  // no reply: the AI gave nothing
  EXPECT_EQ(dialogs.back().title, QStringLiteral("试运行失败"));
  // The name given for the quiz run is still in the form and so appears in this message.
  EXPECT_EQ(dialogs.back().texts, (QStringList{"【出题】AI 生成失败：AI 没有返回内容"}));
}

TEST_F(BlockEditor, ScreenshotsLightAndDark) {
  // Without the variable the test is skipped and writes nothing. With it, two pictures go into
  // that directory, which has to exist, since saving an image does not create folders.
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  for (bool dark : {false, true}) {
    QWidget host;
    hz::kit::setThemeIsDark(&host, dark);
    host.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    host.resize(640, 1180);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* editor = new ui::CustomBlockEditor(std::nullopt, WorkflowNodeCategory::logic, deps(), &host);
    editor->nameField()->setText(QStringLiteral("错题易错点清单"));
    editor->instructionField()->setPlainText(QStringLiteral("把资料里的易错点整理成{数量}条清单"));
    editor->setOutputMode(QStringLiteral("quiz"));
    layout->addWidget(editor);
    host.show();
    // Lets the event loop run, so that layout and painting are done before the picture is taken.
    QTest::qWait(100);
    host.grab().save(out + (dark ? "/automation_editor_dark.png" : "/automation_editor_light.png"));
  }
}

}  // namespace
}  // namespace hz::automation::test

#include "custom_block_editor_test.moc"
