/*
 * Checks which command a key press leads to in a given state of the page, and what the shortcut
 * guide and the tour say about those keys. The key tests hand a KeyPress and a KeyState to
 * decideKey, which puts the state into one shared BoundTable and asks its command scope for a
 * match, without running the command. The decision tells the row, the command and whether the key
 * is kept from the focused field. The guide test goes the other way, from a line of the guide to
 * its rows and from their chords back to a decision. The tour tests pass in a lookup from command
 * to key text and read the steps built from it.
 */
#include "engine/command_registry.h"
#include "mindmap/keys/editor_key_table.h"
#include "mindmap/keys/editor_tour.h"

#include <QSet>
#include <QHash>

#include <gtest/gtest.h>

#include <set>

using namespace hz::mindmap::keys;

namespace {

// Modifiers are given as letters in any order: c for Ctrl, s for Shift, a for Alt, so "cs" is
// Ctrl+Shift. autoRepeat keeps its default, a first press; tests of held keys set it afterwards.
KeyPress press(Qt::Key key, const char* mods = "") {
  KeyPress p;
  p.key = key;
  const QString m = QString::fromLatin1(mods);
  p.ctrl = m.contains(QLatin1Char('c'));
  p.shift = m.contains(QLatin1Char('s'));
  p.alt = m.contains(QLatin1Char('a'));
  return p;
}

// States by name: what the page is doing.
KeyState idle() { return {}; }
// The root needs its own flag because some keys pass on it: Backspace deletes a selected topic
// (row 42) but finds no row on the root.
KeyState selected(bool root = false) {
  KeyState s;
  s.hasSelected = true;
  s.selectedIsRoot = root;
  s.selectedCount = 1;
  return s;
}
// Any count above one would mean a multiple selection; the root flag stays false, so deleting and
// cutting apply.
KeyState many() {
  KeyState s = selected();
  s.selectedCount = 3;
  return s;
}
// hasSelected keeps its default here, so a row that matches does so because of the editing and not
// through a selection. The blank flag separates Backspace that deletes the topic (row 61) from
// Backspace that edits text (row 64).
KeyState typing(bool root = false, bool blank = false) {
  KeyState s;
  s.editingNode = true;
  s.editedIsRoot = root;
  s.nodeTextBlank = blank;
  return s;
}
// Takes the state by value, changes the copy and returns it, so a base state can be varied in one
// expression and reused.
template <typename F>
KeyState with(KeyState s, F f) {
  f(s);
  return s;
}

// The table's decision for a key, as the registry makes it from the table's bindings: the
// page's path without the page, its states given.
struct KeyDecision {
  int row = 0;  // 0: no row applied (the key passes on)
  QString intent;
  // False in two cases: no row applied, or a row applied and hands the key on to the text field.
  // The row number tells them apart, as with Ctrl+Z: 0 with no history, 15 in another field.
  bool consumed = false;
  // Empty when the matched binding carries no note.
  QString selectionToast;
};

// The editor's bindings on a registry of its own, with a state the tests can swap. The callbacks
// given to bindEditorKeys hold this object's address, so it must stay where it was built.
struct BoundTable {
  hz::engine::CommandRegistry registry;
  // Built on the registry, so it has to be declared after it; it is then also destroyed first.
  hz::engine::CommandScope scope{registry, QStringLiteral("mind_map_editor")};
  // The callbacks read this at the time of a match, so changing it is enough to ask about another
  // situation; nothing has to be bound again.
  KeyState state;
  BoundTable() {
    for (const KeyRow& r : editorKeyTable()) {
      // Rows without an intent pass the key to the text and need no command. Several rows can
      // share an intent, as 12, 13, 14 and 16 do with undo, and it is added once.
      if (r.intent.isEmpty() || scope.owns(r.intent)) continue;
      hz::engine::Command c;
      c.id = r.intent;
      // Does nothing, as the tests look at the match and never need the effect.
      c.run = [] {};
      scope.add(std::move(c));
    }
    // The commands are in place before the binding, so its list of missing ones must be empty. The
    // second callback decides the phase: "any" fits at all times, "editing" while a topic is
    // typed, and another phase while none is.
    const QStringList missing = bindEditorKeys(
        scope, [this](KeyCondition c) { return conditionHolds(c, state); },
        [this](KeyPhase p) { return p == KeyPhase::any || (p == KeyPhase::editing) == state.editingNode; });
    EXPECT_TRUE(missing.isEmpty());
  }
};

KeyDecision decideKey(const KeyPress& press, const KeyState& state) {
  // Built at the first call and kept for the whole run. No decision leaks into the next, because
  // the state is replaced before each match.
  static BoundTable table;
  table.state = state;
  Qt::KeyboardModifiers mods;
  if (press.ctrl) mods |= Qt::ControlModifier;
  if (press.shift) mods |= Qt::ShiftModifier;
  if (press.alt) mods |= Qt::AltModifier;
  // Conditions and phases are evaluated inside this call, so the state must already be set.
  // autoRepeat goes along because some bindings ignore a held key.
  const hz::engine::KeyMatch m = table.scope.matchKey(press.key, mods, press.autoRepeat);
  KeyDecision d;
  // The untouched decision means row 0, no intent and not consumed: the key passes on.
  if (!m.found()) return d;
  // The match knows its binding but not the table, so the number is found by going back from
  // binding to row.
  d.row = rowOfBinding(*m.binding)->number;
  d.intent = m.command;
  // A binding can match just to claim the key for the text field. Such a match has a row but is
  // not consumed, which also keeps later rows from acting.
  d.consumed = !m.handsOn();
  // The page says the note with the command's key as bound now.
  d.selectionToast = m.binding->note.isEmpty() ? QString() : table.scope.withShortcut(m.binding->note, m.command);
  return d;
}

// One press in one state with the whole decision expected. The name goes into the trace, so a
// failure tells which line of the table broke.
struct Case {
  const char* name;
  KeyPress key;
  KeyState state;
  int row;  // 0: no row applies
  // Empty both when no row applies and when the row hands the key on; row separates the two.
  const char* intent;
  bool consumed;
};

}  // namespace

