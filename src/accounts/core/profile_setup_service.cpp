/*
 * Finishes a new account from the values typed on the setup page. complete checks the input,
 * uploads the picture, sets the password and metadata, writes the profiles row, fills the cache
 * and runs the optional hooks, in that order. A failed password update ends the setup, while a
 * failed row write or starter map is only logged. The avatar address from the upload feeds the
 * metadata, the row, the cache and the result, which is why the upload comes first.
 */
#include "accounts/core/profile_setup_service.h"

#include "accounts/core/account_hooks.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/current_account.h"
#include "base/log.h"
#include "base/time.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

namespace hz::accounts {

namespace {

QString text(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// Stops at the first problem, so the user sees one warning at a time. Password and confirmation
// are compared trimmed, the same form complete sends.
std::optional<QString> ProfileSetupService::checkInput(const ProfileSetupInput& input) {
  const QString password = input.password.trimmed();
  if (input.nickname.trimmed().isEmpty()) return QStringLiteral("请设置您的昵称");
  if (password.isEmpty()) return QStringLiteral("请设置登录密码");
  // Counted after trimming: " 12345 " has 5 characters left and is refused, "123456" passes.
  if (password.size() < 6) return QStringLiteral("登录密码至少需要6位");
  if (password != input.confirm.trimmed()) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

base::Task<ProfileSetupResult> ProfileSetupService::complete(ProfileSetupInput input) {
  if (auto warning = checkInput(input)) co_return ProfileSetupResult{ProfileSetupResult::Kind::Warning, *warning, {}};
  const QString nickname = input.nickname.trimmed();
  const QString password = input.password.trimmed();
  try {
    const auto user = client_.currentUser();
    // Caught by the outer handler below, so a lost session comes back as a Failed result and not
    // as an exception.
    if (!user) throw std::runtime_error("User not logged in");
    const QString userId = user->id;

    std::optional<QString> avatarUrl;
    // An exception from the upload ends the setup before the password is touched, so the user can
    // simply try again.
    if (!input.avatarFile.isEmpty())
      avatarUrl = co_await avatars_.uploadAvatar(userId, input.avatarFile, base::Timestamp::now().toLocalIso8601());

    base::Json metadata{{"nickname", base::toStd(nickname)}};
    // An unchosen gender is left out of the metadata instead of being sent as an empty string.
    if (!input.gender.isEmpty()) metadata["gender"] = base::toStd(input.gender);
    if (avatarUrl) metadata["avatar_url"] = base::toStd(*avatarUrl);
    bool passwordSet = true;
    QString updateError;
    // Password and metadata travel in one request, so one failure covers both. The handler only
    // notes the error; the result is built after it.
    try {
      net::UserAttributes attributes;
      attributes.password = password;
      attributes.data = metadata;
      co_await client_.updateUser(attributes);
    } catch (const std::exception& e) {
      passwordSet = false;
      updateError = text(e);
    }
    if (!passwordSet) {
      // The password is the account's login: without it the user must not be sent on.
      base::logLine(QStringLiteral("Update auth user password/metadata failed: ") + updateError);
      co_return ProfileSetupResult{ProfileSetupResult::Kind::Failed, QStringLiteral("保存资料失败: ") + updateError, {}};
    }

    base::Json row{{"id", base::toStd(userId)},
                   {"email", base::toStd(input.email)},
                   {"nickname", base::toStd(nickname)}};
    if (avatarUrl) row["avatar_url"] = base::toStd(*avatarUrl);
    row["updated_at"] = base::toStd(base::Timestamp::now().toLocalIso8601());
    // The password and the metadata are already saved, so a failure here does not stop the setup.
    // If the account still has no row at the next sign-in, SignInService::routeAfterSignIn leads
    // back to this setup.
    try {
      co_await client_.from(QStringLiteral("profiles")).upsert(row);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("Profiles table upsert: ") + text(e));
    }

    co_await account_.loadUid();

    // Comes before the cache writes, because claiming drops the values of a previous owner.
    cache_.claim(userId);
    prefs_.setString(ProfileCache::keyEmail(), input.email);
    prefs_.setString(ProfileCache::keyNickname(), nickname);
    // Unlike ProfileCache::store, an empty gender removes the key: the user has just chosen none,
    // so an earlier value must not reappear.
    if (input.gender.isEmpty()) prefs_.remove(ProfileCache::keyGender());
    else prefs_.setString(ProfileCache::keyGender(), input.gender);
    if (avatarUrl) prefs_.setString(ProfileCache::keyAvatarUrl(), *avatarUrl);
    platform::setPref(prefs_, platform::prefs::kJustRegistered, true);
    if (avatarUrl && !input.avatarFile.isEmpty()) co_await avatars_.saveLocalAvatar(input.avatarFile, userId);

    // The hook may be unset, which is logged and skipped. An error from it is logged too, as the
    // account is complete without the starter map.
    if (hooks_.injectStarterMindMap) {
      bool injected = true;
      QString injectError;
      try {
        co_await hooks_.injectStarterMindMap(true);
      } catch (const std::exception& e) {
        injected = false;
        injectError = text(e);
      }
      if (!injected) base::logLine(QStringLiteral("[ProfileSetupPage] 自动拉取官方介绍导图异常: ") + injectError);
    } else {
      base::logLine(QStringLiteral("[ProfileSetupPage] 入门导图服务尚未接入，跳过"));
    }
    if (hooks_.clearRecentLists) hooks_.clearRecentLists();

    ProfileSetupResult done;
    // Built from the input and not read back, so the home frame shows these values even if the row
    // write failed. An empty avatar address means unknown.
    done.home = CachedProfile{input.email, nickname, QStringLiteral("Unknown"), avatarUrl.value_or(QString()), input.gender};
    co_return done;
  } catch (const std::exception& e) {
    co_return ProfileSetupResult{ProfileSetupResult::Kind::Failed, QStringLiteral("保存资料失败: ") + text(e), {}};
  }
}

base::Task<> ProfileSetupService::leave() { co_await client_.signOut(); }

}  // namespace hz::accounts
