#pragma once

#include "base/json.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace hz::mindmap {

// One partial or final result of a background generation for a map (its root node's id):
// node id → generated study fields, and node id → texts to take back (final updates only).
struct QeltLiveUpdate {
  QString mapId;
  base::Json result = base::Json::object();
  base::Json retract = base::Json::object();
  bool isFinal = false;
};

// Where an open map hears of background generations: the window's live hub, as the
// editor pages see it.
class QeltLiveSource {
 public:
  virtual ~QeltLiveSource() = default;
  // Calls `listener` with every update, in arrival order, until the handle is released.
  virtual std::shared_ptr<void> subscribe(std::function<void(const QeltLiveUpdate&)> listener) = 0;
  // What a map opened now has missed: the final update, or what was shown so far.
  virtual std::optional<QeltLiveUpdate> catchUp(const QString& mapId) const = 0;
};

}  // namespace hz::mindmap
