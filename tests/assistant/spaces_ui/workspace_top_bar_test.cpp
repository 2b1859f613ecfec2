// The workspace top bar driven offscreen: which controls each layout shows, the close
// button of an embedded page, the pane toggles and their commands, the all-subjects toggle
// with its state and toasts, the subject pill, the model pill's room and the settings page.
#include "ai/ui/ai_ui.h"
#include "assistant/chat_ui/model_menu.h"
#include "assistant/spaces_ui/subject_space_switcher.h"
#include "spaces_world.h"
#include "engine/command_registry.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/fit_text.h"
#include "notes/notes_fixture.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using namespace hz::assistant::test;
using hz::test::waitUntil;

namespace {

// ASSERT_TRUE leaves only this helper, not the calling test, which carries on after the failure. A
// hidden button is reported by its object name and not clicked. The events are run afterwards, so
// callers can read the result directly.
void click(QAbstractButton* b) {
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton);
  SpacesWorld::settle();
}

}  // namespace

TEST(WorkspaceTopBar, EachLayoutShowsItsControls) {
  struct Case {
    const char* name;
    int window;
    bool wide;
    bool embedded;
    bool floating;
    bool compact;
    bool toggles;
    bool close;
    int button;
  };
  // The pane toggles follow the wide flag, and the close button shows when the page is embedded
  // but not floating. Compact depends on the width alone: 599 and 500 are compact, 700 is not,
  // embedded or otherwise. The button size is compared only in the compact rows, where it drops
  // from 38 to 34 in the smallest window.
  const Case cases[] = {
      {"wide three panes", 1000, true, false, false, false, true, false, 38},
      {"narrow tab", 700, false, false, false, false, false, false, 38},
      {"embedded in the editor's sheet", 700, false, true, false, false, false, true, 38},
      {"embedded in the floating window", 700, false, true, true, false, false, false, 38},
      {"599 pixels: compact", 599, false, false, false, true, false, false, 38},
      {"compact embedded", 500, false, true, false, true, false, true, 38},
      {"very small window", 340, false, false, false, true, false, false, 34},
  };
  for (const Case& c : cases) {
    SpacesWorld w(QSize(c.window, 600));
    WorkspaceTopBarArgs args;
    args.isEmbedded = c.embedded;
    args.isFloating = c.floating;
    WorkspaceTopBar* bar = w.makeBar(args);
    // The wide layout is set from outside, while the bar works out the compact one from its own
    // width.
    bar->setWide(c.wide);
    w.settle();
    EXPECT_EQ(bar->height(), WorkspaceTopBar::kHeight) << c.name;
    EXPECT_EQ(bar->isCompact(), c.compact) << c.name;
    EXPECT_EQ(bar->leftToggle()->isVisible(), c.toggles) << c.name;
    EXPECT_EQ(bar->rightToggle()->isVisible(), c.toggles) << c.name;
    EXPECT_EQ(bar->closeButton()->isVisible(), c.close) << c.name;
    EXPECT_EQ(bar->subjectTileShown(), !c.compact) << c.name << ": the gradient tile";
    EXPECT_TRUE(bar->subjectPill()->isVisible() && bar->allSubjectsToggle()->isVisible() && bar->settingsButton()->isVisible())
        << c.name;
    EXPECT_EQ(bar->settingsButton()->toolTip(), QStringLiteral("AI 设置与技能管理")) << c.name;
    const QSize toggle = bar->allSubjectsToggle()->size();
    if (c.compact) {
      EXPECT_EQ(bar->buttonSize(), c.button) << c.name;
      EXPECT_EQ(toggle, QSize(c.button, c.button)) << c.name << ": an icon-only square";
      EXPECT_EQ(bar->settingsButton()->size(), QSize(c.button, c.button)) << c.name;
      // The pill may take 36 percent of the window, with 1 pixel allowed for rounding. At 599 the
      // limit is 215.64 + 1, so at most 216 pixels; at 340 it is 122.4 + 1, so at most 123.
      EXPECT_LE(bar->subjectPill()->width(), c.window * 0.36 + 1) << c.name;
      EXPECT_GE(bar->subjectPill()->height(), c.button) << c.name;
    } else {
      EXPECT_GT(toggle.width(), toggle.height()) << c.name << ": the chip with its text";
    }
  }

  // The same bar follows the window across the 600-pixel line.
  SpacesWorld w(QSize(800, 600));
  WorkspaceTopBar* bar = w.makeBar();
  EXPECT_FALSE(bar->isCompact());
  // Compact ends exactly at 600: 599 is still compact and 600 is not. No setter is called here, so
  // the bar has to react to the resize itself.
  w.resizeWindow(599);
  EXPECT_TRUE(bar->isCompact());
  EXPECT_FALSE(bar->subjectTileShown());
  w.resizeWindow(600);
  EXPECT_FALSE(bar->isCompact());
  EXPECT_TRUE(bar->subjectTileShown());
}

