#pragma once

#include "base/json.h"

#include <QString>
#include <QtGlobal>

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

// The progress of one background run for a map, as the chip over its editor shows it.
struct QeltLiveStatus {
  int done = 0;
  int total = 0;
  bool finished = false;
  std::optional<QString> error;
  // "关联 <a>、要点 <b>、推理 <c>"
  QString summary;
  QString label;
  bool operator==(const QeltLiveStatus&) const = default;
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
  // The progress of a map's run while it is shown (a while after the run ended, then none).
  virtual std::optional<QeltLiveStatus> status(const QString& mapId) const {
    Q_UNUSED(mapId);
    return std::nullopt;
  }
  // Calls `listener` with a map's id whenever its status changes or goes, until the handle
  // is released.
  virtual std::shared_ptr<void> subscribeStatus(std::function<void(const QString& mapId)> listener) {
    Q_UNUSED(listener);
    return nullptr;
  }
};

}  // namespace hz::mindmap
