#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace hz::notes {

enum class SyncEventType { syncing, success, failed };

// "SyncEventType.<name>".
QString toString(SyncEventType type);

// The latest upload event of one note.
struct SyncEvent {
  SyncEventType type = SyncEventType::syncing;
  QString bookTitle;
  QString nodeTitle;
  std::optional<QString> err;
  bool offline = false;
  // "SyncEvent(type: …, doc: <book>/<node>, err: …, offline: …)".
  QString toString() const;
};

// Publishes the latest upload event, so that an open editor can show its note's save state.
class SyncStatusService : public QObject {
  Q_OBJECT
 public:
  const std::optional<SyncEvent>& lastEvent() const { return lastEvent_; }
  bool isSyncing() const { return isSyncing_; }

  void notifySyncing(const QString& bookTitle, const QString& nodeTitle);
  void notifySyncSuccess(const QString& bookTitle, const QString& nodeTitle);
  void notifySyncFailed(const QString& bookTitle, const QString& nodeTitle, const QString& message,
                        bool isOffline = false);

 Q_SIGNALS:
  // Every notify call, even when it repeats the previous state.
  void lastEventChanged(const hz::notes::SyncEvent& event);
  void isSyncingChanged(bool syncing);

 private:
  void publish(SyncEvent event, bool syncing);
  std::optional<SyncEvent> lastEvent_;
  bool isSyncing_ = false;
};

}  // namespace hz::notes

Q_DECLARE_METATYPE(hz::notes::SyncEvent)