TEST(WorkspaceTopBar, TheCloseButtonRunsOnCloseOrClosesThePage) {
  SpacesWorld w(QSize(700, 600));
  int closed = 0;
  WorkspaceTopBarArgs args;
  args.isEmbedded = true;
  // With a callback set, one click must run it exactly once.
  args.onClose = [&closed] { ++closed; };
  WorkspaceTopBar* bar = w.makeBar(args);
  EXPECT_EQ(bar->closeButton()->toolTip(), QStringLiteral("关闭面板"));
  click(bar->closeButton());
  EXPECT_EQ(closed, 1);

  WorkspaceTopBarArgs without;
  without.isEmbedded = true;
  bar = w.makeBar(without);
  int requested = 0;
  // No callback and no navigator around this bar, so the signal is the only way its owner hears of
  // the click.
  QObject::connect(bar, &WorkspaceTopBar::closeRequested, [&requested] { ++requested; });
  click(bar->closeButton());
  EXPECT_EQ(requested, 1);

  // Without onClose the page holding the bar leaves its navigator.
  auto* nav = new engine::ui::Navigator(&w.host);
  // An empty page underneath, so that closing the page with the bar takes the depth from 2 to 1.
  nav->push(new QWidget);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  delete w.bar;
  // Built by hand because makeBar always parents to the host. The bar has no parent until the
  // layout of the page takes it in, and from then on the page owns it.
  w.bar = new WorkspaceTopBar(without, w.deps());
  column->addWidget(w.bar);
  nav->push(page);
  // The navigator is a child of the host but not in its layout, so it has to be given its size
  // here.
  nav->resize(w.host.size());
  nav->show();
  SpacesWorld::settle();
  // The page may be destroyed some time after it leaves the navigator, so its end is waited for
  // through a guarded pointer.
  QPointer<QWidget> guard(page);
  click(w.bar->closeButton());
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
  // The bar was destroyed together with the page; a stale pointer would be deleted a second time
  // by the destructor of the world.
  w.bar = nullptr;
}

TEST(WorkspaceTopBar, PaneTogglesFlipTheirPanesAndTips) {
  SpacesWorld w;
  WorkspaceTopBar* bar = w.makeBar();
  bar->setWide(true);
  w.settle();
  // The flag in the signals is the new collapsed state: the first click on the left toggle records
  // L with true, the second L with false.
  std::vector<std::pair<char, bool>> toggled;
  QObject::connect(bar, &WorkspaceTopBar::leftPanelToggled, [&](bool c) { toggled.push_back({'L', c}); });
  QObject::connect(bar, &WorkspaceTopBar::rightPanelToggled, [&](bool c) { toggled.push_back({'R', c}); });
  // The tip names what the next click will do, not the present state: an open pane offers to
  // collapse, a collapsed one to expand.
  EXPECT_EQ(bar->leftToggle()->toolTip(), QStringLiteral("收起左侧栏"));
  EXPECT_EQ(bar->rightToggle()->toolTip(), QStringLiteral("收起右侧 Studio 栏"));

  click(bar->leftToggle());
  EXPECT_TRUE(bar->leftPanelCollapsed());
  EXPECT_EQ(bar->leftToggle()->toolTip(), QStringLiteral("展开左侧历史与资料栏"));
  click(bar->rightToggle());
  EXPECT_EQ(bar->rightToggle()->toolTip(), QStringLiteral("展开右侧 Studio 栏"));
  click(bar->leftToggle());
  EXPECT_EQ(bar->leftToggle()->toolTip(), QStringLiteral("收起左侧栏"));
  EXPECT_EQ(toggled, (std::vector<std::pair<char, bool>>{{'L', true}, {'R', true}, {'L', false}}));

  // Outside the wide layout the commands do nothing.
  bar->setWide(false);
  EXPECT_FALSE(bar->commands().isEnabled(commands::kToggleLeftPanel));
  // Run through the registry by scope id, without the button, since the command could be reached
  // even while the toggle is hidden. A disabled command returns false, and the count of signals
  // stays at 3.
  EXPECT_FALSE(bar->commands().registry().run(bar->commands().id(), commands::kToggleLeftPanel));
  EXPECT_EQ(toggled.size(), 3u);
}

