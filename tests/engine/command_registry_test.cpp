/*
 * Drives a command registry and its page scopes in plain unit tests: which command an id or a key
 * reaches, what the hints show, and how keys set by the user change both. Each test builds its own
 * registry and fills it through makeCommand with lambdas that count or log into test locals, so
 * the effect of a run is read from those locals. Page scopes lie over the window scope, so the
 * result of a lookup depends on which scope is active at that moment, and the order of the
 * activate, deactivate and run calls is part of what is checked. The lambdas hold references, so a
 * command may run only while the locals it captured are alive.
 */
#include "engine/command_registry.h"
#include "engine/custom_shortcuts.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using hz::engine::Command;
using hz::engine::CommandPlatform;
using hz::engine::CommandRegistry;
using hz::engine::CommandScope;

namespace {

// The label copies the id, which is why a later check expects the label of redo to be "redo". An
// empty `enabled` means the command has no condition and can run. There is no parameter for
// `checked` or `platformShortcuts`; a test sets those on the returned command before moving it
// into add().
Command makeCommand(const char* id, QList<QKeySequence> keys, std::function<void()> run = [] {},
                    std::function<bool()> enabled = {}) {
  Command c;
  c.id = QString::fromLatin1(id);
  c.label = QString::fromLatin1(id);
  c.shortcuts = std::move(keys);
  c.run = std::move(run);
  c.enabled = std::move(enabled);
  return c;
}

// Keep the text ASCII: fromLatin1 would turn the bytes of a UTF-8 symbol into several separate
// characters.
QKeySequence seq(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

}  // namespace

// The enabled and checked callbacks are asked at the time of the call, so flipping canSave or bold
// changes the answer without registering anything again.
TEST(CommandRegistry, RunsOnlyKnownEnabledCommandsAndReportsChecks) {
  CommandRegistry registry;
  int saves = 0;
  bool canSave = true;
  bool bold = false;
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope,
                           makeCommand("save_file", {seq("Ctrl+S")}, [&] { ++saves; }, [&] { return canSave; })));
  // Built on its own because `checked` has to be set before the command is moved into the
  // registry.
  Command boldCommand = makeCommand("bold", {seq("Ctrl+B")}, [&] { bold = !bold; });
  boldCommand.checked = [&] { return bold; };
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope, std::move(boldCommand)));

  // This run takes saves to 1. The refused run below must leave it there, which shows that the
  // body of a disabled command is not reached, beyond run() returning false.
  EXPECT_TRUE(registry.run(QStringLiteral("save_file")));
  canSave = false;
  EXPECT_FALSE(registry.isEnabled(QStringLiteral("save_file")));
  EXPECT_FALSE(registry.run(QStringLiteral("save_file")));
  EXPECT_EQ(saves, 1);
  // An unknown id is an ordinary false from both calls, the same answer a disabled command gives.
  EXPECT_FALSE(registry.run(QStringLiteral("no_such_command")));
  EXPECT_FALSE(registry.isEnabled(QStringLiteral("no_such_command")));

  EXPECT_FALSE(registry.isChecked(QStringLiteral("bold")));
  EXPECT_TRUE(registry.run(QStringLiteral("bold")));
  EXPECT_TRUE(registry.isChecked(QStringLiteral("bold")));
  // A command without a checked state is never checked.
  canSave = true;
  EXPECT_FALSE(registry.isChecked(QStringLiteral("save_file")));
}

