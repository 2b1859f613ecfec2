/*
 * Keeps the latest upload event and a syncing flag, and tells listeners about both. The three
 * notify calls build an event and pass it to publish(), which is where the state changes and the
 * signals go out.
 */
#include "notes/core/sync_status_service.h"

#include "base/log.h"

namespace hz::notes {

QString toString(SyncEventType type) {
  switch (type) {
    case SyncEventType::syncing: return QStringLiteral("SyncEventType.syncing");
    case SyncEventType::success: return QStringLiteral("SyncEventType.success");
    case SyncEventType::failed: return QStringLiteral("SyncEventType.failed");
  }
  return {};
}

QString SyncEvent::toString() const {
  // One arg() call fills all five places at once, so a title that itself contains "%4" is kept as
  // it is.
  return QStringLiteral("SyncEvent(type: %1, doc: %2/%3, err: %4, offline: %5)")
      .arg(notes::toString(type), bookTitle, nodeTitle, err ? *err : QStringLiteral("null"),
           offline ? QStringLiteral("true") : QStringLiteral("false"));
}

void SyncStatusService::publish(SyncEvent event, bool syncing) {
  // Both fields are set before either signal, so a slot that calls lastEvent() or isSyncing() sees
  // the new state. Two notifySyncing() calls in a row emit isSyncingChanged once and
  // lastEventChanged twice.
  lastEvent_ = std::move(event);
  const bool changed = isSyncing_ != syncing;
  isSyncing_ = syncing;
  if (changed) Q_EMIT isSyncingChanged(syncing);
  Q_EMIT lastEventChanged(*lastEvent_);
}

void SyncStatusService::notifySyncing(const QString& bookTitle, const QString& nodeTitle) {
  publish(SyncEvent{SyncEventType::syncing, bookTitle, nodeTitle, std::nullopt, false}, true);
}

void SyncStatusService::notifySyncSuccess(const QString& bookTitle, const QString& nodeTitle) {
  publish(SyncEvent{SyncEventType::success, bookTitle, nodeTitle, std::nullopt, false}, false);
}

void SyncStatusService::notifySyncFailed(const QString& bookTitle, const QString& nodeTitle, const QString& message,
                                         bool isOffline) {
  base::logLine(QStringLiteral("[SyncStatusService] ⚠️ 捕获同步异常: ") + bookTitle + QLatin1Char('/') + nodeTitle +
                QStringLiteral(" → ") + message + QStringLiteral(" (离线: ") +
                (isOffline ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')'));
  // A failure clears the syncing flag just as a success does.
  publish(SyncEvent{SyncEventType::failed, bookTitle, nodeTitle, message, isOffline}, false);
}

}  // namespace hz::notes
