#pragma once

#include "base/async_scope.h"
#include "base/task.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace hz::base { class Lane; }

namespace hz::net {

class HttpTransport;

// How the device's network is looked at; tests swap it.
class NetworkEnvironment {
 public:
  virtual ~NetworkEnvironment() = default;
  // Names of the interfaces that carry a non-loopback address, listed now.
  virtual QStringList currentInterfaceNames() = 0;
  // The same, given up after `timeoutMs` (nothing then).
  virtual base::Task<std::optional<QStringList>> interfaceNames(int timeoutMs) = 0;
  // The host name resolves to at least one address within the limit.
  virtual base::Task<bool> resolves(QString host, int timeoutMs) = 0;
  // A TCP connection to the address and port opens within the limit (and is closed at once).
  virtual base::Task<bool> connects(QString address, quint16 port, int timeoutMs) = 0;
};

// The real network of this computer.
class SystemNetworkEnvironment : public NetworkEnvironment {
 public:
  // `lane`: where the interfaces are listed, off the caller's thread.
  explicit SystemNetworkEnvironment(base::Lane& lane) : lane_(lane) {}
  QStringList currentInterfaceNames() override;
  base::Task<std::optional<QStringList>> interfaceNames(int timeoutMs) override;
  base::Task<bool> resolves(QString host, int timeoutMs) override;
  base::Task<bool> connects(QString address, quint16 port, int timeoutMs) override;
  // Runs on a worker: touches nothing of an instance, which may be gone by the time it ends.
  static QStringList listInterfaceNames();

 private:
  base::Lane& lane_;
};

// Where the reachability probe looks, stage by stage.
struct ReachabilityTargets {
  QString resolverHost = QStringLiteral("dns.alidns.com");
  QString resolverAddress = QStringLiteral("223.5.5.5");
  // The API base address (HEAD; any answer 200-499 counts as reachable).
  QString apiBase;
};

// Whether the device can reach the internet and the backend; re-checked every 15 s after
// init, and announcing every return of connectivity.
class NetworkConnectivityService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 15000;
  static constexpr int kThrottleMs = 3000;

  // `clockMs` is a monotonic clock in milliseconds (tests pass their own).
  NetworkConnectivityService(NetworkEnvironment& environment, net::HttpTransport& transport,
                             ReachabilityTargets targets, std::function<qint64()> clockMs = {},
                             QObject* parent = nullptr);
  ~NetworkConnectivityService() override;

  // First call only: a forced check now (not awaited), then a check every 15 s.
  void init();
  bool isInitialized() const { return initialized_; }
  base::Task<bool> checkConnectivity(bool force = false);

  bool isOnline() const { return isOnline_; }
  bool isChecking() const { return isChecking_; }
  const std::optional<QString>& offlineReason() const { return offlineReason_; }

 Q_SIGNALS:
  void isOnlineChanged(bool online);
  void isCheckingChanged(bool checking);
  void offlineReasonChanged();
  // One for each change of isOnline from false to true made by a check.
  void networkRestored();

 private:
  base::Task<bool> probeInternetReachability();
  void setChecking(bool checking);

  NetworkEnvironment& environment_;
  net::HttpTransport& transport_;
  ReachabilityTargets targets_;
  std::function<qint64()> clockMs_;
  bool initialized_ = false;
  bool isOnline_ = true;
  bool isChecking_ = false;
  int runningChecks_ = 0;
  std::optional<QString> offlineReason_;
  std::optional<qint64> lastCheckAtMs_;
  QTimer timer_;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::net