// The scopes form a tree: editor and other_editor lie directly below the window, panel below
// editor. A key clashes with a different command anywhere on the line between a scope and the
// window, in both directions, but not between two pages side by side.
TEST(CommandRegistry, RefusesConflictingRegistrations) {
  CommandRegistry registry;
  const auto editor = registry.addScope(QStringLiteral("editor"));
  const auto otherEditor = registry.addScope(QStringLiteral("other_editor"));
  const auto panel = registry.addScope(QStringLiteral("panel"), editor);
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope, makeCommand("save_file", {seq("Ctrl+S")})));
  ASSERT_TRUE(registry.add(editor, makeCommand("insert_child_node", {seq("Tab")})));

  // `why` here only labels the row in a failure message; the reason given by the registry is the
  // local of the same name in the loop.
  struct Case {
    const char* why;
    CommandRegistry::ScopeId scope;
    const char* id;
    const char* key;
    bool accepted;
  };
  // The rows run in order on one registry, so an accepted row stays for those after it and a
  // refused one must leave nothing behind. The shadowing row passes because both commands on
  // Ctrl+S have the id save_file, so the key still means one command.
  const Case cases[] = {
      {"another command's key in the same scope", CommandRegistry::kWindowScope, "open_file", "Ctrl+S", false},
      {"the window's key in a page below it", editor, "export", "Ctrl+S", false},
      {"a page's key taken by the window above it", CommandRegistry::kWindowScope, "indent", "Tab", false},
      {"a page's key two scopes down", panel, "next_field", "Tab", false},
      {"the same id twice in one scope", editor, "insert_child_node", "Insert", false},
      {"no id", editor, "", "F9", false},
      {"the same key in a page beside it", otherEditor, "indent", "Tab", true},
      {"the same command shadowed below", editor, "save_file", "Ctrl+S", true},
      {"a free key", editor, "find", "Ctrl+F", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QString why;
    EXPECT_EQ(registry.add(c.scope, makeCommand(c.id, {seq(c.key)}), &why), c.accepted);
    // The reason is filled exactly when the add is refused. The string is new for each row, so
    // text from an earlier refusal cannot satisfy the check.
    EXPECT_EQ(why.isEmpty(), c.accepted) << why.toStdString();
  }
  // By now the editor holds a save_file on Ctrl+S of its own, accepted in the loop, yet the reason
  // is expected to name the window's.
  QString why;
  EXPECT_FALSE(registry.add(editor, makeCommand("open_file", {seq("Ctrl+S")}), &why));
  EXPECT_EQ(why, QStringLiteral("快捷键 Ctrl+S 已属于作用域 window 的命令 save_file"));
  // A refused command is not there.
  EXPECT_EQ(registry.find(editor, QStringLiteral("open_file")), nullptr);
}

TEST(CommandRegistry, ActiveScopeShadowsTheWindowUntilItGoes) {
  CommandRegistry registry;
  QStringList ran;
  registry.add(CommandRegistry::kWindowScope,
               makeCommand("save_file", {seq("Ctrl+S")}, [&] { ran << QStringLiteral("window"); }));
  // Counting starts after the window's command is registered. The lower bound of 7 further down is
  // three adds, three changes of the active scope and at least one removal; additional notices are
  // allowed.
  int changes = 0;
  const auto listener = registry.onChanged([&] { ++changes; });
  {
    // Both scopes live only in this block. Leaving it destroys second and then first, and that
    // takes their commands out of the registry.
    CommandScope first(registry, QStringLiteral("first"));
    first.add(makeCommand("save_file", {seq("Ctrl+S")}, [&] { ran << QStringLiteral("first"); }));
    first.add(makeCommand("insert_child_node", {seq("Tab"), seq("Ins")}, [&] { ran << QStringLiteral("child"); }));
    CommandScope second(registry, QStringLiteral("second"));
    second.add(makeCommand("save_file", {seq("Ctrl+S")}, [&] { ran << QStringLiteral("second"); }));

    // Not active yet: the window's command runs; the page runs its own all the same.
    registry.run(QStringLiteral("save_file"));
    // Running through the scope reaches the page's own command even while the page is inactive,
    // whereas the registry's run() above went to the window's.
    first.run(QStringLiteral("save_file"));
    first.activate();
    EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::Key_Insert)), QStringLiteral("insert_child_node"));
    // The Insert key of the number pad arrives with KeypadModifier set; the lookup has to ignore
    // that flag or the key would start nothing.
    EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::KeypadModifier, Qt::Key_Insert)),
              QStringLiteral("insert_child_node"));
    // The window and the page both give save_file for this key, so the id alone does not tell them
    // apart; the runs logged in `ran` do.
    EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::ControlModifier, Qt::Key_S)), QStringLiteral("save_file"));
    // A page's own key lookup leaves the window's keys alone.
    EXPECT_TRUE(first.commandForKey(QKeyCombination(Qt::ControlModifier, Qt::Key_W)).isEmpty());
    registry.run(QStringLiteral("save_file"));
    second.activate();
    registry.run(QStringLiteral("save_file"));
    // The other page's commands are not reachable from the active one.
    EXPECT_FALSE(registry.run(QStringLiteral("insert_child_node")));
    // Stepping back returns to first, which was active before second, and not straight to the
    // window.
    second.deactivate();
    registry.run(QStringLiteral("save_file"));
    EXPECT_TRUE(first.owns(QStringLiteral("insert_child_node")));
    EXPECT_FALSE(first.owns(QStringLiteral("open_file")));
  }
  // Both pages gone: their commands went with them.
  EXPECT_EQ(registry.activeScope(), CommandRegistry::kWindowScope);
  registry.run(QStringLiteral("save_file"));
  EXPECT_FALSE(registry.run(QStringLiteral("insert_child_node")));
  // Entry by entry: the window while no page is active, first through its own run, first once
  // active, second after its activation, first again when second steps back, and the window after
  // both are gone.
  EXPECT_EQ(ran, (QStringList{QStringLiteral("window"), QStringLiteral("first"), QStringLiteral("first"),
                              QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("window")}));
  // Every registration, activation and removal told the menus.
  EXPECT_GE(changes, 7);
  // The value returned by onChanged is the handle for removal. notifyChanged() is then called by
  // hand, so there certainly is a notice that the removed listener could have received.
  registry.removeListener(listener);
  const int before = changes;
  registry.notifyChanged();
  EXPECT_EQ(changes, before);

  // A scope that outlives its registry lets it go quietly.
  auto gone = std::make_unique<CommandRegistry>();
  auto scope = std::make_unique<CommandScope>(*gone, QStringLiteral("late"));
  // The order is the point: the registry goes first, so the scope's destructor runs with nothing
  // left to unregister from and must not reach for the freed object.
  gone.reset();
  scope.reset();
}

