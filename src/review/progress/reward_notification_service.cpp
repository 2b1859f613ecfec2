/*
 * Fetches the user's pending notices, shows each as a banner or desktop notice and acknowledges
 * them in one request. Checks come from the timer, the first delayed poll, a sign-in event or a
 * return to the foreground, and checking_ lets one run at a time. Pushed broadcasts take a shorter
 * way through showBroadcastNow, which records their keys so that a later check does not show them
 * again.
 */
#include "review/progress/reward_notification_service.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"

namespace hz::review {

RewardNotificationService::RewardNotificationService(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] {
    // Ticks in the background are skipped, but a sign-in event still checks then, and its notices
    // go to the desktop.
    if (foreground_) work_.spawn(checkUnreadNotifications());
  });
}

void RewardNotificationService::init() {
  // A second call would register another sign-in callback and schedule another first poll.
  if (initialized_) return;
  initialized_ = true;
  try {
    // A failed registration is swallowed so that polling still starts.
    if (deps_.onSignIn) deps_.onSignIn(this, [this] { work_.spawn(checkUnreadNotifications()); });
  } catch (...) {
  }
  poll_.start();
  QTimer::singleShot(kFirstPollMs, this, [this] { work_.spawn(checkUnreadNotifications()); });
}

// States not named here leave the flag as it is. Before init() only the flag is updated, so the
// first check already knows where to show its notices.
void RewardNotificationService::onLifecycle(engine::AppLifecycleState state) {
  using S = engine::AppLifecycleState;
  if (state == S::Resumed) {
    foreground_ = true;
    if (initialized_) work_.spawn(checkUnreadNotifications());
  } else if (state == S::Paused || state == S::Inactive || state == S::Detached) {
    foreground_ = false;
  }
}

base::Task<> RewardNotificationService::checkUnreadNotifications() {
  if (checking_ || !deps_.hasUser || !deps_.hasUser() || !deps_.transport) co_return;
  // There is no wait between the test and this line, so a check started while another awaits its
  // reply ends at once. Without the flag both could fetch and show the same unacknowledged
  // notices. A refused check is dropped, not queued.
  checking_ = true;
  try {
    const std::optional<net::HeaderList> headers = deps_.headers ? deps_.headers() : std::nullopt;
    if (headers) {
      net::HttpRequest request;
      request.url = QUrl(deps_.baseUrl() + QStringLiteral("/api/user/reward_notifications"));
      request.headers = *headers;
      request.timeoutMs = kListTimeoutMs;
      base::Task<net::HttpResponse> sending = deps_.transport->send(std::move(request));
      const net::HttpResponse response = co_await std::move(sending);
      if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
      const auto body = response.status == 200 ? base::parseJson(response.body) : std::nullopt;
      const base::Json* items = nullptr;
      if (body && body->is_object())
        if (auto it = body->find("items"); it != body->end() && it->is_array()) items = &*it;
      if (items) {
        auto isBroadcast = [](const base::Json& item) {
          auto k = item.find("kind");
          return k != item.end() && k->is_string() && k->get<std::string>() == "broadcast";
        };
        QSet<qint64> delivered;
        // The desktop is asked for its delivered keys only if the list holds at least one
        // broadcast.
        if (deps_.deliveredBroadcasts &&
            std::any_of(items->begin(), items->end(), [&](const base::Json& i) { return i.is_object() && isBroadcast(i); })) {
          base::Task<QSet<qint64>> asking = deps_.deliveredBroadcasts();
          delivered = co_await std::move(asking);
        }
        QList<qint64> ack;
        for (const base::Json& item : *items) {
          if (!item.is_object()) continue;
          auto idIt = item.find("id");
          const QString message = item.contains("message") ? base::jsonValueText(item["message"]) : QString();
          const bool broadcast = isBroadcast(item);
          QString title = item.contains("title") && !item["title"].is_null() ? base::jsonValueText(item["title"]) : QString();
          if (title.isEmpty()) title = broadcast ? QStringLiteral("衡知册") : QStringLiteral("衡知册权益到账通知");
          if (idIt == item.end() || idIt->is_null() || message.isEmpty()) continue;
          const QString idText = base::jsonValueText(*idIt);
          bool numeric = false;
          const qint64 id = idText.toLongLong(&numeric);
          // Queued before the duplicate tests, so a notice that was already shown elsewhere is
          // acknowledged too. Items without an id or message were skipped above and are not.
          ack << (numeric ? id : 0);
          // Both sets hold negated ids: the broadcast with id 42 is looked up as -42.
          if (broadcast && (delivered.contains(-id) || pushedBroadcasts_.contains(-id))) continue;
          if (!numeric) {
            if (shownUnnumbered_.contains(idText)) continue;
            shownUnnumbered_.insert(idText);
          }
          const Icon icon = broadcast ? Icon::Campaign : Icon::CardGiftcard;
          if (foreground_) {
            if (deps_.banner) deps_.banner(icon, message, title);
          } else if (deps_.systemNotice) {
            deps_.systemNotice(message, title);
          }
        }
        if (!ack.isEmpty()) {
          // Awaited while checking_ is still set, so no new check fetches the list before this
          // acknowledgement has ended.
          base::Task<> acking = ackNotifications(ack, *headers);
          co_await std::move(acking);
        }
      }
    }
  } catch (...) {
    base::logLine(QStringLiteral("[RewardNotificationService] 检查到账通知异常: ") +
                  base::describeException(std::current_exception()));
  }
  // Failures above are thrown into the catch block so that they also get here; an early return
  // after the flag is set would block all later checks.
  checking_ = false;
}

// The ids and headers are taken by value because showBroadcastNow starts this task without
// waiting, and its own variables are gone while the request still runs.
base::Task<> RewardNotificationService::ackNotifications(QList<qint64> ids, net::HeaderList headers) {
  try {
    base::Json list = base::Json::array();
    for (qint64 id : ids) list.push_back(id);
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(deps_.baseUrl() + QStringLiteral("/api/user/reward_notifications/ack"));
    request.headers = std::move(headers);
    request.body = base::dumpJson(base::Json{{"ids", std::move(list)}});
    request.timeoutMs = kAckTimeoutMs;
    base::Task<net::HttpResponse> sending = deps_.transport->send(std::move(request));
    const net::HttpResponse response = co_await std::move(sending);
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
  } catch (...) {
    base::logLine(QStringLiteral("[RewardNotificationService] ACK 通知状态失败: ") +
                  base::describeException(std::current_exception()));
  }
}

// Key -42 is acknowledged as id 42. Without headers or a transport the banner still appears but no
// acknowledgement is sent; a later check that lists the notice then acknowledges it without
// showing it again, because its key is in the set.
void RewardNotificationService::showBroadcastNow(qint64 key, const QString& title, const QString& text) {
  if (text.isEmpty()) return;
  if (pushedBroadcasts_.contains(key)) return;
  pushedBroadcasts_.insert(key);
  if (deps_.banner) deps_.banner(Icon::Campaign, text, title);
  if (deps_.headers && deps_.transport)
    if (auto headers = deps_.headers()) work_.spawn(ackNotifications(QList<qint64>{-key}, *headers));
}

}  // namespace hz::review

#include "moc_reward_notification_service.cpp"
