/*
 * Three inputs drive this code: user events that refresh `lastInput_`, lifecycle changes that
 * start or stop the minute timer, and the timer's own ticks. Check-ins, counted minutes, asset
 * counts and goal changes all go through `take()`, which republishes the archive and passes its
 * events on to be celebrated. Network work runs as coroutines spawned into `work_`, so the callers
 * of those paths do not wait for it. `start()` has to come first, because lifecycle and account
 * changes are ignored until then.
 */
#include "review/progress/study_activity_tracker.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "review/progress/study_archives_service.h"

#include <QCoreApplication>

#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace hz::review {

// The timer is only configured here; `becameActive()` starts it. Taking the current time as the
// last input lets the idle limit run from construction.
StudyActivityTracker::StudyActivityTracker(StudyArchivesService& archives, Deps deps, QObject* parent)
    : QObject(parent), archives_(archives), deps_(std::move(deps)), lastInput_(archives.now()) {
  minuteTimer_.setInterval(kTickMs);
  connect(&minuteTimer_, &QTimer::timeout, this, &StudyActivityTracker::tick);
}

StudyActivityTracker::~StudyActivityTracker() {
  // The application object may already be gone when the tracker is destroyed, hence the second
  // test.
  if (started_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void StudyActivityTracker::start(bool firstSteps) {
  if (started_) return;
  started_ = true;
  // One filter for the whole application; it only looks and never takes an event.
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  if (!firstSteps) return;
  // `active_` begins as true, so this first check-in also starts the minute timer without a
  // Resumed event. Passing `this` as context drops the shot if the tracker is destroyed first.
  QTimer::singleShot(kFirstCheckinMs, this, [this] { becameActive(); });
  QTimer::singleShot(kFirstAssetsMs, this, [this] { work_.spawn(refreshAssets()); });
}

void StudyActivityTracker::watchWindow(QWindow* window) {
  if (!window || window_ == window) return;
  window_ = window;
  connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
    const bool minimised = state == Qt::WindowMinimized;
    // The signal also reports maximising and full screen; only crossing into or out of the
    // minimised state matters.
    if (minimised == minimised_) return;
    // Must be set before `onLifecycle()`, which ignores Resumed while the flag is true. A window
    // restored while another application is in front resumes nothing here.
    minimised_ = minimised;
    if (minimised) onLifecycle(engine::AppLifecycleState::Hidden);
    else if (QGuiApplication::applicationState() == Qt::ApplicationActive) onLifecycle(engine::AppLifecycleState::Resumed);
  });
}

bool StudyActivityTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::NativeGesture:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Only the time is noted; `tick()` decides whether the minute counts. Mouse movement is not
      // in the list, so moving the pointer alone does not keep the user present.
      lastInput_ = archives_.now();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void StudyActivityTracker::onLifecycle(engine::AppLifecycleState state) {
  using S = engine::AppLifecycleState;
  if (!started_) return;
  switch (state) {
    case S::Resumed:
      if (minimised_) return;  // the window is still minimised: not in front
      active_ = true;
      // Coming back counts as input, otherwise the first ticks after a long absence would be
      // judged idle.
      lastInput_ = archives_.now();
      becameActive();
      break;
    case S::Paused:
    case S::Hidden:
    case S::Detached:
      // Several of these states can follow one another for a single departure; testing `active_`
      // lets only the first one flush.
      if (active_) deactivate();
      break;
    // Losing the focus alone changes nothing: the timer goes on and the idle limit decides.
    case S::Inactive:
      break;
  }
}

void StudyActivityTracker::deactivate() {
  active_ = false;
  minuteTimer_.stop();
  flush();
}

void StudyActivityTracker::take(const ArchiveChange& change) {
  // Published first, so followers already hold the new archive when the celebration starts.
  publish(change.archive);
  if (change.events.empty() || !deps_.celebrate) return;
  const bool unlocks = std::any_of(change.events.begin(), change.events.end(),
                                   [](const StudyEvent& e) { return e.kind == StudyEvent::Kind::AchievementUnlocked; });
  if (!unlocks) return deps_.celebrate(change.events);
  // With an unlock in it the whole batch waits for the cloud check, including its other events.
  work_.spawn(celebrateUnlocks(change.events));
}