TEST(EditorKeyTable, EveryRowDecidesItsKeys) {
  const KeyState dragging = with(idle(), [](KeyState& s) { s.draggingCard = true; });
  // A card is open and the cursor is in its field, so Ctrl+Z belongs to that text (row 11). In the
  // next state the card is open without focus, and Ctrl+Z undoes on the page (row 12).
  const KeyState cardField = with(selected(), [](KeyState& s) { s.editingCard = s.cardFieldFocused = true; });
  const KeyState cardUnfocused = with(selected(), [](KeyState& s) { s.editingCard = true; });
  const KeyState cardTable = with(selected(), [](KeyState& s) { s.editingCard = s.editingCardTable = true; });
  // No topic or card is being edited, but some other field has the focus; Tab then goes to that
  // field (row 35) although a topic is selected.
  const KeyState otherField = with(selected(), [](KeyState& s) { s.otherTextFocused = true; });
  // Undo and redo need history here: without these flags Ctrl+Z and Ctrl+Y find no row and pass
  // on.
  const KeyState history = with(idle(), [](KeyState& s) { s.canUndo = s.canRedo = true; });
  const KeyState painter = with(selected(), [](KeyState& s) { s.painterArmed = true; });
  // Topic and line are selected together, to show that Delete takes the line (row 40) before the
  // topic (row 42).
  const KeyState line = with(selected(), [](KeyState& s) { s.connectionSelected = true; });
  const KeyState composing = with(typing(), [](KeyState& s) { s.nodeComposing = true; });
  const KeyState cardComposing = with(cardField, [](KeyState& s) { s.cardComposing = true; });
  // A topic counts as edited while the focus is elsewhere. Undo still runs the page's command, but
  // through row 14 instead of 13.
  const KeyState typingOther = with(typing(), [](KeyState& s) { s.otherTextFocused = true; });

  // The same key recurs in different states, since the order and the conditions of the rows are
  // what is tested. Escape gives row 1 during a card drag, 33 in a card's field, 63 while typing,
  // 48 in other states and no row when idle. One number can cover several intents: 48 ends a card,
  // disarms the painter or clears the selection, depending on the state.
  const Case cases[] = {
      {"escape ends a card drag", press(Qt::Key_Escape), dragging, 1, "qelt_cancel_card_drag", true},
      {"alt+p on the typed topic", press(Qt::Key_P, "a"), typing(), 2, "qelt_add_vok", true},
      {"alt+p on the selection", press(Qt::Key_P, "a"), many(), 3, "qelt_add_vok", true},
      {"alt+p with nothing passes", press(Qt::Key_P, "a"), idle(), 0, "", false},
      {"alt+shift+p is no card key", press(Qt::Key_P, "as"), selected(), 0, "", false},
      {"alt+n on the typed topic", press(Qt::Key_N, "a"), typing(), 4, "qelt_add_tesk", true},
      {"alt+shift+n a table on the typed topic", press(Qt::Key_N, "as"), typing(), 4, "qelt_add_tesk_table", true},
      {"alt+n on the selection", press(Qt::Key_N, "a"), selected(), 5, "qelt_add_tesk", true},
      {"alt+shift+n on the selection", press(Qt::Key_N, "as"), selected(), 5, "qelt_add_tesk_table", true},
      {"alt+c", press(Qt::Key_C, "a"), selected(), 6, "qelt_add_kivrel", true},
      {"alt+s on the typed topic", press(Qt::Key_S, "a"), typing(), 7, "qelt_add_ravel", true},
      {"alt+s on the selection", press(Qt::Key_S, "a"), many(), 8, "qelt_add_ravel", true},
      {"ctrl+alt+s adds a logic card, not a save", press(Qt::Key_S, "ca"), selected(), 8, "qelt_add_ravel", true},
      {"ctrl+s", press(Qt::Key_S, "c"), idle(), 9, "save_file", true},
      {"ctrl+s while typing", press(Qt::Key_S, "c"), typing(), 9, "save_file", true},
      {"ctrl+shift+s", press(Qt::Key_S, "cs"), idle(), 10, "save_as", true},
      {"ctrl+z in a focused card field", press(Qt::Key_Z, "c"), cardField, 11, "", false},
      {"ctrl+z with a card open", press(Qt::Key_Z, "c"), cardUnfocused, 12, "undo", true},
      {"ctrl+z in the topic's field", press(Qt::Key_Z, "c"), typing(), 13, "undo", true},
      {"ctrl+z typing, focus elsewhere", press(Qt::Key_Z, "c"), typingOther, 14, "undo", true},
      {"ctrl+z in another field", press(Qt::Key_Z, "c"), otherField, 15, "", false},
      {"ctrl+z with history", press(Qt::Key_Z, "c"), history, 16, "undo", true},
      {"ctrl+z with no history passes", press(Qt::Key_Z, "c"), idle(), 0, "", false},
      {"ctrl+shift+z in a focused card field", press(Qt::Key_Z, "cs"), cardField, 17, "", false},
      {"ctrl+y with a card open", press(Qt::Key_Y, "c"), cardUnfocused, 18, "redo", true},
      {"ctrl+y in the topic's field", press(Qt::Key_Y, "c"), typing(), 19, "redo", true},
      {"ctrl+shift+z typing, focus elsewhere", press(Qt::Key_Z, "cs"), typingOther, 20, "redo", true},
      {"ctrl+y in another field", press(Qt::Key_Y, "c"), otherField, 21, "", false},
      {"ctrl+shift+y with history", press(Qt::Key_Y, "cs"), history, 22, "redo", true},
      {"ctrl+y with no history passes", press(Qt::Key_Y, "c"), idle(), 0, "", false},
      {"ctrl+f", press(Qt::Key_F, "c"), idle(), 23, "find", true},
      {"ctrl+alt+f", press(Qt::Key_F, "ca"), idle(), 24, "replace", true},
      {"ctrl+shift+f is nothing", press(Qt::Key_F, "cs"), idle(), 0, "", false},
      {"ctrl+n", press(Qt::Key_N, "c"), idle(), 25, "new_mind_map", true},
      {"ctrl+o", press(Qt::Key_O, "c"), idle(), 26, "open_file", true},
      {"ctrl+e", press(Qt::Key_E, "c"), idle(), 27, "export", true},
      {"f1 with any modifiers", press(Qt::Key_F1, "csa"), idle(), 28, "shortcut_guide", true},
      {"ctrl+/", press(Qt::Key_Slash, "c"), typing(), 28, "shortcut_guide", true},
      {"ctrl+b in a table", press(Qt::Key_B, "c"), cardTable, 29, "format_bold", true},
      {"ctrl+i in a card", press(Qt::Key_I, "c"), cardUnfocused, 30, "format_italic", true},
      {"ctrl+u in the typed topic", press(Qt::Key_U, "c"), typing(), 31, "format_underline", true},
      {"ctrl+b on the selected topic", press(Qt::Key_B, "c"), selected(), 29, "format_bold", true},
      {"ctrl+b with nothing passes", press(Qt::Key_B, "c"), idle(), 0, "", false},
      {"a composition in the card field", press(Qt::Key_Return), cardComposing, 32, "", false},
      {"enter ends the card", press(Qt::Key_Return), cardField, 33, "qelt_finish_editing", true},
      {"escape ends the card", press(Qt::Key_Escape), cardField, 33, "qelt_finish_editing", true},
      {"shift+enter breaks the card's line", press(Qt::Key_Return, "s"), cardField, 34, "", false},
      {"typing in another field", press(Qt::Key_Tab), otherField, 35, "", false},
      {"f2 opens the topic", press(Qt::Key_F2), selected(), 36, "edit_topic", true},
      {"space opens the topic", press(Qt::Key_Space), selected(), 36, "edit_topic", true},
      {"ctrl+space does not", press(Qt::Key_Space, "c"), selected(), 0, "", false},
      {"tab adds a child", press(Qt::Key_Tab), selected(), 37, "insert_child_node", true},
      {"insert adds a child", press(Qt::Key_Insert), selected(true), 37, "insert_child_node", true},
      {"tab with nothing selected passes", press(Qt::Key_Tab), idle(), 0, "", false},
      {"shift+tab", press(Qt::Key_Backtab, "s"), selected(), 38, "insert_sibling_before_node", true},
      {"enter adds a sibling", press(Qt::Key_Return), selected(), 39, "insert_sibling_node", true},
      {"keypad enter too", press(Qt::Key_Enter), selected(), 39, "insert_sibling_node", true},
      {"delete takes the line first", press(Qt::Key_Delete), line, 40, "delete_connection", true},
      {"backspace takes the selection", press(Qt::Key_Backspace), many(), 41, "delete", true},
      {"delete takes the topic", press(Qt::Key_Delete), selected(), 42, "delete", true},
      {"backspace on the root passes", press(Qt::Key_Backspace), selected(true), 0, "", false},
      {"shift+delete lifts the children", press(Qt::Key_Delete, "s"), selected(), 43, "delete_parent", true},
      {"shift+backspace on the root passes", press(Qt::Key_Backspace, "s"), selected(true), 0, "", false},
      {"ctrl+c copies the topic", press(Qt::Key_C, "c"), selected(true), 44, "copy", true},
      {"ctrl+x cuts the selection", press(Qt::Key_X, "c"), many(), 45, "cut", true},
      {"ctrl+x on the root passes", press(Qt::Key_X, "c"), selected(true), 0, "", false},
      {"ctrl+v pastes", press(Qt::Key_V, "c"), selected(), 46, "paste", true},
      {"ctrl+shift+v pastes plain text", press(Qt::Key_V, "cs"), selected(), 68, "paste_plain_text", true},
      {"ctrl+a", press(Qt::Key_A, "c"), idle(), 47, "select_all", true},
      {"escape ends a card first", press(Qt::Key_Escape), cardUnfocused, 48, "qelt_finish_editing", true},
      {"escape disarms the painter", press(Qt::Key_Escape), painter, 48, "exit_format_painter", true},
      {"escape clears the selection", press(Qt::Key_Escape), selected(), 48, "clear_selection", true},
      {"escape with nothing passes", press(Qt::Key_Escape), idle(), 0, "", false},
      {"shift+] sums up", press(Qt::Key_BracketRight, "s"), many(), 49, "add_summary", true},
      {"} sums up", press(Qt::Key_BraceRight, "s"), selected(), 49, "add_summary", true},
      {"ctrl+k", press(Qt::Key_K, "c"), selected(), 50, "edit_hyperlink", true},
      {"ctrl+shift+l", press(Qt::Key_L, "cs"), idle(), 51, "tags_overview", true},
      {"ctrl+shift+t", press(Qt::Key_T, "cs"), selected(), 52, "apply_last_tags", true},
      {"ctrl+shift+m", press(Qt::Key_M, "cs"), selected(), 53, "add_callout", true},
      {"ctrl+m alone is nothing", press(Qt::Key_M, "c"), selected(), 0, "", false},
      {"ctrl+0", press(Qt::Key_0, "c"), idle(), 54, "zoom_reset", true},
      {"ctrl+=", press(Qt::Key_Equal, "c"), typing(), 65, "zoom_in", true},
      {"ctrl+-", press(Qt::Key_Minus, "c"), idle(), 66, "zoom_out", true},
      {"ctrl+alt+i", press(Qt::Key_I, "ca"), idle(), 67, "import_markdown", true},
      {"a composition in the topic", press(Qt::Key_Tab), composing, 55, "", false},
      {"shift+enter breaks the topic's line", press(Qt::Key_Return, "s"), typing(), 56, "", false},
      {"tab while typing", press(Qt::Key_Tab), typing(), 57, "insert_child_node", true},
      {"shift+tab while typing", press(Qt::Key_Tab, "s"), typing(), 58, "insert_sibling_before_node", true},
      {"enter while typing", press(Qt::Key_Enter), typing(true), 60, "insert_sibling_node", true},
      {"backspace in a blank topic", press(Qt::Key_Backspace), typing(false, true), 61, "delete_edited_topic", true},
      {"backspace in a blank root types", press(Qt::Key_Backspace), typing(true, true), 64, "", false},
      {"backspace in text types", press(Qt::Key_Backspace), typing(), 64, "", false},
      {"shift+delete while typing", press(Qt::Key_Delete, "s"), typing(), 62, "delete_parent", true},
      {"shift+delete in the root types", press(Qt::Key_Delete, "s"), typing(true), 64, "", false},
      {"escape while typing", press(Qt::Key_Escape), typing(), 63, "finish_topic_editing", true},
      {"ctrl+c while typing reaches the field", press(Qt::Key_C, "c"), typing(), 64, "", false},
      {"a letter while typing", press(Qt::Key_Q), typing(), 64, "", false},
  };
  // The expected rows, gathered to prove below that the cases reach the whole table. A row added
  // to the table without a case therefore fails this test.
  std::set<int> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyDecision d = decideKey(c.key, c.state);
    EXPECT_EQ(d.row, c.row);
    EXPECT_EQ(d.intent, QString::fromLatin1(c.intent));
    EXPECT_EQ(d.consumed, c.consumed);
    // Takes the expected number, not the decided one; if the two differ, the comparison above has
    // already failed.
    seen.insert(c.row);
  }
  // Row 59 is shadowed by row 55 (both mean a composition); the cases cover every other row.
  for (const KeyRow& r : editorKeyTable()) {
    if (r.number != 59) {
      EXPECT_TRUE(seen.count(r.number)) << "no case for row " << r.number;
    }
  }
}

