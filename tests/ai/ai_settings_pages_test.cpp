// The AI settings pages driven as a user would: what they show on a fresh profile, what
// each switch, save and delete stores, and the per-subject prompt dialog.
#include "accounts/ui/account_page_parts.h"
#include "ai/core/ai_settings.h"
#include "ai/core/specialties.h"
#include "ai/ui/ai_settings_pages.h"
#include "ai/ui/ai_ui.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/settings_rows.h"
#include "platform/preference_store.h"
#include "seams/ui/ui_seams.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"
#include "support/unwired_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::ai;
using hz::test::waitUntil;

namespace {

// One window with the AI pages; toasts recorded.
struct Window {
  // Members are destroyed in reverse order. The folder comes first so that it outlives the process
  // and engine whose files lie in it, and `host` comes after `ui` so that the widgets go while the
  // engine still exists.
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
  QWidget host;
  // Owned by `host` as its Qt child, so it is never deleted here.
  engine::ui::Navigator* nav = nullptr;
  QStringList toasts;

  Window() {
    engine::Process::Options o;
    // Both files lie in the temporary folder, so each Window starts on a fresh profile and leaves
    // the user's own untouched.
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    registerUi(*e, *ui);
    // Keeps the text and drops the kind, so tests can check a toast without finding a widget on
    // screen.
    ui->setToastPresenter([this](const QString& t, kit::ToastKind) { toasts.append(t); });
    nav = new engine::ui::Navigator(&host);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    ui->setRootNavigator(nav);
    host.resize(480, 860);
    host.show();
  }
  // Runs before any member is destroyed, so the window is off screen when its parts go.
  ~Window() { host.hide(); }
  platform::PreferenceStore& prefs() { return e->preferences(); }

