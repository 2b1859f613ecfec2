#include "engine/command_registry.h"
#include "engine/custom_shortcuts.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/read_only_shield.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "engine/ui/root_application.h"
#include "kit/ui/glass_route.h"
#include "platform/preference_store.h"
#include "shell/core/multi_window_service.h"
#include "shell/ui/app_menu_bar.h"
#include "shell/ui/deep_link_service.h"
#include "shell/ui/file_open_service.h"
#include "shell/ui/sub_window_app.h"
#include "shell_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "editing/core/document_store.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QTranslator>

#include <functional>

using namespace hz::shell;
using hz::test::ShellFixture;

namespace {

const QStringList kReadOnlyArgs = {QStringLiteral("multi_window"), QStringLiteral("2"),
                                   QStringLiteral(R"({"type":"main","readOnly":true})")};

template <class T>
T await(hz::base::Task<T> task) {
  return hz::test::awaitTask(std::move(task));
}

}  // namespace

TEST_F(ShellFixture, EachWindowEngineHasItsOwnServicesOverOneStore) {
  auto main = makeWindow();
  auto readOnly = makeWindow(kReadOnlyArgs);
  EXPECT_NE(&main->e().get<FileOpenService>(), &readOnly->e().get<FileOpenService>());
  EXPECT_NE(&main->e().get<DeepLinkService>(), &readOnly->e().get<DeepLinkService>());
  EXPECT_NE(&main->e().get<MultiWindowService>(), &readOnly->e().get<MultiWindowService>());
  auto& mainCommands = main->e().get<hz::engine::CommandRegistry>();
  auto& readOnlyCommands = readOnly->e().get<hz::engine::CommandRegistry>();
  EXPECT_NE(&mainCommands, &readOnlyCommands);
  // A read-only window runs only the commands that act on windows.
  EXPECT_TRUE(mainCommands.isEnabled(QStringLiteral("open_file")));
  EXPECT_FALSE(readOnlyCommands.isEnabled(QStringLiteral("open_file")));
  EXPECT_TRUE(readOnlyCommands.isEnabled(QStringLiteral("new_window")));
  // Readiness of one window is not the other's.
  main->e().get<DeepLinkService>().notifyAppReady();
  EXPECT_FALSE(readOnly->e().get<DeepLinkService>().isReady());
  // Two views of one preference store.
  main->e().preferences().setString(QStringLiteral("qelt_window_probe"), QStringLiteral("主窗口"));
  EXPECT_EQ(readOnly->e().preferences().getString(QStringLiteral("qelt_window_probe")), QStringLiteral("主窗口"));
  EXPECT_EQ(&main->e().preferences(), &readOnly->e().preferences());
}

TEST_F(ShellFixture, OpeningWindowsSendsTheArgumentMapsToTheHost) {
  auto w = makeWindow();
  auto& windows = w->e().get<MultiWindowService>();
  MindMapWindowArgs args;
  args.title = QStringLiteral("心衰");
  args.bookTitle = QStringLiteral("内科");
  EXPECT_TRUE(await(windows.openMindMapInNewWindow(args)));
  EXPECT_TRUE(await(windows.openNewMainWindow()));
  ASSERT_EQ(w->hostCalls.size(), 4);
  EXPECT_TRUE(w->hostCalls[0].startsWith(QStringLiteral("createWindow {\"type\":\"mind_map\",\"title\":\"心衰\"")));
  EXPECT_EQ(w->hostCalls[1], QStringLiteral("show 7"));
  EXPECT_EQ(w->hostCalls[2], QStringLiteral("createWindow {\"type\":\"main\",\"readOnly\":true}"));

  // The host's menu command reaches the window in front through its window-actions channel.
  hz::channel::MethodChannel(w->host(), kWindowActionsChannel).invokeMethod(QStringLiteral("newReadOnlyMainWindow"));
  ASSERT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.size() == 6; }));
  EXPECT_EQ(w->hostCalls[4], QStringLiteral("createWindow {\"type\":\"main\",\"readOnly\":true}"));

  // A host that cannot create windows: false, nothing thrown.
  hz::channel::MethodChannel(w->host(), kMultiWindowChannel)
      .setMethodCallHandler([](const hz::channel::MethodCall&, hz::channel::MethodReply reply) {
        reply(hz::channel::MethodResult::error(QStringLiteral("create_failed")));
      });
  EXPECT_FALSE(await(windows.openNewMainWindow()));
  EXPECT_FALSE(await(windows.openMindMapInNewWindow(args)));
}

