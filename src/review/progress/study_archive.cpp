/*
 * Computes the figures of a study archive from its stored fields and converts those fields to and
 * from JSON. Constructing an archive runs `derive()` once; the getters, achievement levels and
 * experience points then read its result, so they can be called often at little cost. `fromJson()`
 * and `merge()` fill a plain set of fields and construct a new archive from it, which derives
 * everything afresh. Days exist in two forms: text keys, as stored, and Julian day numbers, on
 * which runs and gaps are computed.
 */
#include "review/progress/study_archive.h"

#include "base/json.h"
#include "review/progress/study_catalogue.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace hz::review {

QString studyDateKey(const QDate& date) { return base::dateText(date); }

// Padding is optional, so "2024-3-5" and "2024-03-05" give the same day. "2024-03", "2024-03-" and
// "2024-02-30" give none.
std::optional<QDate> parseStudyDay(const QString& key) {
  // "Y-M-D" with plain decimal numbers; anything else is not a day.
  int parts[3] = {0, 0, 0};
  int index = 0;
  int digits = 0;
  for (const QChar c : key) {
    if (c == QLatin1Char('-')) {
      // An empty part or a third dash ends the parse here, before `index` could point past
      // `parts`.
      if (digits == 0 || ++index > 2) return std::nullopt;
      digits = 0;
      continue;
    }
    // Six digits at most per part keep the sum below from overflowing an `int`.
    if (c < QLatin1Char('0') || c > QLatin1Char('9') || ++digits > 6) return std::nullopt;
    parts[index] = parts[index] * 10 + (c.unicode() - '0');
  }
  if (index != 2 || digits == 0) return std::nullopt;
  const QDate d(parts[0], parts[1], parts[2]);
  if (!d.isValid()) return std::nullopt;
  return d;
}

bool StudyArchiveFields::hasAchievement(const QString& id) const { return achievementTime(id).has_value(); }

// Achievements are a plain list of pairs, searched from the front; no value means not unlocked.
std::optional<qint64> StudyArchiveFields::achievementTime(const QString& id) const {
  for (const auto& [key, at] : achievements)
    if (key == id) return at;
  return std::nullopt;
}

StudyArchiveData::StudyArchiveData() : d_(derive(fields_)) {}
// `derive()` reads the member, not the parameter, which has been moved from by then. `fields_`
// must therefore stay declared before `d_`.
StudyArchiveData::StudyArchiveData(StudyArchiveFields fields) : fields_(std::move(fields)), d_(derive(fields_)) {}

