#include "engine/command_binding.h"

namespace hz::engine {

CommandBinding::~CommandBinding() { unbind(); }

void CommandBinding::bind(CommandRegistry* registry, CommandRegistry::ScopeId scope, std::function<void()> onChange) {
  unbind();
  registry_ = registry;
  scope_ = scope;
  if (!registry_) return;
  alive_ = registry_->lifetime();
  listener_ = registry_->onChanged([onChange = std::move(onChange)] {
    if (onChange) onChange();
  });
}

void CommandBinding::unbind() {
  if (bound()) registry_->removeListener(listener_);
  registry_ = nullptr;
  listener_ = 0;
  shown_.clear();
}

bool CommandBinding::bound() const { return registry_ && !alive_.expired(); }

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
