#pragma once

// Where the cards made from a map are kept: the store the opener names, so every page that
// opens the same map keeps its cards by the same rules.
#include "base/task.h"

#include <QString>

#include <optional>

namespace hz::seams {

class MapCardStore {
 public:
  virtual ~MapCardStore() = default;
  // Takes the card list as JSON text; nothing on success, else the reason.
  virtual base::Task<std::optional<QString>> save(QString cardsJson) = 0;
};

}  // namespace hz::seams
