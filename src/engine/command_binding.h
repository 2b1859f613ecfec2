#pragma once

// What a row of buttons needs of the command registry: the enabled and checked states of the
// commands it shows, running one on a tap, and a redraw only when those states change.
#include "engine/command_registry.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace hz::engine {

class CommandBinding {
 public:
  CommandBinding() = default;
  ~CommandBinding();
  CommandBinding(const CommandBinding&) = delete;
  CommandBinding& operator=(const CommandBinding&) = delete;

  // Follows the commands as seen from `scope`; `onChange` runs after each change the registry
  // reports while the scope lives. A null registry unbinds.
  void bind(CommandRegistry* registry, CommandRegistry::ScopeId scope, std::function<void()> onChange);
  void unbind();
  // False once unbound, once the scope went, or after the registry went (it may be the
  // page's own, gone before the page's children).
  bool bound() const;

  // Unbound: disabled, unchecked, nothing runs.
  bool isEnabled(const QString& id) const;
  bool isChecked(const QString& id) const;
  bool run(const QString& id);
  QList<QKeySequence> shortcuts(const QString& id) const;

  // Redraw only on a change: `drawn` keeps the states a row was drawn with, `changed` tells
  // whether the states now differ from them.
  void drawn(QList<bool> states) { shown_ = std::move(states); }
  bool changed(const QList<bool>& now) const { return now != shown_; }
  // Enabled and checked of each id, in order.
  QList<bool> states(const QStringList& ids) const;

 private:
  CommandRegistry* registry_ = nullptr;
  std::weak_ptr<void> alive_;
  CommandRegistry::ScopeId scope_ = CommandRegistry::kWindowScope;
  CommandRegistry::ListenerId listener_ = 0;
  QList<bool> shown_;
};

}  // namespace hz::engine