  // Replaces the whole stack with a newly made page, which is how the tests check that stored
  // values are read on opening. Gives null when the page on top is not of type Page.
  template <class Page>
  Page* open(const char* name) {
    nav->resetTo(ui->createPage(QString::fromLatin1(name)));
    QApplication::processEvents();
    return qobject_cast<Page*>(nav->top());
  }
  // Waits up to three seconds for the topmost dialog to finish its opening. On a timeout it
  // returns what the last poll saw: null, or a route that is still opening.
  kit::GlassRoute* dialog() {
    kit::GlassRoute* r = nullptr;
    waitUntil([&] { return (r = kit::GlassRoute::topRoute(&host)) && r->isOpenFinished(); }, 3000);
    QTest::qWait(20);
    return r;
  }
  // Saves what the window shows when a folder for screenshots is given.
  void shot(const char* name) {
    if (!qEnvironmentVariableIsSet("HZ_SHOT_DIR")) return;
    QTest::qWait(50);
    host.grab().save(qEnvironmentVariable("HZ_SHOT_DIR") + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
  }
  // Clicks the dialog's button with this text and waits until no dialog is left. False means no
  // dialog, no such button, or a dialog still open after three seconds. What the page does with
  // the answer may come later, so callers wait for that separately.
  bool press(const QString& text) {
    kit::GlassRoute* r = dialog();
    kit::AppGlassDialogAction* a = r ? kit::test::action(r, text) : nullptr;
    if (!a) return false;
    QTest::mouseClick(a, Qt::LeftButton);
    return waitUntil([this] { return kit::GlassRoute::topRoute(&host) == nullptr; }, 3000);
  }
};

// A missing row gives a marker text, so the comparison fails with a readable message and no null
// pointer is followed.
QString subtitleOf(QWidget* page, const char* rowName) {
  auto* row = page->findChild<kit::SettingsRow*>(QString::fromLatin1(rowName));
  return row ? row->subtitle() : QStringLiteral("<no row>");
}

TEST(AiSettingsPages, FreshProfileAndSwitches) {
  Window w;
  auto* page = w.open<AiSettingsPage>(pages::kAiSettings);
  ASSERT_NE(page, nullptr);
  // The preference keys also serve as the switches' object names, and the row around each is named
  // key + "_row". Renaming a key therefore moves the lookups below with it.
  const QString keys[] = {settings::kUseKnowledgeBase, settings::kGenerateQuiz, settings::kAskIncludeParentContext};
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    auto* sw = page->findChild<kit::SettingsSwitch*>(key);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->isChecked());
    // The switch shows on while the store has no entry: the default is applied on reading and not
    // written back.
    EXPECT_FALSE(w.prefs().containsKey(key));
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(sw->isChecked());
    EXPECT_EQ(w.prefs().getBool(key), std::optional<bool>(false));
    // A tap on the row turns it back on.
    QTest::mouseClick(page->findChild<kit::SettingsRow*>(key + QStringLiteral("_row")), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(w.prefs().getBool(key), std::optional<bool>(true));
  }
  EXPECT_EQ(subtitleOf(page, "instructionRow"), QStringLiteral("设置 AI 专属角色与语气预设"));
  EXPECT_EQ(subtitleOf(page, "skillsRow"), QStringLiteral("已启用 0 个官方与自建问答流程技能，支持 @ 键入调用"));
  w.shot("ai_settings");
  // A stored switch is read when the page opens.
  w.prefs().setBool(settings::kGenerateQuiz, false);
  page = w.open<AiSettingsPage>(pages::kAiSettings);
  EXPECT_FALSE(page->switchValue(settings::kGenerateQuiz));
  // The loop above left this key stored as true, so just the switch changed by hand reads false.
  EXPECT_TRUE(page->switchValue(settings::kUseKnowledgeBase));
}

TEST(AiSettingsPages, CustomInstructionSaveAndDelete) {
  Window w;
  auto* settingsPage = w.open<AiSettingsPage>(pages::kAiSettings);
  // Opened through its row and not with open(), which would reset the stack. The settings page
  // stays below, so the test can return to it after saving.
  QTest::mouseClick(settingsPage->findChild<kit::SettingsRow*>(QStringLiteral("instructionRow")), Qt::LeftButton, {}, QPoint(20, 20));
  auto* page = qobject_cast<AiCustomInstructionPage*>(w.nav->top());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->shownEntries(), settings::defaultSavedInstructions());
  EXPECT_EQ(page->markedEntry(), QString());
  // Picking an entry fills the field and marks it; nothing is stored.
  QTest::mouseClick(page->findChildren<QWidget*>(QStringLiteral("entryRow")).at(1), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(page->fieldText(), settings::defaultSavedInstructions().at(1));
  EXPECT_EQ(page->markedEntry(), settings::defaultSavedInstructions().at(1));
  EXPECT_FALSE(w.prefs().containsKey(settings::kSavedInstructions));
  // The padding is there to show that saving trims the text, both as the current instruction and
  // in the list.
  page->setFieldText(QStringLiteral("  你是药理学老师。 "));
  QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("saveInstruction")), Qt::LeftButton);
  // Saving also closes the page, which brings the settings page back on top.
  ASSERT_TRUE(waitUntil([&] { return w.nav->top() == settingsPage; }, 3000));
  EXPECT_TRUE(w.toasts.contains(QStringLiteral("自定义指令保存成功")));
  EXPECT_EQ(w.prefs().getString(settings::kCurrentInstruction), std::optional<QString>(QStringLiteral("你是药理学老师。")));
  EXPECT_EQ(w.prefs().getStringList(settings::kSavedInstructions).value_or(QStringList()).first(), QStringLiteral("你是药理学老师。"));
  // The settings page shows the new instruction once the instruction page closed.
  ASSERT_TRUE(waitUntil([&] { return subtitleOf(settingsPage, "instructionRow") == QStringLiteral("你是药理学老师。"); }, 3000));

  // Delete: "取消" keeps everything; deleting another entry keeps the field; deleting the
  // entry in the field clears it and the current instruction.
  page = w.open<AiCustomInstructionPage>(pages::kAiCustomInstruction);
  // The new instruction and the two defaults, with the new one first.
  ASSERT_EQ(page->shownEntries().size(), 3);
  EXPECT_EQ(page->markedEntry(), QStringLiteral("你是药理学老师。"));
  w.shot("custom_instruction");
  // Looks the buttons up again for each click, because the list shrinks and an index counts the
  // rows as they are now.
  auto deleteButton = [&](int i) { return page->findChildren<QToolButton*>(QStringLiteral("deleteEntry")).at(i); };
  QTest::mouseClick(deleteButton(0), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("取消")));
  EXPECT_EQ(page->shownEntries().size(), 3);
  // Row 2 is the second default, and the field holds row 0, so the field and the current
  // instruction must survive this.
  QTest::mouseClick(deleteButton(2), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("删除")));
  ASSERT_TRUE(waitUntil([&] { return page->shownEntries().size() == 2; }, 3000));
  EXPECT_EQ(page->fieldText(), QStringLiteral("你是药理学老师。"));
  EXPECT_EQ(w.prefs().getString(settings::kCurrentInstruction), std::optional<QString>(QStringLiteral("你是药理学老师。")));
  QTest::mouseClick(deleteButton(0), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("删除")));
  ASSERT_TRUE(waitUntil([&] { return page->shownEntries().size() == 1; }, 3000));
  EXPECT_EQ(page->fieldText(), QString());
  // The current instruction is stored as empty text and its key is kept, so the optional has a
  // value.
  EXPECT_EQ(w.prefs().getString(settings::kCurrentInstruction), std::optional<QString>(QString()));
  EXPECT_EQ(w.prefs().getStringList(settings::kSavedInstructions), std::optional<QStringList>(QStringList{settings::defaultSavedInstructions().at(0)}));
  QTest::mouseClick(deleteButton(0), Qt::LeftButton);
  ASSERT_TRUE(w.press(QStringLiteral("删除")));
  // The placeholder counts as an entry of shownEntries(), so an empty history has size one. The
  // defaults do not return once the user has deleted them.
  ASSERT_TRUE(waitUntil([&] { return page->shownEntries() == QStringList{QStringLiteral("暂无历史记录")}; }, 3000));
}