// The platform is a constructor argument, so the key choice for Linux and for macOS can be checked
// in the same process.
TEST(CommandRegistry, ShortcutLabelsOnLinux) {
  CommandRegistry registry(CommandPlatform::Linux);
  const auto scope = CommandRegistry::kWindowScope;
  Command save = makeCommand("save_file", {seq("Ctrl+S")});
  // An entry for another platform changes nothing here: the label stays Ctrl+S and Meta+S starts
  // no command.
  save.platformShortcuts[CommandPlatform::MacOS] = {QKeySequence(Qt::META | Qt::Key_S)};
  registry.add(scope, std::move(save));
  // With several keys the label shows the first, so Ctrl+Y does not appear in it.
  registry.add(scope, makeCommand("redo", {seq("Ctrl+Shift+Z"), seq("Ctrl+Y")}));
  // Qt reports Shift+Tab as Key_Backtab, so the label has to turn it back into the name users
  // know.
  registry.add(scope, makeCommand("insert_sibling_before_node", {QKeySequence(Qt::SHIFT | Qt::Key_Backtab)}));
  registry.add(scope, makeCommand("delete_parent", {seq("Shift+Backspace")}));
  registry.add(scope, makeCommand("ask_ai", {}));
  Command linuxOnly = makeCommand("full_screen", {seq("Ctrl+Meta+F")});
  // An entry for the running platform replaces the general list and is not added to it: F11 works,
  // while Ctrl+Meta+F finds nothing.
  linuxOnly.platformShortcuts[CommandPlatform::Linux] = {seq("F11")};
  registry.add(scope, std::move(linuxOnly));

  const std::pair<const char*, const char*> cases[] = {
      {"save_file", "Ctrl+S"},       {"redo", "Ctrl+Shift+Z"},  {"insert_sibling_before_node", "Shift+Tab"},
      {"delete_parent", "Shift+Backspace"}, {"ask_ai", ""},    {"full_screen", "F11"},
  };
  for (const auto& [id, text] : cases) {
    SCOPED_TRACE(id);
    const QString shown = registry.shortcutText(QString::fromLatin1(id));
    EXPECT_EQ(shown, QString::fromLatin1(text));
    // Neither a macOS symbol nor one of Qt's internal key names may show up in a label.
    for (const char* mac : {"⌘", "⇧", "⌥", "⌫", "Meta", "Backtab"}) EXPECT_FALSE(shown.contains(QString::fromUtf8(mac)));
  }
  EXPECT_EQ(registry.label(QStringLiteral("redo")), QStringLiteral("redo"));
  // The keys of this platform start the command; another platform's do not.
  EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::ControlModifier, Qt::Key_S)), QStringLiteral("save_file"));
  EXPECT_TRUE(registry.commandForKey(QKeyCombination(Qt::MetaModifier, Qt::Key_S)).isEmpty());
  EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::Key_F11)), QStringLiteral("full_screen"));
  EXPECT_TRUE(registry.commandForKey(QKeyCombination(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_F)).isEmpty());
  // On macOS the same registry would use the command's own keys there.
  CommandRegistry mac(CommandPlatform::MacOS);
  // Built afresh because the first save command was moved into the Linux registry.
  Command macSave = makeCommand("save_file", {seq("Ctrl+S")});
  macSave.platformShortcuts[CommandPlatform::MacOS] = {QKeySequence(Qt::META | Qt::Key_S)};
  mac.add(CommandRegistry::kWindowScope, std::move(macSave));
  EXPECT_EQ(mac.commandForKey(QKeyCombination(Qt::MetaModifier, Qt::Key_S)), QStringLiteral("save_file"));
}

