/*
 * Defines the editor's keyboard as one ordered table and feeds command bindings and the shortcut
 * guide from it. A row joins chords, a phase (typing a topic or not), a condition and an intent,
 * and its position decides which of several fitting rows comes first. bindEditorKeys turns
 * positions into ranks and registers the conditions by name, and rowOfBinding leads from a rank
 * back to the row. chordMatches and conditionHolds judge a press and a state directly against the
 * same rows. The guide collects rows by intent, so it follows changes made to the table.
 */
#include "mindmap/keys/editor_key_table.h"

#include "kit/core/shortcut_text.h"

#include <QKeySequence>

#include <algorithm>

namespace hz::mindmap::keys {

namespace {

// Chord builders: plain, Ctrl, Alt, Shift; `no…` forbids a modifier.
KeyChord plain(Qt::Key k) { return KeyChord{k}; }
// These builders take a chord by value and return the changed copy, so they nest:
// noAlt(noShift(ctrl(Qt::Key_S))) asks for Ctrl and forbids Shift and Alt.
KeyChord noShift(KeyChord c) { c.noShift = true; return c; }
KeyChord noAlt(KeyChord c) { c.noAlt = true; return c; }
KeyChord noCtrl(KeyChord c) { c.noCtrl = true; return c; }
KeyChord ctrl(Qt::Key k) { KeyChord c{k}; c.ctrl = true; return c; }
KeyChord alt(Qt::Key k) { KeyChord c{k}; c.alt = true; return c; }
// Takes a chord, unlike ctrl and alt, which start from a bare key. It does not clear noShift, so a
// chord given both would match no press at all.
KeyChord shift(KeyChord c) { c.shift = true; return c; }
KeyChord withAlt(KeyChord c) { c.alt = true; return c; }

// In the table an empty intent goes together with KeyResult::passed: such a row runs no command
// and leaves the key to the focused field. The held flag is not set here but in one pass at the
// end of buildTable.
KeyRow row(int number, std::vector<KeyChord> chords, KeyPhase phase, KeyCondition condition, const char* intent,
           KeyResult result = KeyResult::consumed, QString toast = {}) {
  return KeyRow{number, std::move(chords), phase, condition, QString::fromLatin1(intent), result, std::move(toast)};
}

using C = KeyCondition;
using P = KeyPhase;
using R = KeyResult;

// Qt reports the main Return and the keypad's Enter as different keys, so both are listed. With
// Shift forbidden, Shift+Return in a card's field misses row 33 and reaches row 34, which leaves
// it to the field.
std::vector<KeyChord> enterKeys(bool forbidShift) {
  std::vector<KeyChord> out{plain(Qt::Key_Return), plain(Qt::Key_Enter)};
  if (forbidShift) for (KeyChord& c : out) c.noShift = true;
  return out;
}
// Menus name the first: Delete, and Shift+Backspace for the lift.
std::vector<KeyChord> deleteKeys(bool withShift) {
  std::vector<KeyChord> out = withShift ? std::vector<KeyChord>{plain(Qt::Key_Backspace), plain(Qt::Key_Delete)}
                                        : std::vector<KeyChord>{plain(Qt::Key_Delete), plain(Qt::Key_Backspace)};
  // One form demands Shift and the other forbids it, so a single press can never fit both the
  // plain deletion and the lift.
  for (KeyChord& c : out) {
    if (withShift) c.shift = true;
    else c.noShift = true;
  }
  return out;
}
// Shift+Tab reaches Qt as Backtab on X11, with Shift or without; menus take each form.
std::vector<KeyChord> shiftTabKeys() { return {shift(plain(Qt::Key_Tab)), shift(plain(Qt::Key_Backtab)), plain(Qt::Key_Backtab)}; }
// Shift is forbidden because the child row stands before the sibling row: without that, Shift+Tab
// would insert a child.
std::vector<KeyChord> childKeys() { return {noShift(plain(Qt::Key_Tab)), noShift(plain(Qt::Key_Insert))}; }

// Order is meaning here. Rows for either phase come first, then those for the canvas, then those
// for a topic being typed, and within each group the narrower case stands before the wider one.
// The number is only a label: 65 to 68 sit among lower numbers and 48 occurs three times, so place
// a new row by what it must win against, not by its number.
std::vector<KeyRow> buildTable() {
  std::vector<KeyRow> t;
  // Stands first so that Escape during a drag cancels the drag before the later Escape rows can
  // end card editing or clear the selection.
  t.push_back(row(1, {plain(Qt::Key_Escape)}, P::any, C::draggingCard, "qelt_cancel_card_drag"));
  // Study cards: on the topic being typed, else on every selected topic.
  const struct {
    int editingRow, selectionRow;
    KeyChord chord;
    const char* intent;
    const char* toast;
  } cards[] = {
      {2, 3, noShift(alt(Qt::Key_P)), "qelt_add_vok", "已添加关联延展"},
      {4, 5, noShift(alt(Qt::Key_N)), "qelt_add_tesk", "已添加要点汇整"},
      {4, 5, shift(alt(Qt::Key_N)), "qelt_add_tesk_table", "已添加要点表格"},
      {6, 6, noShift(alt(Qt::Key_C)), "qelt_add_kivrel", "已添加发散构想口诀"},
      {7, 8, noShift(alt(Qt::Key_S)), "qelt_add_ravel", "已开启推理脉络子导图"},
  };
  // Each entry makes two rows, the typed topic before the selection, since both conditions can
  // hold at once. Alt+N and Alt+Shift+N share the numbers 4 and 5 under different intents, and
  // Alt+C uses 6 for both of its rows, so a number alone does not identify a row.
  for (const auto& c : cards) {
    t.push_back(row(c.editingRow, {c.chord}, P::any, C::editingNode, c.intent));
    // The page names the command's key beside it when it says the toast.
    t.push_back(row(c.selectionRow, {c.chord}, P::any, C::selected, c.intent, R::consumed, QString::fromUtf8(c.toast)));
  }
  // Alt is forbidden here but not in the next row, so Ctrl+Alt+S does nothing through this row
  // while Ctrl+Alt+Shift+S still saves under a new name.
  t.push_back(row(9, {noAlt(noShift(ctrl(Qt::Key_S)))}, P::any, C::always, "save_file"));
  t.push_back(row(10, {shift(ctrl(Qt::Key_S))}, P::any, C::always, "save_as"));

  // Undo and redo: a card's own field keeps its history; the page keeps the history of the
  // topic being typed, so there the page undoes.
  const std::vector<KeyChord> undoKeys{noShift(ctrl(Qt::Key_Z))};
  // Undo forbids Shift, so Ctrl+Shift+Z slips past rows 11 to 16 and arrives at the redo rows.
  const std::vector<KeyChord> redoKeys{shift(ctrl(Qt::Key_Z)), ctrl(Qt::Key_Y)};
  const struct {
    int first;
    const std::vector<KeyChord>& chords;
    const char* intent;
    C available;
  } histories[] = {{11, undoKeys, "undo", C::canUndo}, {17, redoKeys, "redo", C::canRedo}};
  // Each pass adds six rows, 11 to 16 for undo and 17 to 22 for redo, from the narrowest case to
  // the widest. A focused card field keeps the key for its own history. An open card without that
  // focus, or a topic being typed, runs the command without asking whether there is anything to
  // undo. Only the last row asks that, so with an empty history and no text in use no undo row
  // fits.
  for (const auto& h : histories) {
    t.push_back(row(h.first, h.chords, P::any, C::cardFieldFocused, "", R::passed));
    t.push_back(row(h.first + 1, h.chords, P::any, C::cardText, h.intent));
    t.push_back(row(h.first + 2, h.chords, P::any, C::nodeFieldFocused, h.intent));
    t.push_back(row(h.first + 3, h.chords, P::any, C::editingNode, h.intent));
    t.push_back(row(h.first + 4, h.chords, P::any, C::otherTextFocused, "", R::passed));
    t.push_back(row(h.first + 5, h.chords, P::any, h.available, h.intent));
  }
  // Forbidding Alt matters because this row comes before the next one: otherwise Ctrl+Alt+F would
  // open find instead of replace.
  t.push_back(row(23, {noAlt(noShift(ctrl(Qt::Key_F)))}, P::any, C::always, "find"));
  t.push_back(row(24, {noShift(withAlt(ctrl(Qt::Key_F)))}, P::any, C::always, "replace"));
  t.push_back(row(25, {noAlt(noShift(ctrl(Qt::Key_N)))}, P::any, C::always, "new_mind_map"));
  t.push_back(row(26, {noShift(ctrl(Qt::Key_O))}, P::any, C::always, "open_file"));
  t.push_back(row(27, {noShift(ctrl(Qt::Key_E))}, P::any, C::always, "export"));
  t.push_back(row(28, {plain(Qt::Key_F1), ctrl(Qt::Key_Slash)}, P::any, C::always, "shortcut_guide"));
  // Keys the menu bar names besides: zoom and the Markdown import.
  t.push_back(row(65, {ctrl(Qt::Key_Equal), ctrl(Qt::Key_Plus)}, P::any, C::always, "zoom_in"));
  t.push_back(row(66, {ctrl(Qt::Key_Minus)}, P::any, C::always, "zoom_out"));
  t.push_back(row(67, {withAlt(ctrl(Qt::Key_I))}, P::any, C::always, "import_markdown"));

  const struct {
    int number;
    Qt::Key key;
    const char* intent;
  } formats[] = {{29, Qt::Key_B, "format_bold"}, {30, Qt::Key_I, "format_italic"}, {31, Qt::Key_U, "format_underline"}};
  // Each format gives four rows with the same number and intent, so Ctrl+B appears four times as
  // row 29, told apart by condition alone.
  for (const auto& f : formats) {
    const std::vector<KeyChord> k{noAlt(noShift(ctrl(f.key)))};
    // The first target that holds: a table, a card, the topic's text, the whole topic.
    for (C c : {C::cardTable, C::editingCard, C::editingNode, C::selected})
      t.push_back(row(f.number, k, P::any, c, f.intent, R::consumed));
  }
  // A row without chords stands for whatever key gets this far. It has to come before the next
  // row: while an input method is composing, Return accepts the candidate and must not close the
  // card.
  t.push_back(row(32, {}, P::any, C::cardComposing, "", R::passed));
  std::vector<KeyChord> endCard = enterKeys(true);
  endCard.push_back(plain(Qt::Key_Escape));
  t.push_back(row(33, endCard, P::any, C::cardFieldFocused, "qelt_finish_editing"));
  // Everything not taken above now belongs to the card's field. If this row stood lower, typing
  // there could trigger canvas keys such as Delete in row 42, which removes the topic. Commands
  // above it, such as Ctrl+S, work during typing for the same reason. The next row does this for
  // other text fields.
  t.push_back(row(34, {}, P::any, C::cardFieldFocused, "", R::passed));
  t.push_back(row(35, {}, P::any, C::otherTextFocused, "", R::passed));

  // No topic being typed.
  t.push_back(row(36, {plain(Qt::Key_F2), noCtrl(noShift(plain(Qt::Key_Space)))}, P::notEditing, C::selected,
                  "edit_topic"));
  t.push_back(row(37, childKeys(), P::notEditing, C::selected, "insert_child_node"));
  t.push_back(row(38, shiftTabKeys(), P::notEditing, C::selected, "insert_sibling_before_node"));
  t.push_back(row(39, enterKeys(true), P::notEditing, C::selected, "insert_sibling_node"));
  // A selected connection wins over topics, then several topics win over one. With two topics
  // selected row 41 fits, with one ordinary topic row 42, and with the root alone none of them, so
  // the key cannot remove the root by itself.
  t.push_back(row(40, deleteKeys(false), P::notEditing, C::connectionSelected, "delete_connection"));
  t.push_back(row(41, deleteKeys(false), P::notEditing, C::manySelected, "delete"));
  t.push_back(row(42, deleteKeys(false), P::notEditing, C::selectedNotRoot, "delete"));
  t.push_back(row(43, deleteKeys(true), P::notEditing, C::selectedNotRoot, "delete_parent"));
  t.push_back(row(44, {noAlt(ctrl(Qt::Key_C))}, P::notEditing, C::selected, "copy"));
  t.push_back(row(45, {noShift(ctrl(Qt::Key_X))}, P::notEditing, C::manyOrSelectedNotRoot, "cut"));
  t.push_back(row(46, {noShift(ctrl(Qt::Key_V))}, P::notEditing, C::selected, "paste"));
  t.push_back(row(68, {shift(ctrl(Qt::Key_V))}, P::notEditing, C::selected, "paste_plain_text"));
  t.push_back(row(47, {noShift(ctrl(Qt::Key_A))}, P::notEditing, C::always, "select_all"));
  // Escape undoes one layer per press: the open card first, then the armed painter, then the
  // selection. A card whose text field has the focus is already closed by row 33.
  t.push_back(row(48, {plain(Qt::Key_Escape)}, P::notEditing, C::editingCard, "qelt_finish_editing"));
  t.push_back(row(48, {plain(Qt::Key_Escape)}, P::notEditing, C::painterArmed, "exit_format_painter"));
  t.push_back(row(48, {plain(Qt::Key_Escape)}, P::notEditing, C::selected, "clear_selection"));
  // Depending on platform and layout, Shift with the bracket key arrives either as the bracket
  // with Shift or as the brace itself, so both forms are listed.
  t.push_back(row(49, {shift(plain(Qt::Key_BracketRight)), plain(Qt::Key_BraceRight)}, P::notEditing,
                  C::selectionNotEmpty, "add_summary"));
  t.push_back(row(50, {noShift(ctrl(Qt::Key_K))}, P::notEditing, C::selected, "edit_hyperlink"));
  t.push_back(row(51, {shift(ctrl(Qt::Key_L))}, P::notEditing, C::always, "tags_overview"));
  t.push_back(row(52, {noAlt(shift(ctrl(Qt::Key_T)))}, P::notEditing, C::selected, "apply_last_tags"));
  t.push_back(row(53, {noAlt(shift(ctrl(Qt::Key_M)))}, P::notEditing, C::selected, "add_callout"));
  t.push_back(row(54, {noShift(ctrl(Qt::Key_0))}, P::notEditing, C::always, "zoom_reset"));

  // A topic being typed.
  t.push_back(row(55, {}, P::editing, C::nodeComposing, "", R::passed));
  // Row 64 would hand these keys on as well, but the guide's line-break entry looks up number 56
  // to show its keys, so the row and its number must stay.
  t.push_back(row(56, {shift(plain(Qt::Key_Return)), shift(plain(Qt::Key_Enter))}, P::editing, C::always, "",
                  R::passed));
  t.push_back(row(57, childKeys(), P::editing, C::always, "insert_child_node"));
  t.push_back(row(58, shiftTabKeys(), P::editing, C::always, "insert_sibling_before_node"));
  t.push_back(row(59, enterKeys(true), P::editing, C::nodeComposing, "", R::passed));
  t.push_back(row(60, enterKeys(true), P::editing, C::always, "insert_sibling_node"));
  // Applies only while the topic's text is blank. With text in it the key falls through to row 64
  // and the field deletes a character. The Shift form in the next row works with or without text.
  t.push_back(row(61, deleteKeys(false), P::editing, C::nodeBlankNotRoot, "delete_edited_topic"));
  t.push_back(row(62, deleteKeys(true), P::editing, C::editedNotRoot, "delete_parent"));
  t.push_back(row(63, {plain(Qt::Key_Escape)}, P::editing, C::always, "finish_topic_editing"));
  // Must stay last of the typing rows: it takes all remaining keys for the field, so a typing row
  // placed after it would never get its turn.
  t.push_back(row(64, {}, P::editing, C::always, "", R::passed));
  // The topic field's own keys act on held keys too.
  for (KeyRow& r : t) r.held = r.phase == P::editing && (r.number == 57 || r.number == 58 || r.number == 62 || r.number == 63);
  return t;
}

}  // namespace

// Built on the first call and kept until the program ends, so the row pointers given out by
// findKeyRow and rowOfBinding stay valid.
const std::vector<KeyRow>& editorKeyTable() {
  static const std::vector<KeyRow> kTable = buildTable();
  return kTable;
}

// A modifier that the chord neither requires nor forbids is ignored: the chord for Ctrl+Y also
// fits Ctrl+Alt+Y, whereas the undo chord, which forbids Shift, does not fit Ctrl+Shift+Z.
bool chordMatches(const KeyChord& c, const KeyPress& p) {
  if (c.key != p.key) return false;
  if (c.ctrl && !p.ctrl) return false;
  if (c.shift && !p.shift) return false;
  if (c.alt && !p.alt) return false;
  if (c.noShift && p.shift) return false;
  if (c.noAlt && p.alt) return false;
  if (c.noCtrl && p.ctrl) return false;
  return true;
}

bool conditionHolds(KeyCondition c, const KeyState& s) {
  // Either sign of a selection is enough here. The conditions about the root use hasSelected
  // alone, because selectedIsRoot speaks about that one topic.
  const bool anySelected = s.hasSelected || s.selectedCount > 0;
  switch (c) {
    case C::always: return true;
    case C::draggingCard: return s.draggingCard;
    case C::editingNode: return s.editingNode;
    case C::selectionNotEmpty: return s.editingNode || anySelected;
    case C::selected: return anySelected;
    case C::selectedNotRoot: return s.hasSelected && !s.selectedIsRoot;
    case C::manySelected: return s.selectedCount >= 2;
    // Two or more topics qualify even when the root is among them; a single topic must not be the
    // root.
    case C::manyOrSelectedNotRoot: return s.selectedCount >= 2 || (s.hasSelected && !s.selectedIsRoot);
    case C::connectionSelected: return s.connectionSelected;
    // An open card is either text or a table. This and cardText cover the first, cardTable the
    // second, so a table never gets the rows written for a text field.
    case C::cardFieldFocused: return s.editingCard && !s.editingCardTable && s.cardFieldFocused;
    case C::cardText: return s.editingCard && !s.editingCardTable;
    case C::nodeFieldFocused: return s.editingNode && !s.otherTextFocused;
    case C::otherTextFocused: return s.otherTextFocused;
    case C::canUndo: return s.canUndo;
    case C::canRedo: return s.canRedo;
    case C::cardTable: return s.editingCard && s.editingCardTable;
    case C::editingCard: return s.editingCard;
    case C::painterArmed: return s.painterArmed;
    case C::cardComposing: return s.editingCard && s.cardFieldFocused && s.cardComposing;
    case C::nodeComposing: return s.nodeComposing;
    // This and the next case do not ask whether a topic is being typed. Their rows are limited to
    // the editing phase, which supplies that; a row in another phase would need its own test.
    case C::nodeBlankNotRoot: return s.nodeTextBlank && !s.editedIsRoot;
    case C::editedNotRoot: return !s.editedIsRoot;
  }
  return false;
}

// Turns the six flags into two modifier sets: the save chord becomes required Ctrl with forbidden
// Shift and Alt. A modifier in neither set leaves the chord open to it, as in chordMatches.
engine::KeyChord registryChord(const KeyChord& c) {
  engine::KeyChord out{c.key};
  if (c.ctrl) out.required |= Qt::ControlModifier;
  if (c.shift) out.required |= Qt::ShiftModifier;
  if (c.alt) out.required |= Qt::AltModifier;
  if (c.noCtrl) out.forbidden |= Qt::ControlModifier;
  if (c.noShift) out.forbidden |= Qt::ShiftModifier;
  if (c.noAlt) out.forbidden |= Qt::AltModifier;
  return out;
}

// Meta counts as Ctrl, so Meta+S acts like Ctrl+S. Other bits are dropped, among them the keypad
// flag, which Qt sets for the keypad's Enter and which would otherwise spoil an exact comparison.
Qt::KeyboardModifiers bindingModifiers(Qt::KeyboardModifiers pressed) {
  Qt::KeyboardModifiers m = pressed & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (pressed & Qt::MetaModifier) m |= Qt::ControlModifier;
  return m;
}

namespace {

// Each condition a row uses needs an entry here. bindEditorKeys looks the name up in this list and
// adds nothing when it finds none, so a row with an unlisted condition would be bound as if it
// held at all times. Names must be unique, since the scope knows the conditions by them.
const struct {
  KeyCondition condition;
  const char* name;
} kConditionNames[] = {
    {C::always, ""},
    {C::draggingCard, "dragging_card"},
    {C::editingNode, "typing_topic"},
    {C::selectionNotEmpty, "topic_typed_or_selected"},
    {C::selected, "topic_selected"},
    {C::selectedNotRoot, "selected_not_root"},
    {C::manySelected, "many_selected"},
    {C::manyOrSelectedNotRoot, "many_or_selected_not_root"},
    {C::connectionSelected, "connection_selected"},
    {C::cardFieldFocused, "card_field_focused"},
    {C::cardText, "card_text_open"},
    {C::nodeFieldFocused, "topic_field_focused"},
    {C::otherTextFocused, "other_text_focused"},
    {C::canUndo, "can_undo"},
    {C::canRedo, "can_redo"},
    {C::cardTable, "card_table_open"},
    {C::editingCard, "card_open"},
    {C::painterArmed, "format_painter_armed"},
    {C::cardComposing, "card_composing"},
    {C::nodeComposing, "topic_composing"},
    {C::nodeBlankNotRoot, "typed_topic_blank_not_root"},
    {C::editedNotRoot, "typed_topic_not_root"},
};
// Canvas keys apply while no topic is typed; field keys while one is.
const char* const kCanvasPhase = "canvas_keys";
const char* const kFieldPhase = "topic_field_keys";

}  // namespace

// The two callbacks are copied into the registered conditions and asked later, so whatever they
// refer to must live as long as the scope can call them. The result names the intents that addKey
// turned down, each once; an empty list means that all were bound.
QStringList bindEditorKeys(engine::CommandScope& scope, std::function<bool(KeyCondition)> holds,
                           std::function<bool(KeyPhase)> inPhase) {
  for (const auto& [condition, name] : kConditionNames) {
    if (condition == C::always) continue;
    const KeyCondition c = condition;
    scope.addCondition(QString::fromLatin1(name), [holds, c] { return holds(c); });
  }
  scope.addCondition(QString::fromLatin1(kCanvasPhase), [inPhase] { return inPhase(P::notEditing); });
  scope.addCondition(QString::fromLatin1(kFieldPhase), [inPhase] { return inPhase(P::editing); });
  QStringList missing;
  const std::vector<KeyRow>& table = editorKeyTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const KeyRow& r = table[i];
    engine::KeyBinding b;
    for (const KeyChord& c : r.chords) b.chords.push_back(registryChord(c));
    // Phase and condition are added side by side: row 42 gets "canvas_keys" and
    // "selected_not_root", while row 9, for either phase and always, gets no name and so is never
    // held back.
    if (r.phase == P::notEditing) b.when << QString::fromLatin1(kCanvasPhase);
    if (r.phase == P::editing) b.when << QString::fromLatin1(kFieldPhase);
    for (const auto& [condition, name] : kConditionNames) {
      if (condition == r.condition && condition != C::always) b.when << QString::fromLatin1(name);
    }
    // The rank is the position in the table, not the row's number, which repeats. It carries the
    // order of buildTable into the scope and lets rowOfBinding find the row again.
    b.rank = static_cast<int>(i);
    b.held = r.held;
    b.note = r.selectionToast;
    // Rows that pass a key on are registered too, with their rank, because they have to stand in
    // front of the commands below them.
    if (r.result == R::passed) {
      scope.handOn(std::move(b));
    } else if (!scope.addKey(r.intent, std::move(b)) && !missing.contains(r.intent)) {
      missing << r.intent;
    }
  }
  return missing;
}

