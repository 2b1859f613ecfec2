// The assistant's skill management page driven as a user would: switches, mounting, the
// prompt panels, the custom skill editor and a deletion that asks first.
#include "assistant/chat/skill_engine.h"
#include "extensions/core/extension_manager.h"
#include "extensions/area/extension_skills.h"
#include "extensions/ui/skill_management_page.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/settings_rows.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::test::waitUntil;

namespace {

// Builds the page over a real registry and skill engine, while toasts and close requests are only
// recorded. The host widget owns the page, so the plain page pointer is valid only as long as that
// host.
class SkillPage : public hz::test::PrefsFixture {
 protected:
  std::unique_ptr<ExtensionManager> registry;
  std::unique_ptr<hz::assistant::SkillEngine> skills;
  std::unique_ptr<QWidget> host;
  SkillManagementPage* page = nullptr;
  QStringList toasts;
  int closes = 0;

  // The base comes first because the registry and the engine are both built on its prefs.
  void SetUp() override {
    PrefsFixture::SetUp();
    ExtensionManager::Services s;
    s.officialSkills = officialSkillItems;
    s.nowMillis = [] { return qint64(1000); };
    registry = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, QStringLiteral("u1")), std::move(s));
    registry->init();
    // The engine gets no skill source here; the tests check the id that is mounted, not the skill
    // it resolves to.
    skills = std::make_unique<hz::assistant::SkillEngine>(prefs.get());
    skills->init();
  }
  // Members are destroyed in reverse order, so toasts and closes would go before the host.
  // Dropping the host here ends the page while the targets of its callbacks, and the registry and
  // engine it points to, still exist.
  void TearDown() override { host.reset(); }
  // May be called again within a test: the new host replaces the old one and takes the old page
  // with it. Theme and palette are set before the page is made, so it is built with the right
  // colours.
  void show(bool dark = false) {
    host = std::make_unique<QWidget>();
    hz::kit::setThemeIsDark(host.get(), dark);
    host->setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    host->resize(720, 900);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    SkillManagementPage::Deps d;
    d.manager = registry.get();
    d.skills = skills.get();
    d.toast = [this](const QString& t, bool) { toasts << t; };
    d.close = [this] { ++closes; };
    page = new SkillManagementPage(std::move(d), host.get());
    layout->addWidget(page);
    host->show();
  }
  // Finds a part of one skill's card by type and object name, or gives null if the card or the
  // part is not there. It searches afresh on each call, so the tests can poll with it while the
  // page changes its cards and never keep a pointer to an old one.
  template <class W>
  W* inCard(const QString& id, const char* name) {
    QWidget* card = page->cardOf(id);
    return card ? card->findChild<W*>(QLatin1String(name)) : nullptr;
  }
  // Gives an empty string while there is no card or label, so a wait can simply compare the text.
  QString stateOf(const QString& id) {
    auto* l = inCard<QLabel>(id, "skillState");
    return l ? l->text() : QString();
  }
};

}  // namespace

