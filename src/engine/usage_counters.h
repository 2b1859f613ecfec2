#pragma once

#include <QDate>

#include <chrono>

namespace hz::platform { class PreferenceStore; }

namespace hz::engine {

// Counters of use kept by every main window: consecutive days of use and foreground minutes.
namespace usage {

inline constexpr const char* kLastOpenDate = "lastOpenDate";
inline constexpr const char* kConsecutiveDays = "consecutiveDays";
inline constexpr const char* kTotalStudyTimeMinutes = "totalStudyTimeMinutes";

// Updates `consecutiveDays` and `lastOpenDate` for a start on `today`.
void checkConsecutiveDays(platform::PreferenceStore& prefs, const QDate& today);

// Adds the whole minutes of a foreground interval to `totalStudyTimeMinutes`.
void addStudyTime(platform::PreferenceStore& prefs, std::chrono::microseconds interval);

}  // namespace usage
}  // namespace hz::engine