QString withKeyHint(const engine::CommandScope* scope, const QString& label, const QString& id) {
  // The key as bound now, the user's own included.
  return scope ? scope->withShortcut(label, id) : label;
}

// Only the range of the rank is checked, so the answer is meaningful just for bindings made by
// bindEditorKeys. A rank outside the table gives null.
const KeyRow* rowOfBinding(const engine::KeyBinding& binding) {
  const std::vector<KeyRow>& table = editorKeyTable();
  return binding.rank >= 0 && binding.rank < static_cast<int>(table.size()) ? &table[static_cast<size_t>(binding.rank)]
                                                                             : nullptr;
}

QString chordText(const KeyChord& c) { return kit::shortcutText(registryChord(c).sequence()); }

// Gives the first row with the number where several share it: 48 finds the Escape that closes a
// card, not the one that clears the selection.
const KeyRow* findKeyRow(int number) {
  for (const KeyRow& r : editorKeyTable()) {
    if (r.number == number) return &r;
  }
  return nullptr;
}

namespace {

// Collects the numbers of the rows that carry the intents, each number once: "undo" gives 12, 13,
// 14 and 16, and "qelt_add_kivrel" gives 6 although two rows have it. An intent found in no row
// leaves the list empty, and the guide line then has no default keys to show.
GuideEntry byIntent(QStringList intents, const char* description) {
  GuideEntry e;
  e.intents = intents;
  for (const QString& id : intents) {
    for (const KeyRow& r : editorKeyTable()) {
      if (r.intent == id && std::find(e.rows.begin(), e.rows.end(), r.number) == e.rows.end()) e.rows.push_back(r.number);
    }
  }
  e.description = QString::fromUtf8(description);
  return e;
}

std::vector<GuideSection> buildGuide() {
  auto one = [](const char* id) { return QStringList{QString::fromLatin1(id)}; };
  // Has no intent, because row 56 runs no command, so guideKeyText takes its keys from the row.
  GuideEntry lineBreak;
  lineBreak.rows = {56};
  lineBreak.description = QStringLiteral("节点内换行 (不新建节点)");
  GuideEntry wheel;
  wheel.fixedKeys = QStringLiteral("滚轮 / Ctrl+滚轮");
  wheel.description = QStringLiteral("自由平移与无级缩放");
  return {
      {QStringLiteral("文件与文档管理"), 0,
       {byIntent(one("save_file"), "快速保存当前导图"), byIntent(one("save_as"), "另存为 .qmind 工程"),
        byIntent(one("new_mind_map"), "新建思维导图"), byIntent(one("open_file"), "打开本地 .qmind 文件"),
        byIntent(one("export"), "打开导出面板 (默认 PDF)")}},
      {QStringLiteral("编辑与历史"), 0,
       {byIntent(one("undo"), "撤销操作"), byIntent(one("redo"), "重做操作"),
        byIntent({QStringLiteral("find"), QStringLiteral("replace")}, "查找与替换"),
        byIntent({QStringLiteral("copy"), QStringLiteral("cut"), QStringLiteral("paste")}, "复制 / 剪切 / 粘贴节点"),
        byIntent(one("shortcut_guide"), "打开快捷键指南")}},
      {QStringLiteral("节点结构与导航"), 1,
       {byIntent(one("insert_child_node"), "插入子主题"), byIntent(one("insert_sibling_node"), "插入同级主题"),
        lineBreak, byIntent(one("insert_sibling_before_node"), "插入上级同级主题"),
        byIntent(one("edit_topic"), "编辑主题文本"), byIntent(one("delete"), "删除选中主题/关系线"),
        byIntent(one("select_all"), "全选所有主题节点")}},
      {QStringLiteral("智能学习（澜岳数联）"), 1,
       {byIntent(one("qelt_add_vok"), "添加 联（关联延展）"), byIntent(one("qelt_add_tesk"), "添加 要（要点汇整文字）"),
        byIntent(one("qelt_add_tesk_table"), "添加 要（要点表格）"), byIntent(one("qelt_add_kivrel"), "添加 散（发散口诀）"),
        byIntent(one("qelt_add_ravel"), "开启 推（逻辑子导图）")}},
      {QStringLiteral("插入组件与视图"), 1,
       {byIntent(one("edit_hyperlink"), "插入超链接"), byIntent(one("tags_overview"), "打开标签总览面板"),
        byIntent(one("apply_last_tags"), "给选中主题加上一次添加的标签"), byIntent(one("add_callout"), "添加主题标注气泡"),
        byIntent(one("add_summary"), "添加多节点概要"), byIntent(one("zoom_reset"), "居中 / 适应画布"), wheel}},
  };
}

}  // namespace

