/*
 * Merges a profile from the auth user record, the `profiles` row and the preference cache, and
 * writes changes back to them. fromSession answers at once from the user record, while load awaits
 * the row and then refreshes the cache. changeAvatar uploads a picture and passes its address
 * through updateProfile, so the avatar is recorded the same way as other fields. Unbinding the
 * phone and linking Apple turn failures into outcomes, whereas load, updateProfile and
 * changeAvatar let exceptions reach the caller.
 */
#include "accounts/core/account_profile_service.h"

#include "accounts/core/avatar_service.h"
#include "accounts/core/phone_rules.h"
#include "accounts/core/profile_cache.h"
#include "base/atomic_file.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "base/time.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace hz::accounts {

namespace {

std::optional<QString> text(const base::Json& obj, const char* key) { return presentText(obj, key); }

std::optional<QString> phoneOf(const net::AuthUser& user) {
  // The record's own number wins; the metadata is consulted only when that number does not
  // normalise.
  if (auto p = phone_rules::normalizePhoneNumber(user.phone)) return p;
  if (auto meta = text(user.userMetadata, "phone")) return phone_rules::normalizePhoneNumber(*meta);
  return std::nullopt;
}

}  // namespace

AccountProfileService::AccountProfileService(net::BackendClient& client, platform::PreferenceStore& prefs,
                                             ProfileCache& cache, AvatarService& avatars, UrlOpener openUrl)
    : client_(client), prefs_(prefs), cache_(cache), avatars_(avatars), openUrl_(std::move(openUrl)) {
  // Calling an empty std::function throws, so the default argument is replaced here and linkApple
  // can pass the opener on without a check.
  if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool AccountProfileService::isAppleLinked(const net::AuthUser& user) {
  return user.providers.contains(QStringLiteral("apple"));
}

bool AccountProfileService::canUnbindPhone(const net::AuthUser& user) {
  // The auth record's own e-mail: a profile row may hold the phone number as "email".
  return !user.email.trimmed().isEmpty() || isAppleLinked(user);
}

std::optional<AccountProfile> AccountProfileService::fromSession() const {
  const auto user = client_.currentUser();
  if (!user) return std::nullopt;
  AccountProfile p;
  p.email = user->email;
  p.nickname = text(user->userMetadata, "nickname");
  p.gender = text(user->userMetadata, "gender");
  p.avatarUrl = text(user->userMetadata, "avatar_url");
  p.appleLinked = isAppleLinked(*user);
  p.phone = phoneOf(*user);
  return p;
}

base::Task<AccountProfile> AccountProfileService::load(AccountProfile current) {
  const auto user = client_.currentUser();
  if (!user) co_return current;
  // The cached keys are shared by all accounts on the device. Unless the cache belongs to this
  // user, `cached` answers nothing, which keeps another account's nickname or avatar out of this
  // profile.
  const bool own = cache_.isOwnedBy(user->id);
  auto cached = [&](const QString& key) { return own ? prefs_.getString(key) : std::nullopt; };
  if (!current.email) current.email = !user->email.isEmpty() ? std::optional<QString>(user->email) : cached(ProfileCache::keyEmail());
  if (!current.nickname) current.nickname = cached(ProfileCache::keyNickname());
  if (!current.gender) current.gender = cached(ProfileCache::keyGender());
  if (!current.avatarUrl) current.avatarUrl = cached(ProfileCache::keyAvatarUrl());

  const auto row = co_await client_.from(QStringLiteral("profiles")).select().eq(QStringLiteral("id"), user->id).maybeSingle();
  const base::Json r = row ? *row : base::Json::object();
  const base::Json& meta = user->userMetadata;
  // The first source with a value wins: row, then metadata, then cache. If the row has no
  // nickname, the metadata says "Sky" and the cache says "Sea", the result is "Sky". Without a row
  // `r` is an empty object, so the search starts at the metadata.
  auto pick = [&](const char* column, const char* metaKey, const QString& key) -> std::optional<QString> {
    if (auto v = text(r, column)) return v;
    if (auto v = text(meta, metaKey)) return v;
    return cached(key);
  };
  AccountProfile p;
  // Here the auth record comes before the row, the reverse of `pick`, because it holds the address
  // the account signs in with.
  p.email = !user->email.isEmpty() ? std::optional<QString>(user->email) : text(r, "email");
  if (!p.email) p.email = cached(ProfileCache::keyEmail());
  p.nickname = pick("nickname", "nickname", ProfileCache::keyNickname());
  p.gender = pick("gender", "gender", ProfileCache::keyGender());
  p.avatarUrl = pick("avatar_url", "avatar_url", ProfileCache::keyAvatarUrl());
  p.appleLinked = isAppleLinked(*user);
  if (row && row->contains("phone")) {
    // The row decides, also when it holds no number.
    p.phone = text(r, "phone") ? phone_rules::normalizePhoneNumber(*text(r, "phone")) : std::nullopt;
  } else {
    // Reached when there is no row or the row lacks the phone column.
    p.phone = phoneOf(*user);
  }
  // The user may have signed out or switched accounts while the row was awaited. The result is
  // still returned, but it is cached only if the same user is signed in; otherwise it would
  // overwrite the next account's values. A field without a value leaves its cached key as it was.
  if (client_.currentUserId() == user->id) {
    cache_.claim(user->id);
    if (p.email) prefs_.setString(ProfileCache::keyEmail(), *p.email);
    if (p.nickname) prefs_.setString(ProfileCache::keyNickname(), *p.nickname);
    if (p.gender) prefs_.setString(ProfileCache::keyGender(), *p.gender);
    if (p.avatarUrl) prefs_.setString(ProfileCache::keyAvatarUrl(), *p.avatarUrl);
  }
  co_return p;
}

base::Task<> AccountProfileService::updateProfile(base::Json changes) {
  const auto user = client_.currentUser();
  if (!user) co_return;
  net::UserAttributes attributes;
  attributes.data = changes;
  // The user record goes first and takes all the changes, gender included. If this call throws,
  // neither the row nor the cache has been touched.
  co_await client_.updateUser(attributes);
  base::Json row = changes;
  // The row gets everything but gender, so a change of gender alone leaves `row` empty and the
  // table is not contacted.
  row.erase("gender");
  if (!row.empty()) {
    const base::Json updated = co_await client_.from(QStringLiteral("profiles")).eq(QStringLiteral("id"), user->id).update(row);
    // No row yet: the account's row is created with these values.
    if (!updated.is_array() || updated.empty()) {
      row["id"] = base::toStd(user->id);
      co_await client_.from(QStringLiteral("profiles")).upsert(row);
    }
  }
  // Reached only after the backend calls have returned, so a failed change leaves the cache
  // showing the former values.
  cache_.claim(user->id);
  // A null nickname is cached as an empty string, while a null gender removes its key.
  if (changes.contains("nickname"))
    prefs_.setString(ProfileCache::keyNickname(), changes["nickname"].is_null() ? QString() : base::jsonValueText(changes["nickname"]));
  if (changes.contains("gender")) {
    if (changes["gender"].is_null()) prefs_.remove(ProfileCache::keyGender());
    else prefs_.setString(ProfileCache::keyGender(), base::jsonValueText(changes["gender"]));
  }
  if (changes.contains("avatar_url") && !changes["avatar_url"].is_null())
    prefs_.setString(ProfileCache::keyAvatarUrl(), base::jsonValueText(changes["avatar_url"]));
}

base::Task<QString> AccountProfileService::changeAvatar(QString pictureFile) {
  const auto user = client_.currentUser();
  if (!user) throw std::runtime_error("用户未登录");
  const auto ext = AvatarService::uploadExtension(pictureFile);
  if (!ext) throw std::runtime_error("仅支持 png、jpg、jpeg、webp、gif 图片");
  // The picture as the page picks it: within 250 × 250, quality 70.
  QImageReader reader(pictureFile);
  // Must be set before read(). It applies the orientation stored in the file to the pixels; a
  // photo taken sideways would otherwise be re-encoded sideways.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) throw std::runtime_error("无法读取图片: " + reader.errorString().toStdString());
  // Only shrinks, keeping the proportions: 1000 × 500 becomes 250 × 125, and 200 × 100 stays as it
  // is.
  if (image.width() > 250 || image.height() > 250) image = image.scaled(250, 250, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const QString tmpDir = platform::AppPaths::tempDir();
  QDir().mkpath(tmpDir);
  // The time in microseconds keeps the temporary names of successive uploads apart.
  const QString scaled = tmpDir + QStringLiteral("/avatar_upload_%1.%2").arg(base::Timestamp::now().micros()).arg(*ext);
  const QByteArray format = *ext == QLatin1String("jpg") ? QByteArray("jpeg") : ext->toLatin1();
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  // Saving fails for a format Qt has no writer for, such as gif, which it can only read. The
  // buffer is then rewound and emptied, so that the PNG data starts at the first byte with nothing
  // left over from the failed attempt.
  if (!image.save(&buffer, format.constData(), 70)) {
    buffer.seek(0);
    encoded.clear();
    image.save(&buffer, "png");
  }
  base::writeFileAtomic(scaled, encoded);  // owner-only
  // Deletes the temporary file when the coroutine ends, also by an exception. It has to live to
  // the end of the function because saveLocalAvatar still uses the file after the upload.
  struct Remove {
    QString path;
    ~Remove() { QFile::remove(path); }
  } cleanup{scaled};

  const auto url = co_await avatars_.uploadAvatar(user->id, scaled, QString::number(base::Timestamp::now().micros()), 12000);
  // Thrown before updateProfile, so after a failed upload the profile keeps its former picture.
  if (!url) throw std::runtime_error("头像上传失败，请检查网络后重试");
  base::Json change = base::Json::object();
  change["avatar_url"] = base::toStd(*url);
  co_await updateProfile(change);
  // Only a picture the account now has is kept as its local copy.
  co_await avatars_.saveLocalAvatar(scaled, user->id);
  co_return *url;
}

base::Task<ActionOutcome> AccountProfileService::unbindPhone() {
  try {
    const base::Json answer = co_await client_.rpc(QStringLiteral("unbind_phone"));
    // The answer may be an object or an array whose first element is one: [{"success": true}]
    // counts as success and gets the default message. Other shapes become a null value and are
    // reported as a failure.
    const base::Json obj = answer.is_object() ? answer
                           : (answer.is_array() && !answer.empty() && answer[0].is_object()) ? answer[0]
                                                                                              : base::Json();
    const bool success = obj.is_object() && obj.value("success", false) == true;
    QString message = obj.is_object() ? text(obj, "message").value_or(QString()) : QString();
    if (message.isEmpty()) message = success ? QString(QStringLiteral("已成功解绑")) : QString(QStringLiteral("解绑失败"));
    if (!success) co_return ActionOutcome{kit::ToastKind::Error, message, false};
    // The number is already unbound in the backend, so a failed refresh is ignored and the outcome
    // remains a success.
    try {
      co_await client_.refreshSession();
    } catch (...) {
    }
    co_return ActionOutcome{kit::ToastKind::Success, message, true};
  } catch (...) {
    co_return ActionOutcome{kit::ToastKind::Error, QStringLiteral("解绑失败: ") + base::describeException(std::current_exception()), false};
  }
}

base::Task<ActionOutcome> AccountProfileService::linkApple() {
  const auto user = client_.currentUser();
  // An account that is already linked is reported as done without opening the browser.
  if (user && isAppleLinked(*user)) co_return ActionOutcome{kit::ToastKind::Normal, QStringLiteral("已绑定 Apple 账号"), true};
  try {
    co_await client_.linkIdentity(QStringLiteral("apple"), net::BackendClient::callbackUrl(), openUrl_);
    co_return ActionOutcome{kit::ToastKind::Success, QStringLiteral("Apple 账号绑定成功"), true};
  } catch (const net::NetworkError& e) {
    // The browser was closed without an answer: like a cancelled authorisation, nothing to say.
    if (e.message() == QLatin1String("timeout")) co_return ActionOutcome{};
    co_return ActionOutcome{kit::ToastKind::Error, QStringLiteral("发生未知错误: ") + e.message(), false};
  } catch (const net::AuthError& e) {
    if (e.message().contains(QLatin1String("Identity is already linked")))
      co_return ActionOutcome{kit::ToastKind::Error, QStringLiteral("该 Apple 账号已绑定其他用户，请先用其登录并注销原账号"), false};
    // "access_denied" is the OAuth answer when the user declines. Like the timeout above it gives
    // an empty outcome, with no message and `done` false.
    if (e.code() == QLatin1String("link_failed") && e.message().contains(QLatin1String("access_denied")))
      co_return ActionOutcome{};
    co_return ActionOutcome{kit::ToastKind::Error, e.message(), false};
  } catch (...) {
    co_return ActionOutcome{kit::ToastKind::Error, QStringLiteral("发生未知错误: ") + base::describeException(std::current_exception()), false};
  }
}

}  // namespace hz::accounts
