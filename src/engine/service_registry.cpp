/*
 * Creates services on first request and caches them by type. A lookup tries the finished
 * instances, then an alias, then a factory, and either of the last two may call back into lookup
 * for what it needs. creating_ tracks the types under construction to catch cycles, and order_
 * owns the objects that factories made.
 */
#include "engine/service_registry.h"

#include "base/log.h"

#include <QString>

#include <algorithm>

namespace hz::engine {

void* ServiceRegistry::lookup(Engine& engine, std::type_index type) {
  if (auto it = instances_.find(type); it != instances_.end()) return it->second;
  // A type still under construction is being asked for again: if A needs B and B needs A, the
  // message reads "A -> B -> A".
  if (std::find(creating_.begin(), creating_.end(), type) != creating_.end()) {
    std::string chain;
    for (const auto& t : creating_) chain += std::string(t.name()) + " -> ";
    throw WiringError("services need each other: " + chain + type.name());
  }
  if (auto a = aliases_.find(type); a != aliases_.end()) {
    creating_.push_back(type);
    void* p = nullptr;
    try {
      p = a->second(engine);
    } catch (...) {
      // The entry must also go on failure, or the next request for this type would be taken for a
      // cycle.
      creating_.pop_back();
      throw;
    }
    creating_.pop_back();
    // Only the pointer is cached for an alias; nothing is added to order_, so this entry owns no
    // object.
    instances_[type] = p;
    return p;
  }
  auto f = factories_.find(type);
  if (f == factories_.end()) return nullptr;
  creating_.push_back(type);
  std::shared_ptr<void> object;
  try {
    object = f->second(engine);
  } catch (...) {
    creating_.pop_back();
    throw;
  }
  creating_.pop_back();
  void* raw = object.get();
  instances_[type] = raw;
  // Added only after the factory returns, so services first created during that call already stand
  // earlier in order_.
  order_.push_back(std::move(object));
  return raw;
}

std::vector<std::type_index> ServiceRegistry::unprovidedOptional() const {
  std::vector<std::type_index> out;
  for (const std::type_index& type : optional_)
    if (!isProvided(type)) out.push_back(type);
  return out;
}

void stopOnWiringError(std::exception_ptr error) {
#ifdef HZ_STRICT_WIRING
  try {
    // Rethrowing is how the type held by an exception_ptr is found; errors other than WiringError
    // are swallowed and the caller carries on.
    if (error) std::rethrow_exception(error);
  } catch (const WiringError& e) {
    qFatal("wiring mistake: %s", e.what());
  } catch (...) {
  }
#else
  (void)error;
#endif
}

bool strictWiring() {
#ifdef HZ_STRICT_WIRING
  return true;
#else
  return false;
#endif
}

void ServiceRegistry::neverProvided(std::type_index type) {
#ifdef HZ_STRICT_WIRING
  throw WiringError(std::string("service never provided nor declared optional: ") + type.name());
#else
  base::logLine(QStringLiteral("ServiceRegistry"),
                QStringLiteral("未注册的服务（也不是待实现的接口）: ") + QString::fromLatin1(type.name()));
#endif
}

}  // namespace hz::engine
