#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QKeyEvent;

namespace hz::engine {

enum class CommandPlatform { Linux, MacOS, Windows };

// A key with the modifiers it needs; `forbidden` ones must not be held, the others may be.
struct KeyChord {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers required = Qt::NoModifier;
  Qt::KeyboardModifiers forbidden = Qt::NoModifier;
  bool matches(Qt::Key pressed, Qt::KeyboardModifiers modifiers) const;
  // The key as menus write it, with the modifiers it needs ("Ctrl+Shift+S").
  QKeySequence sequence() const { return QKeySequence(QKeyCombination(required, key)); }
};

// A key that starts its command while every condition it names holds (conditions of the
// command's scope, see `CommandRegistry::addCondition`). Several commands may bind one key:
// of a scope's bindings that apply, the one with the lowest rank decides.
struct KeyBinding {
  std::vector<KeyChord> chords;  // empty: every key (for keys handed on)
  QStringList when;
  int rank = 0;
  // A held key acts again on each repeat the system sends; otherwise repeats are handed on.
  bool held = false;
  // Said to the user after the command ran from this key; empty: nothing.
  QString note;
};

// One user action that a menu, a key, a context menu or a toolbar can start.
struct Command {
  QString id;
  QString label;
  // The keys on every platform that `platformShortcuts` names none for; the first is the
  // one menus show.
  QList<QKeySequence> shortcuts;
  std::map<CommandPlatform, QList<QKeySequence>> platformShortcuts;
  // Empty: always enabled, never checked.
  std::function<bool()> enabled;
  std::function<bool()> checked;
  std::function<void()> run;
  // Keys that start the command only in some states of its scope. Menus show the first
  // chord when `shortcuts` names none.
  std::vector<KeyBinding> keys;
};

// What a key press found among a scope's bindings.
struct KeyMatch {
  QString command;  // empty with a binding: the key is handed on (to the focused text)
  const KeyBinding* binding = nullptr;
  bool found() const { return binding != nullptr; }
  bool handsOn() const { return binding && command.isEmpty(); }
};

// The commands of one window. Commands live in scopes: the window scope always, and scopes
// that a page adds for the time it lives and activates while it is shown. A lookup by id
// or by key searches the active scope first, then its parents up to the window scope, so a
// page's command shadows the window's command of the same id.
class CommandRegistry {
 public:
  using ScopeId = quint64;
  using ListenerId = quint64;
  static constexpr ScopeId kWindowScope = 0;

  explicit CommandRegistry(CommandPlatform platform = currentPlatform());
  ~CommandRegistry();
  CommandRegistry(const CommandRegistry&) = delete;
  CommandRegistry& operator=(const CommandRegistry&) = delete;

  static CommandPlatform currentPlatform();
  CommandPlatform platform() const { return platform_; }

  // --- scopes
  ScopeId addScope(const QString& name, ScopeId parent = kWindowScope);
  // Removes the scope, the scopes below it and their commands.
  void removeScope(ScopeId scope);
  bool hasScope(ScopeId scope) const { return scopes_.contains(scope); }
  // The scope activated last that is still active; the window scope when none is.
  void activate(ScopeId scope);
  void deactivate(ScopeId scope);
  ScopeId activeScope() const;

  // --- registration
  // Refused, with the reason in `why` and in the log, for an unknown scope, an empty id, an
  // id already in that scope, or a key that another command holds in a scope above or below
  // (the same id may shadow its parent's command with the same keys).
  bool add(ScopeId scope, Command command, QString* why = nullptr);
  bool remove(ScopeId scope, const QString& id);
  // A named state of the scope that key bindings may require. Refused for an unknown scope
  // or a name the scope has.
  bool addCondition(ScopeId scope, const QString& name, std::function<bool()> holds);
  // One more key of a command of the scope (not of a parent's); refused when it has none.
  bool addKey(ScopeId scope, const QString& id, KeyBinding binding);
  // Keys that belong to the focused text while the binding's conditions hold: no binding
  // of the scope ranked after it takes them.
  bool handOn(ScopeId scope, KeyBinding binding);