// A page command of an entry's id that a test holds for the time of its scope.
struct HeldCommand {
  hz::engine::CommandScope scope;
  HeldCommand(hz::engine::CommandRegistry& r, const char* id, QList<QKeySequence> keys, std::function<void()> run)
      : scope(r, QStringLiteral("page")) {
    hz::engine::Command c;
    c.id = QString::fromLatin1(id);
    c.shortcuts = std::move(keys);
    c.run = std::move(run);
    EXPECT_TRUE(scope.add(std::move(c)));
    scope.activate();
  }
};

TEST_F(ShellFixture, MenuEntriesRunTheShownPageElseTheWindowsCommand) {
  auto w = makeWindow();
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  auto* bar = qobject_cast<AppMenuBar*>(root.menuBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->actions().size(), 6);
  EXPECT_EQ(root.navigator()->mapTo(&root, QPoint(0, 0)).y(), bar->height());

  // No page takes the entries: the window's commands give their hints.
  QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(w->toasts, QStringList{QStringLiteral("当前未在思维导图编辑状态，请先打开或选择一个导图工程")});
  bar->actionFor(QStringLiteral("export_pdf"))->trigger();
  bar->actionFor(QStringLiteral("insert_child_node"))->trigger();
  EXPECT_EQ(w->toasts.mid(1), (QStringList{QStringLiteral("请先打开思维导图工程后再进行导出"),
                                          QStringLiteral("请先在思维导图编辑界面中选定节点进行操作")}));

  // A shown editor's command: it alone runs.
  w->toasts.clear();
  auto& commands = w->e().get<hz::engine::CommandRegistry>();
  {
    int saves = 0;
    HeldCommand save(commands, "save_file", {QKeySequence(QStringLiteral("Ctrl+S"))}, [&] { ++saves; });
    QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(w->toasts.isEmpty());
  }

  // Return in a text field stays the field's own key; elsewhere it inserts a sibling.
  int siblings = 0;
  HeldCommand sibling(commands, "insert_sibling_node", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                      [&] { ++siblings; });
  auto* field = new QLineEdit(root.navigator()->top());
  field->show();
  field->setFocus();
  int returns = 0;
  QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(siblings, 0);
  field->clearFocus();
  root.setFocus();
  QTest::keyClick(&root, Qt::Key_Return);
  EXPECT_EQ(siblings, 1);
  // A dialog over the page takes the menu's keys away from the page; the window's stay.
  {
    hz::kit::GlassRoute route(root.navigator()->top(), hz::kit::GlassRoute::Options{});
    route.open();
    QTest::keyClick(&root, Qt::Key_Return);
    QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
    bar->actionFor(QStringLiteral("insert_sibling_node"))->trigger();
    EXPECT_EQ(siblings, 1);
    EXPECT_TRUE(w->toasts.isEmpty());
    bar->actionFor(QStringLiteral("minimize"))->trigger();
    ASSERT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.size() == 1; }));
  }
  QTest::keyClick(&root, Qt::Key_Return);
  EXPECT_EQ(siblings, 2);
  w->hostCalls.clear();

  // The window menu acts on the window through the host; "new_window" opens a read-only one.
  bar->actionFor(QStringLiteral("minimize"))->trigger();
  bar->actionFor(QStringLiteral("new_window"))->trigger();
  ASSERT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.size() == 3; }));
  EXPECT_EQ(w->hostCalls[0], QStringLiteral("minimizeCurrentWindow"));
  EXPECT_EQ(w->hostCalls[1], QStringLiteral("createWindow {\"type\":\"main\",\"readOnly\":true}"));
}

