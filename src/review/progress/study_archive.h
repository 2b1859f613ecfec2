#pragma once

#include "base/json_fwd.h"
#include "base/time.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hz::review {

struct AchievementCategory;

// A local calendar day as "2025-03-07"; the one form in which study progress keeps days.
QString studyDateKey(const QDate& date);
// The day of a key; none for text of another form.
std::optional<QDate> parseStudyDay(const QString& key);

// The daily goal's choices, wherever it is set: minutes and name, in order.
struct DailyGoalChoice {
  int minutes;
  const char* name;
};
inline constexpr DailyGoalChoice kDailyGoalChoices[] = {{10, "轻松"}, {20, "日常"}, {30, "认真"},
                                                        {60, "冲刺"}, {90, "备考"}, {120, "极限"}};

// What the archive stores, in the order of its JSON form.
struct StudyArchiveFields {
  QStringList checkinDates;
  QStringList frozenDates;
  QMap<QString, int> dailyMinutes;  // day key → minutes (at most 960)
  QStringList earlyDates;
  QStringList nightDates;
  int dailyGoalMinutes = 30;
  int freezes = 0;
  int freezeAwardedAt = 0;
  qint64 legacyMinutes = 0;
  // Unlocked tiers in the order they were recorded: achievement id → unlock time (ms).
  std::vector<std::pair<QString, qint64>> achievements;
  int mindMapCount = 0;
  int flashcardCount = 0;
  int subjectCount = 0;
  int notesCount = 0;
  int flowSessions = 0;
  qint64 serverXp = -1;
  QString serverLeague;
  std::optional<QString> updatedAt;

  bool hasAchievement(const QString& id) const;
  std::optional<qint64> achievementTime(const QString& id) const;
};

// The user's study archive: immutable; every figure that does not depend on the day is
// derived once when the record is made, those that do take the day as an argument.
class StudyArchiveData {
 public:
  StudyArchiveData();
  explicit StudyArchiveData(StudyArchiveFields fields);

  const StudyArchiveFields& stored() const { return fields_; }

  // Reads a decoded JSON object; throws std::invalid_argument when a number field holds
  // another type.
  static StudyArchiveData fromJson(const base::Json& json);
  // The stored keys, then the derived ones of `today`, then "updated_at" (`now` when the
  // record has none).
  base::Json toJson(const QDate& today, const base::Timestamp& now) const;
  // The same as the compact text of `toJson`, byte for byte, written without the tree (the
  // form stored at every counted minute).
  QString toJsonText(const QDate& today, const base::Timestamp& now) const;

  // A new record with `change` applied to a copy of the stored fields; the legacy minutes
  // stay as they are and "updated_at" becomes `now`.
  template <class Change>
  StudyArchiveData copyWith(Change&& change, const base::Timestamp& now) const {
    StudyArchiveFields f = fields_;
    change(f);
    f.legacyMinutes = fields_.legacyMinutes;
    f.updatedAt = now.toLocalIso8601();
    return StudyArchiveData(std::move(f));
  }

  // The newer copy's goal and freezes, the union of days, the larger counts and minutes,
  // the earlier unlock times.
  static StudyArchiveData merge(const StudyArchiveData& local, const StudyArchiveData& cloud, const base::Timestamp& now);

  // --- figures of a day
  bool hasCheckedInOn(const QDate& day) const;
  bool isFrozen(const QString& key) const;
  bool isCheckedIn(const QString& key) const;
  int consecutiveDays(const QDate& today) const;
  int minutesOn(const QString& key) const { return fields_.dailyMinutes.value(key, 0); }
  int todayFocusMinutes(const QDate& today) const { return minutesOn(studyDateKey(today)); }
  bool goalMetOn(const QString& key) const;

  // --- figures of the whole record
  int totalCheckinDays() const { return d_->totalCheckinDays; }
  int bestStreak() const { return d_->bestStreak; }
  qint64 totalFocusMinutes() const { return d_->totalFocusMinutes; }
  int goalDays() const { return d_->goalDays; }
  int goalStreak() const { return d_->goalStreak; }
  int perfectWeeks() const { return d_->perfectWeeks; }
  int marathonDays() const { return d_->marathonDays; }
  int weekendDays() const { return d_->weekendDays; }
  int fullMonths() const { return d_->fullMonths; }
  int comebacks() const { return d_->comebacks; }
  qint64 localXp() const { return d_->localXp; }
  qint64 xp() const { return fields_.serverXp >= 0 ? fields_.serverXp : d_->localXp; }

  qint64 metricFor(const QString& categoryId) const;
  int levelFor(const AchievementCategory& category) const;

 private:
  struct Derived {
    std::vector<qint64> streakDays;  // distinct Julian days of check-ins and frozen days, ascending
    std::vector<QString> checkinKeys;  // distinct, sorted
    std::vector<QString> frozenKeys;
    int totalCheckinDays = 0;
    int bestStreak = 0;
    qint64 totalFocusMinutes = 0;
    int goalDays = 0;
    int goalStreak = 0;
    int perfectWeeks = 0;
    int marathonDays = 0;
    int weekendDays = 0;
    int fullMonths = 0;
    int comebacks = 0;
    qint64 localXp = 0;
    int earlyDays = 0;
    int nightDays = 0;
  };
  static std::shared_ptr<const Derived> derive(const StudyArchiveFields& f);
  // The keys of `toJson` after the lists and the minutes, in their order.
  void addShortFields(base::Json& out, const QDate& today, const base::Timestamp& now) const;

  StudyArchiveFields fields_;
  std::shared_ptr<const Derived> d_;
};

}  // namespace hz::review
