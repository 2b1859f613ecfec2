#pragma once

// Cloud sync of the note store as the home frame drives it. Provided by the notes area.
#include "base/task.h"

#include <QObject>
#include <QString>

namespace hz::seams {

// Cloud sync of the note store, as the home frame drives it.
class CloudSyncSeam : public QObject {
  Q_OBJECT
 public:
  // Pulls cloud changes unless the last pull is younger than `minIntervalMs`. Throws on errors.
  virtual base::Task<> quickPull(int minIntervalMs) = 0;
  // Pulls every 60 s while the application is in the foreground; later calls do nothing.
  virtual void startAutoPull() = 0;
  // Uploads pending notes, pulls, syncs the snapshots. Throws on errors.
  virtual base::Task<> fullSync() = 0;
  // Moves legacy unscoped note records to the account once.
  virtual base::Task<> migrateLegacyIfNeeded() = 0;

 Q_SIGNALS:
  // A pull applied cloud changes to local notes.
  void cloudChangesApplied();
  // A user-facing text about a sync result.
  void syncNotice(const QString& text);
};

}  // namespace hz::seams