TEST(EditorKeyTable, HeldKeysActOnceAndToastsFollowTheSelection) {
  struct RepeatCase {
    const char* name;
    KeyPress key;
    KeyState state;
  };
  // Repeating these would do harm without a new press: a row of new topics, a run of undone steps,
  // or further topics deleted.
  const RepeatCase repeats[] = {
      {"held tab", press(Qt::Key_Tab), selected()},
      {"held ctrl+z", press(Qt::Key_Z, "c"), with(idle(), [](KeyState& s) { s.canUndo = true; })},
      {"held backspace in a blank topic", press(Qt::Key_Backspace), typing(false, true)},
  };
  for (const RepeatCase& c : repeats) {
    SCOPED_TRACE(c.name);
    KeyPress held = c.key;
    // Without this check the held press could pass simply because the key does nothing in this
    // state.
    ASSERT_TRUE(decideKey(held, c.state).consumed);  // the first press acts
    held.autoRepeat = true;
    const KeyDecision d = decideKey(held, c.state);
    // The held key is not swallowed; the decision is the same as for a key without a binding.
    EXPECT_FALSE(d.consumed);
    EXPECT_TRUE(d.intent.isEmpty());
  }
  // A card key on selected topics names them in a toast; on the typed topic it does not.
  EXPECT_EQ(decideKey(press(Qt::Key_P, "a"), many()).selectionToast, QStringLiteral("已添加关联延展 (Alt+P)"));
  // Shift picks the table variant, and the toast names that variant with its own chord.
  EXPECT_EQ(decideKey(press(Qt::Key_N, "as"), selected()).selectionToast, QStringLiteral("已添加要点表格 (Alt+Shift+N)"));
  // The same command reached through row 2 instead of row 3 has no note, so there is no toast.
  EXPECT_TRUE(decideKey(press(Qt::Key_P, "a"), typing()).selectionToast.isEmpty());
}