// The events are taken by value because the coroutine outlives the `ArchiveChange` that `take()`
// was given.
base::Task<> StudyActivityTracker::celebrateUnlocks(StudyEvents events) {
  // An achievement the account reached on another computer first was celebrated there.
  base::Task<std::optional<StudyArchiveData>> fetching = archives_.fetchFromCloud();
  const std::optional<StudyArchiveData> cloud = co_await std::move(fetching);
  // Without a cloud copy nothing can be ruled out, so every event is celebrated.
  if (cloud) {
    const auto& known = cloud->stored().achievements;
    std::erase_if(events, [&known](const StudyEvent& e) {
      return e.kind == StudyEvent::Kind::AchievementUnlocked &&
             std::any_of(known.begin(), known.end(), [&e](const auto& k) { return k.first == e.achievementId; });
    });
  }
  if (!events.empty() && deps_.celebrate) deps_.celebrate(events);
  // The other computer hears of the unlock before it reaches it itself.
  base::Task<StudyArchiveData> syncing = archives_.syncArchive();
  const StudyArchiveData merged = co_await std::move(syncing);
  publish(merged);
}

StudyArchiveData StudyActivityTracker::setDailyGoal(int minutes) {
  const ArchiveChange change = archives_.changeDailyGoal(minutes);
  take(change);
  return change.archive;
}

void StudyActivityTracker::publish(const StudyArchiveData& archive) {
  archive_ = archive;
  Q_EMIT archiveChanged();
}

void StudyActivityTracker::accountChanged() {
  // Before the first check-in there is no scope to compare with, and an unchanged scope needs no
  // new check-in.
  if (!started_ || !checkedInScope_ || *checkedInScope_ == archives_.currentScope()) return;
  // Has to precede `becameActive()`, which may queue celebrations for the new account.
  if (deps_.forgetCelebrations) deps_.forgetCelebrations();
  becameActive();
}

void StudyActivityTracker::becameActive() {
  try {
    // Noted before the check-in, so the scope counts as handled even if `autoCheckin()` throws;
    // the next Resumed tries again.
    checkedInScope_ = archives_.currentScope();
    take(archives_.autoCheckin());
  } catch (...) {
    base::logLine(QStringLiteral("[StudyTracker] 自动打卡失败: ") + base::describeException(std::current_exception()));
  }
  // A running timer keeps its phase instead of being restarted. `active_` is tested because the
  // delayed first check-in can fire after the application was hidden.
  if (!minuteTimer_.isActive() && active_) minuteTimer_.start();
  work_.spawn(report());
}

void StudyActivityTracker::tick() {
  if (!active_) return;
  // With the last input at 0 s, a tick at 180 s still counts and one at 240 s does not.
  if (archives_.now() - lastInput_ > std::chrono::seconds(kIdleSeconds)) return;
  try {
    take(archives_.addMinutes());
  } catch (...) {
  }
  // `report()` resets the counter only once it really begins. Signed out, the count passes 5 and
  // each further counted minute tries again.
  if (++countedMinutes_ >= kReportEvery) work_.spawn(report());
}

