/*
 * Keeps a few profile values in the preference store so that the home frame can open without
 * waiting for the network. An owner id stored beside them decides whether they may be read:
 * startupProfile ignores them for any other user, and both writers call claim first to drop a
 * previous owner's values. refreshInBackground later replaces them from the profiles row, with the
 * user's metadata as a fallback.
 */
#include "accounts/core/profile_cache.h"

#include "base/json.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "platform/preference_store.h"

namespace hz::accounts {

// None for a missing or null field lets callers chain fallbacks with value_or. An empty string
// ends that chain, so "" in the profiles row hides a value in the metadata.
std::optional<QString> presentText(const base::Json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  return base::jsonValueText(*it);
}

// claim removes exactly this list; a cached key left out of it would survive into the next
// account.
QStringList ProfileCache::keys() {
  return {keyEmail(), keyNickname(), keyMajor(), keyGender(), keyAvatarUrl(), keyOwner()};
}

// An empty id owns nothing, even when the stored owner is itself empty. A missing owner equals no
// id.
bool ProfileCache::isOwnedBy(const QString& userId) const {
  return !userId.isEmpty() && prefs_.getString(keyOwner()) == userId;
}

// With owner "a" stored, claim("b") removes all the keys and then writes "b"; a second claim("b")
// returns at once and keeps what was cached since.
void ProfileCache::claim(const QString& userId) {
  if (userId.isEmpty() || isOwnedBy(userId)) return;
  for (const QString& key : keys()) prefs_.remove(key);
  prefs_.setString(keyOwner(), userId);
}

CachedProfile ProfileCache::startupProfile(const net::AuthUser& user) const {
  const base::Json& meta = user.userMetadata;
  const bool own = isOwnedBy(user.id);
  // One ownership test covers every field: for a foreign cache each lookup gives none and the
  // fallbacks below apply.
  auto cached = [&](const QString& key) { return own ? prefs_.getString(key) : std::nullopt; };
  CachedProfile p;
  p.email = cached(keyEmail()).value_or(user.email);
  p.nickname = cached(keyNickname()).value_or(presentText(meta, "nickname").value_or(defaultNickname()));
  p.major = cached(keyMajor()).value_or(defaultMajor());
  p.avatarUrl = cached(keyAvatarUrl()).value_or(presentText(meta, "avatar_url").value_or(QString()));
  p.gender = cached(keyGender()).value_or(presentText(meta, "gender").value_or(QString()));
  return p;
}

base::Task<> ProfileCache::refreshInBackground(QString userId) {
  try {
    const auto row = co_await client_.from(QStringLiteral("profiles")).select().eq(QStringLiteral("id"), userId).maybeSingle();
    if (!row) co_return;
    // Read after the wait, so it may be absent even if the refresh began with a signed-in user;
    // the metadata is then an empty object.
    const auto user = client_.currentUser();
    const base::Json meta = user ? user->userMetadata : base::Json::object();
    const auto gender = presentText(*row, "gender") ? presentText(*row, "gender") : presentText(meta, "gender");
    const auto nickname = presentText(*row, "nickname") ? presentText(*row, "nickname") : presentText(meta, "nickname");
    const auto avatar = presentText(*row, "avatar_url") ? presentText(*row, "avatar_url") : presentText(meta, "avatar_url");
    auto email = presentText(*row, "email");
    // The record's e-mail is used only when the raw user data really holds a string. Otherwise
    // e-mail stays none and is cached as "".
    if (!email && user && user->raw.contains("email") && user->raw["email"].is_string()) email = user->email;
    const auto major = presentText(*row, "major");
    // This test must stay after the last co_await and before claim: with no wait between it and
    // the writes, the values cannot land in another account's cache.
    if (client_.currentUserId() != userId) co_return;  // signed out or switched meanwhile
    claim(userId);
    prefs_.setString(keyEmail(), email.value_or(QString()));
    prefs_.setString(keyNickname(), nickname.value_or(defaultNickname()));
    prefs_.setString(keyMajor(), major.value_or(defaultMajor()));
    // An unknown gender or avatar leaves the cached one in place instead of clearing it.
    if (gender) prefs_.setString(keyGender(), *gender);
    if (avatar) prefs_.setString(keyAvatarUrl(), *avatar);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[SplashPage] 后台刷新 Profile 异常 (无感跳过): ") + QString::fromUtf8(e.what()));
  }
}

void ProfileCache::store(const CachedProfile& profile, const QString& userId) {
  // Must precede the writes, since claiming afterwards would delete them for a new owner.
  claim(userId);
  prefs_.setString(keyEmail(), profile.email);
  prefs_.setString(keyNickname(), profile.nickname);
  prefs_.setString(keyMajor(), profile.major);
  if (!profile.gender.isEmpty()) prefs_.setString(keyGender(), profile.gender);
  if (!profile.avatarUrl.isEmpty()) prefs_.setString(keyAvatarUrl(), profile.avatarUrl);
}

CachedProfile ProfileCache::guestProfile() {
  return CachedProfile{QString(), QStringLiteral("本地体验用户"), defaultMajor(), QString(), QString()};
}

}  // namespace hz::accounts