TEST(EditorKeyTable, ChordsAreWrittenAsLinuxNamesThem) {
  struct TextCase {
    KeyChord chord;
    const char* text;
  };
  KeyChord ctrlShiftS{Qt::Key_S};
  ctrlShiftS.ctrl = ctrlShiftS.shift = true;
  KeyChord altN{Qt::Key_N};
  altN.alt = true;
  // Needs no shift flag: Qt reports Shift+Tab as a key of its own, and the text must still name
  // both keys.
  KeyChord backtab{Qt::Key_Backtab};
  // Qt's Return key is written as Enter.
  KeyChord shiftEnter{Qt::Key_Return};
  shiftEnter.shift = true;
  const TextCase cases[] = {{ctrlShiftS, "Ctrl+Shift+S"}, {altN, "Alt+N"}, {backtab, "Shift+Tab"},
                            {shiftEnter, "Shift+Enter"}, {KeyChord{Qt::Key_F2}, "F2"}, {KeyChord{Qt::Key_Delete}, "Delete"},
                            {KeyChord{Qt::Key_Insert}, "Insert"}};
  for (const TextCase& c : cases) EXPECT_EQ(chordText(c.chord), QString::fromLatin1(c.text));
}

TEST(EditorKeyTable, EveryGuideLineIsAKeyTheTableActsOn) {
  // A state in which the row's condition holds, so its own chord must reach its intent.
  std::vector<KeyState> candidates = {selected(), typing(), many()};
  // The first three states satisfy most conditions; the ones added here serve rows that need an
  // open card, focus outside the typed topic, or history.
  candidates.push_back(with(selected(), [](KeyState& s) { s.editingCard = true; }));
  candidates.push_back(with(typing(), [](KeyState& s) { s.otherTextFocused = true; }));
  candidates.push_back(with(idle(), [](KeyState& s) { s.canUndo = s.canRedo = true; }));
  // Returns the first candidate that fits the row's phase and condition. The order matters,
  // because plain states come first and an earlier row is less likely to take the key.
  auto stateFor = [&](const KeyRow& r) {
    for (const KeyState& s : candidates) {
      // The same phase rule as in BoundTable; the two must agree, or a state chosen here would not
      // let the row match there.
      const bool phase = r.phase == KeyPhase::any || (r.phase == KeyPhase::editing) == s.editingNode;
      if (phase && conditionHolds(r.condition, s)) return s;
    }
    // Records the failure without leaving the test, since a lambda that returns a value cannot use
    // the fatal macros. The default state then lets the remaining lines be checked.
    ADD_FAILURE() << "no state for row " << r.number;
    return KeyState{};
  };
  int lines = 0;
  for (const GuideSection& section : shortcutGuide()) {
    for (const GuideEntry& entry : section.entries) {
      SCOPED_TRACE(entry.description.toStdString());
      ++lines;
      EXPECT_FALSE(guideKeyText(entry).isEmpty());
      // Such a line shows keys written out by hand, so there is no row to compare them with.
      if (!entry.fixedKeys.isEmpty()) continue;
      // Each key the line shows is a chord of a row that runs the line's command.
      for (const QString& shown : guideKeyText(entry).split(QStringLiteral(" / "))) {
        bool found = false;
        for (const KeyRow& r : editorKeyTable()) {
          // A line without intents may show a chord from any row; otherwise the chord has to come
          // from a row that runs one of the line's commands.
          if (!entry.intents.isEmpty() && !entry.intents.contains(r.intent)) continue;
          for (const KeyChord& c : r.chords) found = found || chordText(c) == shown;
        }
        EXPECT_TRUE(found) << shown.toStdString();
      }
      for (int number : entry.rows) {
        const KeyRow* r = findKeyRow(number);
        // Fatal, because the row is dereferenced next.
        ASSERT_NE(r, nullptr);
        for (const KeyChord& chord : r->chords) {
          // In order: key, ctrl, shift, alt, and false for a first press rather than a held one.
          KeyPress p{chord.key, chord.ctrl, chord.shift, chord.alt, false};
          // The full decision is taken, not just the row's condition, so the test also fails when
          // an earlier row catches the chord.
          const KeyDecision d = decideKey(p, stateFor(*r));
          // The line shows what the key does: the row's own command (or its pass to the text).
          if (r->intent.isEmpty()) {
            EXPECT_FALSE(d.consumed) << chordText(chord).toStdString();
          } else {
            EXPECT_EQ(d.intent, r->intent) << chordText(chord).toStdString();
          }
          // The reverse of the check above: a chord that runs the line's command must also be
          // shown, so the guide leaves none out. Rows listed for another command are exempt.
          if (entry.intents.isEmpty() || entry.intents.contains(r->intent)) {
            EXPECT_TRUE(guideKeyText(entry).split(QStringLiteral(" / ")).contains(chordText(chord)));
          }
        }
      }
    }
  }
  // The loops above would pass without checking anything if the guide were empty.
  EXPECT_GE(lines, 25);
}