base::Task<> StudyActivityTracker::report() {
  if (reporting_ || !deps_.headers || !deps_.transport) co_return;
  const std::optional<net::HeaderList> headers = deps_.headers();
  if (!headers) co_return;
  // Set before the first suspension, so a second call made during the request returns at once; it
  // is not queued.
  reporting_ = true;
  // Reset before sending: minutes counted during the request belong to the next report, and a
  // failed report is not repeated at every tick.
  countedMinutes_ = 0;
  try {
    const StudyArchiveData a = archives_.loadFromLocal();
    const QDate today = archives_.today();
    const StudyArchiveFields& s = a.stored();
    base::Json body = base::Json::object();
    body["today_minutes"] = a.todayFocusMinutes(today);
    body["daily_goal"] = s.dailyGoalMinutes;
    body["streak"] = a.consecutiveDays(today);
    body["freezes"] = s.freezes;
    body["assets"] = base::Json{{"mind_maps", s.mindMapCount}, {"flashcards", s.flashcardCount},
                                {"checkin_days", a.totalCheckinDays()}, {"goal_days", a.goalDays()},
                                {"subjects", s.subjectCount}, {"notes", s.notesCount}, {"flow_sessions", s.flowSessions}};
    base::Json list = base::Json::array();
    for (const auto& [id, at] : s.achievements) list.push_back(base::Json{{"id", base::toStd(id)}, {"unlocked_at", at / 1000}});
    body["achievements"] = std::move(list);
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(deps_.baseUrl() + QStringLiteral("/api/user/study_report"));
    request.headers = *headers;
    request.body = base::dumpJson(body);
    request.timeoutMs = kReportTimeoutMs;
    base::Task<net::HttpResponse> sending = deps_.transport->send(std::move(request));
    const net::HttpResponse response = co_await std::move(sending);
    // Thrown so that a network error ends in the same log line as the other failures. A status
    // other than 200 is not logged and leaves the archive as it is.
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
    const auto reply = response.status == 200 ? base::parseJson(response.body) : std::nullopt;
    if (reply && reply->is_object()) {
      serverReply_ = *reply;
      Q_EMIT serverReplyChanged();
      // A reply without a figure keeps the one the archive holds.
      std::optional<qint64> xp;
      if (auto it = reply->find("xp"); it != reply->end() && it->is_number())
        xp = it->is_number_float() ? static_cast<qint64>(it->get<double>()) : it->get<qint64>();
      std::optional<QString> league;
      if (auto it = reply->find("league"); it != reply->end() && !it->is_null()) league = base::jsonValueText(*it);
      publish(archives_.applyServerState(xp, league));
      if (auto it = reply->find("new_promotions"); it != reply->end() && it->is_array()) {
        StudyEvents promotions;
        for (const base::Json& p : *it)
          if (p.is_object()) promotions.push_back(StudyEvent::leaguePromoted(base::jsonValueText(p.value("id", base::Json()))));
        if (!promotions.empty() && deps_.celebrate) deps_.celebrate(promotions);
      }
    }
  } catch (...) {
    base::logLine(QStringLiteral("[StudyTracker] 上报失败（下次再报）: ") + base::describeException(std::current_exception()));
  }
  // Reached after success and after a caught failure alike; left set, it would block every later
  // report.
  reporting_ = false;
}

void StudyActivityTracker::flush() {
  // Comes first because both the report and the push read the archive through `loadFromLocal()`.
  archives_.writePendingMinutes();
  work_.spawn(report());
  const base::Timestamp at = archives_.now();
  // After a push at 10:00, hiding at 10:10 (600 s) skips the push and hiding at 10:15 (900 s)
  // makes one.
  if (lastPush_ && at - *lastPush_ < std::chrono::seconds(kPushSeconds)) return;
  // Records the attempt, not its success, so a failed push also waits out the interval.
  lastPush_ = at;
  base::Task<bool> push = archives_.pushToCloud(archives_.loadFromLocal());
  // The lambda turns the `Task<bool>` into a `Task<>`. It takes the task as a parameter, not a
  // capture, so the coroutine frame owns it after the lambda object is gone.
  work_.spawn([](base::Task<bool> t) -> base::Task<> { co_await std::move(t); }(std::move(push)));
}

base::Task<> StudyActivityTracker::refreshAssets() {
  if (!deps_.countAssets) co_return;
  try {
    base::Task<StudyAssetCounts> counting = deps_.countAssets();
    const StudyAssetCounts counts = co_await std::move(counting);
    // The arguments do not follow the field order of `StudyAssetCounts`. If counting throws, this
    // line is not reached and the stored counts stay.
    take(archives_.updateAssets(counts.flashcards, counts.mindMaps, counts.handwrittenNotes, counts.subjects));
  } catch (...) {
    base::logLine(QStringLiteral("[StudyTracker] 统计知识资产失败: ") + base::describeException(std::current_exception()));
  }
}

}  // namespace hz::review

#include "moc_study_activity_tracker.cpp"
