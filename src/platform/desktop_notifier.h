#pragma once

#include "base/task.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace hz::platform {

// One notice as the desktop's notification service takes it.
struct DesktopNotice {
  QString appName = QStringLiteral("衡知册");
  uint replacesId = 0;
  QString icon = QStringLiteral("hengzhice");
  QString summary;
  QString body;
  QStringList actions;  // key, label, key, label, … ("default": a click on the notice)
  QVariantMap hints;
  int expireTimeoutMs = -1;  // -1: the service decides
};

// The notification service could not post a notice (none running, or it refused).
class DesktopNotifyError : public std::runtime_error {
 public:
  explicit DesktopNotifyError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The freedesktop notification service (org.freedesktop.Notifications) on a D-Bus
// connection: one Notify call per notice, its texts passed as arguments.
class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  static QString serviceName() { return QStringLiteral("org.freedesktop.Notifications"); }
  static QString objectPath() { return QStringLiteral("/org/freedesktop/Notifications"); }

  explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  // Whether the bus has a notification service running or one it starts on demand: what
  // "notices allowed" means on this desktop.
  static bool serviceAvailable(QDBusConnection bus = QDBusConnection::sessionBus());

  // Shows a notice and answers the service's id for it. Where the service reads markup in
  // the body, the body is escaped so that it shows as the plain text it is. Throws
  // DesktopNotifyError when no service answers or it refuses.
  base::Task<uint> notify(DesktopNotice notice, int timeoutMs = 5000);
  // Removes a notice the service still shows; errors are ignored.
  void close(uint id);

  // Body text as it must be sent to a service that reads markup.
  static QString escapeMarkup(const QString& text);

 Q_SIGNALS:
  // The user clicked the notice ("default") or one of its actions.
  void actionInvoked(uint id, const QString& actionKey);
  // The notice left the screen (expired, dismissed, closed by a call).
  void closed(uint id, uint reason);

 private Q_SLOTS:
  void onActionInvoked(uint id, const QString& actionKey);
  void onClosed(uint id, uint reason);

 private:
  base::Task<bool> readsMarkup(int timeoutMs);

  QDBusConnection bus_;
  std::optional<bool> markup_;
};

}  // namespace hz::platform