// The user's keys replace a command's own (on every platform), an empty list leaves it
// without a key, and the hints follow; a custom key another command also holds costs no
// command its place.
TEST(CommandRegistry, CustomKeysReplaceTheDefaultsAndTheHintsFollow) {
  CommandRegistry registry(CommandPlatform::Linux);
  int saves = 0;
  int exports = 0;
  Command save = makeCommand("save_file", {seq("Ctrl+S")}, [&] { ++saves; });
  // Three layers meet in this command: the user's keys come before the entry for the platform, and
  // that comes before the general list. Until custom keys are set, Ctrl+Shift+S therefore hides
  // Ctrl+S.
  save.platformShortcuts[CommandPlatform::Linux] = {seq("Ctrl+Shift+S")};
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope, std::move(save)));
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope, makeCommand("zoom_in", {seq("Ctrl+=")})));
  int changes = 0;
  registry.onChanged([&] { ++changes; });
  EXPECT_EQ(registry.withShortcut(QStringLiteral("保存"), QStringLiteral("save_file")), QStringLiteral("保存 (Ctrl+Shift+S)"));

  // One call hands over the whole set and gives one notice, whatever the number of entries. The
  // entry for export_png names a command that is not registered yet; it has to be kept until that
  // command arrives.
  registry.setCustomShortcuts({{QStringLiteral("save_file"), {seq("Ctrl+Alt+S"), seq("F5")}},
                               {QStringLiteral("zoom_in"), {}},
                               {QStringLiteral("export_png"), {seq("Ctrl+E")}}});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(registry.shortcuts(QStringLiteral("save_file")), (QList<QKeySequence>{seq("Ctrl+Alt+S"), seq("F5")}));
  // Both custom keys start the command, but only the first is shown.
  EXPECT_EQ(registry.shortcutText(QStringLiteral("save_file")), QStringLiteral("Ctrl+Alt+S"));
  EXPECT_EQ(registry.withShortcut(QStringLiteral("保存"), QStringLiteral("save_file")), QStringLiteral("保存 (Ctrl+Alt+S)"));
  EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::CTRL | Qt::ALT, Qt::Key_S)), QStringLiteral("save_file"));
  EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::Key_F5)), QStringLiteral("save_file"));
  // The default is replaced, so the old key must not go on working beside the new ones.
  EXPECT_TRUE(registry.commandForKey(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_S)).isEmpty());
  // An empty list and a missing entry differ: the empty list takes the key away, a missing entry
  // leaves the default in place.
  EXPECT_TRUE(registry.shortcuts(QStringLiteral("zoom_in")).isEmpty());
  // Without a key the text comes back as it was, with no empty brackets behind it.
  EXPECT_EQ(registry.withShortcut(QStringLiteral("放大"), QStringLiteral("zoom_in")), QStringLiteral("放大"));
  EXPECT_TRUE(registry.commandForKey(QKeyCombination(Qt::CTRL, Qt::Key_Equal)).isEmpty());

  // A command registered later takes its custom key; one whose own key a custom key holds
  // is still registered.
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope, makeCommand("export_png", {}, [&] { ++exports; })));
  // The command was registered without keys, so Ctrl+E can come only from the custom entry set
  // earlier.
  EXPECT_EQ(registry.commandForKey(QKeyCombination(Qt::CTRL, Qt::Key_E)), QStringLiteral("export_png"));
  CommandScope page(registry, QStringLiteral("page"));
  // Ctrl+E is held by export_png and F5 by save_file, both through custom keys only. If these
  // counted as conflicts, a choice in the user's settings could keep a command out of the
  // registry.
  EXPECT_TRUE(page.add(makeCommand("export", {seq("Ctrl+E")})));
  EXPECT_TRUE(page.add(makeCommand("refresh", {seq("F5")})));
  // Two commands that both hold a key and no custom one between them still refuse.
  EXPECT_TRUE(page.add(makeCommand("grab", {seq("Ctrl+Q")})));
  EXPECT_FALSE(page.add(makeCommand("grab_too", {seq("Ctrl+Q")})));

  // Back to the defaults.
  registry.setCustomShortcuts({});
  // The default that returns is the one for the platform, Ctrl+Shift+S, and not the general
  // Ctrl+S.
  EXPECT_EQ(registry.shortcutText(QStringLiteral("save_file")), QStringLiteral("Ctrl+Shift+S"));
  EXPECT_EQ(registry.shortcutText(QStringLiteral("zoom_in")), QStringLiteral("Ctrl+="));
  EXPECT_TRUE(registry.run(QStringLiteral("save_file")));
  // Looking up a key runs nothing, so the single run by id makes the count exactly 1 and the
  // export never ran.
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(exports, 0);
}