  // --- lookup, from the active scope or from a given one
  const Command* find(const QString& id) const { return find(activeScope(), id); }
  const Command* find(ScopeId from, const QString& id) const;
  // The command the key starts; empty when none.
  QString commandForKey(QKeyCombination key) const { return commandForKey(activeScope(), key); }
  QString commandForKey(ScopeId from, QKeyCombination key) const;
  // The same in one scope alone, without its parents.
  const Command* findIn(ScopeId scope, const QString& id) const;
  QString commandForKeyIn(ScopeId scope, QKeyCombination key) const;
  // The scope's binding (or key handed on) of the lowest rank that the key and the states
  // of the scope's conditions meet; a condition is asked at most once. Modifiers are the
  // pressed ones (the keypad's left out).
  KeyMatch matchKeyIn(ScopeId scope, Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat) const;
  // Every binding of the scope in rank order, with its command (empty: handed on).
  std::vector<std::pair<QString, const KeyBinding*>> keyBindingsIn(ScopeId scope) const;
  bool isEnabled(const QString& id) const { return isEnabled(activeScope(), id); }
  bool isEnabled(ScopeId from, const QString& id) const;
  bool isChecked(const QString& id) const { return isChecked(activeScope(), id); }
  bool isChecked(ScopeId from, const QString& id) const;
  QString label(const QString& id) const { return label(activeScope(), id); }
  QString label(ScopeId from, const QString& id) const;
  // The keys on this registry's platform; without any, the chords of its key bindings.
  QList<QKeySequence> shortcuts(const QString& id) const { return shortcuts(activeScope(), id); }
  QList<QKeySequence> shortcuts(ScopeId from, const QString& id) const;
  // The first key as this platform's menus write it ("Ctrl+S"); empty without one.
  QString shortcutText(const QString& id) const { return shortcutText(activeScope(), id); }
  QString shortcutText(ScopeId from, const QString& id) const;
  // "text (Ctrl+S)" with the command's first key as bound now; the text alone without one.
  QString withShortcut(const QString& text, const QString& id) const { return withShortcut(activeScope(), text, id); }
  QString withShortcut(ScopeId from, const QString& text, const QString& id) const;

  // --- the user's own keys: by command id, in place of the keys the command brings (an
  // empty list leaves the command without a key). A custom key that another command also
  // holds is not refused at registration: the key starts the command its lookup finds first.
  void setCustomShortcuts(QHash<QString, QList<QKeySequence>> keys);
  const QHash<QString, QList<QKeySequence>>& customShortcuts() const { return custom_; }

  // Runs the command; false (with a log line saying why) when it is unknown or disabled.
  bool run(const QString& id) { return run(activeScope(), id); }
  bool run(ScopeId from, const QString& id);

  // --- changes: enabled or checked states may have changed, or commands came or went
  ListenerId onChanged(std::function<void()> listener);
  void removeListener(ListenerId listener);
  // Called by a command's owner when what its enabled() or checked() answers may differ.
  void notifyChanged();

  // Lets a scope's owner find out whether the registry still exists.
  std::weak_ptr<void> lifetime() const { return alive_; }

 private:
  struct RankedKey {
    QString command;
    const KeyBinding* binding = nullptr;
    std::vector<int> conditions;  // indices into the scope's conditions; -1: unknown name
    // The binding's chords, or the user's own keys of the command in their place; null: the
    // user left the command without a key, so the binding takes none.
    const std::vector<KeyChord>* chords = nullptr;
  };
  struct Scope {
    QString name;
    ScopeId parent = kWindowScope;
    std::vector<Command> commands;
    std::vector<std::pair<QString, std::function<bool()>>> conditions;
    // Kept apart so that the ranked list may point into them.
    std::vector<std::unique_ptr<KeyBinding>> handedOn;
    // Rebuilt after each change of the scope's commands, conditions or keys handed on.
    mutable std::vector<RankedKey> ranked;
    // The user's keys as chords, for the ranked list to point into.
    mutable std::deque<std::vector<KeyChord>> customChords;
    mutable bool rankedStale = true;
  };
  const std::vector<RankedKey>& rankedKeys(const Scope& scope) const;
  QList<QKeySequence> keysOf(const Command& c) const;
  const Command* commandIn(const Scope& scope, const QString& id) const;
  QString keyIn(const Scope& scope, QKeyCombination pressed) const;
  // Whether one scope is the other or lies above or below it.
  bool overlaps(ScopeId a, ScopeId b) const;
  bool isBelow(ScopeId scope, ScopeId ancestor) const;

