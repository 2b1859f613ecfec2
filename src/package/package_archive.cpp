/*
 * Unpacks an archive with libarchive, one entry at a time. extractPackage() opens the file and
 * lends its descriptor to extractPackageFrom(), which cleans each name, has makeParents() create
 * the folders above it and then makes a folder, link or file by the entry's type. The first
 * failure ends the run with a log text and, if asked for, a kind. What was unpacked before it
 * stays in the destination, so clearing that is left to the caller.
 */
#include "package/package_archive.h"

#include <QFile>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace hz::package {

namespace {

// Call it straight after the system call that failed, since errno is read here and a later call
// may change it.
QString systemError(const QString& what) { return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)); }

// Creates the folders of `relative` below `root` one by one; each one that exists must be
// a real folder, never a link, so nothing is ever written outside through one.
std::optional<QString> makeParents(const QString& root, const QStringList& parts) {
  QString path = root;
  for (const QString& part : parts) {
    path += QLatin1Char('/') + part;
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    // lstat() describes a link itself and not what it points to, so a link to a folder is refused
    // here as well.
    if (::lstat(p.constData(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return QStringLiteral("entry below a non-folder: ") + path;
      continue;
    }
    // mkdir() is tried only for a name that does not exist; another lstat() error is reported as
    // it stands.
    if (errno != ENOENT || ::mkdir(p.constData(), 0755) != 0) return systemError(path);
  }
  return std::nullopt;
}

}  // namespace

// "./lib//a.so" becomes "lib/a.so", while "a/../b" is refused outright instead of being resolved.
// "./" alone leaves no parts and gives nothing.
std::optional<QString> cleanEntryName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return std::nullopt;
  QStringList parts;
  for (const QString& part : name.split(QLatin1Char('/'))) {
    if (part.isEmpty() || part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) return std::nullopt;
    parts << part;
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QLatin1Char('/'));
}

// Judges the text alone, so the target need not exist yet. "libx.so.1" passes; "sub/../x" fails
// even though it would stay inside.
bool isContainedLinkTarget(const QString& target) {
  if (target.isEmpty() || target.startsWith(QLatin1Char('/'))) return false;
  for (const QString& part : target.split(QLatin1Char('/')))
    if (part == QLatin1String("..")) return false;
  return true;
}

std::optional<QString> extractPackage(const QString& archivePath, const QString& dest, const ExtractLimits& limits,
                                      ExtractFailure* why) {
  const int fd = ::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = ExtractFailure{ExtractFailure::Kind::unreadable, {}};
    return QStringLiteral("cannot open the archive: ") + QString::fromLocal8Bit(std::strerror(errno));
  }
  // The descriptor is closed here because libarchive leaves one handed to archive_read_open_fd()
  // open.
  std::optional<QString> result = extractPackageFrom(fd, dest, limits, why);
  ::close(fd);
  return result;
}

