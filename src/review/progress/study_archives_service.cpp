/*
 * Keeps one account's study archive as JSON text in the preference store, next to an in-memory
 * copy that is valid as long as both the account scope and the stored text match. Local changes
 * load the record, build a new one through copyWith and save it; most of them also pass it through
 * evaluateAchievements first, so that new tiers land in the same save. The minute counters live in
 * memory alone and restart when the account changes, which is why addMinutes loads before it
 * counts. Cloud work runs as coroutines, and syncArchive checks the scope again after its wait.
 */
#include "review/progress/study_archives_service.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/preference_store.h"
#include "review/progress/study_catalogue.h"

#include <QDateTime>

#include <algorithm>

namespace hz::review {

namespace {

// These four keys are read by buildFromLegacy when an account adopts the old values, and nothing
// here writes them.
const QString kLegacyCheckins = QStringLiteral("study_checkin_dates");
const QString kLegacyUsage = QStringLiteral("total_usage_minutes");
const QString kLegacyFocus = QStringLiteral("study_total_focus_minutes");
const QString kLegacyGoal = QStringLiteral("study_daily_goal_minutes");
// Which account took the values kept before the archive was per account.
const QString kAdoptedBy = QStringLiteral("study_archive_v2_adopted_by");

// An empty scope counts as a guest too; guests may not adopt the old archive, so it waits for a
// real account.
bool isGuest(const QString& scope) { return scope.isEmpty() || scope == QLatin1String("guest"); }

// Hour from 0 to 23 in the device's local time zone, which the early and night windows of
// addMinutes are measured in.
int hourOf(const base::Timestamp& t) { return QDateTime::fromMSecsSinceEpoch(t.millis()).time().hour(); }

// Text order is date order here, because day keys put the year first and pad month and day with
// zeros. Duplicates stay.
void sortList(QStringList& list) { std::sort(list.begin(), list.end()); }

}  // namespace

// An empty clock falls back to the system time. The store is held by reference and the cloud by a
// plain pointer, so both must outlive the service; the cloud may be null, which turns push and
// fetch into no-ops.
StudyArchivesService::StudyArchivesService(platform::PreferenceStore& prefs, std::function<QString()> scope,
                                           StudyArchiveCloud* cloud, Clock clock)
    : prefs_(prefs), scope_(std::move(scope)), cloud_(cloud),
      clock_(clock ? std::move(clock) : Clock([] { return base::Timestamp::now(); })) {}

void StudyArchivesService::resetSessionIfScopeChanged() {
  const QString scope = scope_();
  // Another window of the account wrote the archive since: it is read again, so that no save
  // here puts back what it changed (a goal set there).
  if (cached_ && cachedScope_ == scope && prefs_.getString(archiveKey()).value_or(QString()) != cachedText_) cached_.reset();
  if (cached_ && cachedScope_ == scope) return;
  // Text changed by another window drops the cached record alone, so a session 40 minutes long
  // still reaches 45. A new account also clears the counters, or its first minute would continue
  // the previous user's run.
  if (cachedScope_ != scope) {
    lastMinute_.reset();
    sessionMinutes_ = earlyRun_ = nightRun_ = 0;
    flowCounted_ = false;
  }
  cached_.reset();
  // Set even though no record is cached yet: loadFromLocal and save take the current scope from
  // here.
  cachedScope_ = scope;
}

// Without adoption the result is an empty record with the default goal of 30 minutes.
StudyArchiveData StudyArchivesService::buildFromLegacy(bool adopt) {
  StudyArchiveFields f;
  if (adopt) {
    f.checkinDates = prefs_.getStringList(kLegacyCheckins).value_or(QStringList());
    sortList(f.checkinDates);
    f.dailyGoalMinutes = static_cast<int>(prefs_.getInt(kLegacyGoal).value_or(30));
    // The larger total is taken, not the sum: 300 and 120 give 300, and a missing one counts as 0.
    // It has to be set before the record is built, since copyWith puts the legacy minutes back
    // after each change.
    f.legacyMinutes = std::max(prefs_.getInt(kLegacyUsage).value_or(0), prefs_.getInt(kLegacyFocus).value_or(0));
  }
  return StudyArchiveData(std::move(f));
}

// Tries the cached copy, then the account's own stored text, then adoption of the old values, and
// ends with an empty record.
StudyArchiveData StudyArchivesService::loadFromLocal() {
  resetSessionIfScopeChanged();
  if (cached_) return *cached_;
  const QString scope = cachedScope_;
  // Missing, empty, unparsable or non-object text gives none, as does a number field of the wrong
  // type, for which fromJson throws. The caller then goes on to its next source.
  auto read = [](const std::optional<QString>& text) -> std::optional<StudyArchiveData> {
    if (!text || text->isEmpty()) return std::nullopt;
    auto json = base::parseJson(*text);
    if (!json || !json->is_object()) return std::nullopt;
    try {
      return StudyArchiveData::fromJson(*json);
    } catch (...) {
      return std::nullopt;
    }
  };
  std::optional<StudyArchiveData> archive = read(prefs_.getString(archiveKey()));
  // The one installation-wide archive of earlier versions goes to the first account that
  // signs in, never to a second one.
  const bool mayAdopt = !isGuest(scope) && !prefs_.containsKey(kAdoptedBy);
  // An account that already has a readable archive skips this and leaves the marker unset, so the
  // old values stay available to a later account without one.
  if (!archive && mayAdopt) {
    archive = read(prefs_.getString(keyRoot()));
    if (!archive) archive = buildFromLegacy(true);
    prefs_.setString(kAdoptedBy, scope);
    prefs_.setString(archiveKey(), base::dumpJsonText(archive->toJson(today(), now())));
    // Removed last, once its contents stand under the account's own key.
    prefs_.remove(keyRoot());
  }
  // This empty record is cached but not written; the store gets it with the first save.
  if (!archive) archive = buildFromLegacy(false);
  cached_ = *archive;
  // Read again because adoption may just have written it. A missing value becomes an empty text,
  // the same as in resetSessionIfScopeChanged, so an account with nothing stored keeps its cache
  // as well.
  cachedText_ = prefs_.getString(archiveKey()).value_or(QString());
  return *cached_;
}

void StudyArchivesService::saveToLocal(const StudyArchiveData& archive) { save(archive, false); }

// The scope check comes first because the streak key below is built from cachedScope_.
void StudyArchivesService::save(const StudyArchiveData& archive, bool deferred) {
  resetSessionIfScopeChanged();
  cached_ = archive;
  const QDate day = today();
  // Must be exactly the text handed to the store: with any difference the next load would take
  // this write for another window's and parse the archive again.
  cachedText_ = archive.toJsonText(day, now());
  if (deferred) prefs_.setStringDeferred(archiveKey(), cachedText_);
  else prefs_.setString(archiveKey(), cachedText_);
  // Unchanged (a counted minute): not written again.
  const QString streakKey = streakKeyRoot() + QLatin1Char('_') + cachedScope_;
  const int streak = archive.consecutiveDays(day);
  // A missing key compares unequal to any number, so a streak of 0 is written the first time too.
  if (prefs_.getInt(streakKey) != streak) prefs_.setInt(streakKey, streak);
}

void StudyArchivesService::writePendingMinutes() { prefs_.flushDeferred(); }

// Takes the archive by value, so the coroutine owns its copy while suspended. An exception while
// building or sending is logged and turned into false.
base::Task<bool> StudyArchivesService::pushToCloud(StudyArchiveData archive) {
  if (!cloud_ || !cloud_->hasSession()) co_return false;
  try {
    const QDate day = today();
    const base::Timestamp at = now();
    // The cloud copy holds at most 400 days of minutes, while the local archive keeps them all.
    // The map is ordered by day key, so its first entry is the oldest: with 430 days, extra is 30
    // and the 30 oldest go. Below 400, extra is negative and the loop does not run; the signed
    // type matters for that.
    const StudyArchiveData sent = archive.copyWith(
        [](StudyArchiveFields& f) {
          const qsizetype extra = f.dailyMinutes.size() - kCloudDays;
          for (qsizetype i = 0; i < extra; ++i) f.dailyMinutes.erase(f.dailyMinutes.begin());
        },
        at);
    base::Json value = sent.toJson(day, at);
    base::Task<> pushing = cloud_->pushArchiveValue(std::move(value));
    co_await std::move(pushing);
    co_return true;
  } catch (...) {
    base::logLine(QStringLiteral("[StudyArchives] 同步云端异常: ") + base::describeException(std::current_exception()));
    co_return false;
  }
}

base::Task<std::optional<StudyArchiveData>> StudyArchivesService::fetchFromCloud() {
  if (!cloud_ || !cloud_->hasSession()) co_return std::nullopt;
  try {
    base::Task<base::Json> fetching = cloud_->fetchArchiveValue();
    base::Json value = co_await std::move(fetching);
    // The value may be an object or a string holding the JSON text, so a string is decoded once
    // before the object check.
    if (value.is_string()) {
      const QString text = QString::fromStdString(value.get<std::string>());
      if (text.isEmpty()) co_return std::nullopt;
      auto decoded = base::parseJson(text);
      if (!decoded) co_return std::nullopt;
      value = *decoded;
    }
    if (!value.is_object()) co_return std::nullopt;
    co_return StudyArchiveData::fromJson(value);
  } catch (...) {
    base::logLine(QStringLiteral("[StudyArchives] 云端拉取异常: ") + base::describeException(std::current_exception()));
    co_return std::nullopt;
  }
}

base::Task<StudyArchiveData> StudyArchivesService::syncArchive() {
  const QString scope = scope_();
  base::Task<std::optional<StudyArchiveData>> fetching = fetchFromCloud();
  const std::optional<StudyArchiveData> cloud = co_await std::move(fetching);
  // Another account signed in meanwhile: the copy fetched is not this account's.
  if (scope_() != scope) co_return loadFromLocal();
  // Loaded after the wait, so minutes counted while the fetch ran are part of the merge.
  StudyArchiveData merged = loadFromLocal();
  if (cloud) merged = StudyArchiveData::merge(merged, *cloud, now());
  // A merge can lift counts over a threshold. The new tiers are recorded, but their events are
  // dropped, so a sync announces no unlocks.
  merged = evaluateAchievements(merged).archive;
  // Saved before the push, so a failed push costs nothing locally; its result is not looked at.
  saveToLocal(merged);
  base::Task<bool> pushing = pushToCloud(merged);
  co_await std::move(pushing);
  co_return merged;
}

base::Task<> StudyArchivesService::syncWithCloud() {
  base::Task<StudyArchiveData> syncing = syncArchive();
  co_await std::move(syncing);
}

// The check-in part runs once per day; later calls on that day just evaluate achievements and
// save.
ArchiveChange StudyArchivesService::autoCheckin() {
  const base::Timestamp at = now();
  const QDate day = at.localDate();
  const QString todayKey = studyDateKey(day);
  StudyArchiveData archive = loadFromLocal();
  StudyEvents events;
  if (!archive.isCheckedIn(todayKey)) {
    const StudyArchiveFields& s = archive.stored();
    // The latest day known (checked in or frozen); unreadable keys take no part.
    std::optional<QDate> latest;
    for (const QStringList* list : {&s.checkinDates, &s.frozenDates})
      for (const QString& k : *list)
        if (auto d = parseStudyDay(k); d && (!latest || *d > *latest)) latest = d;
    // Copies, because s refers into archive, which the assignment below replaces.
    QStringList frozen = s.frozenDates;
    int freezes = s.freezes;
    std::optional<StudyEvent> used;
    if (latest) {
      // Calendar days, so that a 23- or 25-hour day of a clock change counts as one.
      const qint64 missed = latest->daysTo(day) - 1;
      // Freezes cover the whole gap or none of it. Last day 3 March, today 6 March: missed is 2,
      // so two freezes mark the 4th and 5th, while a single one stays unspent. A last day of
      // yesterday gives 0, and one in the future a negative number; neither spends anything.
      if (missed >= 1 && freezes >= missed) {
        for (qint64 i = 1; i <= missed; ++i) frozen << studyDateKey(latest->addDays(i));
        freezes -= static_cast<int>(missed);
        // The streak is a placeholder, filled in below once the new record exists.
        used = StudyEvent::freezeUsed(static_cast<int>(missed), 0);
      }
    }
    archive = archive.copyWith(
        [&](StudyArchiveFields& f) {
          f.checkinDates << todayKey;
          sortList(f.checkinDates);
          f.frozenDates = frozen;
          sortList(f.frozenDates);
          f.freezes = freezes;
        },
        at);
    // Taken from the new record, so that today and the days just frozen are in it.
    const int streak = archive.consecutiveDays(day);
    if (used) {
      used->streak = streak;
      events.push_back(*used);
    }
    events.push_back(StudyEvent::streakExtended(streak));
    int awardedAt = archive.stored().freezeAwardedAt;
    int held = archive.stored().freezes;
    // Integer division rounds down to a full week: a streak of 16 gives 14.
    const int step = streak / 7 * 7;
    // After a break the mark falls back with the streak: mark 21 and streak 1 give 0, so the next
    // run earns a freeze at 7 again.
    if (streak < awardedAt) awardedAt = step;
    if (step > 0 && step > awardedAt) {
      // At most two are held. The mark moves on even when both places are full, so a week passed
      // that way brings no freeze later.
      if (held < 2) {
        ++held;
        events.push_back(StudyEvent::freezeEarned(held));
      }
      awardedAt = step;
    }
    archive = archive.copyWith(
        [&](StudyArchiveFields& f) {
          f.freezeAwardedAt = awardedAt;
          f.freezes = held;
        },
        at);
  }
  ArchiveChange evaluated = evaluateAchievements(archive);
  saveToLocal(evaluated.archive);
  events.insert(events.end(), evaluated.events.begin(), evaluated.events.end());
  return {evaluated.archive, std::move(events)};
}

// Each call counts as one minute. The load must precede the counters, since it clears them when
// the account has changed.
ArchiveChange StudyArchivesService::addMinutes() {
  const base::Timestamp at = now();
  const QString todayKey = studyDateKey(at.localDate());
  StudyArchiveData archive = loadFromLocal();
  // More than 90 seconds between two calls, forwards or backwards, starts a new session; a call
  // that is a little late does not.
  if (!lastMinute_ || std::chrono::abs(at - *lastMinute_) > std::chrono::seconds(90)) {
    sessionMinutes_ = earlyRun_ = nightRun_ = 0;
    flowCounted_ = false;
  }
  lastMinute_ = at;
  ++sessionMinutes_;
  const int hour = hourOf(at);
  earlyRun_ = (hour >= 4 && hour <= 6) ? earlyRun_ + 1 : 0;
  // The window runs from 23:00 to 3:59 and the run carries over midnight. The mark goes to the day
  // of the call: starting at 23:45, the 30th minute is 00:14 and marks the new day.
  nightRun_ = (hour >= 23 || hour <= 3) ? nightRun_ + 1 : 0;
  // Counted once per session, so 90 minutes without a gap make one flow session, not two.
  const bool flow = sessionMinutes_ >= 45 && !flowCounted_;
  if (flow) flowCounted_ = true;
  const int before = archive.minutesOn(todayKey);
  const int after = std::min(before + 1, kMaxDailyMinutes);
  const int goal = archive.stored().dailyGoalMinutes;
  const qsizetype earlyBefore = archive.stored().earlyDates.size();
  const qsizetype nightBefore = archive.stored().nightDates.size();
  archive = archive.copyWith(
      [&](StudyArchiveFields& f) {
        if (flow) ++f.flowSessions;
        if (earlyRun_ >= 30 && !f.earlyDates.contains(todayKey)) f.earlyDates << todayKey;
        if (nightRun_ >= 30 && !f.nightDates.contains(todayKey)) f.nightDates << todayKey;
        f.dailyMinutes.insert(todayKey, after);
      },
      at);
  StudyEvents events;
  // Fires on the crossing alone: with a goal of 30, going from 29 to 30 reports it and 30 to 31
  // does not.
  if (goal >= 1 && before < goal && after >= goal) events.push_back(StudyEvent::goalReached(goal));
  ArchiveChange evaluated = evaluateAchievements(archive);
  events.insert(events.end(), evaluated.events.begin(), evaluated.events.end());
  // Each save writes the whole archive of years: a minute that only adds to today's minutes
  // reaches the disk with the next ones; a goal, an unlock or a new mark is written at once.
  const bool onlyMinutes = events.empty() && !flow && evaluated.archive.stored().earlyDates.size() == earlyBefore &&
                           evaluated.archive.stored().nightDates.size() == nightBefore;
  save(evaluated.archive, onlyMinutes);
  return {evaluated.archive, std::move(events)};
}

// The counts replace the stored ones and may fall; unlocked tiers remain, as evaluation just adds.
// Without a notes value the stored number stays.
ArchiveChange StudyArchivesService::updateAssets(int flashcards, int mindMaps, std::optional<int> notes, int subjects) {
  StudyArchiveData archive = loadFromLocal().copyWith(
      [&](StudyArchiveFields& f) {
        f.flashcardCount = flashcards;
        f.mindMapCount = mindMaps;
        f.subjectCount = subjects;
        if (notes) f.notesCount = *notes;
      },
      now());
  ArchiveChange evaluated = evaluateAchievements(archive);
  saveToLocal(evaluated.archive);
  return evaluated;
}

StudyArchiveData StudyArchivesService::updateDailyGoal(int minutes) { return changeDailyGoal(minutes).archive; }

// Saves first and then starts the push, so the goal holds locally whatever the push does.
// Achievements are not evaluated here; the next minute, check-in or sync does that.
ArchiveChange StudyArchivesService::changeDailyGoal(int minutes) {
  const base::Timestamp at = now();
  const QString todayKey = studyDateKey(at.localDate());
  const StudyArchiveData before = loadFromLocal();
  const bool metBefore = before.goalMetOn(todayKey);
  StudyArchiveData archive = before.copyWith([minutes](StudyArchiveFields& f) { f.dailyGoalMinutes = minutes; }, at);
  saveToLocal(archive);
  if (spawnPush) {
    // The service and archive are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures would die with this temporary lambda. The service must outlive
    // the task.
    base::Task<> push = [](StudyArchivesService* self, StudyArchiveData a) -> base::Task<> {
      base::Task<bool> pushing = self->pushToCloud(std::move(a));
      co_await std::move(pushing);
    }(this, archive);
    spawnPush(std::move(push));
  }
  StudyEvents events;
  // Lowered under today's minutes: today's goal is reached now (its XP follows from the goal).
  if (!metBefore && archive.goalMetOn(todayKey)) events.push_back(StudyEvent::goalReached(minutes));
  return {archive, std::move(events)};
}

// An absent argument leaves the stored value alone. Once an XP of 0 or more is stored, xp()
// returns it in place of the local figure.
StudyArchiveData StudyArchivesService::applyServerState(std::optional<qint64> xp, std::optional<QString> league) {
  StudyArchiveData archive = loadFromLocal().copyWith(
      [&](StudyArchiveFields& f) {
        if (xp) f.serverXp = *xp;
        if (league) f.serverLeague = *league;
      },
      now());
  saveToLocal(archive);
  return archive;
}

// Saves nothing itself; the caller stores the returned archive.
ArchiveChange StudyArchivesService::evaluateAchievements(const StudyArchiveData& archive) const {
  auto unlocked = archive.stored().achievements;
  const qint64 at = now().millis();
  StudyEvents events;
  for (const AchievementCategory& c : achievementCategories()) {
    const int level = archive.levelFor(c);
    for (int tier = 1; tier <= level; ++tier) {
      const QString id = c.achievementId(tier);
      if (std::any_of(unlocked.begin(), unlocked.end(), [&id](const auto& e) { return e.first == id; })) continue;
      unlocked.emplace_back(id, at);
      // One event per category, for the highest tier: a jump from no tier to level 3 records tiers
      // 1, 2 and 3 with the same time but announces only the third.
      if (tier == level) events.push_back(StudyEvent::achievementUnlocked(id));
    }
  }
  // With nothing to announce the archive goes back as it came, so its update time does not move.
  if (events.empty()) return {archive, {}};
  return {archive.copyWith([&unlocked](StudyArchiveFields& f) { f.achievements = unlocked; }, now()), std::move(events)};
}

}  // namespace hz::review
