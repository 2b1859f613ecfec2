#pragma once

#include "channel/method_channel.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

namespace hz::runner {

inline const QString kPushChannel = QStringLiteral("com.dravemo.qelt/push");

// The host's push side for the main window's engine. Linux has no push service: the device
// token comes from the backend's broadcast feed (when the backend offers one), and the feed
// is read while the program runs. A broadcast of the "system" channel is shown on the
// desktop (over the notification service, one call each); any other is handed to the
// application with "onForegroundBroadcast" while it is in front, and shown on the desktop
// otherwise. "deliveredBroadcastIds" lists the broadcasts still shown on the desktop.
class PushHost : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRegisterWaitMs = 15000;
  static constexpr int kPollMs = 30000;

  struct Options {
    QUrl backendUrl;                  // the backend's address (the feed lives under /api/push)
    QDBusConnection bus = QDBusConnection::sessionBus();
    int registerWaitMs = kRegisterWaitMs;
    int pollMs = kPollMs;
    std::function<bool()> inFront;    // default: the application is active
    QString deviceKeyFile;            // this computer's key for the feed; default under the data folder
  };
  using Sender = std::function<void(const QString& method, const QCborValue& arguments)>;

  explicit PushHost(Options options, QObject* parent = nullptr);

  // Installs the handler on the channel; calls to the application go through `send`.
  void attach(channel::BinaryMessenger& messenger);
  void setSender(Sender send) { send_ = std::move(send); }
  // The engine goes: nothing is sent until the next attach.
  void detach() { send_ = {}; }
  void handle(const channel::MethodCall& call, channel::MethodReply reply);

  const std::optional<QString>& token() const { return token_; }
  QList<qint64> deliveredBroadcastIds() const;
  // Reads the feed now (the timer does it every pollMs).
  void poll();

 private Q_SLOTS:
  void onNotificationClosed(uint id, uint reason);

 private:
  void subscribe();
  QString deviceKey() const;
  void flush(const channel::MethodResult& result);
  void deliver(qint64 id, const QString& title, const QString& body, const QString& channel);
  void showOnDesktop(qint64 id, const QString& title, const QString& body);

  Options options_;
  QNetworkAccessManager network_;
  Sender send_;
  std::optional<QString> token_;
  QList<channel::MethodReply> pending_;
  bool subscribing_ = false;
  bool polling_ = false;
  qint64 lastId_ = 0;  // the last broadcast read (the feed says where to start)
  QTimer pollTimer_;
  QHash<uint, qint64> shown_;  // the desktop's notice id → broadcast id
};

}  // namespace hz::runner
