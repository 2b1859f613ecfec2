#pragma once

#include "accounts/core/profile_cache.h"
#include "base/task.h"

#include <QString>

#include <optional>

namespace hz::net { class BackendClient; }
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

class AccountHooks;
class AvatarService;
class CurrentAccount;

struct ProfileSetupInput {
  QString email;       // the page's argument: e-mail, or the phone number as typed
  QString nickname;
  QString password;
  QString confirm;
  QString gender;      // "男", "女" or empty (none chosen)
  QString avatarFile;  // the cropped picture, or empty
};

struct ProfileSetupResult {
  enum class Kind { Warning, Failed, Done };
  Kind kind = Kind::Done;
  QString message;       // Warning: the warning toast; Failed: the error toast
  CachedProfile home;    // Done: what the home frame opens with (as a new user)
};

// Completing an account: password and metadata, the profile row, the avatar, the cached
// keys, the starter map; then the home frame. The user is never told "done" when the
// password could not be set.
class ProfileSetupService {
 public:
  ProfileSetupService(net::BackendClient& client, platform::PreferenceStore& prefs, ProfileCache& cache,
                      AvatarService& avatars, CurrentAccount& account, AccountHooks& hooks)
      : client_(client), prefs_(prefs), cache_(cache), avatars_(avatars), account_(account), hooks_(hooks) {}

  // The warning for the inputs, in the page's order, or none.
  static std::optional<QString> checkInput(const ProfileSetupInput& input);
  // Runs the whole setup; never throws.
  base::Task<ProfileSetupResult> complete(ProfileSetupInput input);
  // Going back: signs out (the page then opens the login page).
  base::Task<> leave();

 private:
  net::BackendClient& client_;
  platform::PreferenceStore& prefs_;
  ProfileCache& cache_;
  AvatarService& avatars_;
  CurrentAccount& account_;
  AccountHooks& hooks_;
};

}  // namespace hz::accounts
