#include "notify/core/in_app_top_notification.h"

namespace hz::notify {

InAppTopNotificationManager::InAppTopNotificationManager(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  // A coarse timer may end a notice up to a twentieth early; each notice has its full time.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &InAppTopNotificationManager::dismiss);
}

void InAppTopNotificationManager::show(TopNoticeIcon icon, const QString& message, const QString& title) {
  timer_.stop();
  // The desktop has no haptic tap to give here.
  current_ = TopNotificationItem{title, message, icon};
  Q_EMIT currentChanged();
  timer_.start(kShowMs);
}

void InAppTopNotificationManager::dismiss() {
  timer_.stop();
  if (!current_) return;
  current_.reset();
  Q_EMIT currentChanged();
}

}  // namespace hz::notify

#include "moc_in_app_top_notification.cpp"