// The preferences keep the user's keys by command: stored, read back, replaced, cleared;
// what names no command or no key is skipped; a registry that follows them takes each change.
TEST(CustomShortcuts, AreStoredInThePreferencesAndFollowedByTheRegistry) {
  // Declared before the store so that it is destroyed after it; the directory is removed only once
  // the store that uses it is gone.
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  namespace e = hz::engine;
  EXPECT_TRUE(e::readCustomShortcuts(prefs).isEmpty());
  ASSERT_TRUE(e::storeCustomShortcut(prefs, QStringLiteral("save_file"), {seq("Ctrl+Alt+S"), seq("F5")}));
  // A command left without keys is stored as an entry of its own. Each store call touches one
  // command, so the entry for save_file stays.
  ASSERT_TRUE(e::storeCustomShortcut(prefs, QStringLiteral("zoom_in"), {}));
  // Stored entries have the form id=keys, so an id that contains the separator could not be read
  // back and is refused. The size of 2 below shows that it wrote nothing.
  EXPECT_FALSE(e::storeCustomShortcut(prefs, QStringLiteral("a=b"), {seq("F6")}));
  auto keys = e::readCustomShortcuts(prefs);
  EXPECT_EQ(keys.size(), 2);
  EXPECT_EQ(keys.value(QStringLiteral("save_file")), (QList<QKeySequence>{seq("Ctrl+Alt+S"), seq("F5")}));
  // contains() has to be checked first: value() gives an empty list for a missing entry too, so
  // the next check alone would pass if the entry were lost.
  ASSERT_TRUE(keys.contains(QStringLiteral("zoom_in")));
  EXPECT_TRUE(keys.value(QStringLiteral("zoom_in")).isEmpty());

  // Entries written by hand or by an older build.
  QStringList entries = hz::platform::prefValue(prefs, hz::platform::prefs::kCustomShortcuts);
  // One entry has no separator, one has no id and one has key text that does not parse. The last
  // must be dropped whole: read as an empty list it would take away the default keys of copy.
  entries << QStringLiteral("no_equals") << QStringLiteral("=F7") << QStringLiteral("copy=NotAKey+++");
  ASSERT_TRUE(hz::platform::setPref(prefs, hz::platform::prefs::kCustomShortcuts, entries));
  keys = e::readCustomShortcuts(prefs);
  EXPECT_EQ(keys.size(), 2);
  EXPECT_FALSE(keys.contains(QStringLiteral("copy")));

  CommandRegistry registry(CommandPlatform::Linux);
  ASSERT_TRUE(registry.add(CommandRegistry::kWindowScope, makeCommand("save_file", {seq("Ctrl+S")})));
  // Declared after the store and the registry, so it is destroyed before both.
  QObject context;
  e::followCustomShortcuts(prefs, registry, &context);
  // Following applies what is already stored at once, before any change is made.
  EXPECT_EQ(registry.shortcutText(QStringLiteral("save_file")), QStringLiteral("Ctrl+Alt+S"));
  ASSERT_TRUE(e::storeCustomShortcut(prefs, QStringLiteral("save_file"), {seq("Ctrl+Shift+F5")}));
  // Storing again replaces the list: two keys before, one after. The registry has the change by
  // the time the store call returns, as no event loop runs here.
  EXPECT_EQ(registry.shortcuts(QStringLiteral("save_file")), QList<QKeySequence>{seq("Ctrl+Shift+F5")});
  // Clearing removes the entry, so the default returns; storing an empty list would have left the
  // command without a key. The entry for zoom_in is not touched.
  ASSERT_TRUE(e::clearCustomShortcut(prefs, QStringLiteral("save_file")));
  EXPECT_EQ(registry.shortcutText(QStringLiteral("save_file")), QStringLiteral("Ctrl+S"));
  EXPECT_TRUE(e::readCustomShortcuts(prefs).contains(QStringLiteral("zoom_in")));
}