// Every entry of the menu bar is a command id of the window's registry: the shell and the
// home frame register them, the entry shows the window command's words and keys, and a tap
// runs whatever command of the id the active scope finds (nothing is dispatched beside the
// registry). An entry nobody registered is not shown.
TEST_F(ShellFixture, EveryMenuEntryRunsARegisteredCommand) {
  auto w = makeWindow();
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  auto* bar = qobject_cast<AppMenuBar*>(root.menuBar());
  ASSERT_NE(bar, nullptr);
  auto& commands = w->e().get<hz::engine::CommandRegistry>();
  constexpr auto window = hz::engine::CommandRegistry::kWindowScope;

  QStringList walked;
  std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      if (a->menu()) walk(a->menu()->actions());
      else if (!a->isSeparator()) walked << a->objectName();
    }
  };
  walk(bar->actions());
  EXPECT_EQ(walked, bar->commandIds());
  ASSERT_EQ(walked.size(), 33);
  // The home frame's two entries wait for a home frame; the shell's are there at once.
  const QStringList homeFrames = {QStringLiteral("open_about"), QStringLiteral("open_preferences")};
  for (const QString& id : walked) {
    SCOPED_TRACE(id.toStdString());
    const hz::engine::Command* c = commands.findIn(window, id);
    QAction* a = bar->actionFor(id);
    ASSERT_NE(a, nullptr);
    if (homeFrames.contains(id)) {
      EXPECT_EQ(c, nullptr);
      EXPECT_FALSE(a->isVisible());
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a->text().startsWith(c->label));
    EXPECT_EQ(a->shortcuts(), commands.shortcuts(window, id));
  }

  // A page's command of every id: each entry runs its own id's command, once.
  QStringList ran;
  {
    hz::engine::CommandScope page(commands, QStringLiteral("page"));
    for (const QString& id : walked) {
      hz::engine::Command c;
      c.id = id;
      c.label = QStringLiteral("页面的") + id;
      c.run = [&ran, id] { ran << id; };
      ASSERT_TRUE(page.add(std::move(c)));
    }
    page.activate();
    for (const QString& id : walked) bar->actionFor(id)->trigger();
  }
  // The hidden entries are taken too while a command of theirs is found.
  EXPECT_EQ(ran, walked);
  EXPECT_TRUE(w->hostCalls.isEmpty());
  EXPECT_TRUE(w->toasts.isEmpty());

  // A window command registered later shows its entry with its words and keys.
  hz::engine::Command about;
  about.id = QStringLiteral("open_about");
  about.label = QStringLiteral("关于 衡知册");
  about.shortcuts = {QKeySequence(QStringLiteral("Ctrl+Shift+A"))};
  int abouts = 0;
  about.run = [&] { ++abouts; };
  ASSERT_TRUE(commands.add(window, std::move(about)));
  QAction* aboutEntry = bar->actionFor(QStringLiteral("open_about"));
  EXPECT_TRUE(aboutEntry->isVisible());
  EXPECT_EQ(aboutEntry->text(), QStringLiteral("关于 衡知册\tCtrl+Shift+A"));
  root.setFocus();
  QTest::keyClick(&root, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(abouts, 1);
  commands.remove(window, QStringLiteral("open_about"));
  EXPECT_FALSE(aboutEntry->isVisible());
}

// A key the user chose for an entry's command, stored in the preferences, replaces the
// default at the window's start: the entry names it and it runs the entry; a change made
// while the window is open is followed at once.
TEST_F(ShellFixture, AStoredCustomShortcutReplacesTheEntrysKeyAndItsHint) {
  ASSERT_TRUE(hz::engine::storeCustomShortcut(process->preferences(), QStringLiteral("save_file"),
                                              {QKeySequence(QStringLiteral("Ctrl+Alt+S"))}));
  auto w = makeWindow();
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  auto* bar = qobject_cast<AppMenuBar*>(root.menuBar());
  ASSERT_NE(bar, nullptr);
  QAction* save = bar->actionFor(QStringLiteral("save_file"));
  EXPECT_EQ(save->text(), QStringLiteral("保存\tCtrl+Alt+S"));
  const QString hint = QStringLiteral("当前未在思维导图编辑状态，请先打开或选择一个导图工程");
  root.setFocus();
  QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(w->toasts.isEmpty());
  QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(w->toasts, QStringList{hint});

  ASSERT_TRUE(hz::engine::storeCustomShortcut(process->preferences(), QStringLiteral("save_file"), {}));
  EXPECT_EQ(save->text(), QStringLiteral("保存"));
  ASSERT_TRUE(hz::engine::clearCustomShortcut(process->preferences(), QStringLiteral("save_file")));
  EXPECT_EQ(save->text(), QStringLiteral("保存\tCtrl+S"));
  QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(w->toasts, (QStringList{hint, hint}));
}

