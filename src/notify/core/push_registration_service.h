#pragma once

#include "base/async_scope.h"
#include "base/task.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace hz::channel { class BinaryMessenger; }
namespace hz::net {
class ApiAuth;
class BackendClient;
class HttpTransport;
}  // namespace hz::net

namespace hz::notify {

// The device's push token: obtained from the host over the push channel, registered with
// the backend on every sign-in and start with a session, removed before a sign-out. Also
// asks the host which broadcasts are still shown, and hands broadcasts that arrive while the
// application is in front to a handler.
class PushRegistrationService : public QObject {
  Q_OBJECT
 public:
  static QString channelName() { return QStringLiteral("com.dravemo.qelt/push"); }
  static constexpr int kRegisterTimeoutMs = 10000;
  static constexpr int kRemoveTimeoutMs = 5000;
  using BroadcastHandler = std::function<void(qint64 id, const QString& title, const QString& body)>;

  PushRegistrationService(channel::BinaryMessenger& messenger, net::BackendClient& client, net::ApiAuth& auth,
                          net::HttpTransport& transport, QString appVersion, QObject* parent = nullptr);

  // Installs the channel handler and follows the sign-ins; once.
  void init();
  // Registers the current token; never fails (failures are logged).
  base::Task<> registerToken();
  // The ids of broadcasts still shown by the desktop; empty on any failure.
  base::Task<QSet<qint64>> deliveredBroadcastIds();
  // Removes the remembered token at the backend; never fails, gives up after 5 s.
  base::Task<> unregisterBeforeSignOut();

  const std::optional<QString>& token() const { return token_; }
  // Set by the notice service that shows broadcasts; none: broadcasts in front are dropped.
  BroadcastHandler broadcastHandler;

 private:
  void onHostCall(const QString& method, const QCborValue& arguments);

  channel::BinaryMessenger& messenger_;
  net::BackendClient& client_;
  net::ApiAuth& auth_;
  net::HttpTransport& transport_;
  QString appVersion_;
  bool initialized_ = false;
  std::optional<QString> token_;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::notify
