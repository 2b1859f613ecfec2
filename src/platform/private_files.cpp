#include "platform/private_files.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hz::platform {

QString ensurePrivateDir(const QString& dir) {
  QDir().mkpath(dir);
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  return dir;
}

bool ensurePrivateFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  // O_CREAT with the mode: no moment exists in which the file is readable by others.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  ::close(fd);
  return true;
}

}  // namespace hz::platform
