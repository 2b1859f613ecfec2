/*
 * Reads a version record from JSON and decides whether it offers an update, demands one or was put
 * off a short while ago. A missing or null field keeps the default of AppVersionInfo, so a partial
 * record is still usable. The dismissal functions share two preference keys, which belong together
 * as one pair.
 */
#include "update/core/app_version_info.h"

#include "base/json.h"
#include "platform/preference_store.h"
#include "update/core/update_versions.h"

namespace hz::update {

base::Json AppVersionInfo::withPlatformOverride(const base::Json& record) {
  if (!record.is_object()) return record;
  const auto overrides = record.find("platformOverrides");
  if (overrides == record.end() || !overrides->is_object()) return record;
  const auto mine = overrides->find(kPlatformKey);
  if (mine == overrides->end() || !mine->is_object()) return record;
  base::Json out = record;
  // The merge is shallow, and null replaces too: with title "A" at the top and a null title in the
  // platform's member, fromJson sees null and uses its default title, not "A".
  for (auto it = mine->begin(); it != mine->end(); ++it) out[it.key()] = it.value();
  return out;
}

AppVersionInfo AppVersionInfo::fromJson(const base::Json& record) {
  const base::Json json = withPlatformOverride(record);
  AppVersionInfo info;
  if (!json.is_object()) return info;
  const auto text = [&json](const char* key) -> std::optional<QString> {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    return base::jsonValueText(*it);
  };
  if (auto v = text("latestVersion")) info.latestVersion = *v;
  if (auto v = text("latestBuild")) info.latestBuild = parseBuildNumber(*v);
  if (auto v = text("minSupportedVersion")) info.minSupportedVersion = *v;
  if (auto v = text("title")) info.title = *v;
  if (auto v = text("releaseNotes")) info.releaseNotes = *v;
  // Only a JSON boolean counts; the text "true" or the number 1 leaves the update optional.
  const auto force = json.find("isForce");
  info.isForce = force != json.end() && force->is_boolean() && force->get<bool>();
  info.publishDate = text("publishDate");
  return info;
}

bool hasNewVersion(const AppVersionInfo& info, const RunningVersion& running) {
  // The build only breaks a tie: for a running 1.4.0 build 3, 1.4.0 build 4 is new and 1.3.9 build
  // 99 is not.
  const int c = compareSemVer(info.latestVersion, running.version);
  return c == 1 || (c == 0 && info.latestBuild > parseBuildNumber(running.build));
}

bool isForceUpdate(const AppVersionInfo& info, const RunningVersion& running) {
  // The flag decides alone, even when the record's version is no newer than the running one.
  if (info.isForce) return true;
  return compareSemVer(running.version, info.minSupportedVersion) == -1;
}

void recordDismissal(platform::PreferenceStore& prefs, const AppVersionInfo& info, qint64 nowMs) {
  // One dismissal is kept; putting off another version overwrites it.
  prefs.setInt(kDismissTimeKey, nowMs);
  prefs.setString(kDismissVersionKey, info.latestVersion);
}

bool isDismissedRecently(const platform::PreferenceStore& prefs, const AppVersionInfo& info, qint64 nowMs) {
  const qint64 at = prefs.getInt(kDismissTimeKey).value_or(0);
  const QString version = prefs.getString(kDismissVersionKey).value_or(QString());
  // The limit is exclusive: after exactly 86400000 ms the version is offered again, and a
  // different version is never held back.
  return version == info.latestVersion && nowMs - at < kDismissQuietMs;
}

}  // namespace hz::update