TEST_F(SkillPage, SwitchesMountingAndPromptPanels) {
  show();
  const QString caseStudy = QStringLiteral("official.skill.case_study");
  const QString conceptDiff = QStringLiteral("official.skill.concept_diff");
  EXPECT_EQ(page->shownIds().size(), 14);
  EXPECT_EQ(SkillManagementPage::officialTabLabel(), QStringLiteral("官方标准流程 (14)"));
  for (const QString& id : page->shownIds()) EXPECT_EQ(stateOf(id), QStringLiteral("已启用")) << id.toStdString();

  // "立即使用" mounts the skill and closes the page.
  QTest::mouseClick(inCard<QPushButton>(caseStudy, "skillUse"), Qt::LeftButton);
  EXPECT_EQ(skills->activeSkillId(), std::optional<QString>(caseStudy));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(toasts.last(), QStringLiteral("已挂载芮可技能 · 病例精读"));
  // The click reaches the engine at once, but the card may show it later, hence the wait before
  // its texts are read.
  ASSERT_TRUE(waitUntil([&] { return inCard<QLabel>(caseStudy, "skillMounted") != nullptr; }));
  EXPECT_EQ(inCard<QPushButton>(caseStudy, "skillUse")->text(), QStringLiteral("正在使用"));

  // Switched off elsewhere: still mounted, its button cannot be pressed.
  registry->toggleExtension(caseStudy, false);
  // The registry was changed behind the page's back, so this also shows that the page follows
  // changes it did not make.
  ASSERT_TRUE(waitUntil([&] { return stateOf(caseStudy) == QStringLiteral("已停用"); }));
  EXPECT_TRUE(inCard<QLabel>(caseStudy, "skillMounted"));
  EXPECT_FALSE(inCard<QPushButton>(caseStudy, "skillUse")->isEnabled());
  // Switched on and off here: switching off the mounted skill unmounts it.
  QTest::mouseClick(inCard<hz::kit::SettingsSwitch>(caseStudy, "skillSwitch"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return stateOf(caseStudy) == QStringLiteral("已启用"); }));
  QTest::mouseClick(inCard<hz::kit::SettingsSwitch>(caseStudy, "skillSwitch"), Qt::LeftButton);
  // The registry switch alone left the skill mounted above; the unmounting comes from the page's
  // own switch.
  ASSERT_TRUE(waitUntil([&] { return stateOf(caseStudy) == QStringLiteral("已停用"); }));
  EXPECT_FALSE(skills->activeSkillId());
  EXPECT_FALSE(registry->isEnabled(caseStudy));

  // Two prompt panels stay open, also across the tabs.
  QTest::mouseClick(inCard<QPushButton>(conceptDiff, "skillExpand"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return inCard<QLabel>(conceptDiff, "skillPrompt") != nullptr; }));
  QTest::mouseClick(inCard<QPushButton>(caseStudy, "skillExpand"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return inCard<QLabel>(caseStudy, "skillPrompt") != nullptr; }));
  EXPECT_TRUE(inCard<QLabel>(conceptDiff, "skillPrompt")->text().startsWith(QStringLiteral("【芮可官方标准流程 · 知识点对比】：")));
  page->setTab(1);
  page->setTab(0);
  // Which panels are open is kept by skill id, so leaving the tab and coming back does not close
  // them.
  EXPECT_TRUE(page->isExpanded(conceptDiff) && page->isExpanded(caseStudy));
  EXPECT_EQ(inCard<QPushButton>(conceptDiff, "skillExpand")->text(), QStringLiteral("收起标准流程"));
}

