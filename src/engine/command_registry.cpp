/*
 * Keeps commands in a tree of scopes rooted at the window scope and answers lookups by id or by
 * key. Two key paths exist: plain shortcuts, found by walking from a scope up to the window, and
 * ranked bindings with conditions, matched within one scope. The ranked table is a cache built on
 * the first lookup after a change, and it points into the commands and conditions it was built
 * from, so whatever alters those must mark it stale. Changes to commands, scopes, activation or
 * user keys are announced to the listeners. CommandScope ties one scope to its owner's lifetime
 * and turns key events into runs.
 */
#include "engine/command_registry.h"

#include "base/log.h"
#include "kit/core/shortcut_text.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace hz::engine {

namespace {

QString logPrefix() { return QStringLiteral("[CommandRegistry] "); }

// Keypad keys start the same commands as the main keys.
QKeyCombination plain(QKeyCombination key) {
  return QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
}

// Only these four count in a chord; the keypad flag, for one, neither helps nor hinders a match.
constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace

bool KeyChord::matches(Qt::Key pressed, Qt::KeyboardModifiers modifiers) const {
  const Qt::KeyboardModifiers held = modifiers & kChordModifiers;
  // With Ctrl required and Shift forbidden, Ctrl+Alt with the key still matches and Ctrl+Shift
  // does not: a modifier in neither set is ignored.
  return pressed == key && (held & required) == required && !(held & forbidden);
}

CommandRegistry::CommandRegistry(CommandPlatform platform) : platform_(platform) {
  // The root exists from the start and removeScope() refuses it, so every walk up the parents has
  // an end.
  scopes_[kWindowScope].name = QStringLiteral("window");
}

CommandRegistry::~CommandRegistry() = default;

CommandPlatform CommandRegistry::currentPlatform() {
#if defined(Q_OS_MACOS)
  return CommandPlatform::MacOS;
#elif defined(Q_OS_WIN)
  return CommandPlatform::Windows;
#else
  return CommandPlatform::Linux;
#endif
}

CommandRegistry::ScopeId CommandRegistry::addScope(const QString& name, ScopeId parent) {
  // An unknown parent falls back to the window, so a new scope is always attached to the tree.
  if (!scopes_.contains(parent)) parent = kWindowScope;
  const ScopeId id = nextScope_++;
  Scope& s = scopes_[id];
  s.name = name;
  s.parent = parent;
  return id;
}

void CommandRegistry::removeScope(ScopeId scope) {
  if (scope == kWindowScope || !scopes_.contains(scope)) return;
  // The scopes are gathered before any is erased: isBelow() walks through the parents in the same
  // map, and an early erase would cut that chain as well as disturb the loop.
  std::vector<ScopeId> gone;
  for (const auto& [id, s] : scopes_) {
    if (id == scope || isBelow(id, scope)) gone.push_back(id);
  }
  for (ScopeId id : gone) {
    scopes_.erase(id);
    std::erase(activations_, id);
  }
  notifyChanged();
}

void CommandRegistry::activate(ScopeId scope) {
  if (!scopes_.contains(scope)) return;
  if (!activations_.empty() && activations_.back() == scope) return;
  // Each scope stands in the list at most once, the latest at the back. With A and B active in
  // that order, activating A gives B, A; deactivating A then makes B the active one again.
  std::erase(activations_, scope);
  activations_.push_back(scope);
  notifyChanged();
}

void CommandRegistry::deactivate(ScopeId scope) {
  const auto before = activations_.size();
  std::erase(activations_, scope);
  // Deactivating a scope that was not active stays silent, so the listeners do not redraw for
  // nothing.
  if (activations_.size() != before) notifyChanged();
}

CommandRegistry::ScopeId CommandRegistry::activeScope() const {
  return activations_.empty() ? kWindowScope : activations_.back();
}

QList<QKeySequence> CommandRegistry::keysOf(const Command& c) const {
  // The user's entry wins even when its list is empty, which is how a command is left without a
  // key. Next come the keys for this platform, then the general ones.
  if (auto custom = custom_.constFind(c.id); custom != custom_.constEnd()) return *custom;
  auto it = c.platformShortcuts.find(platform_);
  return it != c.platformShortcuts.end() ? it->second : c.shortcuts;
}

bool CommandRegistry::isBelow(ScopeId scope, ScopeId ancestor) const {
  // The test is strict: a scope is not below itself, and the window is below nothing.
  while (scope != kWindowScope) {
    auto it = scopes_.find(scope);
    if (it == scopes_.end()) return false;
    scope = it->second.parent;
    if (scope == ancestor) return true;
  }
  return false;
}

// Only scopes on one line of descent compete for a key; two sibling pages may both bind Ctrl+B.
bool CommandRegistry::overlaps(ScopeId a, ScopeId b) const { return a == b || isBelow(a, b) || isBelow(b, a); }

bool CommandRegistry::add(ScopeId scope, Command command, QString* why) {
  // Every refusal is logged, and the reason is also handed to a caller that passed `why`.
  auto refuse = [&](const QString& reason) {
    base::logLine(logPrefix() + QStringLiteral("拒绝注册命令 ") + command.id + QStringLiteral(": ") + reason);
    if (why) *why = reason;
    return false;
  };
  auto target = scopes_.find(scope);
  if (target == scopes_.end()) return refuse(QStringLiteral("作用域不存在"));
  if (command.id.isEmpty()) return refuse(QStringLiteral("命令没有 id"));
  // An id is unique within its scope only. The same id in a nested scope is allowed and hides the
  // outer command from lookups that start there.
  if (commandIn(target->second, command.id)) {
    return refuse(QStringLiteral("作用域 %1 中已有同名命令").arg(target->second.name));
  }
  // These are the plain shortcuts or the user's keys; the chords of the command's ranked bindings
  // take no part in the comparison.
  const QList<QKeySequence> keys = keysOf(command);
  // Most commands have no key: nothing to compare (a page adds some hundreds at once).
  for (const auto& [otherId, other] : scopes_) {
    if (keys.isEmpty()) break;
    if (!overlaps(scope, otherId)) continue;
    for (const Command& c : other.commands) {
      if (c.id == command.id) continue;  // the same command shadowed in a nested scope
      for (const QKeySequence& key : keysOf(c)) {
        if (keys.contains(key)) {
          // The user's own key never costs a command its place: it is logged, and the key
          // starts the command found first.
          if (custom_.contains(c.id) || custom_.contains(command.id)) {
            base::logLine(logPrefix() + QStringLiteral("自定义快捷键 %1 与命令 %2 相同").arg(kit::shortcutText(key), c.id));
            continue;
          }
          return refuse(QStringLiteral("快捷键 %1 已属于作用域 %2 的命令 %3")
                            .arg(kit::shortcutText(key), other.name, c.id));
        }
      }
    }
  }
  target->second.commands.push_back(std::move(command));
  // Growing the command list can move the commands the ranked rows were built from, so the table
  // has to be rebuilt before its next use.
  target->second.rankedStale = true;
  notifyChanged();
  return true;
}

bool CommandRegistry::remove(ScopeId scope, const QString& id) {
  auto it = scopes_.find(scope);
  if (it == scopes_.end()) return false;
  const auto removed = std::erase_if(it->second.commands, [&](const Command& c) { return c.id == id; });
  if (removed == 0) return false;
  it->second.rankedStale = true;
  notifyChanged();
  return true;
}

bool CommandRegistry::addCondition(ScopeId scope, const QString& name, std::function<bool()> holds) {
  auto it = scopes_.find(scope);
  if (it == scopes_.end() || name.isEmpty() || !holds) return false;
  auto& conditions = it->second.conditions;
  if (std::any_of(conditions.begin(), conditions.end(), [&](const auto& c) { return c.first == name; })) {
    base::logLine(logPrefix() + QStringLiteral("条件已存在: ") + name);
    return false;
  }
  conditions.emplace_back(name, std::move(holds));
  // Bindings name their conditions and the names are resolved when the table is built, so a
  // condition may be added after a binding that uses it.
  it->second.rankedStale = true;
  return true;
}

bool CommandRegistry::addKey(ScopeId scope, const QString& id, KeyBinding binding) {
  auto it = scopes_.find(scope);
  if (it == scopes_.end()) return false;
  for (Command& c : it->second.commands) {
    if (c.id != id) continue;
    c.keys.push_back(std::move(binding));
    it->second.rankedStale = true;
    return true;
  }
  base::logLine(logPrefix() + QStringLiteral("按键绑定的命令不存在: ") + id);
  return false;
}

bool CommandRegistry::handOn(ScopeId scope, KeyBinding binding) {
  auto it = scopes_.find(scope);
  if (it == scopes_.end()) return false;
  // Held by pointer so that the binding keeps its address while the list grows; the ranked rows
  // refer to it and to its chords.
  it->second.handedOn.push_back(std::make_unique<KeyBinding>(std::move(binding)));
  it->second.rankedStale = true;
  return true;
}

// Rebuilds the scope's table if it is stale and returns it sorted by rank, lowest first. The
// reference and the pointers in its rows hold only until the scope changes.
const std::vector<CommandRegistry::RankedKey>& CommandRegistry::rankedKeys(const Scope& scope) const {
  if (!scope.rankedStale) return scope.ranked;
  auto resolve = [&](const KeyBinding& b) {
    std::vector<int> out;
    for (const QString& name : b.when) {
      int index = -1;
      for (size_t i = 0; i < scope.conditions.size(); ++i) {
        if (scope.conditions[i].first == name) index = static_cast<int>(i);
      }
      // An unknown name keeps the index -1, which matchKeyIn() counts as not holding: the binding
      // stays in the table but cannot fire.
      if (index < 0) base::logLine(logPrefix() + QStringLiteral("未知的按键条件: ") + name);
      out.push_back(index);
    }
    return out;
  };
  scope.ranked.clear();
  // The rows point into these chords, so both lists are emptied together.
  scope.customChords.clear();
  for (const Command& c : scope.commands) {
    const auto custom = custom_.constFind(c.id);
    const std::vector<KeyChord>* userChords = nullptr;
    // A command without ranked bindings gets no row here; its custom key is found through keyIn()
    // instead.
    if (custom != custom_.constEnd() && !c.keys.empty()) {
      // The key exactly as the user set it: its modifiers held, no other.
      std::vector<KeyChord> chords;
      for (const QKeySequence& seq : *custom) {
        if (seq.isEmpty()) continue;
        // Only the first stroke of a sequence is used. Ctrl+K becomes the key K with Ctrl required
        // and Shift, Alt and Meta forbidden.
        const QKeyCombination k = seq[0];
        chords.push_back(KeyChord{k.key(), k.keyboardModifiers() & kChordModifiers,
                                  kChordModifiers & ~(k.keyboardModifiers() & kChordModifiers)});
      }
      // If the user left the command no key, the pointer stays null and matchKeyIn() passes over
      // its rows.
      if (!chords.empty()) userChords = &scope.customChords.emplace_back(std::move(chords));
    }
    for (const KeyBinding& b : c.keys) {
      // All bindings of a customised command share the user's chords but keep their own conditions
      // and rank, so the key still acts by context.
      const std::vector<KeyChord>* chords = custom == custom_.constEnd() ? &b.chords : userChords;
      scope.ranked.push_back(RankedKey{c.id, &b, resolve(b), chords});
    }
  }
  // A handed-on binding has no command; its row carries an empty id, by which the caller can tell
  // it apart.
  for (const auto& b : scope.handedOn) scope.ranked.push_back(RankedKey{QString(), b.get(), resolve(*b), &b->chords});
  // The sort must be stable: at equal rank, commands keep the order they were added in, and
  // handed-on bindings come after them.
  std::stable_sort(scope.ranked.begin(), scope.ranked.end(),
                   [](const RankedKey& a, const RankedKey& b) { return a.binding->rank < b.binding->rank; });
  scope.rankedStale = false;
  return scope.ranked;
}

KeyMatch CommandRegistry::matchKeyIn(ScopeId scope, Qt::Key key, Qt::KeyboardModifiers modifiers,
                                     bool autoRepeat) const {
  auto it = scopes_.find(scope);
  if (it == scopes_.end()) return {};
  const Scope& s = it->second;
  const auto& ranked = rankedKeys(s);
  // Each condition is asked once per key: 0 not yet, 1 holds, 2 does not. A page has a few
  // dozen; the room for them is taken on the stack, keys being the hot path.
  std::array<char, 64> few{};
  std::vector<char> many;
  char* known = few.data();
  // Only a scope with more than 64 conditions pays for a heap allocation.
  if (s.conditions.size() > few.size()) {
    many.assign(s.conditions.size(), 0);
    known = many.data();
  }
  auto holds = [&](int index) {
    if (index < 0) return false;
    char& k = known[static_cast<size_t>(index)];
    if (k == 0) k = s.conditions[static_cast<size_t>(index)].second() ? 1 : 2;
    return k == 1;
  };
  for (const RankedKey& r : ranked) {
    const KeyBinding& b = *r.binding;
    // A null pointer means the user took the keys away; an empty chord list, handled below, means
    // the opposite, that any key fits.
    if (!r.chords) continue;
    const std::vector<KeyChord>& chords = *r.chords;
    if (!chords.empty() &&
        std::none_of(chords.begin(), chords.end(), [&](const KeyChord& c) { return c.matches(key, modifiers); }))
      continue;
    // Conditions come after the chords because they call back into the page; most keys are turned
    // away before any is asked.
    if (!std::all_of(r.conditions.begin(), r.conditions.end(), holds)) continue;
    // A held key that does not act again goes on to whoever types it.
    if (autoRepeat && !b.held) return {};
    return KeyMatch{r.command, r.binding};
  }
  return {};
}

std::vector<std::pair<QString, const KeyBinding*>> CommandRegistry::keyBindingsIn(ScopeId scope) const {
  std::vector<std::pair<QString, const KeyBinding*>> out;
  auto it = scopes_.find(scope);
  if (it == scopes_.end()) return out;
  for (const RankedKey& r : rankedKeys(it->second)) out.emplace_back(r.command, r.binding);
  return out;
}

const Command* CommandRegistry::commandIn(const Scope& scope, const QString& id) const {
  // The pointer leads into the scope's own list; do not keep it across anything that may add or
  // remove commands.
  for (const Command& c : scope.commands) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

const Command* CommandRegistry::find(ScopeId from, const QString& id) const {
  // The nearest scope wins: the walk goes from `from` to its parents and stops after the window.
  for (ScopeId scope = from;;) {
    auto it = scopes_.find(scope);
    if (it == scopes_.end()) return nullptr;
    if (const Command* c = commandIn(it->second, id)) return c;
    if (scope == kWindowScope) return nullptr;
    scope = it->second.parent;
  }
}

QString CommandRegistry::keyIn(const Scope& scope, QKeyCombination pressed) const {
  for (const Command& c : scope.commands) {
    for (const QKeySequence& seq : keysOf(c)) {
      // Sequences of several strokes, such as Ctrl+K, Ctrl+S, are never matched here. With the
      // keypad flag dropped on both sides, Ctrl with the keypad's 1 starts a command bound to
      // Ctrl+1.
      if (seq.count() == 1 && plain(seq[0]) == pressed) return c.id;
    }
  }
  return {};
}

QString CommandRegistry::commandForKey(ScopeId from, QKeyCombination key) const {
  const QKeyCombination pressed = plain(key);
  for (ScopeId scope = from;;) {
    auto it = scopes_.find(scope);
    if (it == scopes_.end()) return {};
    // The first match ends the walk even if that command is disabled; an outer command with the
    // same key is not tried.
    if (QString id = keyIn(it->second, pressed); !id.isEmpty()) return id;
    if (scope == kWindowScope) return {};
    scope = it->second.parent;
  }
}

const Command* CommandRegistry::findIn(ScopeId scope, const QString& id) const {
  // Unlike find(), this looks in the one scope and does not go on to its parents.
  auto it = scopes_.find(scope);
  return it == scopes_.end() ? nullptr : commandIn(it->second, id);
}

QString CommandRegistry::commandForKeyIn(ScopeId scope, QKeyCombination key) const {
  auto it = scopes_.find(scope);
  return it == scopes_.end() ? QString() : keyIn(it->second, plain(key));
}

bool CommandRegistry::isEnabled(ScopeId from, const QString& id) const {
  const Command* c = find(from, id);
  // A command without an `enabled` function counts as enabled, an unknown one as disabled.
  return c && (!c->enabled || c->enabled());
}

bool CommandRegistry::isChecked(ScopeId from, const QString& id) const {
  const Command* c = find(from, id);
  // Here the missing function means no: a command is checked only if it says so itself.
  return c && c->checked && c->checked();
}

QString CommandRegistry::label(ScopeId from, const QString& id) const {
  const Command* c = find(from, id);
  return c ? c->label : QString();
}

QList<QKeySequence> CommandRegistry::shortcuts(ScopeId from, const QString& id) const {
  const Command* c = find(from, id);
  if (!c) return {};
  QList<QKeySequence> keys = keysOf(*c);
  // The user's keys (none, too) stand instead of the bindings'.
  if (!keys.isEmpty() || custom_.contains(c->id)) return keys;
  // The bindings in rank order, each chord once.
  std::vector<const KeyBinding*> bindings;
  for (const KeyBinding& b : c->keys) bindings.push_back(&b);
  std::stable_sort(bindings.begin(), bindings.end(), [](const KeyBinding* a, const KeyBinding* b) { return a->rank < b->rank; });
  for (const KeyBinding* b : bindings) {
    for (const KeyChord& chord : b->chords) {
      // Several bindings may share a chord under different conditions; it is listed once, at its
      // best rank.
      if (!keys.contains(chord.sequence())) keys << chord.sequence();
    }
  }
  return keys;
}

QString CommandRegistry::shortcutText(ScopeId from, const QString& id) const {
  const QList<QKeySequence> keys = shortcuts(from, id);
  // Desktop Linux names ("Ctrl+S", "Shift+Tab"), whatever translation Qt has loaded.
  return keys.isEmpty() ? QString() : kit::shortcutText(keys.first());
}

QString CommandRegistry::withShortcut(ScopeId from, const QString& text, const QString& id) const {
  const QList<QKeySequence> keys = shortcuts(from, id);
  return keys.isEmpty() ? text : kit::withShortcut(text, keys.first());
}

void CommandRegistry::setCustomShortcuts(QHash<QString, QList<QKeySequence>> keys) {
  custom_ = std::move(keys);
  // The bindings' keys follow the user's.
  for (auto& [id, scope] : scopes_) scope.rankedStale = true;
  notifyChanged();
}

// Returns true once the function has been called, whatever came of it; the refusals before that
// are logged and return false.
bool CommandRegistry::run(ScopeId from, const QString& id) {
  const Command* c = find(from, id);
  if (!c) {
    base::logLine(logPrefix() + QStringLiteral("未知命令: ") + id);
    return false;
  }
  if (c->enabled && !c->enabled()) {
    base::logLine(logPrefix() + QStringLiteral("命令当前不可用: ") + id);
    return false;
  }
  if (!c->run) {
    base::logLine(logPrefix() + QStringLiteral("命令没有执行函数: ") + id);
    return false;
  }
  // The command may remove itself (a page that closes): run a copy.
  const std::function<void()> fn = c->run;
  // From here on `c` may point at a removed command and must not be read.
  fn();
  return true;
}

CommandRegistry::ListenerId CommandRegistry::onChanged(std::function<void()> listener) {
  const ListenerId id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void CommandRegistry::removeListener(ListenerId listener) {
  std::erase_if(listeners_, [&](const auto& l) { return l.first == listener; });
}

void CommandRegistry::notifyChanged() {
  // Walks a copy, as a listener may add or remove listeners while it runs; one added meanwhile
  // first hears of the next change.
  const auto snapshot = listeners_;
  for (const auto& [id, listener] : snapshot) {
    if (listener) listener();
  }
}

CommandScope::CommandScope(CommandRegistry& registry, const QString& name, CommandRegistry::ScopeId parent)
    : registry_(&registry), alive_(registry.lifetime()), id_(registry.addScope(name, parent)) {}

CommandScope::~CommandScope() {
  // The registry may be destroyed before its scopes' owners; the expired token then keeps the raw
  // pointer from being used.
  if (!alive_.expired()) registry_->removeScope(id_);
}

bool CommandScope::takeKey(QKeyEvent* e, const KeyStep& step) {
  if (!e || alive_.expired()) return false;
  if (e->isAutoRepeat() && step.held == KeyStep::Held::handOn) return false;
  // The lookup is done before anything is accepted, so a key without a command reaches
  // takeKeyFor() as an empty id and is left alone.
  return takeKeyFor(e, commandForKey(e->keyCombination()), step);
}

bool CommandScope::takeKeyFor(QKeyEvent* e, const QString& id, const KeyStep& step) {
  if (!e || id.isEmpty() || alive_.expired()) return false;
  if (e->isAutoRepeat() && step.held == KeyStep::Held::handOn) return false;
  if (step.accepts && !step.accepts(id)) return false;
  // Without this option the key of a disabled command is still taken: run() refuses it, and the
  // field does not see the key either.
  if (step.handOnDisabled && !isEnabled(id)) return false;
  e->accept();
  // Qt sends this event ahead of the key press to ask whether the widget wants the key. Accepting
  // it keeps window shortcuts out, and the command runs on the key press that follows; running it
  // here as well would start it twice.
  if (e->type() == QEvent::ShortcutOverride) return true;
  // The command may close the page and take this scope with it: the step is the caller's.
  run(id);
  // Called even if run() refused the command. No member is read after run(), because this object
  // may be gone by then.
  if (step.after) step.after();
  return true;
}

}  // namespace hz::engine
