#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hz::engine {

class Engine;

// A lookup the wiring cannot satisfy: a service nobody provides and no seam declares, or
// services whose factories need each other.
class WiringError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// In strict builds a wiring mistake must not pass as one more failed step: it stops the
// process. Elsewhere it does nothing.
void stopOnWiringError(std::exception_ptr error);
// Whether this build reports wiring mistakes as errors (HZ_STRICT_WIRING).
bool strictWiring();

// The per-window services of one engine. A service is created on first use from the
// factory its area registered, lives as long as the engine, and services are destroyed in
// the reverse order of their creation.
//
// `find` answers nothing for a service declared optional (a seam no area provides yet: a
// feature not built yet); for a type that is neither provided nor optional it reports a
// wiring mistake: a WiringError in strict builds (HZ_STRICT_WIRING: development and CI), a log
// line otherwise. Services that need each other while they are created are a WiringError.
class ServiceRegistry {
 public:
  ServiceRegistry() = default;
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;
  ~ServiceRegistry() { clear(); }

  template <class T>
  void provide(std::function<std::unique_ptr<T>(Engine&)> factory) {
    factories_[typeid(T)] = [f = std::move(factory)](Engine& e) -> std::shared_ptr<void> {
      return std::shared_ptr<void>(f(e).release(), [](void* p) { delete static_cast<T*>(p); });
    };
  }

  // Answers `Interface` with the `Impl` service (not owned twice).
  template <class Interface, class Impl>
  void provideAs() {
    aliases_[typeid(Interface)] = [this](Engine& e) -> void* {
      Interface* i = &get<Impl>(e);
      return i;
    };
  }

  // A service that may be missing here, so that looking it up is not a wiring mistake: a
  // seam (an interface a later area will provide), or what a reduced engine leaves out.
  template <class T>
  void declareOptional() {
    optional_.insert(typeid(T));
  }

  template <class T>
  bool isProvided() const {
    return isProvided(typeid(T));
  }
  bool isProvided(std::type_index type) const {
    return factories_.count(type) > 0 || instances_.count(type) > 0 || aliases_.count(type) > 0;
  }
  // The services declared optional that nothing provides (yet): each one a feature that is
  // dark in this engine.
  std::vector<std::type_index> unprovidedOptional() const;

  template <class T>
  T* find(Engine& engine) {
    if (void* p = lookup(engine, typeid(T))) return static_cast<T*>(p);
    if (!optional_.count(typeid(T))) neverProvided(typeid(T));
    return nullptr;
  }

  template <class T>
  T& get(Engine& engine) {
    if (void* p = lookup(engine, typeid(T))) return *static_cast<T*>(p);
    throw WiringError(std::string("service not provided: ") + typeid(T).name());
  }

  void clear() {
    while (!order_.empty()) order_.pop_back();
    instances_.clear();
  }

 private:
  void* lookup(Engine& engine, std::type_index type);
  void neverProvided(std::type_index type);

  std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(Engine&)>> factories_;
  std::unordered_map<std::type_index, std::function<void*(Engine&)>> aliases_;
  std::unordered_map<std::type_index, void*> instances_;
  std::unordered_set<std::type_index> optional_;
  std::vector<std::shared_ptr<void>> order_;
  std::vector<std::type_index> creating_;  // factories on the stack, for cycle reports
};

}  // namespace hz::engine
