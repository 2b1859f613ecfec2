#pragma once

#include "base/json_fwd.h"
#include "base/task.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hz::net {
class BackendClient;
struct AuthUser;
}
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

// The profile values the home frame is opened with. Empty avatarUrl/gender mean unknown.
struct CachedProfile {
  QString email;
  QString nickname;
  QString major;
  QString avatarUrl;
  QString gender;
};

// The profile cache in the preference store (userEmail, userNickname, userMajor,
// userGender, userAvatarUrl), written before the home frame opens and read by the splash.
// The values belong to one user id (userProfileOwner): values of another account, or of
// nobody known, are never shown as this account's.
class ProfileCache {
 public:
  static QString keyEmail() { return QStringLiteral("userEmail"); }
  static QString keyNickname() { return QStringLiteral("userNickname"); }
  static QString keyMajor() { return QStringLiteral("userMajor"); }
  static QString keyGender() { return QStringLiteral("userGender"); }
  static QString keyAvatarUrl() { return QStringLiteral("userAvatarUrl"); }
  static QString keyOwner() { return QStringLiteral("userProfileOwner"); }
  // Every key of the cache, the owner's included.
  static QStringList keys();
  static QString defaultMajor() { return QStringLiteral("医科"); }
  static QString defaultNickname() { return QStringLiteral("User"); }

  ProfileCache(platform::PreferenceStore& prefs, net::BackendClient& client) : prefs_(prefs), client_(client) {}

  // The splash's values for a signed-in user: each cached key when the cache is this
  // user's, else the user's record, else the default ("User", "医科", empty).
  CachedProfile startupProfile(const net::AuthUser& user) const;
  // Whether the cached values are this user's.
  bool isOwnedBy(const QString& userId) const;
  // Makes the cache this user's before a write: another owner's values are dropped first.
  void claim(const QString& userId);
  // Re-reads the profile row in the background and caches it; a missing row changes
  // nothing; errors are logged only.
  base::Task<> refreshInBackground(QString userId);
  // Stores the keys after a sign-in: e-mail, nickname and major always, gender and avatar
  // only when known.
  void store(const CachedProfile& profile, const QString& userId);
  // The guest's profile: no e-mail, "本地体验用户", "医科".
  static CachedProfile guestProfile();

 private:
  platform::PreferenceStore& prefs_;
  net::BackendClient& client_;
};

// A JSON field as text when present and not null ("" counts as present).
std::optional<QString> presentText(const base::Json& obj, const char* key);

}  // namespace hz::accounts
