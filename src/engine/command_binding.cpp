#include "engine/command_binding.h"

namespace hz::engine {

CommandBinding::~CommandBinding() { unbind(); }

void CommandBinding::bind(CommandRegistry* registry, CommandRegistry::ScopeId scope, std::function<void()> onChange) {
  unbind();
  registry_ = registry;
  scope_ = scope;
  if (!registry_) return;
  alive_ = registry_->lifetime();
  // Once its scope is gone (its page is going) the row has nothing left to show.
  listener_ = registry_->onChanged([this, onChange = std::move(onChange)] {
    if (onChange && registry_->hasScope(scope_)) onChange();
  });
}

void CommandBinding::unbind() {
  // The listener goes with the binding while the registry lives, its scope gone or not.
  if (registry_ && !alive_.expired()) registry_->removeListener(listener_);
  registry_ = nullptr;
  listener_ = 0;
  shown_.clear();
}

bool CommandBinding::bound() const { return registry_ && !alive_.expired() && registry_->hasScope(scope_); }

bool CommandBinding::isEnabled(const QString& id) const { return bound() && registry_->isEnabled(scope_, id); }

bool CommandBinding::isChecked(const QString& id) const { return bound() && registry_->isChecked(scope_, id); }

bool CommandBinding::run(const QString& id) { return bound() && registry_->run(scope_, id); }

QList<QKeySequence> CommandBinding::shortcuts(const QString& id) const {
  return bound() ? registry_->shortcuts(scope_, id) : QList<QKeySequence>();
}

QList<bool> CommandBinding::states(const QStringList& ids) const {
  QList<bool> out;
  out.reserve(ids.size() * 2);
  for (const QString& id : ids) out << isEnabled(id) << isChecked(id);
  return out;
}

}  // namespace hz::engine
