#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "engine/engine.h"
#include "net/http_transport.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace hz::review {

// Shows the notices the backend keeps for the signed-in user (rewards and broadcasts): a
// banner in front, a desktop notice otherwise, then acknowledges them. Polls 2 s after
// start and every 60 s in the foreground. Runs in the primary main window only.
class RewardNotificationService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFirstPollMs = 2000;
  static constexpr int kPollMs = 60000;
  static constexpr int kListTimeoutMs = 10000;
  static constexpr int kAckTimeoutMs = 8000;

  enum class Icon { Campaign, CardGiftcard };
  struct Deps {
    net::HttpTransport* transport = nullptr;
    std::function<QString()> baseUrl;
    std::function<bool()> hasUser;
    std::function<std::optional<net::HeaderList>()> headers;
    // Keys of the broadcasts the desktop already shows (negated notice ids).
    std::function<base::Task<QSet<qint64>>()> deliveredBroadcasts;
    std::function<void(Icon icon, const QString& message, const QString& title)> banner;
    std::function<void(const QString& message, const QString& title)> systemNotice;
    // Calls back on sign-in, initial session and token refresh.
    std::function<void(QObject* context, std::function<void()> changed)> onSignIn;
  };

  explicit RewardNotificationService(Deps deps, QObject* parent = nullptr);

  void init();
  bool isInitialized() const { return initialized_; }
  base::Task<> checkUnreadNotifications();
  // A broadcast pushed while the application is in front (its key is the negated id).
  void showBroadcastNow(qint64 key, const QString& title, const QString& text);
  void onLifecycle(engine::AppLifecycleState state);
  bool inForeground() const { return foreground_; }
  bool isChecking() const { return checking_; }

 private:
  base::Task<> ackNotifications(QList<qint64> ids, net::HeaderList headers);

  Deps deps_;
  bool initialized_ = false;
  bool foreground_ = true;
  bool checking_ = false;
  QSet<qint64> pushedBroadcasts_;
  // Notices whose id is not a number are all acknowledged as 0, which the backend cannot
  // match: each is shown once a run, not at every poll.
  QSet<QString> shownUnnumbered_;
  QTimer poll_;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::review