std::optional<QString> extractPackageFrom(int descriptor, const QString& dest, const ExtractLimits& limits,
                                          ExtractFailure* why) {
  using Kind = ExtractFailure::Kind;
  // Fills `why` and gives the log text in one step, so the two are set together on each failing
  // path.
  const auto fail = [why](Kind kind, const QString& entry, QString text) -> std::optional<QString> {
    if (why) *why = ExtractFailure{kind, entry};
    return text;
  };
  std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), &archive_read_free);
  // Other formats and filters are not enabled, so libarchive does not recognise them.
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_zip(a.get());
  if (archive_read_open_fd(a.get(), descriptor, 64 * 1024) != ARCHIVE_OK)
    return fail(Kind::unreadable, {}, QStringLiteral("cannot open the archive: ") + QString::fromUtf8(archive_error_string(a.get())));

  qint64 entries = 0;
  qint64 total = 0;
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // A warning still leaves a usable entry, so the loop goes on with it.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
      return fail(Kind::damaged, {}, QStringLiteral("damaged archive: ") + QString::fromUtf8(archive_error_string(a.get())));
    // Folders and links count too. With a limit of 20000 the 20001st entry fails before anything
    // is made for it.
    if (++entries > limits.maxEntries) return fail(Kind::tooLarge, {}, QStringLiteral("too many entries"));

    const char* rawName = archive_entry_pathname_utf8(entry);
    // The raw bytes are the fallback when no UTF-8 form is available. An entry with no name at all
    // becomes an empty one, which cleanEntryName() refuses.
    if (!rawName) rawName = archive_entry_pathname(entry);
    const QString name = rawName ? QString::fromUtf8(rawName) : QString();
    const auto clean = cleanEntryName(name);
    if (!clean) return fail(Kind::unsafeName, name, QStringLiteral("unsafe entry name: ") + name);
    // A hard link is marked by this field and not by a file type of its own, so the switch below
    // could not tell it apart.
    if (archive_entry_hardlink(entry)) return fail(Kind::notAllowed, name, QStringLiteral("hard link: ") + name);

    QStringList parents = clean->split(QLatin1Char('/'));
    // "lib/x/a.so" leaves "lib" and "x" to create; a name without a slash leaves nothing.
    parents.removeLast();
    if (auto error = makeParents(dest, parents)) return fail(Kind::notAllowed, name, *error);
    const QString target = dest + QLatin1Char('/') + *clean;
    const QByteArray t = QFile::encodeName(target);

    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR: {
        struct stat st {};
        // A folder that is already there is fine: an earlier entry below it may have had it
        // created as a parent.
        if (::lstat(t.constData(), &st) == 0) {
          if (!S_ISDIR(st.st_mode)) return fail(Kind::notAllowed, name, QStringLiteral("folder over another entry: ") + name);
        } else if (::mkdir(t.constData(), 0755) != 0) {
          return fail(Kind::notWritten, name, systemError(target));
        }
        break;
      }
      case AE_IFLNK: {
        if (!limits.allowLinks) return fail(Kind::notAllowed, name, QStringLiteral("link: ") + name);
        const char* linkTarget = archive_entry_symlink_utf8(entry);
        if (!linkTarget) linkTarget = archive_entry_symlink(entry);
        const QString to = linkTarget ? QString::fromUtf8(linkTarget) : QString();
        if (!isContainedLinkTarget(to))
          return fail(Kind::notAllowed, name, QStringLiteral("link leaving the folder: ") + name + QStringLiteral(" -> ") + to);
        // symlink() fails when the name is taken, so an earlier entry is not replaced.
        if (::symlink(QFile::encodeName(to).constData(), t.constData()) != 0) return fail(Kind::notWritten, name, systemError(target));
        break;
      }
      case AE_IFREG: {
        // An early refusal by the declared size. An entry may declare none, so the loop below
        // counts the real bytes as well.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits.maxEntryBytes)
          return fail(Kind::tooLarge, name, QStringLiteral("entry too large: ") + name);
        // Owner read and write always; execute bits as packed; never set-id bits.
        const mode_t mode = (archive_entry_perm(entry) & 0755) | 0600;
        // Packed 04755 opens as 0755 and 0444 as 0644, before the umask. O_EXCL refuses a name
        // that an earlier entry already took.
        const int fd = ::open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return fail(errno == EEXIST || errno == ELOOP ? Kind::notAllowed : Kind::notWritten, name, systemError(target));
        qint64 written = 0;
        std::optional<QString> error;
        Kind errorKind = Kind::notWritten;
        for (;;) {
          const la_ssize_t n = archive_read_data(a.get(), buffer.data(), static_cast<size_t>(buffer.size()));
          if (n == 0) break;
          if (n < 0) {
            error = QStringLiteral("damaged entry: ") + name;
            errorKind = Kind::damaged;
            break;
          }
          written += n;
          total += n;
          // Checked before the block is written, so the files never grow past the limits. `total`
          // runs on across entries.
          if (written > limits.maxEntryBytes || total > limits.maxTotalBytes) {
            error = QStringLiteral("package too large");
            errorKind = Kind::tooLarge;
            break;
          }
          // write() may take less than asked: if 40000 of 65536 bytes go through, the next round
          // starts at 40000 with 25536 left.
          for (la_ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(fd, buffer.constData() + off, static_cast<size_t>(n - off));
            if (w < 0) {
              if (errno == EINTR) continue;
              error = systemError(target);
              break;
            }
            off += w;
          }
          // The break above left just the write loop; this one leaves the read loop, so the file
          // is still closed below.
          if (error) break;
        }
        // close() can report a late write error. It counts only if nothing failed earlier, so the
        // first cause is kept.
        if (::close(fd) != 0 && !error) error = systemError(target);
        if (error) return fail(errorKind, name, *error);
        break;
      }
      default:
        return fail(Kind::notAllowed, name, QStringLiteral("special file: ") + name);
    }
  }
  return std::nullopt;
}

}  // namespace hz::package
