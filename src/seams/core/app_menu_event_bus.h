#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace hz::seams {

// The menu bar's events of one window: screens subscribe by event name while they are
// shown; an event nobody listens to goes to the default handler. In a read-only window
// only "new_window" and "close_window" pass.
class AppMenuEventBus {
 public:
  using Callback = std::function<void()>;
  using DefaultHandler = std::function<void(const QString& eventName)>;
  // Identifies one subscription; `off` takes it back.
  using Handle = quint64;

  explicit AppMenuEventBus(bool isReadOnlyWindow) : readOnly_(isReadOnlyWindow) {}

  // Appends a callback; subscribing twice means being called twice.
  Handle on(const QString& eventName, Callback callback);
  // Removes that subscription; unknown names and handles are ignored.
  void off(const QString& eventName, Handle handle);
  void fire(const QString& eventName);

  void setDefaultHandler(DefaultHandler handler) { defaultHandler_ = std::move(handler); }
  const DefaultHandler& defaultHandler() const { return defaultHandler_; }
  bool isReadOnlyWindow() const { return readOnly_; }
  int listenerCount(const QString& eventName) const;

 private:
  struct Listener {
    Handle handle;
    Callback callback;
  };
  bool readOnly_;
  QHash<QString, std::vector<Listener>> listeners_;
  DefaultHandler defaultHandler_;
  Handle next_ = 1;
};

}  // namespace hz::seams
