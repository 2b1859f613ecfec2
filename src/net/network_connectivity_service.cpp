/*
 * Decides whether the device is online and signals changes of that state. A check looks for a
 * usable interface first, then tries a name lookup, a TCP connection and an HTTP HEAD in turn
 * until one succeeds. The first three waits each go through a Settle object, which turns a
 * callback or a time limit into one awaited outcome; the HEAD request carries its own limit. Timer
 * checks are throttled and give way to a running check, while forced ones do neither, so checks
 * can overlap.
 */
#include "net/network_connectivity_service.h"

#include "base/await.h"
#include "base/lanes.h"
#include "base/log.h"
#include "net/http_transport.h"

#include <QFutureWatcher>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <chrono>
#include <memory>

namespace hz::net {

namespace {

// Settles once: with the first outcome, or with failure when the time runs out.
class Settle : public QObject {
  Q_OBJECT
 public:
  explicit Settle(int timeoutMs) {
    QTimer::singleShot(timeoutMs, this, [this] { finish(false); });
  }
  void finish(bool ok) {
    // The first outcome wins: a time-out firing after a connection succeeded changes nothing, and
    // settled() is emitted once.
    if (done_) return;
    done_ = true;
    ok_ = ok;
    Q_EMIT settled();
  }
  bool done() const { return done_; }
  bool ok() const { return ok_; }

 public Q_SLOTS:
  // A host lookup's answer: settled with success when it found an address.
  void lookedUp(const QHostInfo& info) {
    const auto addresses = info.addresses();
    finish(info.error() == QHostInfo::NoError && !addresses.isEmpty() && !addresses.first().isNull());
  }

 Q_SIGNALS:
  void settled();