TEST(WorkspaceTopBar, ThePagesOwnCommandsStandAndTheBarsGoWithIt) {
  SpacesWorld w;
  // Declared before the scope that refers to it, so the scope is destroyed first.
  engine::CommandRegistry registry;
  auto page = std::make_unique<engine::CommandScope>(registry, QStringLiteral("tovik_page"));
  int pageToggles = 0;
  engine::Command own;
  own.id = commands::kToggleLeftPanel;
  own.run = [&pageToggles] { ++pageToggles; };
  // Added before the bar is built, so the bar finds the id taken and has to leave this command in
  // place.
  ASSERT_TRUE(page->add(std::move(own)));
  WorkspaceTopBarDeps d = w.deps();
  d.commands = page.get();
  WorkspaceTopBar* bar = w.makeBar({}, std::move(d));
  bar->setWide(true);
  w.settle();
  int barSignals = 0;
  QObject::connect(bar, &WorkspaceTopBar::leftPanelToggled, [&barSignals] { ++barSignals; });

  // The button runs whatever command holds the id in the scope. Here that is the one of the page,
  // so the bar neither flips its pane nor emits its signal.
  click(bar->leftToggle());
  EXPECT_EQ(pageToggles, 1);
  EXPECT_EQ(barSignals, 0);
  // The page never added this id; the bar put it into the scope it was given, and the page can run
  // it without going through a button.
  ASSERT_TRUE(page->owns(commands::kAllSubjects));
  EXPECT_TRUE(page->run(commands::kAllSubjects));
  EXPECT_TRUE(w.chat->isAllSubjectsMode());
  EXPECT_TRUE(registry.isChecked(page->id(), commands::kAllSubjects));

  // The bar's commands leave with it; the page's own stays.
  delete w.bar;
  w.bar = nullptr;
  EXPECT_FALSE(page->owns(commands::kAllSubjects));
  EXPECT_FALSE(page->owns(commands::kAiSettings));
  EXPECT_TRUE(page->owns(commands::kToggleLeftPanel));

  // A page's members go before its child widgets: the bar outlives the page's scope.
  d = w.deps();
  d.commands = page.get();
  bar = w.makeBar({}, std::move(d));
  // Still on from the command run above, so a click that did reach the chat would turn it off and
  // show up here.
  const bool mode = w.chat->isAllSubjectsMode();
  page.reset();
  click(bar->allSubjectsToggle());
  EXPECT_EQ(w.chat->isAllSubjectsMode(), mode) << "no command is left to run";
  // The bar goes after its scope this time, so its cleanup has to cope with having no commands
  // left to take back.
  delete w.bar;
  w.bar = nullptr;
}