TEST_F(SkillPage, OwnSkillsAreMadeEditedAndDeletedAfterAsking) {
  show();
  page->setTab(1);
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("skillEmpty")));

  // Without an item the editor starts a new skill, with the default prompt already filled in.
  CustomSkillEditor* editor = page->openEditor(std::nullopt);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->promptField()->toPlainText(), CustomSkillEditor::defaultPrompt());
  editor->nameField()->setText(QStringLiteral("   "));
  // A refused save leaves the editor open with its fields, so the same editor is used again below.
  EXPECT_FALSE(editor->save());
  EXPECT_EQ(toasts.last(), QStringLiteral("请输入技能名称"));
  editor->nameField()->setText(QStringLiteral(" 儿科查房 "));
  editor->tagsField()->setText(QStringLiteral("  儿科   问诊 "));
  editor->promptField()->setPlainText(QStringLiteral("先问诊，再查体"));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_EQ(toasts.last(), QStringLiteral("自建技能创建成功"));
  // Must stop the test on failure, since the first item is read next.
  ASSERT_EQ(registry->userCustomItems().size(), 1u);
  ExtensionItem made = registry->userCustomItems()[0];
  EXPECT_TRUE(made.id.startsWith(QStringLiteral("user.skill.")));
  EXPECT_EQ(made.name, QStringLiteral("儿科查房"));
  // The summary was never typed, so the item gets the standard text.
  EXPECT_EQ(made.summary, QStringLiteral("用户自建技能"));
  // Tags are split at runs of spaces and empty parts dropped: "  儿科   问诊 " gives two tags, which
  // the editor later shows joined by single spaces.
  EXPECT_EQ(made.tags, (QStringList{"儿科", "问诊"}));
  EXPECT_TRUE(registry->isEnabled(made.id));
  ASSERT_TRUE(waitUntil([&] { return page->cardOf(made.id) != nullptr; }));

  // Editing keeps the id and the description (which the editor does not show).
  made.description = QStringLiteral("我的说明");
  // Saved under the same id, so it replaces the stored item and the list still holds one.
  registry->saveUserCustomItem(made);
  CustomSkillEditor* again = page->openEditor(registry->userCustomItems()[0]);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->tagsField()->text(), QStringLiteral("儿科 问诊"));
  again->summaryField()->setText(QStringLiteral("按专科问诊"));
  ASSERT_TRUE(again->save());
  EXPECT_EQ(toasts.last(), QStringLiteral("自定义技能更新完成"));
  const ExtensionItem edited = registry->userCustomItems()[0];
  EXPECT_EQ(edited.id, made.id);
  EXPECT_EQ(edited.description, QStringLiteral("我的说明"));
  EXPECT_EQ(edited.summary, QStringLiteral("按专科问诊"));

  // The delete asks; "取消" keeps it, "删除" removes it and unmounts it first.
  skills->selectSkill(made.id);
  ASSERT_TRUE(waitUntil([&] { return inCard<QToolButton>(made.id, "skillDelete") != nullptr; }));
  // Cancelling has to be tried first, because confirming removes the item that both passes need.
  for (bool confirm : {false, true}) {
    QTest::mouseClick(inCard<QToolButton>(made.id, "skillDelete"), Qt::LeftButton);
    hz::kit::AppGlassDialogAction* answer = nullptr;
    // The question is not part of the card, so its buttons are looked for in the whole window, and
    // only visible ones count.
    ASSERT_TRUE(waitUntil([&] {
      for (auto* a : host->window()->findChildren<hz::kit::AppGlassDialogAction*>())
        if (a->isVisible() && a->text() == (confirm ? QStringLiteral("删除") : QStringLiteral("取消"))) answer = a;
      return answer != nullptr;
    }));
    QTest::mouseClick(answer, Qt::LeftButton);
    if (!confirm) {
      // The cancelled dialog must be gone before the next pass, or its old "删除" button could be
      // found and pressed instead of the new one.
      ASSERT_TRUE(waitUntil([&] {
        return host->window()->findChildren<hz::kit::AppGlassDialogAction*>().isEmpty() ||
               !host->window()->findChild<hz::kit::AppGlassDialogAction*>(QStringLiteral("skillDeleteConfirm"));
      }));
      EXPECT_EQ(registry->userCustomItems().size(), 1u);
    }
  }
  // The item goes only after the answer has been handled, so the checks on the engine and the
  // toast wait for it.
  ASSERT_TRUE(waitUntil([&] { return registry->userCustomItems().empty(); }));
  EXPECT_FALSE(skills->activeSkillId());
  EXPECT_EQ(toasts.last(), QStringLiteral("已删除自建技能"));
  ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("skillEmpty")) != nullptr; }));
}

TEST_F(SkillPage, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  // Makes pictures for a person to look at and compares nothing, so it runs only when a folder is
  // given.
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  skills->selectSkill(QStringLiteral("official.skill.mechanism_analysis"));
  for (bool dark : {false, true}) {
    show(dark);
    // Each theme gets a new page with every panel closed, so the panel is opened again. The
    // mounted skill lives in the engine and shows in both pictures.
    page->toggleExpanded(QStringLiteral("official.skill.core_exam_points"));
    // Gives the page time to lay out and paint the opened panel before it is captured.
    QTest::qWait(100);
    host->grab().save(out + (dark ? "/skills_dark.png" : "/skills_light.png"));
  }
}
