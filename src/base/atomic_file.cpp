/*
 * Replaces, appends to and empties files. An atomic write fills a temporary file, flushes it and
 * renames it over the target, so a reader finds either the old content or the new; appending and
 * truncating work on the file itself. Failures come back as false, except in writeGeneratedFile(),
 * which throws.
 */
#include "base/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace hz::base {

namespace {

// write() may take fewer bytes than asked: if it accepts 4 of 10, the loop goes on with the other
// 6. An interruption by a signal is retried.
bool writeAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// Every file the application writes is its owner's alone: created so, and narrowed when an
// earlier version left it open to others (O_CREAT's mode does not touch an existing file).
int openOwnerOnly(const QByteArray& path, int flags) {
  const int fd = ::open(path.constData(), flags | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::fchmod(fd, 0600);
  return fd;
}

}  // namespace

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error,
                     const AtomicWriteOptions& options) {
  // The temporary sits beside the target because rename() cannot cross file systems.
  const QString tmp = path + options.tmpSuffix;
  const QByteArray tmpName = QFile::encodeName(tmp);
  const int fd = openOwnerOnly(tmpName, O_WRONLY | O_TRUNC);
  if (fd < 0) {
    setError(error, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  // Flushed before the rename, so that after a crash the target name does not lead to half-written
  // data.
  const bool ok = writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
  // Kept because close() and unlink() may overwrite errno.
  const int savedErrno = errno;
  ::close(fd);
  if (!ok) {
    setError(error, QString::fromLocal8Bit(std::strerror(savedErrno)));
    ::unlink(tmpName.constData());
    return false;
  }
  // When the hook returns false, the temporary stays on disk and the target is untouched.
  if (options.beforeRename && !options.beforeRename()) {
    setError(error, QStringLiteral("interrupted before rename"));
    return false;
  }
  if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
    setError(error, QString::fromLocal8Bit(std::strerror(errno)));
    ::unlink(tmpName.constData());
    return false;
  }
  // Make the rename itself durable.
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool writeTextFileAtomic(const QString& path, const QString& text, QString* error) {
  return writeFileAtomic(path, text.toUtf8(), error);
}

// A single write() with O_APPEND puts the block at the current end of the file. A short write
// returns false, and the part already written stays.
bool appendWholeBlock(const QString& path, const QByteArray& block) {
  const int fd = openOwnerOnly(QFile::encodeName(path), O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
  ::close(fd);
  return n == block.size();
}

bool truncateFile(const QString& path) {
  const int fd = openOwnerOnly(QFile::encodeName(path), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void writeGeneratedFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  // QSaveFile replaces the target only in commit(), so a failed write leaves the former file.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace hz::base