TEST(EditorKeyTable, TheTopicFieldsKeysAreBindingsOfThePagesCommands) {
  // While a topic is typed: its keys run the page's commands, held ones again; the text
  // edit keeps copy, cut, paste, select-all and whatever else is typed.
  struct FieldCase {
    KeyPress key;
    bool held;
    const char* intent;  // "": handed on to the field
  };
  // Held keys differ from those on a selection: a held Tab while typing goes on adding children,
  // whereas on a selected topic it passes. A held Enter is handed on. Ctrl does not stop Tab from
  // adding a child, and Shift+Tab gives the same command whether it arrives as Tab or as Backtab.
  // Backspace is handed on because typing() has text; with Shift it runs delete_parent.
  const FieldCase cases[] = {
      {press(Qt::Key_Tab), false, "insert_child_node"},
      {press(Qt::Key_Tab), true, "insert_child_node"},
      {press(Qt::Key_Tab, "s"), false, "insert_sibling_before_node"},
      {press(Qt::Key_Backtab, "s"), true, "insert_sibling_before_node"},
      {press(Qt::Key_Backspace, "s"), false, "delete_parent"},
      {press(Qt::Key_Delete, "s"), true, "delete_parent"},
      {press(Qt::Key_Backspace), false, ""},
      {press(Qt::Key_Escape), false, "finish_topic_editing"},
      {press(Qt::Key_Return), true, ""},  // a held Enter adds no row of topics
      {press(Qt::Key_C, "c"), true, ""},
      {press(Qt::Key_X, "c"), false, ""},
      {press(Qt::Key_V, "c"), false, ""},
      {press(Qt::Key_A, "c"), false, ""},
      {press(Qt::Key_C, "cs"), false, ""},
      {press(Qt::Key_Tab, "c"), false, "insert_child_node"},
      {press(Qt::Key_V, "ca"), false, ""},
  };
  for (const FieldCase& c : cases) {
    KeyPress p = c.key;
    p.autoRepeat = c.held;
    // These cases have no name, so the trace is made from the chord, with the held ones marked.
    SCOPED_TRACE(chordText(KeyChord{p.key, p.ctrl, p.shift, p.alt}).toStdString() + (c.held ? " held" : ""));
    const KeyDecision d = decideKey(p, typing());
    EXPECT_EQ(d.intent, QString::fromLatin1(c.intent));
    // Looks at the first character: an empty intent means the field must receive the key, any
    // other means it must not.
    EXPECT_EQ(d.consumed, *c.intent != 0);
  }
}

