#pragma once

#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "base/time.h"
#include "engine/engine.h"
#include "net/http_transport.h"
#include "review/progress/study_archive.h"
#include "review/progress/study_events.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QWindow;

namespace hz::review {

class StudyArchivesService;
struct ArchiveChange;

// The knowledge assets the archive counts.
struct StudyAssetCounts {
  int mindMaps = 0;
  int subjects = 0;
  int flashcards = 0;
  std::optional<int> handwrittenNotes;  // none: could not be counted, the stored count stays
};

// Turns the user's presence in the window into study progress: checks in whenever the
// application becomes active, counts a minute for every minute with input in the last
// 180 s, reports the day's figures to the backend and takes its XP, league and promotions,
// and pushes the archive to the cloud (at most every 15 minutes) when the application goes
// to the background. Runs in the primary main window only.
class StudyActivityTracker : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFirstCheckinMs = 3000;
  static constexpr int kFirstAssetsMs = 20000;
  static constexpr int kTickMs = 60000;
  static constexpr int kIdleSeconds = 180;
  static constexpr int kPushSeconds = 900;
  static constexpr int kReportEvery = 5;
  static constexpr int kReportTimeoutMs = 15000;

  struct Deps {
    net::HttpTransport* transport = nullptr;
    std::function<QString()> baseUrl;
    // The JSON headers of the signed-in user; none when nobody is signed in.
    std::function<std::optional<net::HeaderList>()> headers;
    // Throws when the notes or the cards cannot be counted.
    std::function<base::Task<StudyAssetCounts>()> countAssets;
    // Where the study events go to be celebrated.
    std::function<void(const StudyEvents&)> celebrate;
    // Drops the celebrations still waiting to be shown (they were another account's).
    std::function<void()> forgetCelebrations;
  };

  StudyActivityTracker(StudyArchivesService& archives, Deps deps, QObject* parent = nullptr);
  ~StudyActivityTracker() override;

  // Begins tracking; a second call does nothing. Without `firstSteps` the first check-in
  // and asset count are left to the caller (tests drive them).
  void start(bool firstSteps = true);
  bool isStarted() const { return started_; }
  // The window whose minimising counts as hidden.
  void watchWindow(QWindow* window);

  void onLifecycle(engine::AppLifecycleState state);
  // Another account signed in (or out): once a check-in was made for an earlier one, the new
  // account is checked in at once, and what the earlier one earned is not shown to it.
  void accountChanged();
  // One minute of the timer (tests call it directly).
  void tick();
  base::Task<> report();
  base::Task<> refreshAssets();
  // Unlocks and other study work still running (tests wait for it).
  int pendingWork() const { return work_.pendingCount(); }

  const std::optional<StudyArchiveData>& archive() const { return archive_; }
  const std::optional<base::Json>& serverReply() const { return serverReply_; }
  // Publishes an archive changed elsewhere.
  void publish(const StudyArchiveData& archive);
  // Sets the daily goal (the archive's goal picker, the settings' row): every follower sees it,
  // and a goal lowered under today's minutes is celebrated as reached.
  StudyArchiveData setDailyGoal(int minutes);

  bool isActive() const { return active_; }
  bool minuteTimerRunning() const { return minuteTimer_.isActive(); }
  int countedMinutes() const { return countedMinutes_; }
  base::Timestamp lastInput() const { return lastInput_; }
  bool isReporting() const { return reporting_; }

 Q_SIGNALS:
  void archiveChanged();
  void serverReplyChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void becameActive();
  void flush();
  void deactivate();
  void take(const ArchiveChange& change);
  // Celebrates the unlocks the account had not reached before (on another computer), then
  // shares them through the account's archive.
  base::Task<> celebrateUnlocks(StudyEvents events);

  StudyArchivesService& archives_;
  Deps deps_;
  std::optional<StudyArchiveData> archive_;
  std::optional<QString> checkedInScope_;  // the account of the last check-in
  std::optional<base::Json> serverReply_;
  bool started_ = false;
  bool active_ = true;
  bool minimised_ = false;
  QTimer minuteTimer_;
  base::Timestamp lastInput_;
  int countedMinutes_ = 0;
  std::optional<base::Timestamp> lastPush_;
  bool reporting_ = false;
  QPointer<QWindow> window_;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::review
