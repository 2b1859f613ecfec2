/*
 * Keeps operations in a hash table by id and runs them as coroutines. Registration refuses a bad
 * entry with a logged reason, while a call reports trouble by throwing OperationError, which
 * textArgument also uses for handlers reading their arguments.
 */
#include "engine/operation_registry.h"

#include "base/json.h"
#include "base/log.h"

#include <algorithm>

namespace hz::engine {

QString textArgument(const base::Json& arguments, const char* key, bool required) {
  const base::Json* v = arguments.is_object() && arguments.contains(key) ? &arguments.at(key) : nullptr;
  if (!v || v->is_null()) {
    if (required) throw OperationError(std::string("the argument ") + key + " is missing");
    return {};
  }
  // Nothing is converted: a number such as 5 is refused even when the argument is optional.
  if (!v->is_string()) throw OperationError(std::string("the argument ") + key + " is not a text");
  return base::toQt(v->get<std::string>());
}

bool OperationRegistry::add(Operation operation, QString* why) {
  QString reason;
  // The first failing check gives the reason, and a duplicate id leaves the operation registered
  // earlier in place.
  if (operation.id.isEmpty()) reason = QStringLiteral("an operation needs an id");
  else if (!operation.run) reason = QStringLiteral("the operation %1 has no handler").arg(operation.id);
  else if (operations_.contains(operation.id)) reason = QStringLiteral("the operation %1 is registered already").arg(operation.id);
  if (!reason.isEmpty()) {
    base::logLine(QStringLiteral("[OperationRegistry] ") + reason);
    if (why) *why = reason;
    return false;
  }
  const QString id = operation.id;
  operations_.insert(id, std::move(operation));
  return true;
}

QStringList OperationRegistry::ids() const {
  // QHash yields its keys in no fixed order, so they are sorted to give callers a stable list.
  QStringList out = operations_.keys();
  std::sort(out.begin(), out.end());
  return out;
}

QString OperationRegistry::description(const QString& id) const {
  const auto it = operations_.constFind(id);
  return it == operations_.constEnd() ? QString() : it->description;
}

// Both parameters are taken by value so that they live in the coroutine's frame; a reference could
// dangle once the handler suspends.
base::Task<base::Json> OperationRegistry::call(QString id, base::Json arguments) {
  const auto it = operations_.constFind(id);
  if (it == operations_.constEnd()) throw OperationError("no operation named " + id.toStdString());
  // A copy: the handler may run past a later registration that rehashes the table.
  const Handler run = it->run;
  co_return co_await run(std::move(arguments));
}

}  // namespace hz::engine