 private:
  bool done_ = false;
  bool ok_ = false;
};

base::Task<> untilSettled(Settle* s) {
  // done() is tested first because a settled() emitted before this wait would not come again.
  if (!s->done()) co_await base::nextSignal(s, &Settle::settled, [s] { return s->done(); });
}

qint64 steadyMs() {
  using namespace std::chrono;
  // A steady clock, so setting the system time cannot stretch or shorten the throttle.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

QStringList SystemNetworkEnvironment::currentInterfaceNames() { return listInterfaceNames(); }

QStringList SystemNetworkEnvironment::listInterfaceNames() {
  QStringList names;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (!(iface.flags() & QNetworkInterface::IsUp)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      // One address that is neither loopback nor null is enough; leaving the loop then lists an
      // interface with several addresses once.
      if (!entry.ip().isLoopback() && !entry.ip().isNull()) {
        names << iface.name();
        break;
      }
    }
  }
  return names;
}

base::Task<std::optional<QStringList>> SystemNetworkEnvironment::interfaceNames(int timeoutMs) {
  auto settle = std::make_unique<Settle>(timeoutMs);
  auto watcher = std::make_unique<QFutureWatcher<QStringList>>();
  // The listing runs on the lane and touches no member. After a time-out it may still be running;
  // its result is then ignored.
  QFuture<QStringList> future = lane_.run(&SystemNetworkEnvironment::listInterfaceNames);
  Settle* s = settle.get();
  // Connected before setFuture(), so a listing that finishes at once is still noticed.
  QObject::connect(watcher.get(), &QFutureWatcherBase::finished, s, [s] { s->finish(true); });
  watcher->setFuture(future);
  co_await untilSettled(s);
  if (!s->ok()) co_return std::nullopt;
  co_return future.result();
}

base::Task<bool> SystemNetworkEnvironment::resolves(QString host, int timeoutMs) {
  auto settle = std::make_unique<Settle>(timeoutMs);
  Settle* s = settle.get();
  // The answer goes to a named slot, not a functor: a functor's slot object is leaked by Qt
  // when the answer arrives after its receiver has gone (a lookup already running cannot be
  // called off).
  const int id = QHostInfo::lookupHost(host, s, SLOT(lookedUp(QHostInfo)));
  // A lookup still queued when this wait ends, or when its owner goes mid-wait, is called off
  // so that Qt frees the pending answer's slot.
  struct AbortUnlessDone {
    int id;
    bool done = false;
    // The guard is declared after `settle` and so destroyed before it: the lookup is called off
    // while its receiver still exists.
    ~AbortUnlessDone() {
      if (!done) QHostInfo::abortHostLookup(id);
    }
  } guard{id};
  co_await untilSettled(s);
  guard.done = s->ok();
  co_return s->ok();
}

base::Task<bool> SystemNetworkEnvironment::connects(QString address, quint16 port, int timeoutMs) {
  auto settle = std::make_unique<Settle>(timeoutMs);
  Settle* s = settle.get();
  auto socket = std::make_unique<QTcpSocket>();
  QObject::connect(socket.get(), &QTcpSocket::connected, s, [s] { s->finish(true); });
  QObject::connect(socket.get(), &QTcpSocket::errorOccurred, s, [s] { s->finish(false); });
  socket->connectToHost(address, port);
  co_await untilSettled(s);
  // The connection itself was the test, so it is dropped without sending anything; after a
  // time-out this stops the attempt.
  socket->abort();
  co_return s->ok();
}

NetworkConnectivityService::NetworkConnectivityService(NetworkEnvironment& environment, net::HttpTransport& transport,
                                                       ReachabilityTargets targets, std::function<qint64()> clockMs,
                                                       QObject* parent)
    : QObject(parent), environment_(environment), transport_(transport), targets_(std::move(targets)),
      clockMs_(clockMs ? std::move(clockMs) : std::function<qint64()>(steadyMs)) {
  timer_.setInterval(kPollMs);
  // The object is passed as a parameter, not captured: a coroutine copies its parameters into its
  // frame, while captures would die with the temporary lambda at the first suspension.
  connect(&timer_, &QTimer::timeout, this, [this] { work_.spawn([](NetworkConnectivityService* self) -> base::Task<> {
    co_await self->checkConnectivity(false);
  }(this)); });
}

NetworkConnectivityService::~NetworkConnectivityService() = default;

void NetworkConnectivityService::init() {
  if (initialized_) return;
  initialized_ = true;
  work_.spawn([](NetworkConnectivityService* self) -> base::Task<> { co_await self->checkConnectivity(true); }(this));
  timer_.start();
}

void NetworkConnectivityService::setChecking(bool checking) {
  // A count, because forced checks may overlap: with two running, the first to end leaves 1, and
  // isCheckingChanged(false) waits for the second.
  runningChecks_ += checking ? 1 : -1;
  const bool now = runningChecks_ > 0;
  if (now == isChecking_) return;
  isChecking_ = now;
  Q_EMIT isCheckingChanged(now);
}

base::Task<bool> NetworkConnectivityService::checkConnectivity(bool force) {
  const qint64 now = clockMs_();
  if (!force && lastCheckAtMs_ && now - *lastCheckAtMs_ < kThrottleMs) co_return isOnline_;
  // Stamped at the start, so the throttle runs from start to start, and an unforced call turned
  // away by the next line renews it too.
  lastCheckAtMs_ = now;
  if (isChecking_ && !force) co_return isOnline_;
  setChecking(true);
  bool online = false;
  std::optional<QString> reason;
  // An exception from a probe becomes an offline reason, so the setChecking(false) below still
  // balances the count.
  try {
    const auto names = co_await environment_.interfaceNames(2000);
    if (!names || names->isEmpty()) {
      reason = QStringLiteral("设备未连接任何网络接口（已断开网络）");
    } else if (co_await probeInternetReachability()) {
      online = true;
    } else {
      reason = QStringLiteral("无法连接公网服务器，网络受限或云端服务离线");
    }
  } catch (const std::exception& e) {
    reason = QStringLiteral("网络连接异常: ") + QString::fromUtf8(e.what());
  }
  setChecking(false);
  // Read after the waits, so an overlapping check that ended meanwhile is compared with its
  // result, not with an outdated one.
  const bool was = isOnline_;
  isOnline_ = online;
  const bool reasonChanged = offlineReason_ != reason;
  // State and reason are both stored before the signals below go out, so their listeners see a
  // matching pair.
  offlineReason_ = reason;
  if (was != online) Q_EMIT isOnlineChanged(online);
  if (reasonChanged) Q_EMIT offlineReasonChanged();
  if (!was && online) {
    base::logLine(QStringLiteral("[NetworkConnectivity] 🌐 检测到网络恢复在线，广播恢复事件"));
    Q_EMIT networkRestored();
  }
  co_return online;
}

base::Task<bool> NetworkConnectivityService::probeInternetReachability() {
  // An empty target skips its probe. With all three set, the limits add up to 2000 + 2000 + 3500 =
  // 7500 ms, after up to 2000 ms for the interfaces.
  if (!targets_.resolverHost.isEmpty()) {
    const bool resolved = co_await environment_.resolves(targets_.resolverHost, 2000);
    if (resolved) co_return true;
  }
  if (!targets_.resolverAddress.isEmpty()) {
    const bool connected = co_await environment_.connects(targets_.resolverAddress, 53, 2000);
    if (connected) co_return true;
  }
  if (targets_.apiBase.isEmpty()) co_return false;
  net::HttpRequest head;
  head.method = "HEAD";
  head.url = QUrl(targets_.apiBase);
  head.timeoutMs = 3500;
  const net::HttpResponse res = co_await transport_.send(head);
  // An answer such as 302, 401 or 404 proves the server was reached and counts as online; 503 does
  // not.
  co_return !res.networkError && res.status >= 200 && res.status <= 499;
}

}  // namespace hz::net

#include "network_connectivity_service.moc"
