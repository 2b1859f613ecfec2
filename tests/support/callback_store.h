#pragma once

// A document store over a save function, for tests of the editing frame and its editors.

#include "base/task.h"
#include "editing/core/document_store.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hz::test {

class CallbackStore : public editing::DocumentStore {
 public:
  using Save = std::function<base::Task<std::optional<QString>>(QString)>;
  explicit CallbackStore(Save save) : save_(std::move(save)) {}
  base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  base::Task<std::optional<QString>> save(QString text) override {
    base::Task<std::optional<QString>> saving = save_(std::move(text));
    co_return co_await std::move(saving);
  }

 private:
  Save save_;
};

inline std::shared_ptr<editing::DocumentStore> storeOf(CallbackStore::Save save) {
  return std::make_shared<CallbackStore>(std::move(save));
}

}  // namespace hz::test