// Every item names its keys as a Linux desktop does, also with Qt's Chinese texts loaded
// (which would turn Backspace into "退格"), and Shift+Tab and F11 do what they say.
TEST_F(ShellFixture, MenuBarShowsLinuxKeyNames) {
  QTranslator qtZh;
  const bool translated = qtZh.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                          QCoreApplication::installTranslator(&qtZh);
  auto w = makeWindow();
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  auto* bar = qobject_cast<AppMenuBar*>(root.menuBar());
  ASSERT_NE(bar, nullptr);
  // What a menu shows right of an item: the text after the tab, else Qt's own rendering.
  auto shown = [](const QAction* a) {
    const qsizetype tab = a->text().indexOf(QLatin1Char('\t'));
    return tab >= 0 ? a->text().mid(tab + 1) : a->shortcut().toString(QKeySequence::NativeText);
  };
  QHash<QString, QString> byName;
  std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      if (a->menu()) walk(a->menu()->actions());
      if (a->isSeparator() || a->objectName().isEmpty()) continue;
      byName.insert(a->objectName(), shown(a));
      for (const char* mac : {"⌘", "⇧", "⌥", "⌫", "Meta", "Backtab", "退格", "回车"})
        EXPECT_FALSE(shown(a).contains(QString::fromUtf8(mac))) << a->objectName().toStdString() << " " << shown(a).toStdString();
    }
  };
  walk(bar->actions());
  EXPECT_EQ(byName.value(QStringLiteral("save_file")), QStringLiteral("Ctrl+S"));
  EXPECT_EQ(byName.value(QStringLiteral("redo")), QStringLiteral("Ctrl+Shift+Z"));
  EXPECT_EQ(byName.value(QStringLiteral("delete")), QStringLiteral("Backspace"));
  EXPECT_EQ(byName.value(QStringLiteral("delete_parent")), QStringLiteral("Shift+Backspace"));
  EXPECT_EQ(byName.value(QStringLiteral("insert_sibling_before_node")), QStringLiteral("Shift+Tab"));
  EXPECT_EQ(byName.value(QStringLiteral("full_screen")), QStringLiteral("F11"));
  EXPECT_EQ(byName.value(QStringLiteral("ask_ai")), QString());
  EXPECT_TRUE(bar->actionFor(QStringLiteral("save_file"))->text().startsWith(QStringLiteral("保存\t")));

  // The keys themselves: Shift+Tab as X11 delivers it, and F11 to the window.
  int before = 0;
  HeldCommand held(w->e().get<hz::engine::CommandRegistry>(), "insert_sibling_before_node",
                   {QKeySequence(Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Backtab)}, [&] { ++before; });
  root.setFocus();
  QTest::keyClick(&root, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(before, 1);
  QTest::keyClick(&root, Qt::Key_F11);
  ASSERT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.contains(QStringLiteral("toggleFullScreenCurrentWindow")); }))
      << w->hostCalls.join(QLatin1Char('|')).toStdString();
  if (translated) QCoreApplication::removeTranslator(&qtZh);
}