TEST(AiSettingsPages, PerSubjectPrompts) {
  Window w;
  auto* page = w.open<PromptSettingsPage>(pages::kPromptSettings);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->subjects(), presetSpecialties());
  EXPECT_EQ(page->subjects().size(), 59);
  for (const QString& s : presetSpecialties()) EXPECT_EQ(page->shownPrompt(s), QStringLiteral("遵循标准的医学系统化归纳逻辑。"));
  // QString() is null while QStringLiteral("") is empty but not null. The loop relies on that
  // difference to tell "not edited" from "cleared by the user".
  struct Case {
    QString subject;
    QString typed;  // null: saved without editing
    QString stored;
  };
  // Saving without an edit stores the default text itself, typed text keeps its outer spaces, and
  // a cleared field is stored as empty text.
  const Case cases[] = {
      {QStringLiteral("病理学"), QString(), QStringLiteral("遵循标准的医学系统化归纳逻辑。")},
      {QStringLiteral("药理学"), QStringLiteral("  先讲机制，再讲用药  "), QStringLiteral("  先讲机制，再讲用药  ")},
      {QStringLiteral("内科学"), QStringLiteral(""), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject.toStdString());
    // Started without waiting for it, because the dialog's task needs the button press that this
    // loop makes further down.
    w.e->spawn(page->showEditDialog(c.subject), page);
    kit::GlassRoute* r = w.dialog();
    ASSERT_NE(r, nullptr);
    auto* field = r->findChild<kit::AppGlassTextField*>(QStringLiteral("promptField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("遵循标准的医学系统化归纳逻辑。"));
    EXPECT_TRUE(r->findChildren<QLabel*>().size() > 0);
    if (!c.typed.isNull()) field->setText(c.typed);
    w.shot("prompt_dialog");
    ASSERT_TRUE(w.press(QStringLiteral("保存")));
    // The subject is part of the toast, so a toast left from an earlier case cannot satisfy this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return w.toasts.contains(c.subject + QStringLiteral(" 专属提示词已保存")); }, 3000));
    EXPECT_EQ(w.prefs().getString(settings::kSpecialtyPromptPrefix + c.subject), std::optional<QString>(c.stored));
    EXPECT_EQ(page->shownPrompt(c.subject), c.stored);
    // The import trims what the page stores untouched, and falls back to its own default when
    // nothing but blanks remain. The second case gives "先讲机制，再讲用药", and the cleared third case
    // gives the fallback, which starts with "请", unlike the text the page shows.
    EXPECT_EQ(importSpecialtyPrompt(w.prefs(), c.subject),
              c.stored.trimmed().isEmpty() ? QStringLiteral("请遵循标准的医学系统化归纳逻辑。") : c.stored.trimmed());
  }
  // "取消" stores nothing.
  w.e->spawn(page->showEditDialog(QStringLiteral("外科学")), page);
  ASSERT_TRUE(w.press(QStringLiteral("取消")));
  EXPECT_FALSE(w.prefs().containsKey(settings::kSpecialtyPromptPrefix + QStringLiteral("外科学")));
  // Reopened, the page shows what was stored.
  page = w.open<PromptSettingsPage>(pages::kPromptSettings);
  // An entry stored as empty stays empty on the page. The default text is for subjects with no
  // entry at all.
  EXPECT_EQ(page->shownPrompt(QStringLiteral("内科学")), QString());
  EXPECT_EQ(page->shownPrompt(QStringLiteral("药理学")), QStringLiteral("  先讲机制，再讲用药  "));
  w.shot("prompt_settings");
}

}  // namespace
