/*
 * Keeps one avatar picture per account scope on disk, with an in-memory map from scope to path in
 * front of it, and uploads pictures to the "avatars" bucket. Lookups go from the map to the disk
 * and then to the network; a download ends in the same save method as a picture chosen by the
 * user, which updates file, map, listeners and preference together. Failures to read, save,
 * download or upload are logged and give an empty result, while clearing throws when the file
 * cannot be removed.
 */
#include "accounts/core/avatar_service.h"

#include "accounts/core/account_scope.h"
#include "base/atomic_file.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/backend_data.h"
#include "net/http_transport.h"
#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace hz::accounts {

namespace {

// An empty file counts as missing, so a zero-byte leftover does not hide a picture that could be
// downloaded again.
bool usableFile(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.isFile() && info.size() > 0;
}

}  // namespace

AvatarService::AvatarService(platform::PreferenceStore& prefs, net::BackendClient& client, net::HttpTransport& transport,
                             const AccountScopedDb& scope, QString avatarDir, QObject* parent)
    : QObject(parent), prefs_(prefs), client_(client), transport_(transport), scope_(scope),
      dir_(avatarDir.isEmpty() ? platform::AppPaths::dataDir() + QStringLiteral("/user_avatars") : avatarDir) {}

// Cache keys, file names and preference keys all go through this filter. Filtering twice changes
// nothing, so methods can pass an already resolved id on to avatarFilePath or
// saveLocalAvatarBytes.
QString AvatarService::resolveUserId(const QString& userId) const {
  if (userId.isEmpty()) return scope_.currentScope();
  return AccountScopedDb::scopeFromUserId(userId);
}

// The first folder that can be made is kept for the life of the object; falling back replaces dir_
// itself, so later paths agree with it. When both fail, dirReady_ stays false and the next call
// tries again.
std::optional<QString> AvatarService::avatarDir() {
  if (dirReady_) return dir_;
  if (QDir().mkpath(dir_)) {
    dirReady_ = true;
    return dir_;
  }
  base::logLine(QStringLiteral("[AvatarService] 头像目录不可用: ") + dir_);
  const QString fallback = platform::AppPaths::tempDir() + QStringLiteral("/solvane/user_avatars");
  if (QDir().mkpath(fallback)) {
    dir_ = fallback;
    dirReady_ = true;
    return dir_;
  }
  base::logLine(QStringLiteral("[AvatarService] 备用头像目录初始化异常: ") + fallback);
  return std::nullopt;
}

// The scope "u-1" gives "avatar_u-1.png". The name ends in .png whatever the picture's format,
// since the bytes are stored as they come.
std::optional<QString> AvatarService::avatarFilePath(const QString& userId) {
  const auto dir = avatarDir();
  if (!dir) return std::nullopt;
  return QDir(*dir).filePath(QStringLiteral("avatar_") + resolveUserId(userId) + QStringLiteral(".png"));
}

// The file is checked again on each hit, because it may have been deleted since; a stale entry
// stays in the map until a later insert or clear.
std::optional<QString> AvatarService::cachedFile(const QString& id) const {
  auto it = cache_.constFind(id);
  if (it != cache_.constEnd() && usableFile(*it)) return *it;
  return std::nullopt;
}

// A usable localFile wins, then the cached file, then the address. A cached file therefore hides a
// changed address until the cache is cleared or replaced. The localFile is remembered where it
// lies and is not copied into the avatar folder.
AvatarSource AvatarService::getAvatarProvider(const QString& address, const QString& localFile) {
  const QString scope = scope_.currentScope();
  if (usableFile(localFile)) {
    cache_.insert(scope, localFile);
    return {AvatarSource::Kind::LocalFile, localFile};
  }
  if (const auto cached = cachedFile(scope)) return {AvatarSource::Kind::LocalFile, *cached};
  if (address.isEmpty()) return {};
  if (address.startsWith(QLatin1String("http"))) {
    // The caller shows the network address meanwhile; once the download is saved,
    // avatarFileChanged announces the local file.
    work_.spawn(syncRemoteAvatarToLocal(address, scope));
    return {AvatarSource::Kind::Network, address};
  }
  if (usableFile(address)) {
    cache_.insert(scope, address);
    return {AvatarSource::Kind::LocalFile, address};
  }
  return {};
}

base::Task<std::optional<QString>> AvatarService::getLocalAvatarFile(QString userId) {
  const QString id = resolveUserId(userId);
  if (const auto cached = cachedFile(id)) co_return cached;
  const auto path = avatarFilePath(id);
  if (path && usableFile(*path)) {
    cache_.insert(id, *path);
    co_return path;
  }
  co_return std::nullopt;
}

base::Task<std::optional<QString>> AvatarService::saveLocalAvatar(QString sourceFile, QString userId) {
  QFile f(sourceFile);
  if (!f.open(QIODevice::ReadOnly)) {
    base::logLine(QStringLiteral("[AvatarService] 保存本地头像失败: ") + f.errorString());
    co_return std::nullopt;
  }
  co_return co_await saveLocalAvatarBytes(f.readAll(), userId);
}