// A shown page's command with an item's id takes the item and its key in place of the
// window's; the item follows the command's enabled state.
TEST_F(ShellFixture, MenuItemsRunTheShownPagesCommand) {
  auto w = makeWindow();
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  auto* bar = qobject_cast<AppMenuBar*>(root.menuBar());
  ASSERT_NE(bar, nullptr);
  QAction* save = bar->actionFor(QStringLiteral("save_file"));
  hz::engine::CommandRegistry& commands = w->e().get<hz::engine::CommandRegistry>();
  int saves = 0;
  bool canSave = true;
  {
    hz::engine::CommandScope page(commands, QStringLiteral("page"));
    hz::engine::Command command;
    command.id = QStringLiteral("save_file");
    command.label = QStringLiteral("保存");
    command.shortcuts = {QKeySequence(QStringLiteral("Ctrl+S"))};
    command.enabled = [&] { return canSave; };
    command.run = [&] { ++saves; };
    ASSERT_TRUE(page.add(command));
    // The window's keys stay the window's.
    hz::engine::Command grab;
    grab.id = QStringLiteral("grab");
    grab.shortcuts = {QKeySequence(QStringLiteral("Ctrl+W"))};
    EXPECT_FALSE(page.add(grab));
    page.activate();

    root.setFocus();
    QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
    save->trigger();
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(w->toasts.isEmpty());

    canSave = false;
    commands.notifyChanged();
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(w->toasts.isEmpty());
  }
  // The page gone: the window's own handling again.
  EXPECT_TRUE(save->isEnabled());
  QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(w->toasts, QStringList{QStringLiteral("当前未在思维导图编辑状态，请先打开或选择一个导图工程")});
}

TEST_F(ShellFixture, ReadOnlyWindowPassesOnlyTheWindowEvents) {
  auto w = makeWindow(kReadOnlyArgs);
  int picks = 0;
  w->e().get<FileOpenService>().setFilePicker([&](QWidget*, const QString&, const QString&) {
    ++picks;
    return QString();
  });
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  root.navigator()->push(new QWidget);
  auto* bar = qobject_cast<AppMenuBar*>(root.menuBar());
  ASSERT_NE(bar, nullptr);

  QTest::keyClick(&root, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&root, Qt::Key_S, Qt::ControlModifier);
  bar->actionFor(QStringLiteral("open_preferences"))->trigger();
  EXPECT_EQ(picks, 0);
  EXPECT_TRUE(w->toasts.isEmpty());

  // Ctrl+W closes the top page first, then the window.
  QTest::keyClick(&root, Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(hz::test::waitUntil([&] { return root.navigator()->depth() == 1; }));
  QTest::keyClick(&root, Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(&root, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  bar->actionFor(QStringLiteral("zoom"))->trigger();
  ASSERT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.size() == 4; }));
  EXPECT_EQ(w->hostCalls[0], QStringLiteral("closeCurrentWindow"));
  EXPECT_EQ(w->hostCalls[1], QStringLiteral("createWindow {\"type\":\"main\",\"readOnly\":true}"));
  EXPECT_TRUE(w->hostCalls.contains(QStringLiteral("zoomCurrentWindow")));
}

// A read-only window can be read: the wheel scrolls, navigation takes clicks while every
// other click stays off the page; its close command works under a dialog nobody can answer.
TEST_F(ShellFixture, ReadOnlyWindowScrollsNavigatesAndClosesUnderADialog) {
  auto w = makeWindow(kReadOnlyArgs);
  hz::engine::ui::RootApplication root(w->e(), *w->ui);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* nav = new QWidget(page);
  hz::engine::ui::markReadOnlyNavigation(nav);
  auto* tab = new QPushButton(QStringLiteral("复习"), nav);
  (new QVBoxLayout(nav))->addWidget(tab);
  auto* edit = new QPushButton(QStringLiteral("删除"), page);
  auto* scroll = new QScrollArea(page);
  auto* tall = new QWidget;
  tall->setMinimumHeight(3000);
  scroll->setWidget(tall);
  column->addWidget(nav);
  column->addWidget(edit);
  column->addWidget(scroll, 1);
  root.navigator()->push(page);
  ASSERT_TRUE(hz::test::waitUntil([&] { return scroll->isVisible() && scroll->height() > 100; }));
  auto* shield = root.findChild<QWidget*>(QStringLiteral("readOnlyShield"));
  ASSERT_NE(shield, nullptr);

  struct Case {
    QPushButton* button;
    int clicks;
  };
  for (const Case& c : {Case{tab, 1}, Case{edit, 0}}) {
    SCOPED_TRACE(c.button->text().toStdString());
    QSignalSpy clicked(c.button, &QPushButton::clicked);
    QTest::mouseClick(shield, Qt::LeftButton, {}, shield->mapFromGlobal(c.button->mapToGlobal(c.button->rect().center())));
    EXPECT_EQ(clicked.count(), c.clicks);
  }
  const QPointF at = shield->mapFromGlobal(scroll->mapToGlobal(scroll->rect().center()));
  QWheelEvent wheel(at, shield->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(shield, &wheel);
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);

  root.navigator()->pop();
  ASSERT_TRUE(hz::test::waitUntil([&] { return root.navigator()->depth() == 1; }));
  hz::kit::GlassRoute* dialog =
      hz::kit::openAppGlassDialog(root.navigator()->top(), [](hz::kit::GlassDialogRoute&) { return new QLabel(QStringLiteral("绑定手机号")); });
  ASSERT_TRUE(hz::kit::test::routeOpen(dialog));
  QTest::keyClick(&root, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.contains(QStringLiteral("closeCurrentWindow")); }));
}