// Bindings are tried from the lowest rank up, and the first whose key and conditions fit decides.
// The ranks here are 1 for ending the typing, 2 for clearing the selection, 3 for handing every
// key to the text and 4 for undo.
TEST(CommandRegistry, KeyBindingsApplyByRankWhileTheirConditionsHold) {
  using hz::engine::KeyBinding;
  using hz::engine::KeyChord;
  CommandRegistry registry;
  CommandScope page(registry, QStringLiteral("page"));
  bool typing = false;
  bool selected = false;
  int asked = 0;
  ASSERT_TRUE(page.addCondition(QStringLiteral("typing"), [&] {
    ++asked;
    return typing;
  }));
  ASSERT_TRUE(page.addCondition(QStringLiteral("selected"), [&] { return selected; }));
  EXPECT_FALSE(page.addCondition(QStringLiteral("typing"), [] { return true; }));  // one name once

  const KeyChord escape{Qt::Key_Escape};
  // The second field lists modifiers that must be down, the third those that must not be. A
  // modifier in neither, such as Alt, makes no difference.
  const KeyChord ctrlZ{Qt::Key_Z, Qt::ControlModifier, Qt::ShiftModifier};
  ASSERT_TRUE(page.add(makeCommand("finish_typing", {})));
  ASSERT_TRUE(page.add(makeCommand("clear_selection", {})));
  ASSERT_TRUE(page.add(makeCommand("undo", {})));
  // Rank 2 is added before rank 1, so the cases show that the rank decides and not the order of
  // adding.
  ASSERT_TRUE(page.addKey(QStringLiteral("clear_selection"), KeyBinding{{escape}, {QStringLiteral("selected")}, 2}));
  ASSERT_TRUE(page.addKey(QStringLiteral("finish_typing"), KeyBinding{{escape}, {QStringLiteral("typing")}, 1}));
  // While typing every other key belongs to the text.
  ASSERT_TRUE(page.handOn(KeyBinding{{}, {QStringLiteral("typing")}, 3}));
  // Rank 4 lies behind the binding that hands on every key while typing, so undo is reached only
  // when nobody types. `held` lets the binding answer to auto-repeat as well; the others here do
  // not.
  KeyBinding undoKey{{ctrlZ}, {}, 4};
  undoKey.held = true;
  ASSERT_TRUE(page.addKey(QStringLiteral("undo"), undoKey));
  // The command has to be registered in the scope before a key can be bound to it.
  EXPECT_FALSE(page.addKey(QStringLiteral("no_such_command"), KeyBinding{{escape}}));

  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool typing, selected, held;
    const char* command;  // "" with `handsOn`, or nothing found
    bool found;
  };
  // Ctrl+Z while typing passes ranks 1 and 2, which want Escape, and stops at rank 3: found, with
  // no command. A held Escape while typing fits neither rank 1 nor rank 3, as both leave held keys
  // alone, so nothing is found at all.
  const Case cases[] = {
      {"escape ends the typing first", Qt::Key_Escape, {}, true, true, false, "finish_typing", true},
      {"escape clears the selection", Qt::Key_Escape, {}, false, true, false, "clear_selection", true},
      {"escape with nothing", Qt::Key_Escape, {}, false, false, false, "", false},
      {"a held escape is handed on", Qt::Key_Escape, {}, true, false, true, "", false},
      {"ctrl+z while typing belongs to the text", Qt::Key_Z, Qt::ControlModifier, true, false, false, "", true},
      {"ctrl+z undoes", Qt::Key_Z, Qt::ControlModifier, false, false, false, "undo", true},
      {"ctrl+alt+z: alt may be held", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, false, false, false, "undo", true},
      {"ctrl+shift+z: shift may not", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, false, false, "", false},
      {"z alone", Qt::Key_Z, {}, false, false, false, "", false},
      {"a held ctrl+z undoes again", Qt::Key_Z, Qt::ControlModifier, false, false, true, "undo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    typing = c.typing;
    selected = c.selected;
    // Ranks 1 and 3 both name `typing`. An Escape with nothing going on passes both, so asking per
    // binding would count 2.
    asked = 0;
    const hz::engine::KeyMatch m = page.matchKey(c.key, c.mods, c.held);
    EXPECT_EQ(m.found(), c.found);
    EXPECT_EQ(m.command, QString::fromLatin1(c.command));
    EXPECT_LE(asked, 1);  // a condition is asked once a key
  }
  // Hints: a command without shortcuts shows its bindings' first chord.
  EXPECT_EQ(page.shortcutText(QStringLiteral("undo")), QStringLiteral("Ctrl+Z"));
  EXPECT_EQ(page.shortcutText(QStringLiteral("finish_typing")), QStringLiteral("Esc"));
  // The user's keys stand instead, and so does the choice of none.
  registry.setCustomShortcuts({{QStringLiteral("undo"), {QKeySequence(QStringLiteral("Ctrl+U"))}},
                               {QStringLiteral("finish_typing"), {}}});
  EXPECT_EQ(page.shortcutText(QStringLiteral("undo")), QStringLiteral("Ctrl+U"));
  EXPECT_TRUE(page.shortcutText(QStringLiteral("finish_typing")).isEmpty());
  // ... and the keys follow the hints: the user's key starts the command under the binding's
  // conditions, exactly as set, while the default key and a key taken away start nothing.
  struct UserCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool typing, selected;
    const char* command;
    bool found;
  };
  // A custom key keeps the rank of the binding it replaces: Ctrl+U stands at 4, so while typing
  // rank 3 takes it first. It must match exactly, whereas the default chord let Alt pass. Escape
  // while typing has lost rank 1, fails rank 2 with nothing selected, and ends at rank 3.
  const UserCase userCases[] = {
      {"ctrl+u undoes", Qt::Key_U, Qt::ControlModifier, false, false, "undo", true},
      {"ctrl+alt+u is not the user's key", Qt::Key_U, Qt::ControlModifier | Qt::AltModifier, false, false, "", false},
      {"ctrl+z no longer undoes", Qt::Key_Z, Qt::ControlModifier, false, false, "", false},
      {"ctrl+u while typing belongs to the text", Qt::Key_U, Qt::ControlModifier, true, false, "", true},
      {"escape while typing: no key ends it, the text has it", Qt::Key_Escape, {}, true, false, "", true},
      {"escape still clears the selection", Qt::Key_Escape, {}, false, true, "clear_selection", true},
  };
  for (const UserCase& c : userCases) {
    SCOPED_TRACE(c.name);
    typing = c.typing;
    selected = c.selected;
    const hz::engine::KeyMatch m = page.matchKey(c.key, c.mods, false);
    EXPECT_EQ(m.found(), c.found);
    EXPECT_EQ(m.command, QString::fromLatin1(c.command));
  }
  registry.setCustomShortcuts({});
  // Reset by hand because the rows leave their last values behind; with typing still true, Ctrl+Z
  // would be handed to the text.
  typing = false;
  selected = false;
  EXPECT_EQ(page.matchKey(Qt::Key_Z, Qt::ControlModifier, false).command, QStringLiteral("undo"));
  // Bindings in rank order, the one handed on among them.
  const auto all = page.keyBindings();
  // Asserted, so the indexing below stays in range. Index 2 is the binding of rank 3, which has no
  // command and so an empty id.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].first, QStringLiteral("finish_typing"));
  EXPECT_TRUE(all[2].first.isEmpty());
  // A binding naming an unknown condition never applies.
  ASSERT_TRUE(page.add(makeCommand("stray", {})));
  // The unknown condition name is accepted here and counts as not holding at match time, so a
  // misspelt name shows up only as a key that does nothing.
  ASSERT_TRUE(page.addKey(QStringLiteral("stray"), KeyBinding{{KeyChord{Qt::Key_F9}}, {QStringLiteral("nowhere")}}));
  EXPECT_FALSE(page.matchKey(Qt::Key_F9, {}, false).found());
}

