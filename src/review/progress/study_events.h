#pragma once

#include <QString>

#include <vector>

namespace hz::review {

// What an archive change or a study report gives to celebrate.
struct StudyEvent {
  enum class Kind { StreakExtended, FreezeUsed, FreezeEarned, GoalReached, AchievementUnlocked, LeaguePromoted };
  Kind kind = Kind::StreakExtended;
  int streak = 0;       // StreakExtended, FreezeUsed
  int days = 0;         // FreezeUsed: missed days covered
  int freezes = 0;      // FreezeEarned: freezes held now
  int goalMinutes = 0;  // GoalReached
  QString achievementId;  // AchievementUnlocked
  QString leagueId;       // LeaguePromoted

  static StudyEvent streakExtended(int streak) { return {Kind::StreakExtended, streak}; }
  static StudyEvent freezeUsed(int days, int streak) { return {Kind::FreezeUsed, streak, days}; }
  static StudyEvent freezeEarned(int freezes) { return {Kind::FreezeEarned, 0, 0, freezes}; }
  static StudyEvent goalReached(int minutes) { return {Kind::GoalReached, 0, 0, 0, minutes}; }
  static StudyEvent achievementUnlocked(QString id) { return {Kind::AchievementUnlocked, 0, 0, 0, 0, std::move(id)}; }
  static StudyEvent leaguePromoted(QString id) { return {Kind::LeaguePromoted, 0, 0, 0, 0, {}, std::move(id)}; }
  friend bool operator==(const StudyEvent&, const StudyEvent&) = default;
};

using StudyEvents = std::vector<StudyEvent>;

}  // namespace hz::review