base::Task<std::optional<QString>> AvatarService::saveLocalAvatarBytes(QByteArray bytes, QString userId) {
  const QString id = resolveUserId(userId);
  const auto path = avatarFilePath(id);
  if (!path) co_return std::nullopt;
  // Refused before writing, so that an empty answer cannot replace a good picture.
  if (bytes.isEmpty()) co_return std::nullopt;
  QString error;
  if (!base::writeFileAtomic(*path, bytes, &error)) {
    base::logLine(QStringLiteral("[AvatarService] 保存本地头像失败: ") + error);
    co_return std::nullopt;
  }
  // Reached after the atomic write has succeeded, so the map and the listeners do not learn of a
  // half-written file.
  cache_.insert(id, *path);
  Q_EMIT avatarFileChanged(*path);
  prefs_.setString(localPathKey(id), *path);
  base::logLine(QStringLiteral("[AvatarService] 本地头像持久化成功: %1 (%2 字节)").arg(*path).arg(bytes.size()));
  co_return path;
}

// The parameters are taken by value because the coroutine runs on after the caller's strings may
// be gone.
base::Task<> AvatarService::syncRemoteAvatarToLocal(QString address, QString userId) {
  if (!address.startsWith(QLatin1String("http"))) co_return;
  const QString id = resolveUserId(userId);
  if (cachedFile(id)) co_return;
  const auto path = avatarFilePath(id);
  if (path && usableFile(*path)) {
    cache_.insert(id, *path);
    co_return;
  }
  // One download per id at a time: a second call for the same id returns at once, even with a
  // different address.
  if (inFlight_.contains(id)) co_return;
  inFlight_.insert(id);
  QPointer<AvatarService> self(this);
  try {
    net::HttpRequest request;
    request.url = QUrl(address);
    request.timeoutMs = 120000;
    const net::HttpResponse response = co_await transport_.send(request);
    // The service may have been destroyed during the download. The QPointer is null then, and no
    // member may be touched, not even inFlight_.
    if (!self) co_return;
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
    if (response.status == 200 && !response.body.isEmpty()) co_await saveLocalAvatarBytes(response.body, id);
    else throw std::runtime_error(QStringLiteral("HTTP %1").arg(response.status).toStdString());
  } catch (const std::exception& e) {
    if (self) base::logLine(QStringLiteral("[AvatarService] 下载远程头像持久化失败: ") + QString::fromUtf8(e.what()));
  }
  // Reached after success and after a caught failure, so a failed download can be tried again
  // later.
  if (self) inFlight_.remove(id);
}

// The map entry goes first, so a lookup stops returning the picture even if the file cannot be
// removed. In that case the exception leaves the preference key in place. With no usable folder
// the file step is skipped and the key is still removed.
base::Task<> AvatarService::clearLocalAvatar(QString userId) {
  const QString id = resolveUserId(userId);
  cache_.remove(id);
  if (const auto path = avatarFilePath(id); path && QFile::exists(*path)) {
    QFile f(*path);
    if (!f.remove()) throw std::runtime_error(f.errorString().toStdString());
  }
  prefs_.remove(localPathKey(id));
  base::logLine(QStringLiteral("[AvatarService] 本地头像已清除: ") + id);
  co_return;
}

// The folder part is cut off first, so "/a.b/photo" has no extension. "Me.Photo.JPG" gives "jpg";
// "photo." has an empty extension and is refused.
std::optional<QString> AvatarService::uploadExtension(const QString& filePath) {
  const QString name = QFileInfo(filePath).fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return std::nullopt;
  const QString ext = name.mid(dot + 1).toLower();
  static const QStringList allowed = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("webp"), QStringLiteral("gif")};
  if (!allowed.contains(ext)) return std::nullopt;
  return ext;
}

base::Task<std::optional<QString>> AvatarService::uploadAvatar(QString userId, QString filePath, QString stem,
                                                               int timeoutMs) {
  try {
    const auto ext = uploadExtension(filePath);
    if (!ext) throw std::runtime_error("unsupported picture type: " + QFileInfo(filePath).fileName().toStdString());
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    // The user id goes in unfiltered here, unlike in local file names: "u1", "face" and a PNG file
    // give "u1/face.png".
    const QString objectPath = userId + QLatin1Char('/') + stem + QLatin1Char('.') + *ext;
    net::FileOptions options;
    options.contentType = QStringLiteral("image/") + *ext;
    options.cacheControl = QStringLiteral("3600");
    // Uploading again under the same stem and extension replaces the earlier object instead of
    // failing.
    options.upsert = true;
    options.timeoutMs = timeoutMs;
    const net::StorageBucket bucket = client_.storage(QStringLiteral("avatars"));
    co_await bucket.upload(objectPath, bytes, options);
    co_return bucket.getPublicUrl(objectPath);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Avatar upload failed: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}

}  // namespace hz::accounts

#include "moc_avatar_service.cpp"
