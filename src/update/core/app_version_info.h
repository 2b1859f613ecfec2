#pragma once

#include "base/json_fwd.h"

#include <QString>

#include <optional>

namespace hz::platform { class PreferenceStore; }

namespace hz::update {

// The member of `platformOverrides` this platform reads.
inline constexpr const char* kPlatformKey = "linux";

// The published version record, read with its defaults.
struct AppVersionInfo {
  QString latestVersion = QStringLiteral("1.2.0");
  qint64 latestBuild = 0;
  QString minSupportedVersion = QStringLiteral("1.0.0");
  QString title = QStringLiteral("发现新版本");
  QString releaseNotes = QStringLiteral("体验与性能全面提升，欢迎更新。");
  bool isForce = false;
  std::optional<QString> publishDate;

  // The record with this platform's overrides laid over its top level.
  static base::Json withPlatformOverride(const base::Json& record);
  // Reads a record (overrides first); values are taken as text, `isForce` only as true.
  static AppVersionInfo fromJson(const base::Json& record);
};

// The running application's version and build number.
struct RunningVersion {
  QString version;
  QString build;
};

// A newer version, or the same version with a higher build.
bool hasNewVersion(const AppVersionInfo& info, const RunningVersion& running);
// Mandatory: `isForce`, or the running version is below the oldest supported one.
bool isForceUpdate(const AppVersionInfo& info, const RunningVersion& running);

// What the user's "later" on the update dialog left in the preference store.
inline const QString kDismissTimeKey = QStringLiteral("app_update_dismiss_time");
inline const QString kDismissVersionKey = QStringLiteral("app_update_dismiss_version");
inline constexpr qint64 kDismissQuietMs = 86400000;

// Records the dismissal of `info` at `nowMs`.
void recordDismissal(platform::PreferenceStore& prefs, const AppVersionInfo& info, qint64 nowMs);
// The silent check stays quiet for a version dismissed less than 24 hours ago.
bool isDismissedRecently(const platform::PreferenceStore& prefs, const AppVersionInfo& info, qint64 nowMs);

}  // namespace hz::update
