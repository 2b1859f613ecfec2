/*
 * Keeps callbacks per event name and, when an event fires, calls them in the order they
 * subscribed, or else the default handler, or else writes a log line.
 */
#include "seams/core/app_menu_event_bus.h"

#include "base/log.h"

namespace hz::seams {

AppMenuEventBus::Handle AppMenuEventBus::on(const QString& eventName, Callback callback) {
  // Handles count up across all event names and are not reused, so an old handle cannot remove a
  // later subscription.
  const Handle h = next_++;
  listeners_[eventName].push_back(Listener{h, std::move(callback)});
  return h;
}

void AppMenuEventBus::off(const QString& eventName, Handle handle) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) return;
  auto& list = it.value();
  for (auto l = list.begin(); l != list.end(); ++l) {
    if (l->handle == handle) {
      list.erase(l);
      return;
    }
  }
}

int AppMenuEventBus::listenerCount(const QString& eventName) const {
  auto it = listeners_.constFind(eventName);
  return it == listeners_.constEnd() ? 0 : static_cast<int>(it->size());
}

void AppMenuEventBus::fire(const QString& eventName) {
  if (readOnly_ && eventName != QLatin1String("new_window") && eventName != QLatin1String("close_window")) return;
  auto it = listeners_.constFind(eventName);
  // `off` can leave an empty list behind; it counts as no listener, so the default handler takes
  // over again.
  if (it != listeners_.constEnd() && !it->empty()) {
    // The subscribers at the time of the event, even if one of them unsubscribes.
    const std::vector<Listener> snapshot = *it;
    // A callback removed during this event is still called; one added during it waits for the
    // next.
    for (const Listener& l : snapshot) {
      if (l.callback) l.callback();
    }
    return;
  }
  if (defaultHandler_) {
    defaultHandler_(eventName);
    return;
  }
  base::logLine(QStringLiteral("[AppMenuEventBus] 未处理的菜单事件: ") + eventName);
}

}  // namespace hz::seams