TEST(WorkspaceTopBar, SpaceCommandsFollowTheSpaces) {
  SpacesWorld w;
  WorkspaceTopBar* bar = w.makeBar();
  // The same scope is read again after each load with no new bar in between, so the enabled states
  // have to follow the spaces.
  engine::CommandScope& c = bar->commands();
  EXPECT_TRUE(c.isEnabled(commands::kCreateSubjectSpace));
  EXPECT_FALSE(c.isEnabled(commands::kRenameSubjectSpace)) << "no space before the first load";
  EXPECT_FALSE(c.isEnabled(commands::kDeleteSubjectSpace));
  w.load({space("a", "内科学")}, QStringLiteral("内科学"));
  EXPECT_TRUE(c.isEnabled(commands::kRenameSubjectSpace));
  EXPECT_FALSE(c.isEnabled(commands::kDeleteSubjectSpace)) << "the only space";
  // Asking for a disabled command returns false, so the rule also holds for callers that do not
  // check isEnabled first.
  EXPECT_FALSE(c.run(commands::kDeleteSubjectSpace));
  w.load({space("a", "内科学"), space("b", "病理学")}, QStringLiteral("内科学"));
  EXPECT_TRUE(c.isEnabled(commands::kDeleteSubjectSpace));

  // The command only opens the question; the space goes once the dialog is confirmed, just as it
  // does from the popup.
  EXPECT_TRUE(c.run(commands::kDeleteSubjectSpace));
  ASSERT_TRUE(kit::test::pressAction(&w.host, QStringLiteral("确认删除")));
  ASSERT_TRUE(waitUntil([&] { return w.toastTexts().contains(QStringLiteral("已删除「内科学」空间")); }));
  EXPECT_EQ(w.active(), QStringLiteral("病理学"));
  // Two spaces became one, so the command has to switch itself off again without another load from
  // the test.
  EXPECT_FALSE(c.isEnabled(commands::kDeleteSubjectSpace));
}

TEST(WorkspaceTopBar, AllSubjectsToggleSwitchesTheScopeWithToasts) {
  struct Case {
    const char* name;
    bool loaded;
    QString restored;
  };
  // The last field is the subject the chat returns to: the title of the active space, or the
  // general subject 医学综合 while no space is active.
  const Case cases[] = {{"with an active space", true, "内科学"}, {"before the first load", false, "医学综合"}};
  for (const Case& c : cases) {
    SpacesWorld w;
    if (c.loaded) w.load({space("a", "内科学"), space("b", "病理学")}, QStringLiteral("内科学"));
    WorkspaceTopBar* bar = w.makeBar();
    QAbstractButton* toggle = bar->allSubjectsToggle();
    EXPECT_EQ(toggle->toolTip(), WorkspaceTopBar::kAllSubjectsOffTip) << c.name;

    click(toggle);
    EXPECT_TRUE(w.chat->isAllSubjectsMode()) << c.name;
    EXPECT_TRUE(w.chat->sessionAllSubjects()) << c.name;
    // An all-subjects session carries no subject at all, rather than an empty string or the title
    // of the space that is still active.
    EXPECT_EQ(w.chat->sessionSubject(), std::nullopt) << c.name;
    EXPECT_EQ(toggle->toolTip(), WorkspaceTopBar::kAllSubjectsOnTip) << c.name;
    // Has to stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(w.toasts.empty());
    EXPECT_EQ(w.toasts.back().text, QStringLiteral("已进入全科目问答模式")) << c.name;
    EXPECT_EQ(w.toasts.back().kind, kit::ToastKind::Success) << c.name;

    click(toggle);
    EXPECT_FALSE(w.chat->isAllSubjectsMode()) << c.name;
    EXPECT_FALSE(w.chat->sessionAllSubjects()) << c.name;
    EXPECT_EQ(w.chat->sessionSubject(), c.restored) << c.name;
    EXPECT_EQ(toggle->toolTip(), WorkspaceTopBar::kAllSubjectsOffTip) << c.name;
    EXPECT_EQ(w.toasts.back().text, QStringLiteral("已恢复单科研读模式 (") + c.restored + QStringLiteral(")")) << c.name;
    // Coming back is a plain notice while entering was a success, so the kinds differ as well as
    // the texts.
    EXPECT_EQ(w.toasts.back().kind, kit::ToastKind::Normal) << c.name;
  }
}