namespace {

std::vector<QString> distinctSorted(const QStringList& list) {
  std::vector<QString> out(list.begin(), list.end());
  // The service keeps its lists sorted: only a foreign copy needs the sort.
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
  // `std::unique` removes neighbours only, so the list has to be in order by now.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Keys that are not days are left out, so the result can be shorter than the key list.
std::vector<qint64> julianDays(const std::vector<QString>& keys) {
  std::vector<qint64> out;
  out.reserve(keys.size());
  for (const QString& k : keys)
    if (auto d = parseStudyDay(k)) out.push_back(d->toJulianDay());
  // Text order is day order only for padded keys: "2024-10-01" sorts before "2024-9-30".
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Needs sorted, distinct days, since a repeated day would restart the run. For 10, 11, 12, 20 the
// run goes 1, 2, 3, 1 and the result is 3; an empty list gives 0.
int longestRun(const std::vector<qint64>& days) {
  int best = 0;
  int run = 0;
  for (size_t i = 0; i < days.size(); ++i) {
    run = (i > 0 && days[i] == days[i - 1] + 1) ? run + 1 : 1;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

std::shared_ptr<const StudyArchiveData::Derived> StudyArchiveData::derive(const StudyArchiveFields& f) {
  // One pass over each stored list (an archive of years is derived at every counted minute).
  auto d = std::make_shared<Derived>();
  d->checkinKeys = distinctSorted(f.checkinDates);
  d->frozenKeys = distinctSorted(f.frozenDates);
  d->totalCheckinDays = static_cast<int>(d->checkinKeys.size());
  const std::vector<qint64> checkins = julianDays(d->checkinKeys);
  {
    const std::vector<qint64> frozen = julianDays(d->frozenKeys);
    d->streakDays.reserve(checkins.size() + frozen.size());
    // Frozen days join the check-ins as equals: they bridge a gap and also add to the length.
    // Check-ins on days 1, 2 and 4 with day 3 frozen make a streak of 4. A day in both lists is
    // reduced to one by the next line.
    std::merge(checkins.begin(), checkins.end(), frozen.begin(), frozen.end(), std::back_inserter(d->streakDays));
    d->streakDays.erase(std::unique(d->streakDays.begin(), d->streakDays.end()), d->streakDays.end());
  }
  d->bestStreak = longestRun(d->streakDays);

  const int goal = f.dailyGoalMinutes;
  // A goal below 1 is never met; otherwise a day with 0 minutes would satisfy a goal of 0.
  auto goalMet = [goal](int minutes) { return goal >= 1 && minutes >= goal; };
  // These minutes belong to no particular day, so they enter the total but no daily figure.
  d->totalFocusMinutes = f.legacyMinutes;
  std::vector<qint64> goalDays;
  for (auto it = f.dailyMinutes.cbegin(); it != f.dailyMinutes.cend(); ++it) {
    const int m = it.value();
    d->totalFocusMinutes += m;
    if (m >= 120) ++d->marathonDays;
    const bool met = goalMet(m);
    // Saves parsing the key of a day that can count neither for the goal nor for a weekend. With a
    // goal of 60, a day of 45 minutes goes on for the weekend test; with a goal of 20, a day of 25
    // goes on for the goal.
    if (!met && m < 30) continue;
    const auto day = parseStudyDay(it.key());
    if (met) {
      // The count needs only the minutes; the run below also needs a readable day.
      ++d->goalDays;
      if (day) goalDays.push_back(day->toJulianDay());
    }
    // Qt numbers Saturday 6 and Sunday 7. Each day counts by itself, so a full weekend adds 2.
    if (m >= 30 && day && day->dayOfWeek() >= 6) ++d->weekendDays;
  }
  std::sort(goalDays.begin(), goalDays.end());
  goalDays.erase(std::unique(goalDays.begin(), goalDays.end()), goalDays.end());
  d->goalStreak = longestRun(goalDays);
  int run = 0;
  for (size_t i = 0; i < goalDays.size(); ++i) {
    run = (i > 0 && goalDays[i] == goalDays[i - 1] + 1) ? run + 1 : 1;
    // A perfect week is seven goal days in a row, starting on any weekday. Resetting the run keeps
    // weeks from overlapping: 15 days in a row give 2 weeks with 1 day left over.
    if (run == 7) {
      ++d->perfectWeeks;
      run = 0;
    }
  }

  // Sorted keys keep a month's days together.
  for (size_t i = 0, n = 0; i < d->checkinKeys.size(); ++i) {
    // The first seven characters of a padded key are its year and month, such as "2024-03".
    n = (i > 0 && QStringView(d->checkinKeys[i]).left(7) == QStringView(d->checkinKeys[i - 1]).left(7)) ? n + 1 : 1;
    // Tested for equality, so a month counts once, on its 20th check-in, however many follow.
    if (n == 20) ++d->fullMonths;
  }
  // More than 3 apart means at least three whole days without a check-in: from the 1st to the 5th
  // is a comeback, from the 1st to the 4th is not. Frozen days are not consulted here.
  for (size_t i = 1; i < checkins.size(); ++i)
    if (checkins[i] - checkins[i - 1] > 3) ++d->comebacks;
  {
    // Each day opened or studied once: 10, its minutes up to 120, 20 for the goal. Both
    // key lists are sorted: walked side by side.
    auto xpOf = [&goalMet](int m) { return 10 + std::min(std::max(m, 0), 120) + (goalMet(m) ? 20 : 0); };
    auto c = d->checkinKeys.cbegin();
    auto m = f.dailyMinutes.cbegin();
    while (c != d->checkinKeys.cend() || m != f.dailyMinutes.cend()) {
      // The check-in key comes earlier or the minutes have run out: a day with a check-in but no
      // recorded minutes, worth 10.
      if (m == f.dailyMinutes.cend() || (c != d->checkinKeys.cend() && *c < m.key())) {
        d->localXp += xpOf(0);
        ++c;
      } else {
        // The day is in both lists, so both iterators move on; otherwise it would earn its 10
        // points twice.
        if (c != d->checkinKeys.cend() && *c == m.key()) ++c;
        // With a goal of 30, a day of 45 minutes gives 10 + 45 + 20 = 75, and a day of 200 gives
        // 10 + 120 + 20 = 150.
        d->localXp += xpOf(m.value());
        ++m;
      }
    }
  }
  d->earlyDays = static_cast<int>(distinctSorted(f.earlyDates).size());
  d->nightDays = static_cast<int>(distinctSorted(f.nightDates).size());
  return d;
}

// Compares the key as text, so it must be spelled exactly as it was stored.
bool StudyArchiveData::isCheckedIn(const QString& key) const {
  return std::binary_search(d_->checkinKeys.begin(), d_->checkinKeys.end(), key);
}

bool StudyArchiveData::isFrozen(const QString& key) const {
  return std::binary_search(d_->frozenKeys.begin(), d_->frozenKeys.end(), key);
}

bool StudyArchiveData::hasCheckedInOn(const QDate& day) const { return isCheckedIn(studyDateKey(day)); }

// The current streak, frozen days included, counted backwards from today.
int StudyArchiveData::consecutiveDays(const QDate& today) const {
  const auto& days = d_->streakDays;
  auto has = [&days](qint64 jd) { return std::binary_search(days.begin(), days.end(), jd); };
  qint64 day = today.toJulianDay();
  // A day not yet checked in does not break the streak. With days 10, 11 and 12 present, the
  // result is 3 on day 12 and on day 13, and 0 on day 14.
  if (!has(day)) --day;
  int count = 0;
  while (has(day)) {
    ++count;
    --day;
  }
  return count;
}

bool StudyArchiveData::goalMetOn(const QString& key) const {
  // The same rule as `goalMet` in `derive()`; the two must change together.
  return fields_.dailyGoalMinutes >= 1 && minutesOn(key) >= fields_.dailyGoalMinutes;
}

// Maps a category id to the figure its thresholds are compared with; an unknown id gives 0. A new
// category needs a line here to make progress.
qint64 StudyArchiveData::metricFor(const QString& id) const {
  // The best streak, not the current one, so missing a day does not lower the figure.
  if (id == QLatin1String("streak")) return bestStreak();
  if (id == QLatin1String("days")) return totalCheckinDays();
  // Whole hours only: 119 minutes count as 1.
  if (id == QLatin1String("hours")) return totalFocusMinutes() / 60;
  if (id == QLatin1String("goal")) return goalDays();
  if (id == QLatin1String("goal_streak")) return goalStreak();
  if (id == QLatin1String("perfect")) return perfectWeeks();
  if (id == QLatin1String("marathon")) return marathonDays();
  if (id == QLatin1String("weekend")) return weekendDays();
  if (id == QLatin1String("months")) return fullMonths();
  if (id == QLatin1String("comeback")) return comebacks();
  if (id == QLatin1String("xp")) return xp();
  if (id == QLatin1String("flow")) return fields_.flowSessions;
  if (id == QLatin1String("early")) return d_->earlyDays;
  if (id == QLatin1String("night")) return d_->nightDays;
  if (id == QLatin1String("mindmaps")) return fields_.mindMapCount;
  if (id == QLatin1String("subjects")) return fields_.subjectCount;
  if (id == QLatin1String("flashcards")) return fields_.flashcardCount;
  if (id == QLatin1String("notes")) return fields_.notesCount;
  return 0;
}

int StudyArchiveData::levelFor(const AchievementCategory& category) const {
  const qint64 value = metricFor(category.id);
  int level = 0;
  // Keeps the highest step reached. With thresholds of, say, 3, 7, 14, 30 and 60, a value of 15
  // gives level 3; a value below them all gives 0.
  for (int i = 0; i < 5; ++i)
    if (value >= category.thresholds[static_cast<size_t>(i)]) level = i + 1;
  return level;
}

// ---- JSON

namespace {

using base::Json;

// A number truncated toward zero; missing or null gives the fallback; another type fails.
qint64 readInt(const Json& json, const char* key, qint64 fallback) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return fallback;
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number_float()) {
    const double v = it->get<double>();
    // Converting NaN or infinity to an integer is undefined in C++, so it is refused before the
    // cast.
    if (!std::isfinite(v)) throw std::invalid_argument(std::string(key) + " is not a finite number");
    return static_cast<qint64>(std::trunc(v));
  }
  throw std::invalid_argument(std::string(key) + " is not a number");
}

int readInt32(const Json& json, const char* key, int fallback) {
  const qint64 v = readInt(json, key, fallback);
  // Clamped, not wrapped: 3000000000 becomes 2147483647.
  return static_cast<int>(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
}

// More lenient than `readInt`: a missing, undecodable or non-array value gives an empty list and
// does not fail the load.
QStringList readList(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return {};
  Json value = *it;
  // The list may also arrive as a string that itself holds JSON text, which is decoded first.
  if (value.is_string()) {
    auto decoded = base::parseJson(QString::fromStdString(value.get<std::string>()));
    if (!decoded) return {};
    value = *decoded;
  }
  if (!value.is_array()) return {};
  QStringList out;
  out.reserve(static_cast<qsizetype>(value.size()));
  for (const Json& e : value) out << base::jsonValueText(e);
  return out;
}

template <class Add>
void readNumberMap(const Json& json, const char* key, Add add) {
  // Entries that are not finite numbers are passed over one by one; the rest of the map is still
  // read.
  auto it = json.find(key);
  if (it == json.end() || !it->is_object()) return;
  for (auto e = it->begin(); e != it->end(); ++e) {
    if (e->is_number_integer()) add(QString::fromStdString(e.key()), e->get<qint64>());
    else if (e->is_number_float() && std::isfinite(e->get<double>()))
      add(QString::fromStdString(e.key()), static_cast<qint64>(std::trunc(e->get<double>())));
  }
}

Json listJson(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(base::toStd(s));
  return out;
}

// A string as the compact dump writes it: plain ASCII (the day keys) as it is, anything else
// through the dump itself.
void appendJsonString(std::string& out, const QString& s) {
  // Printable ASCII without quotes or backslashes needs no escaping, and each character fits in
  // one byte, which the cast below relies on.
  const bool plain = std::all_of(s.cbegin(), s.cend(), [](QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x20 && u <= 0x7e && u != u'"' && u != u'\\';
  });
  if (!plain) {
    out += base::dumpJson(Json(base::toStd(s))).toStdString();
    return;
  }
  out += '"';
  for (const QChar c : s) out += static_cast<char>(c.unicode());
  out += '"';
}

void appendJsonList(std::string& out, const QStringList& list) {
  out += '[';
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, list[i]);
  }
  out += ']';
}

}  // namespace

// Throws `std::invalid_argument` when the value is not an object or a numeric field has another
// type. Derived figures in the input are ignored, apart from the old total read below.
StudyArchiveData StudyArchiveData::fromJson(const base::Json& json) {
  if (!json.is_object()) throw std::invalid_argument("the archive is not an object");
  StudyArchiveFields f;
  const qint64 version = readInt(json, "v", 0);
  f.checkinDates = readList(json, "checkin_dates");
  f.frozenDates = readList(json, "frozen_dates");
  readNumberMap(json, "daily_minutes", [&f](const QString& k, qint64 v) {
    f.dailyMinutes.insert(k, static_cast<int>(std::clamp<qint64>(v, INT32_MIN, INT32_MAX)));
  });
  f.earlyDates = readList(json, "early_dates");
  f.nightDates = readList(json, "night_dates");
  f.dailyGoalMinutes = readInt32(json, "daily_goal_minutes", 30);
  f.freezes = readInt32(json, "freezes", 0);
  f.freezeAwardedAt = readInt32(json, "freeze_awarded_at", 0);
  // In version 2 the stored total already contains the daily minutes. With 100 legacy and 50 daily
  // minutes it is 150; reading that back as legacy would make the next total 200. Other versions
  // have their total taken over as legacy minutes.
  f.legacyMinutes = readInt(json, version == 2 ? "legacy_minutes" : "total_focus_minutes", 0);
  readNumberMap(json, "achievements", [&f](const QString& k, qint64 v) {
    // Keeps ids distinct, which the lookups and `merge()` count on; a repeated id takes the later
    // value.
    for (auto& entry : f.achievements)
      if (entry.first == k) {
        entry.second = v;
        return;
      }
    f.achievements.emplace_back(k, v);
  });
  f.mindMapCount = readInt32(json, "mind_map_count", 0);
  f.flashcardCount = readInt32(json, "flashcard_count", 0);
  f.subjectCount = readInt32(json, "subject_count", 0);
  f.notesCount = readInt32(json, "notes_count", 0);
  f.flowSessions = readInt32(json, "flow_sessions", 0);
  // The fallback of -1 loses to any figure from 0 up when `merge()` takes the larger one.
  f.serverXp = readInt(json, "server_xp", -1);
  if (auto it = json.find("server_league"); it != json.end() && !it->is_null()) f.serverLeague = base::jsonValueText(*it);
  if (auto it = json.find("updated_at"); it != json.end() && !it->is_null()) f.updatedAt = base::jsonValueText(*it);
  return StudyArchiveData(std::move(f));
}

base::Json StudyArchiveData::toJson(const QDate& today, const base::Timestamp& now) const {
  const StudyArchiveFields& f = fields_;
  Json out = Json::object();
  out["v"] = 2;
  out["checkin_dates"] = listJson(f.checkinDates);
  out["frozen_dates"] = listJson(f.frozenDates);
  // Appended without the key lookup of an ordered object (the keys are distinct already).
  Json minutes = Json::object();
  auto& entries = static_cast<Json::object_t::Container&>(minutes.get_ref<Json::object_t&>());
  entries.reserve(static_cast<size_t>(f.dailyMinutes.size()));
  for (auto it = f.dailyMinutes.cbegin(); it != f.dailyMinutes.cend(); ++it) entries.emplace_back(base::toStd(it.key()), it.value());
  // `entries` refers into `minutes`, so all the days must have been added before this move.
  out["daily_minutes"] = std::move(minutes);
  out["early_dates"] = listJson(f.earlyDates);
  out["night_dates"] = listJson(f.nightDates);
  addShortFields(out, today, now);
  return out;
}

// Shared by `toJson()` and `toJsonText()`, which keeps their short fields identical. A new short
// field belongs here; a new long list has to be added to both writers.
void StudyArchiveData::addShortFields(base::Json& out, const QDate& today, const base::Timestamp& now) const {
  const StudyArchiveFields& f = fields_;
  out["daily_goal_minutes"] = f.dailyGoalMinutes;
  out["freezes"] = f.freezes;
  out["freeze_awarded_at"] = f.freezeAwardedAt;
  out["legacy_minutes"] = f.legacyMinutes;
  Json achievements = Json::object();
  for (const auto& [id, at] : f.achievements) achievements[base::toStd(id)] = at;
  out["achievements"] = std::move(achievements);
  out["mind_map_count"] = f.mindMapCount;
  out["flashcard_count"] = f.flashcardCount;
  out["subject_count"] = f.subjectCount;
  out["notes_count"] = f.notesCount;
  out["flow_sessions"] = f.flowSessions;
  out["server_xp"] = f.serverXp;
  out["server_league"] = base::toStd(f.serverLeague);
  // From here to the last active date the values are computed for readers of the JSON; version 2
  // input does not take them back.
  out["total_focus_minutes"] = totalFocusMinutes();
  out["today_focus_minutes"] = todayFocusMinutes(today);
  out["consecutive_days"] = consecutiveDays(today);
  out["total_checkin_days"] = totalCheckinDays();
  out["last_active_date"] = base::toStd(studyDateKey(today));
  // A stored time is kept; `now` serves only an archive that has none.
  out["updated_at"] = base::toStd(f.updatedAt.value_or(now.toLocalIso8601()));
}

// Writes the text directly instead of building a JSON value for every day. Its keys and their
// order have to stay in step with `toJson()`.
QString StudyArchiveData::toJsonText(const QDate& today, const base::Timestamp& now) const {
  const StudyArchiveFields& f = fields_;
  std::string out;
  // An estimate to avoid regrowth: a padded day key with quotes and comma takes 13 characters, and
  // a day with three-digit minutes takes 17. The string still grows if more is needed.
  out.reserve(static_cast<size_t>(64 + 16 * (f.checkinDates.size() + f.frozenDates.size() + f.earlyDates.size() +
                                             f.nightDates.size()) + 20 * f.dailyMinutes.size()));
  // The long lists and the minutes of every day, in the order of `toJson`...
  out += R"({"v":2,"checkin_dates":)";
  appendJsonList(out, f.checkinDates);
  out += R"(,"frozen_dates":)";
  appendJsonList(out, f.frozenDates);
  out += R"(,"daily_minutes":{)";
  for (auto it = f.dailyMinutes.cbegin(); it != f.dailyMinutes.cend(); ++it) {
    if (it != f.dailyMinutes.cbegin()) out += ',';
    appendJsonString(out, it.key());
    out += ':';
    out += std::to_string(it.value());
  }
  out += R"(},"early_dates":)";
  appendJsonList(out, f.earlyDates);
  out += R"(,"night_dates":)";
  appendJsonList(out, f.nightDates);
  // ... then the short rest as the dump writes it.
  Json rest = Json::object();
  addShortFields(rest, today, now);
  const QByteArray tail = base::dumpJson(rest);
  // The tail is a complete object. Its opening brace is dropped and its closing brace ends the
  // whole text; the comma is valid because the short fields are never empty.
  out += ',';
  out.append(tail.constData() + 1, static_cast<size_t>(tail.size() - 1));
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

// Combines two copies so that progress made on either side is kept. Lists are united, so a day
// present in only one copy is in the result.
StudyArchiveData StudyArchiveData::merge(const StudyArchiveData& local, const StudyArchiveData& cloud, const base::Timestamp& now) {
  const StudyArchiveFields& a = local.fields_;
  const StudyArchiveFields& b = cloud.fields_;
  // The times are compared as text. A side without a time counts as the older one, and on a tie
  // the local side wins.
  const bool cloudNewer = b.updatedAt.value_or(QString()) > a.updatedAt.value_or(QString());
  const StudyArchiveFields& newer = cloudNewer ? b : a;
  auto unite = [](const QStringList& x, const QStringList& y) {
    QStringList all = x + y;
    std::vector<QString> d = distinctSorted(all);
    return QStringList(d.begin(), d.end());
  };
  StudyArchiveFields m;
  m.checkinDates = unite(a.checkinDates, b.checkinDates);
  m.frozenDates = unite(a.frozenDates, b.frozenDates);
  m.earlyDates = unite(a.earlyDates, b.earlyDates);
  m.nightDates = unite(a.nightDates, b.nightDates);
  m.dailyMinutes = a.dailyMinutes;
  for (auto it = b.dailyMinutes.cbegin(); it != b.dailyMinutes.cend(); ++it) {
    auto mine = m.dailyMinutes.find(it.key());
    if (mine == m.dailyMinutes.end()) m.dailyMinutes.insert(it.key(), it.value());
    else *mine = std::max(*mine, it.value());
  }
  m.achievements = a.achievements;
  for (const auto& [id, at] : b.achievements) {
    bool found = false;
    for (auto& entry : m.achievements)
      if (entry.first == id) {
        // The earlier unlock time stands.
        entry.second = std::min(entry.second, at);
        found = true;
      }
    if (!found) m.achievements.emplace_back(id, at);
  }
  // A goal lowered in the newer copy must survive, which a maximum would undo; the freezes follow
  // the same side.
  m.dailyGoalMinutes = newer.dailyGoalMinutes;
  m.freezes = newer.freezes;
  m.freezeAwardedAt = std::max(a.freezeAwardedAt, b.freezeAwardedAt);
  m.legacyMinutes = std::max(a.legacyMinutes, b.legacyMinutes);
  m.mindMapCount = std::max(a.mindMapCount, b.mindMapCount);
  m.flashcardCount = std::max(a.flashcardCount, b.flashcardCount);
  m.subjectCount = std::max(a.subjectCount, b.subjectCount);
  m.notesCount = std::max(a.notesCount, b.notesCount);
  m.flowSessions = std::max(a.flowSessions, b.flowSessions);
  m.serverXp = std::max(a.serverXp, b.serverXp);
  m.serverLeague = !newer.serverLeague.isEmpty() ? newer.serverLeague : a.serverLeague;
  // Stamped with the merge time instead of either side's own, so that later comparisons treat the
  // result as a fresh change.
  m.updatedAt = now.toLocalIso8601();
  return StudyArchiveData(std::move(m));
}

}  // namespace hz::review
