#pragma once

#include "base/json.h"
#include "channel/method_channel.h"

#include <QCoroTask>
#include <QObject>

namespace hz::engine { class Engine; }

namespace hz::shell {

inline const QString kWindowActionsChannel = QStringLiteral("com.qelt.app/window_actions");
inline const QString kMultiWindowChannel = QStringLiteral("com.qelt.app/multi_window");

// Opens further windows through the host and acts on the window of this engine.
class MultiWindowService : public QObject {
  Q_OBJECT
 public:
  explicit MultiWindowService(engine::Engine& engine);

  // Creates a hidden window with the argument map, then shows it. False on any failure.
  QCoro::Task<bool> openWindow(base::Json arguments);
  // A read-only second main window.
  QCoro::Task<bool> openNewMainWindow();

  QCoro::Task<bool> closeCurrentWindow();
  QCoro::Task<bool> minimizeCurrentWindow();
  QCoro::Task<bool> zoomCurrentWindow();
  QCoro::Task<bool> toggleFullScreenCurrentWindow();

 private:
  QCoro::Task<bool> windowAction(QString method);

  engine::Engine& engine_;
  channel::MethodChannel windowActions_;
  channel::MethodChannel multiWindow_;
};

}  // namespace hz::shell
