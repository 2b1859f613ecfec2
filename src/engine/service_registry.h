#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace hz::engine {

class Engine;

// The per-window services of one engine. A service is created on first use from the
// factory its area registered, lives as long as the engine, and services are destroyed
// in the reverse order of their creation.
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

  template <class T>
  bool isProvided() const {
    return factories_.count(typeid(T)) > 0 || instances_.count(typeid(T)) > 0;
  }

  template <class T>
  T* find(Engine& engine) {
    auto it = instances_.find(typeid(T));
    if (it != instances_.end()) return static_cast<T*>(it->second);
    auto f = factories_.find(typeid(T));
    if (f == factories_.end()) return nullptr;
    std::shared_ptr<void> object = f->second(engine);
    T* raw = static_cast<T*>(object.get());
    instances_[typeid(T)] = raw;
    order_.push_back(std::move(object));
    return raw;
  }

  template <class T>
  T& get(Engine& engine) {
    if (T* p = find<T>(engine)) return *p;
    throw std::logic_error(std::string("service not registered: ") + typeid(T).name());
  }

  void clear() {
    while (!order_.empty()) order_.pop_back();
    instances_.clear();
  }

 private:
  std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(Engine&)>> factories_;
  std::unordered_map<std::type_index, void*> instances_;
  std::vector<std::shared_ptr<void>> order_;
};

}  // namespace hz::engine