TEST(EditorTour, Steps) {
  // The lookup gives no key for any command, so the number of steps, their tabs and titles must
  // not depend on the bindings.
  const auto steps = editorTourSteps([](const QString&) { return QString(); });
  // Fatal, as back() below needs a step that exists.
  ASSERT_EQ(steps.size(), 11u);
  const QStringList tabs = {QStringLiteral("文件"), QStringLiteral("开始"), QStringLiteral("插入"), QStringLiteral("绘图"),
                            QStringLiteral("样式"), QStringLiteral("视图"), QStringLiteral("学习")};
  // Written as i + 1 < size() to leave out the last step without subtracting from an unsigned
  // size.
  for (size_t i = 0; i + 1 < steps.size(); ++i) EXPECT_TRUE(tabs.contains(steps[i].ribbonTab)) << i;
  EXPECT_TRUE(steps.back().ribbonTab.isEmpty());  // the last points at undo and redo
  for (const TourStep& s : steps) {
    EXPECT_FALSE(s.title.isEmpty());
    EXPECT_TRUE(s.label.startsWith(QStringLiteral("【")));
  }
}

// The tour names the keys as bound: the defaults give the texts as written, a command without
// a key drops out of the text, and the field's own Shift+Enter stays.
TEST(EditorTour, TheTextsNameTheBoundKeys) {
  struct Case {
    const char* name;
    // Command to key text. A command that is absent counts as having no key.
    QHash<QString, QString> keys;
    const char* build;
    const char* undo;
  };
  const QHash<QString, QString> defaults{{QStringLiteral("insert_child_node"), QStringLiteral("Tab")},
                                         {QStringLiteral("insert_sibling_node"), QStringLiteral("Enter")},
                                         {QStringLiteral("undo"), QStringLiteral("Ctrl+Z")}};
  // In the second case insert_sibling_node has no entry, so Enter vanishes together with its slash
  // and "F7/Shift+Enter" remains. In the third the undo key is gone, and the spaces around it go
  // too, so that no gap is left in the sentence.
  const Case cases[] = {
      {"the defaults", defaults,
       "点击此处可添加子主题、同级节点、父主题、概括外框与双向关联线；熟练运用快捷键（Tab/Enter/Shift+Enter），双手不离键盘。",
       "无论导图延伸多大，点击居中按钮即可一键自适应全景居中；支持 Ctrl+Z 多级历史撤销与重做，创作无忧。"},
      {"the user's own", {{QStringLiteral("insert_child_node"), QStringLiteral("F7")}, {QStringLiteral("undo"), QStringLiteral("Alt+U")}},
       "点击此处可添加子主题、同级节点、父主题、概括外框与双向关联线；熟练运用快捷键（F7/Shift+Enter），双手不离键盘。",
       "无论导图延伸多大，点击居中按钮即可一键自适应全景居中；支持 Alt+U 多级历史撤销与重做，创作无忧。"},
      {"no keys", {},
       "点击此处可添加子主题、同级节点、父主题、概括外框与双向关联线；熟练运用快捷键（Shift+Enter），双手不离键盘。",
       "无论导图延伸多大，点击居中按钮即可一键自适应全景居中；支持多级历史撤销与重做，创作无忧。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // value() gives an empty string for a command not in the map, which is how a missing key
    // reaches the tour.
    const auto steps = editorTourSteps([&c](const QString& id) { return c.keys.value(id); });
    ASSERT_EQ(steps.size(), 11u);
    // Steps 2 and 10 are the ones compared here, one for the building keys and one for undo; the
    // size check above keeps both indices in range.
    EXPECT_EQ(steps[2].description, QString::fromUtf8(c.build));
    EXPECT_EQ(steps[10].description, QString::fromUtf8(c.undo));
  }
}
