#pragma once

#include "engine/command_registry.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <vector>

namespace hz::mindmap::keys {

// A key as the editor page sees it. Ctrl is the command key on Linux; the Super key does
// not count as one.
struct KeyPress {
  Qt::Key key = Qt::Key_unknown;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  // Held down: X11 and Wayland flag the repeats the system sends.
  bool autoRepeat = false;
};

// What the page is doing when the key arrives.
struct KeyState {
  bool draggingCard = false;
  bool editingNode = false;
  bool nodeComposing = false;  // an input-method composition is open in the topic's field
  bool nodeTextBlank = false;  // the topic's field holds only white space
  bool editedIsRoot = false;
  bool editingCard = false;
  bool editingCardTable = false;
  bool cardFieldFocused = false;
  bool cardComposing = false;
  bool otherTextFocused = false;  // a text field other than the topic's has focus
  bool hasSelected = false;      // a current topic
  bool selectedIsRoot = false;
  int selectedCount = 0;
  bool connectionSelected = false;
  bool canUndo = false;
  bool canRedo = false;
  bool painterArmed = false;
};

// When a row applies, besides its keys.
enum class KeyCondition {
  always,
  draggingCard,
  editingNode,
  selectionNotEmpty,  // a topic being typed or selected (the key acts on it)
  selected,
  selectedNotRoot,
  manySelected,
  manyOrSelectedNotRoot,
  connectionSelected,
  cardFieldFocused,
  cardText,  // a card edited as text (not as a table)
  nodeFieldFocused,
  otherTextFocused,
  canUndo,
  canRedo,
  cardTable,
  editingCard,
  painterArmed,
  cardComposing,
  nodeComposing,
  nodeBlankNotRoot,
  editedNotRoot,
};

enum class KeyResult {
  consumed,
  passed,
};

// A key with the modifiers it needs; `noShift` / `noAlt` forbid one, the rest may be held.
struct KeyChord {
  Qt::Key key = Qt::Key_unknown;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool noShift = false;
  bool noAlt = false;
  bool noCtrl = false;
};

// Which part of the page the row belongs to.
enum class KeyPhase {
  any,         // every state
  notEditing,  // no topic is being typed
  editing,     // a topic is being typed
};

// One key binding of the editor page's commands: of the rows whose keys, phase and condition
// hold, the first decides the key. The page registers them with its commands; the command
// registry decides every key.
struct KeyRow {
  int number = 0;
  std::vector<KeyChord> chords;  // empty: every key
  KeyPhase phase = KeyPhase::any;
  KeyCondition condition = KeyCondition::always;
  // The command the row runs (an id of the page's commands); empty: none.
  QString intent;
  KeyResult result = KeyResult::consumed;
  // Shown after the command when it acted on selected topics (not on one being typed).
  QString selectionToast;
  // A held key acts again (the topic field's own keys); other rows act once and hand the
  // repeats on to the text.
  bool held = false;
};

const std::vector<KeyRow>& editorKeyTable();
bool chordMatches(const KeyChord& chord, const KeyPress& press);
bool conditionHolds(KeyCondition condition, const KeyState& state);

// The registry's form of a chord: Ctrl, Shift and Alt needed or forbidden.
engine::KeyChord registryChord(const KeyChord& chord);
// The modifiers as the bindings read them: the Meta key counts as Ctrl.
Qt::KeyboardModifiers bindingModifiers(Qt::KeyboardModifiers pressed);
// Registers the table in the page's scope: the conditions (asked through `holds`), each row
// as a key of its command ranked by its place in the table, and the rows that hand keys on.
// Returns the commands that rows name but the scope does not have.
QStringList bindEditorKeys(engine::CommandScope& scope, std::function<bool(KeyCondition)> holds,
                           std::function<bool(KeyPhase)> inPhase);
// The row a binding of the table came from.
const KeyRow* rowOfBinding(const engine::KeyBinding& binding);
// "label (key)" with the first key the scope's command is bound to now (the user's own
// included); the label alone without.
QString withKeyHint(const engine::CommandScope* scope, const QString& label, const QString& id);

// The chord as a Linux desktop writes it ("Ctrl+Shift+S", "Alt+P", "F1").
QString chordText(const KeyChord& chord);

// The shortcut guide, drawn from the table: each entry names rows whose chords it shows.
struct GuideEntry {
  std::vector<int> rows;
  QStringList intents;  // only the rows' chords that run one of these (all when empty)
  QString description;
  // A line the table does not decide (the mouse), shown as written.
  QString fixedKeys;
};
struct GuideSection {
  QString title;
  int column = 0;  // 0 left, 1 right
  std::vector<GuideEntry> entries;
};
const std::vector<GuideSection>& shortcutGuide();
// The keys of an entry, repeats left out, joined by " / ": with a scope, the keys its commands
// are bound to now; without one (or for a line of keys handed on), the chords of its rows.
QString guideKeyText(const GuideEntry& entry, const engine::CommandScope* scope = nullptr);
const KeyRow* findKeyRow(int number);


}  // namespace hz::mindmap::keys
