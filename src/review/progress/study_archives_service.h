#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "base/time.h"
#include "review/progress/study_archive.h"
#include "review/progress/study_events.h"
#include "seams/core/study_archive_seam.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::platform { class PreferenceStore; }

namespace hz::review {

// The signed-in user's copy of the archive in the account metadata.
class StudyArchiveCloud {
 public:
  virtual ~StudyArchiveCloud() = default;
  virtual bool hasSession() const = 0;
  // The metadata value "study_archives" (any JSON, null when missing). Throws on failure.
  virtual base::Task<base::Json> fetchArchiveValue() = 0;
  // Sets the metadata key "study_archives" alone. Throws on failure.
  virtual base::Task<> pushArchiveValue(base::Json archive) = 0;
};

struct ArchiveChange {
  StudyArchiveData archive;
  StudyEvents events;
};

// Owns the study archive of the current account: kept in the preference store under
// "study_archive_v2_<account scope>" (the value from before it was kept per account moves
// once to the first signed-in account), merged with the account's cloud copy, and changed
// only here. Local changes are synchronous: each one loads, changes and saves once (a minute
// that adds only to today's minutes is written to disk with the next ones, the store's
// deferred write; every reader of the store sees it at once).
class StudyArchivesService : public seams::StudyArchiveSeam {
 public:
  using Clock = std::function<base::Timestamp()>;
  static constexpr int kMaxDailyMinutes = 960;
  static constexpr int kCloudDays = 400;
  static QString keyRoot() { return QStringLiteral("study_archive_v2"); }
  static QString streakKeyRoot() { return QStringLiteral("consecutive_days"); }

  StudyArchivesService(platform::PreferenceStore& prefs, std::function<QString()> scope, StudyArchiveCloud* cloud,
                       Clock clock = {});

  const Clock& clock() const { return clock_; }
  base::Timestamp now() const { return clock_(); }
  QDate today() const { return clock_().localDate(); }
  QString currentScope() const { return scope_(); }
  QString archiveKey() const { return keyRoot() + QLatin1Char('_') + scope_(); }

  StudyArchiveData loadFromLocal();
  void saveToLocal(const StudyArchiveData& archive);
  // Puts the counted minutes not on disk yet there (the window goes to the background).
  void writePendingMinutes();
  base::Task<bool> pushToCloud(StudyArchiveData archive);
  base::Task<std::optional<StudyArchiveData>> fetchFromCloud();
  base::Task<StudyArchiveData> syncArchive();
  base::Task<> syncWithCloud() override;

  ArchiveChange autoCheckin();
  ArchiveChange addMinutes();
  ArchiveChange updateAssets(int flashcards, int mindMaps, std::optional<int> notes, int subjects);
  // Stores the goal and starts a push nobody waits for (through `spawnPush`).
  StudyArchiveData updateDailyGoal(int minutes);
  // The same, with the goal reached when the new goal is met by today's minutes and the old
  // one was not.
  ArchiveChange changeDailyGoal(int minutes);
  StudyArchiveData applyServerState(std::optional<qint64> xp, std::optional<QString> league);
  ArchiveChange evaluateAchievements(const StudyArchiveData& archive) const;

  // Where a push nobody waits for runs (the owner's scope); none: it is not started.
  std::function<void(base::Task<>)> spawnPush;

 private:
  StudyArchiveData buildFromLegacy(bool adopt);
  void resetSessionIfScopeChanged();
  void save(const StudyArchiveData& archive, bool deferred);

  platform::PreferenceStore& prefs_;
  std::function<QString()> scope_;
  StudyArchiveCloud* cloud_;
  Clock clock_;
  std::optional<StudyArchiveData> cached_;
  QString cachedText_;  // the stored text the cache was read from or written as
  QString cachedScope_;
  // Minute counting of this run.
  std::optional<base::Timestamp> lastMinute_;
  int sessionMinutes_ = 0;
  int earlyRun_ = 0;
  int nightRun_ = 0;
  bool flowCounted_ = false;
};

}  // namespace hz::review
