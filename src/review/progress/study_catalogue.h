#pragma once

#include <QRgb>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace hz::review {

// One league of the ladder the user climbs by XP.
struct StudyLeague {
  QString id;
  QString name;
  int minXp = 0;
  QRgb color = 0;
  QRgb darkColor = 0;
};

// One of the five tiers of every achievement category (1 to 5).
struct AchievementTier {
  QString name;
  QRgb color = 0;
  QRgb darkColor = 0;
};

// One achievement category with its five ascending thresholds (tiers 1 to 5).
struct AchievementCategory {
  QString id;
  QString title;
  QString unit;
  QString description;
  QString icon;  // the Material icon's name
  std::array<int, 5> thresholds{};

  // "<id>_<tier>".
  QString achievementId(int tier) const;
};

// The fixed tables, in display order.
std::span<const StudyLeague> studyLeagues();
std::span<const AchievementTier> achievementTiers();
std::span<const AchievementCategory> achievementCategories();
inline constexpr int kAchievementCount = 90;

// The league of that id; bronze when none has it.
const StudyLeague& leagueById(const QString& id);
// The highest league whose minimum the XP reaches; bronze below 0.
const StudyLeague& leagueForXp(qint64 xp);
// The first league above the XP; none from 14000 on.
const StudyLeague* nextLeagueForXp(qint64 xp);
// The position of a league in the table; -1 when the id is unknown.
int leagueIndex(const QString& id);
// Tier 1 to 5.
const AchievementTier& tierAt(int tier);
const AchievementCategory* categoryById(const QString& id);

struct ParsedAchievement {
  const AchievementCategory* category = nullptr;
  int tier = 0;
};
// "goal_streak_3" → (goal_streak, 3); none for an unknown category or a tier outside 1 to 5.
std::optional<ParsedAchievement> parseAchievement(const QString& id);

}  // namespace hz::review
