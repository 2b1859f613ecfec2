/*
 * Builds the socket path in layers: a folder that passes the owner-only check, a name that must
 * stay inside it, and on top a name derived from the data folder. A layer that fails returns an
 * empty string, which passes up unchanged. The peer check is separate and works on a descriptor
 * that is already connected.
 */
#include "instance_socket.h"

#include "platform/app_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hz::runner {

bool isOwnerOnlyDir(const QString& path, uid_t owner) {
  if (path.isEmpty()) return false;
  struct stat st {};
  // lstat does not follow a link, so a symlink to a suitable folder fails S_ISDIR below.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  // Mode 0700 passes; 0750 leaves 050 under the mask and fails.
  return S_ISDIR(st.st_mode) && st.st_uid == owner && (st.st_mode & 077) == 0;
}

QString privateRuntimeDir() {
  const uid_t me = ::getuid();
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && isOwnerOnlyDir(runtime, me)) return QDir::cleanPath(runtime);

  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (!QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
  const QString dir = QDir::cleanPath(cache) + QStringLiteral("/hengzhice-run");
  QDir().mkpath(cache);
  const QByteArray native = QFile::encodeName(dir);
  // mkdir with the mode: the folder is never open to others, not even for a moment.
  if (::mkdir(native.constData(), 0700) != 0) {
    // mkdir also fails when an earlier start made the folder; a real folder of this user is then
    // narrowed to 0700.
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me) ::chmod(native.constData(), 0700);
  }
  // This check alone decides, whatever mkdir and chmod returned.
  return isOwnerOnlyDir(dir, me) ? dir : QString();
}

QString instanceSocketPath(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")) return {};
  const QString dir = privateRuntimeDir();
  if (dir.isEmpty()) return {};
  return dir + QLatin1Char('/') + name;
}

QString profileInstanceSocketPath() {
  // Named by the profile's data folder: a runtime folder is the user's, not the profile's.
  const QByteArray data = QFile::encodeName(QDir::cleanPath(platform::AppPaths::dataDir()));
  // Sixteen hex digits keep the path short, as a Linux socket address holds only 108 bytes.
  const QByteArray tag = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16);
  return instanceSocketPath(QStringLiteral("hengzhice-instance-") + QString::fromLatin1(tag));
}

std::optional<uid_t> peerUid(qintptr socketDescriptor) {
  if (socketDescriptor < 0) return std::nullopt;
  struct ucred cred {};
  socklen_t size = sizeof cred;
  if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
    return std::nullopt;
  return cred.uid;
}

bool isTrustedPeer(std::optional<uid_t> peer, uid_t owner) { return peer && *peer == owner; }

}  // namespace hz::runner