TEST(WorkspaceTopBar, TheSubjectPillShowsTheActiveSpaceAndOpensTheSwitcher) {
  SpacesWorld w;
  WorkspaceTopBar* bar = w.makeBar();
  EXPECT_EQ(bar->subjectTitle(), QStringLiteral("医学综合")) << "before the first load";
  // The stored title has blanks around it and the preference does not. The space must still be
  // found, and the pill shows the trimmed title.
  w.load({space("a", "内科学"), space("b", " 病理学 ")}, QStringLiteral("病理学"));
  EXPECT_EQ(bar->subjectTitle(), QStringLiteral("病理学"));
  // Reads the label inside the pill too, since subjectTitle() alone would not show that the text
  // reached the screen.
  auto* title = bar->subjectPill()->findChild<kit::AdaptiveTitleText*>(QStringLiteral("tovikSubjectTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("病理学"));

  click(bar->subjectPill());
  ASSERT_TRUE(waitUntil([&] { return bar->switcher()->route() != nullptr; }));
  EXPECT_EQ(bar->switcher()->route()->rows().size(), 2);
}

TEST(WorkspaceTopBar, TheModelPillDropsItsArrowWithoutRoom) {
  struct Case {
    const char* name;
    int window;
    bool arrow;
  };
  // 560 is below the 600-pixel line and still keeps the arrow, so the room left in the slot
  // decides and not the compact layout as such.
  const Case cases[] = {{"wide window", 1000, true}, {"roomy compact", 560, true}, {"tight compact", 200, false}};
  for (const Case& c : cases) {
    SpacesWorld w(QSize(c.window, 600));
    WorkspaceTopBarDeps d = w.deps();
    // The builder receives the parent from the bar and must create the pill under it; the check
    // below expects that parent to be the slot.
    d.buildModelPill = [](QWidget* parent) -> QWidget* {
      auto* pill = new QLabel(QStringLiteral("通义千问 Plus"), parent);
      pill->setObjectName(QStringLiteral("fakeModelPill"));
      pill->setMinimumWidth(1);  // like the real pill, whose label may hide
      return pill;
    };
    WorkspaceTopBar* bar = w.makeBar({}, std::move(d));
    ASSERT_TRUE(bar->modelPill()) << c.name;
    EXPECT_EQ(bar->modelPill()->parentWidget(), bar->modelSlot()) << c.name;
    // A plain label has no such property until the bar sets one, and an unset property reads as
    // false. The two wider cases therefore prove that the bar set it.
    EXPECT_EQ(bar->modelPill()->property("showArrow").toBool(), c.arrow)
        << c.name << " room " << bar->modelSlot()->contentsRect().width() << " window " << w.host.width()
        << " bar " << bar->width();
    // Centred between the toggle and the settings button.
    const QRect slot = bar->modelSlot()->geometry();
    // The pill is placed in slot coordinates but the slot in bar coordinates, so only the slot's
    // width is used. In a slot 300 wide the middle is 150; a pill 100 wide at x 100 has its centre
    // at 149, within the 2 pixels allowed.
    const QRect pill = bar->modelPill()->geometry();
    EXPECT_LE(std::abs((pill.center().x()) - slot.width() / 2), 2) << c.name;
  }
}

// The real pill follows what the bar decides.
TEST(WorkspaceTopBar, TheRealModelPillHidesItsArrowWhenTheBarSaysSo) {
  const std::pair<int, bool> cases[] = {{1000, true}, {560, true}, {200, false}};
  for (const auto& [window, arrow] : cases) {
    SpacesWorld w(QSize(window, 600));
    WorkspaceTopBarDeps d = w.deps();
    d.buildModelPill = [](QWidget* parent) -> QWidget* {
      auto* pill = new ModelPill(parent);
      pill->setText(QStringLiteral("通义千问 Plus"));
      return pill;
    };
    WorkspaceTopBar* bar = w.makeBar({}, std::move(d));
    auto* pill = qobject_cast<ModelPill*>(bar->modelPill());
    ASSERT_TRUE(pill) << window;
    EXPECT_EQ(pill->showArrow(), arrow) << window;
    // It gives way rather than pushing the bar out of the window.
    EXPECT_LE(bar->width(), window) << window;
  }
}

TEST(WorkspaceTopBar, ClosingTheSettingsPageReadsTheQuizSwitchAgain) {
  SpacesWorld w;
  QPointer<QWidget> settingsPage;
  WorkspaceTopBarDeps d = w.deps();
  // The opener returns the page so that the bar can watch it; the destruction of that widget is
  // what makes the switch be read again. The guarded pointer clears itself on delete and is set
  // anew by each opening.
  d.openSettings = [&settingsPage, &w](QWidget*) -> QWidget* {
    settingsPage = new QWidget(&w.host);
    return settingsPage;
  };
  WorkspaceTopBar* bar = w.makeBar({}, d);
  ASSERT_TRUE(w.chat->autoGenerateQuiz());

  click(bar->settingsButton());
  ASSERT_TRUE(settingsPage);
  // Written straight to the preferences, as a settings page would do it, so the chat does not
  // learn of the change yet.
  w.prefs->setBool(AssistantChat::kPrefAutoQuiz, false);
  EXPECT_TRUE(w.chat->autoGenerateQuiz()) << "not before the page closes";
  delete settingsPage;
  // Checked without a wait: the new value has to be in place as soon as the delete returns.
  EXPECT_FALSE(w.chat->autoGenerateQuiz());

  // Absent preference: on.
  click(bar->settingsButton());
  // The chat is off from the step before, so ending up on shows that the missing key was read as
  // true and not just skipped.
  w.prefs->remove(AssistantChat::kPrefAutoQuiz);
  delete settingsPage;
  EXPECT_TRUE(w.chat->autoGenerateQuiz());

  // The bar gone first: its page is no longer there to update.
  click(bar->settingsButton());
  w.prefs->setBool(AssistantChat::kPrefAutoQuiz, false);
  delete w.bar;
  w.bar = nullptr;
  // The preference is off but the chat stays on. With the bar gone, closing the page must neither
  // read the switch nor touch the destroyed bar.
  delete settingsPage;
  EXPECT_TRUE(w.chat->autoGenerateQuiz());
}

TEST(WorkspaceTopBar, TheSettingsButtonPushesTheRegisteredPage) {
  // Declared first because the window UI below refers to its engine and has to be destroyed before
  // it.
  hz::test::NotesFixture fx;
  SpacesWorld w;
  engine::ui::WindowUi ui(fx.engine());
  WorkspaceTopBarDeps d = w.deps();
  d.openSettings = aiSettingsOpener(ui);

  // Not registered: nothing opens.
  WorkspaceTopBar* bar = w.makeBar({}, d);
  // The opener finds no page to show, and the click must pass without a crash or a change to the
  // chat.
  click(bar->settingsButton());
  EXPECT_TRUE(w.chat->autoGenerateQuiz());

  // Registered after the opener was made. The same opener shows this page later on, so it looks
  // the page up at the click and not when it is created.
  ui.registerPage(QString::fromLatin1(ai::pages::kAiSettings),
                  [](engine::Engine&, engine::ui::WindowUi&, const base::Json&) -> std::unique_ptr<QWidget> {
                    auto page = std::make_unique<QWidget>();
                    page->setObjectName(QStringLiteral("settingsPage"));
                    return page;
                  });
  // Without a navigator around the bar the page cannot stay.
  click(bar->settingsButton());

  auto* nav = new engine::ui::Navigator(&w.host);
  auto* first = new QWidget;
  nav->push(first);
  delete w.bar;
  // The parent is a page of the navigator this time, so the settings page can be pushed on top of
  // it, which takes the depth from 1 to 2.
  w.bar = new WorkspaceTopBar({}, d, first);
  nav->resize(w.host.size());
  nav->show();
  SpacesWorld::settle();
  click(w.bar->settingsButton());
  // Stops the test if nothing was pushed, as top() would then be the page with the bar and the pop
  // below would remove that one.
  ASSERT_EQ(nav->depth(), 2);
  EXPECT_EQ(nav->top()->objectName(), QStringLiteral("settingsPage"));
  w.prefs->setBool(AssistantChat::kPrefAutoQuiz, false);
  nav->pop();
  // Popping may destroy the page a little later, so the switch is waited for here, unlike after
  // the direct delete in the test before.
  EXPECT_TRUE(waitUntil([&] { return !w.chat->autoGenerateQuiz(); })) << "read again when the page closed";
}
