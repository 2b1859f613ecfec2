#pragma once

#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace hz::net {
class BackendClient;
struct AuthUser;
}  // namespace hz::net
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

class AvatarService;
class ProfileCache;

// What the account page shows of the account.
struct AccountProfile {
  std::optional<QString> email;
  std::optional<QString> nickname;
  std::optional<QString> gender;
  std::optional<QString> avatarUrl;
  std::optional<QString> phone;  // normalised
  bool appleLinked = false;
};

// A toast and whether the action did what it was asked.
struct ActionOutcome {
  kit::ToastKind kind = kit::ToastKind::Normal;
  QString message;
  bool done = false;
};

// The account page's operations on the profile, free of UI: merging the three sources,
// changing fields everywhere they live, the avatar, unbinding the phone, linking Apple.
// A change the backend did not take is reported, never shown as done.
class AccountProfileService {
 public:
  using UrlOpener = std::function<bool(const QUrl&)>;

  AccountProfileService(net::BackendClient& client, platform::PreferenceStore& prefs, ProfileCache& cache,
                        AvatarService& avatars, UrlOpener openUrl = {});

  // What the signed-in user record holds, at once; none without a login.
  std::optional<AccountProfile> fromSession() const;
  // Merges the `profiles` row and the cached keys into `current` and caches the result.
  // Throws on a failed read (the caller keeps what it had).
  base::Task<AccountProfile> load(AccountProfile current);

  // Changes fields among "nickname", "gender", "avatar_url" in the user record, the
  // `profiles` row (not gender) and the cache. Throws when the backend did not take it;
  // the cache is then unchanged.
  base::Task<> updateProfile(base::Json changes);
  // Uploads a picture (scaled to fit 250 × 250) as the avatar, records its address and keeps
  // the local copy. Throws with the reason when the picture could not be uploaded.
  base::Task<QString> changeAvatar(QString pictureFile);

  // Unbinding is allowed only while the account keeps another way in: a login e-mail of the
  // auth record itself, or a linked Apple ID.
  static bool canUnbindPhone(const net::AuthUser& user);
  // Calls `unbind_phone`: the toast of its answer.
  base::Task<ActionOutcome> unbindPhone();
  // Links an Apple ID through the provider's page in the browser. Never throws; a cancelled
  // or abandoned link answers no message.
  base::Task<ActionOutcome> linkApple();

  static bool isAppleLinked(const net::AuthUser& user);

 private:
  net::BackendClient& client_;
  platform::PreferenceStore& prefs_;
  ProfileCache& cache_;
  AvatarService& avatars_;
  UrlOpener openUrl_;
};

}  // namespace hz::accounts