// The page's key step: a press runs the command its key starts (the user's own key too), a
// ShortcutOverride of that key is claimed without running, and the step's rules decide held
// keys, disabled commands and the commands keys may start; what is not taken is handed on.
TEST(CommandScope, TheKeyStepRunsTakesOrHandsOnAKey) {
  using hz::engine::KeyStep;
  struct Case {
    const char* name;
    QEvent::Type type;
    Qt::Key key;
    bool held;
    bool enabled;
    KeyStep::Held heldRule;
    bool handOnDisabled;
    bool onlyOther;  // the step accepts only another command
    bool taken;
    int runs;
  };
  const auto press = QEvent::KeyPress;
  // `override` is special only in member declarations, so it can name a variable here.
  const auto override = QEvent::ShortcutOverride;
  const auto again = KeyStep::Held::runAgain;
  const auto handOn = KeyStep::Held::handOn;
  // Taken and run are separate results: a claimed override and a disabled command that is not
  // handed on are both taken with 0 runs.
  const Case cases[] = {
      {"a press runs", press, Qt::Key_F2, false, true, again, true, false, true, 1},
      {"the override is claimed, nothing runs", override, Qt::Key_F2, false, true, again, true, false, true, 0},
      {"a key of no command is handed on", press, Qt::Key_F3, false, true, again, true, false, false, 0},
      {"a held key runs again", press, Qt::Key_F2, true, true, again, true, false, true, 1},
      {"a held key handed on", press, Qt::Key_F2, true, true, handOn, true, false, false, 0},
      {"a disabled command's key handed on", press, Qt::Key_F2, false, false, again, true, false, false, 0},
      {"a disabled command's override handed on", override, Qt::Key_F2, false, false, again, true, false, false, 0},
      {"a disabled command's key taken, nothing runs", press, Qt::Key_F2, false, false, again, false, false, true, 0},
      {"a command the step does not accept", press, Qt::Key_F2, false, true, again, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry and page for each row, so no command or count carries over.
    CommandRegistry registry;
    CommandScope page(registry, QStringLiteral("page"));
    int runs = 0, after = 0;
    const bool enabled = c.enabled;
    ASSERT_TRUE(page.add(makeCommand("rename", {seq("F2")}, [&] { ++runs; }, [enabled] { return enabled; })));
    KeyStep step;
    step.held = c.heldRule;
    step.handOnDisabled = c.handOnDisabled;
    // Rows that leave `accepts` empty put no limit on which command the key may start.
    if (c.onlyOther) step.accepts = [](const QString& id) { return id == QStringLiteral("other"); };
    step.after = [&] { ++after; };
    // The last argument marks the event as auto-repeat, which is what makes the key count as held.
    QKeyEvent e(c.type, c.key, Qt::NoModifier, QString(), c.held);
    // Qt events start out accepted. Clearing the flag first means that an accepted event below was
    // accepted by takeKey.
    e.ignore();
    EXPECT_EQ(page.takeKey(&e, step), c.taken);
    EXPECT_EQ(e.isAccepted(), c.taken);
    EXPECT_EQ(runs, c.runs);
    // What follows a run follows only a run that was asked for.
    EXPECT_EQ(after, c.type == press && c.taken ? 1 : 0);
  }
}

// The user's own key starts the command through the step, and the old key no longer does; a
// command that closes its page (and takes the scope with it) is run safely.
TEST(CommandScope, TheKeyStepFollowsCustomKeysAndSurvivesAPageThatCloses) {
  // Declared before the page, so it outlives the scope however the page ends.
  CommandRegistry registry;
  auto page = std::make_unique<CommandScope>(registry, QStringLiteral("page"));
  int runs = 0;
  ASSERT_TRUE(page->add(makeCommand("rename", {seq("F2")}, [&] { ++runs; })));
  // Running this destroys the scope, and with it the registered command, while the call is still
  // in progress; takeKey must not touch its own members afterwards.
  ASSERT_TRUE(page->add(makeCommand("close", {seq("Ctrl+W")}, [&] { page.reset(); })));
  registry.setCustomShortcuts({{QStringLiteral("rename"), {seq("Ctrl+R")}}});
  QKeyEvent old(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  EXPECT_FALSE(page->takeKey(&old));
  QKeyEvent custom(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(page->takeKey(&custom));
  EXPECT_EQ(runs, 1);
  int after = 0;
  hz::engine::KeyStep step;
  step.after = [&] { ++after; };
  QKeyEvent close(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
  // The key still counts as taken and `after` is still called, although the page is gone. The step
  // belongs to this test and not to the scope, so it outlives the page.
  EXPECT_TRUE(page->takeKey(&close, step));
  EXPECT_FALSE(page);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(registry.find(QStringLiteral("rename")));
}