const std::vector<GuideSection>& shortcutGuide() {
  static const std::vector<GuideSection> kGuide = buildGuide();
  return kGuide;
}

// Takes the keys from the first source that applies: fixed text, then the scope's current
// bindings, then the table's defaults. The defaults serve entries without an intent and calls
// without a scope.
QString guideKeyText(const GuideEntry& entry, const engine::CommandScope* scope) {
  if (!entry.fixedKeys.isEmpty()) return entry.fixedKeys;
  QStringList parts;
  // Drops empty and repeated texts: the four undo rows all name Ctrl+Z, which then appears once.
  auto note = [&parts](const QString& text) {
    if (!text.isEmpty() && !parts.contains(text)) parts << text;
  };
  // A line of commands names the keys each is bound to now, the user's own included.
  if (scope && !entry.intents.isEmpty()) {
    for (const QString& id : entry.intents) {
      for (const QKeySequence& keys : scope->registry().shortcuts(scope->id(), id)) note(kit::shortcutText(keys));
    }
    // Returns even when nothing was found, so a command whose keys were all removed shows no key
    // instead of a default that no longer works.
    return parts.join(QStringLiteral(" / "));
  }
  for (int number : entry.rows) {
    for (const KeyRow& r : editorKeyTable()) {
      // The intent is checked as well because numbers are shared: rows 4 and 5 hold both Alt+N and
      // Alt+Shift+N, and without the check each of the two guide lines would show both.
      if (r.number != number || (!entry.intents.isEmpty() && !entry.intents.contains(r.intent))) continue;
      for (const KeyChord& c : r.chords) note(chordText(c));
    }
  }
  return parts.join(QStringLiteral(" / "));
}

}  // namespace hz::mindmap::keys