  CommandPlatform platform_;
  std::map<ScopeId, Scope> scopes_;
  std::vector<ScopeId> activations_;
  ScopeId nextScope_ = 1;
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId nextListener_ = 1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  QHash<QString, QList<QKeySequence>> custom_;
};

// How a page's key step treats a key of its commands.
struct KeyStep {
  // A repeat the system sends while the key is held: runs the command again, or is handed on.
  enum class Held { runAgain, handOn };
  Held held = Held::runAgain;
  // A disabled command's key is handed on; false: taken, and the run refused (with its log line).
  bool handOnDisabled = true;
  // The commands keys may start; empty: every command of the scope.
  std::function<bool(const QString& id)> accepts;
  // After the command ran from the key (a page's refresh).
  std::function<void()> after;
};

// A scope held for the lifetime of its owner (a page): removed with it, unless the registry
// went first.
class CommandScope {
 public:
  CommandScope(CommandRegistry& registry, const QString& name,
               CommandRegistry::ScopeId parent = CommandRegistry::kWindowScope);
  ~CommandScope();
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

  CommandRegistry& registry() const { return *registry_; }
  // False once the registry went (the scope's owner may outlive it).
  bool registryAlive() const { return !alive_.expired(); }
  CommandRegistry::ScopeId id() const { return id_; }
  bool add(Command command, QString* why = nullptr) { return registry_->add(id_, std::move(command), why); }
  bool addCondition(const QString& name, std::function<bool()> holds) {
    return registry_->addCondition(id_, name, std::move(holds));
  }
  bool handOn(KeyBinding binding) { return registry_->handOn(id_, std::move(binding)); }
  bool addKey(const QString& id, KeyBinding binding) { return registry_->addKey(id_, id, std::move(binding)); }
  KeyMatch matchKey(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat) const {
    return registry_->matchKeyIn(id_, key, modifiers, autoRepeat);
  }
  std::vector<std::pair<QString, const KeyBinding*>> keyBindings() const { return registry_->keyBindingsIn(id_); }
  void activate() { registry_->activate(id_); }
  void deactivate() { registry_->deactivate(id_); }
  bool isActive() const { return registry_->activeScope() == id_; }
  // Commands run from this scope (what the page itself starts, shown or not).
  bool run(const QString& id) { return registry_->run(id_, id); }
  const Command* find(const QString& id) const { return registry_->find(id_, id); }
  bool isEnabled(const QString& id) const { return registry_->isEnabled(id_, id); }
  QString label(const QString& id) const { return registry_->label(id_, id); }
  QString shortcutText(const QString& id) const { return registry_->shortcutText(id_, id); }
  QString withShortcut(const QString& text, const QString& id) const { return registry_->withShortcut(id_, text, id); }
  // The command of this scope itself (not of the window) that has the id or the key.
  bool owns(const QString& id) const { return registry_->findIn(id_, id) != nullptr; }
  QString commandForKey(QKeyCombination key) const { return registry_->commandForKeyIn(id_, key); }
  void notifyChanged() { registry_->notifyChanged(); }

  // The page's key step, for a key press or a ShortcutOverride: a key of this scope's commands
  // (the user's own keys included) runs its command on the press; its ShortcutOverride is
  // claimed, so that window shortcuts and a focused field leave the key to the page. True when
  // the key was taken (the event accepted); false hands it on.
  bool takeKey(QKeyEvent* e, const KeyStep& step = {});
  // The same for a command the page found for the key itself (empty: none).
  bool takeKeyFor(QKeyEvent* e, const QString& id, const KeyStep& step = {});

 private:
  CommandRegistry* registry_;
  std::weak_ptr<void> alive_;
  CommandRegistry::ScopeId id_;
};

}  // namespace hz::engine
