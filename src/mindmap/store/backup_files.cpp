/*
 * Does the backup store's disk work with Linux system calls, so that a file appears under its
 * final name only once its bytes are written and flushed. writeTemporary makes the file, and
 * placeWithoutReplacing or replaceFile then renames it, which needs both names on one file system.
 * Failures come back as return values, with the text of errno in `error` where the caller passes
 * one.
 */
#include "mindmap/store/backup_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hz::mindmap::backup_files {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A rename is recorded in the folder, not in the file, so the folder needs its own flush to
// survive a power cut. Failure here is ignored: the rename has already taken effect.
void syncFolder(const QString& folder) {
  const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The added slash keeps "/a/bc" from counting as below "/a/b". A folder is not below itself, and
// both paths must be cleaned first.
bool isBelow(const QString& path, const QString& folder) {
  return path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

// Mode 0700 goes to `root` and the folders under it that are created here; existing ones keep
// their mode, and parents of `root` get the default one. A `folder` outside `root` gives false
// without setting `error`.
bool makeOwnerOnlyFolders(const QString& root, const QString& folder, QString* error) {
  const QString cleanRoot = QDir::cleanPath(root);
  const QString clean = QDir::cleanPath(folder);
  if (!QFileInfo::exists(cleanRoot)) {
    QDir().mkpath(QFileInfo(cleanRoot).absolutePath());
    if (::mkdir(native(cleanRoot).constData(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = errnoText();
      return false;
    }
  }
  if (!isBelow(clean, cleanRoot)) return clean == cleanRoot;
  const QStringList parts = clean.mid(cleanRoot.size() + 1).split(QLatin1Char('/'));
  QString at = cleanRoot;
  for (const QString& part : parts) {
    at += QLatin1Char('/') + part;
    if (::mkdir(native(at).constData(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = errnoText();
      return false;
    }
  }
  return true;
}

// An empty file gives an empty array, not nullopt. readAll() does not report a read error itself,
// hence the check after it.
std::optional<QByteArray> readWholeFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

QString writeTemporary(const QString& folder, const QByteArray& bytes, QString* error) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString path =
        folder + QStringLiteral("/.%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // O_EXCL makes an existing name fail with EEXIST, so another writer's file is never opened;
    // the loop then draws a new random name.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = errnoText();
      return {};
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    // write() may take only part of the bytes, so the pointer and the rest move on by what was
    // taken.
    while (left > 0) {
      const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      data += n;
      left -= n;
    }
    ok = ok && ::fsync(fd) == 0;
    // Read before close() and unlink(), which may change errno.
    if (!ok && error) *error = errnoText();
    ::close(fd);
    if (ok) return path;
    ::unlink(native(path).constData());
    return {};
  }
  if (error) *error = QStringLiteral("no temporary name");
  return {};
}

PlaceResult placeWithoutReplacing(const QString& from, const QString& to, QString* error) {
  const QByteArray f = native(from);
  const QByteArray t = native(to);
  if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) {
    syncFolder(QFileInfo(to).absolutePath());
    return PlaceResult::placed;
  }
  if (errno == EEXIST) return PlaceResult::taken;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // A file system without the flag: a hard link fails the same way when the name is taken.
    if (::link(f.constData(), t.constData()) == 0) {
      ::unlink(f.constData());
      syncFolder(QFileInfo(to).absolutePath());
      return PlaceResult::placed;
    }
    if (errno == EEXIST) return PlaceResult::taken;
  }
  if (error) *error = errnoText();
  return PlaceResult::failed;
}

bool replaceFile(const QString& from, const QString& to, QString* error) {
  if (::rename(native(from).constData(), native(to).constData()) != 0) {
    if (error) *error = errnoText();
    return false;
  }
  syncFolder(QFileInfo(to).absolutePath());
  return true;
}

// Division rounds down for times before 1970 too: revision -1 gives second -1 and 999999
// microseconds, never a negative fraction. With 45007 microseconds, attempt 1 ends in "045007".
QString versionFileName(const QString& safeNode, qint64 revision, int attempt) {
  const qint64 seconds = revision >= 0 ? revision / 1000000 : (revision - 999999) / 1000000;
  const int micros = static_cast<int>(revision - seconds * 1000000);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // `safeNode` is joined outside arg(), so a "%1" in it is not taken for a placeholder.
  QString name = safeNode + QStringLiteral("-%1-%2-%3")
                                .arg(tm.tm_year + 1900, 4, 10, QLatin1Char('0'))
                                .arg(two(tm.tm_mon + 1), two(tm.tm_mday));
  if (attempt >= 1) {
    name += QStringLiteral("-%1-%2-%3-%4%5")
                .arg(two(tm.tm_hour), two(tm.tm_min), two(tm.tm_sec))
                .arg(micros / 1000, 3, 10, QLatin1Char('0'))
                .arg(micros % 1000, 3, 10, QLatin1Char('0'));
  }
  if (attempt >= 2) name += QLatin1Char('-') + QString::number(attempt);
  return name + QStringLiteral(".qmind");
}

// rmdir() refuses a folder with content, so no file can be lost. `scopeFolder` itself is never
// removed, as it is not below itself.
void removeEmptyParents(const QString& folder, const QString& scopeFolder) {
  QString at = QDir::cleanPath(folder);
  const QString stop = QDir::cleanPath(scopeFolder);
  while (isBelow(at, stop)) {
    if (::rmdir(native(at).constData()) != 0) return;  // missing or not empty
    at = QFileInfo(at).absolutePath();
  }
}

// lstat() stamps a link itself, not its target. The change time is included because a program can
// set the modification time back after rewriting a file, but not the change time.
std::optional<FileStamp> stampOf(const QString& path) {
  struct stat st {};
  if (::lstat(native(path).constData(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
                   static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace hz::mindmap::backup_files