TEST_F(ShellFixture, MindMapWindowShowsContentJsonForAMissingFileAndItsFirstSaveCreatesIt) {
  const QString path = dir.filePath(QStringLiteral("新图.qmind"));
  hz::base::Json args = hz::base::Json::parse(R"({"type":"mind_map","title":"新图","isLocal":false})");
  args["filePath"] = path.toStdString();
  args["contentJson"] = R"({"root":{"title":"新图"}})";
  auto w = makeWindow({QStringLiteral("multi_window"), QStringLiteral("3"),
                       QString::fromStdString(args.dump())});
  auto editors = std::make_shared<std::unique_ptr<hz::test::RecordingMindMapEditors>>(
      std::make_unique<hz::test::RecordingMindMapEditors>());
  auto* recorded = editors->get();
  w->e().services().provide<hz::seams::MindMapEditorSeam>([editors](hz::engine::Engine&) { return std::move(*editors); });

  hz::engine::ui::SubWindowRoot root(w->e(), *w->ui);
  EXPECT_EQ(root.windowTitle(), QStringLiteral("新图 - 衡知册"));
  auto* app = root.findChild<SubWindowApp*>();
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(hz::test::waitUntil([&] { return !app->view()->isLoading(); }));
  ASSERT_EQ(recorded->opened.size(), 1);
  const hz::seams::MindMapEditorParams& p = recorded->opened[0];
  EXPECT_EQ(p.content, QStringLiteral(R"({"root":{"title":"新图"}})"));
  EXPECT_TRUE(p.isLocalFile);
  EXPECT_EQ(p.documentKey, QStringLiteral("file:") + path);
  EXPECT_FALSE(p.readOnly);
  EXPECT_NE(app->view()->editor(), nullptr);

  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(await(p.store->save(QStringLiteral(R"({"root":{"title":"改"}})"))), std::nullopt);
  EXPECT_EQ(hz::test::readAll(path), QStringLiteral(R"({"root":{"title":"改"}})"));

  // The window's own shortcuts: a read-only main window, and closing this window.
  root.resize(600, 400);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  QTest::keyClick(&root, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&root, Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.size() == 3; }));
  EXPECT_EQ(w->hostCalls[0], QStringLiteral("createWindow {\"type\":\"main\",\"readOnly\":true}"));
  EXPECT_TRUE(w->hostCalls.contains(QStringLiteral("closeCurrentWindow")));
}

