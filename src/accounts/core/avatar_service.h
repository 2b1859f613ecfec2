#pragma once

#include "base/async_scope.h"
#include "base/task.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace hz::net { class BackendClient; class HttpTransport; }
namespace hz::platform { class PreferenceStore; }

namespace hz::accounts {

class AccountScopedDb;

// What a screen shows for an avatar: the built-in default picture, a local file, or a
// network picture (loaded through a disk-cached image loader).
struct AvatarSource {
  enum class Kind { Default, LocalFile, Network };
  Kind kind = Kind::Default;
  QString location;  // file path or URL
};

// The local copy of each account's avatar ("<folder>/avatar_<id>.png"), the image source
// every screen shows, the offline copy of the remote picture, and the avatar upload.
class AvatarService : public QObject {
  Q_OBJECT
 public:
  // `avatarDir` empty: "<application data>/user_avatars".
  AvatarService(platform::PreferenceStore& prefs, net::BackendClient& client, net::HttpTransport& transport,
                const AccountScopedDb& scope, QString avatarDir = {}, QObject* parent = nullptr);

  // The user id cleaned to [A-Za-z0-9_-]; the current account scope when empty.
  QString resolveUserId(const QString& userId) const;
  // The avatar folder, created on first use; none when it cannot be created.
  std::optional<QString> avatarDir();
  // The local file of an id (whether or not it exists).
  std::optional<QString> avatarFilePath(const QString& userId);
  static QString localPathKey(const QString& cleanedId) { return QStringLiteral("localAvatarPath_") + cleanedId; }

  // The source to show, at once: a given local file, the cached local copy, the default
  // for an empty address, the network picture (starting an offline copy), or a local path.
  AvatarSource getAvatarProvider(const QString& address, const QString& localFile = {});
  // The existing, non-empty local copy of an account, if any.
  base::Task<std::optional<QString>> getLocalAvatarFile(QString userId = {});
  // Stores a picture file as the account's local copy; answers the copy, none on failure.
  base::Task<std::optional<QString>> saveLocalAvatar(QString sourceFile, QString userId);
  // Stores picture bytes as the account's local copy; empty bytes store nothing.
  base::Task<std::optional<QString>> saveLocalAvatarBytes(QByteArray bytes, QString userId);
  // Downloads an http(s) avatar once and keeps it as the local copy; one download per id.
  base::Task<> syncRemoteAvatarToLocal(QString address, QString userId);
  // Removes the local copy and its key; errors reach the caller.
  base::Task<> clearLocalAvatar(QString userId);

  // The extension of a picture file allowed for upload (png, jpg, jpeg, webp, gif, lower
  // case); none for any other name.
  static std::optional<QString> uploadExtension(const QString& filePath);
  // Uploads a picture to "avatars/<userId>/<stem>.<ext>" (cache 3600 s, overwrite) and
  // answers its public address; none on any failure (logged "Avatar upload failed: ").
  base::Task<std::optional<QString>> uploadAvatar(QString userId, QString filePath, QString stem, int timeoutMs = 60000);

 Q_SIGNALS:
  // A local avatar file got new content; image caches drop their picture of it.
  void avatarFileChanged(const QString& path);

 private:
  std::optional<QString> cachedFile(const QString& id) const;

  platform::PreferenceStore& prefs_;
  net::BackendClient& client_;
  net::HttpTransport& transport_;
  const AccountScopedDb& scope_;
  QString dir_;
  bool dirReady_ = false;
  QHash<QString, QString> cache_;
  QSet<QString> inFlight_;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::accounts