// The window's two keys are its window commands' keys as bound: a key the user gave a command
// runs it, and the key it had before does nothing.
TEST_F(ShellFixture, MindMapWindowsKeysFollowTheUsersOwnKeys) {
  auto w = makeWindow({QStringLiteral("multi_window"), QStringLiteral("5"), QStringLiteral(R"({"type":"mind_map"})")});
  hz::engine::ui::SubWindowRoot root(w->e(), *w->ui);
  auto* app = root.findChild<SubWindowApp*>();
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(hz::test::waitUntil([&] { return !app->view()->isLoading(); }));
  root.resize(600, 400);
  root.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
  w->e().get<hz::engine::CommandRegistry>().setCustomShortcuts(
      {{QStringLiteral("close_window"), {QKeySequence(Qt::Key_F8)}}, {QStringLiteral("new_window"), {}}});
  const qsizetype before = w->hostCalls.size();
  QTest::keyClick(&root, Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(&root, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&root, Qt::Key_F8);
  // A call after the keys': once it is heard, every call the keys made was heard before it.
  auto* windows = &w->e().get<MultiWindowService>();
  w->e().spawn([](MultiWindowService* m) -> hz::base::Task<> { co_await m->minimizeCurrentWindow(); }(windows));
  ASSERT_TRUE(hz::test::waitUntil([&] { return w->hostCalls.contains(QStringLiteral("minimizeCurrentWindow")); }));
  EXPECT_EQ(w->hostCalls.mid(before),
            (QStringList{QStringLiteral("closeCurrentWindow"), QStringLiteral("minimizeCurrentWindow")}));
}

TEST_F(ShellFixture, MindMapWindowWithoutAnEditorShowsAnEmptyPage) {
  auto w = makeWindow({QStringLiteral("multi_window"), QStringLiteral("4"), QStringLiteral(R"({"type":"mind_map"})")});
  hz::engine::ui::SubWindowRoot root(w->e(), *w->ui);
  EXPECT_EQ(root.windowTitle(), QStringLiteral("思维导图 - 衡知册"));
  auto* app = root.findChild<SubWindowApp*>();
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(hz::test::waitUntil([&] { return !app->view()->isLoading(); }));
  EXPECT_EQ(app->view()->editor(), nullptr);
  EXPECT_EQ(app->view()->findChild<BusySpinner*>(), nullptr);
}

// Two windows on one document: the second opens it read-only until the first one's editor
// is gone; a note is keyed by its three titles.
TEST_F(ShellFixture, ASecondWindowOnTheSameDocumentOpensReadOnly) {
  const QString path = writeFile(QStringLiteral("共享.qmind"), R"({"rootNode":{"id":"r","text":"共享"}})");
  struct Case {
    const char* what;
    hz::base::Json args;
    QString key;
  };
  hz::base::Json fileArgs = hz::base::Json::parse(R"({"type":"mind_map","title":"共享"})");
  fileArgs["filePath"] = path.toStdString();
  const hz::base::Json noteArgs = hz::base::Json::parse(
      R"({"type":"mind_map","title":"节","bookTitle":"书|A","chapterTitle":"章","nodeTitle":"节","contentJson":"{}"})");
  const Case cases[] = {
      {"file", fileArgs, QStringLiteral("file:") + path},
      {"note", noteArgs, QStringLiteral("[\"cloud\",\"书|A\",\"章\",\"节\"]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<hz::test::TestWindow>> windows;
    std::vector<std::unique_ptr<hz::engine::ui::SubWindowRoot>> roots;
    std::vector<hz::test::RecordingMindMapEditors*> editors;
    const auto open = [&]() {
      auto w = makeWindow({QStringLiteral("multi_window"), QStringLiteral("3"), QString::fromStdString(c.args.dump())});
      auto made = std::make_shared<std::unique_ptr<hz::test::RecordingMindMapEditors>>(
          std::make_unique<hz::test::RecordingMindMapEditors>());
      editors.push_back(made->get());
      w->e().services().provide<hz::seams::MindMapEditorSeam>([made](hz::engine::Engine&) { return std::move(*made); });
      roots.push_back(std::make_unique<hz::engine::ui::SubWindowRoot>(w->e(), *w->ui));
      auto* app = roots.back()->findChild<SubWindowApp*>();
      EXPECT_TRUE(hz::test::waitUntil([&] { return !app->view()->isLoading(); }));
      windows.push_back(std::move(w));
      return editors.back()->opened.value(0);
    };
    const hz::seams::MindMapEditorParams first = open();
    EXPECT_FALSE(first.readOnly);
    EXPECT_EQ(first.documentKey, c.key);
    EXPECT_FALSE(leases.holder(c.key).isEmpty());
    EXPECT_TRUE(open().readOnly);
    // The first window's editor goes away: its lease is released and the next window edits.
    roots[0].reset();
    ASSERT_TRUE(hz::test::waitUntil([&] { return leases.holder(c.key).isEmpty(); }));
    EXPECT_FALSE(open().readOnly);
  }
}
