/*
 * Copies a package into a folder of its own and hashes it in the same pass, so the digest
 * describes the bytes that were copied. The object owns folder and descriptor; its destructor
 * releases both, also when take() fails halfway.
 */
#include "package/private_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hz::package {

namespace {

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Closes the source on each way out of take().
struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::unique_ptr<PrivateCopy> PrivateCopy::take(const QString& source, const QString& folder, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return std::unique_ptr<PrivateCopy>();
  };
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return fail(errnoText());
  const Closer closeIn{in};
  struct stat st {};
  // Asks the open descriptor, not the path, so the answer is about the very file that is read
  // below.
  if (::fstat(in, &st) != 0) return fail(errnoText());
  if (!S_ISREG(st.st_mode)) return fail(kNotRegularFile);

  std::unique_ptr<PrivateCopy> copy(new PrivateCopy);
  QByteArray dirTemplate = QFile::encodeName(folder + QStringLiteral("/.intake-XXXXXX"));
  if (!::mkdtemp(dirTemplate.data())) return fail(errnoText());  // mode 0700
  // Set only once the folder exists, as the destructor removes whatever folder is named here.
  copy->dir_ = QFile::decodeName(dirTemplate);
  copy->path_ = copy->dir_ + QStringLiteral("/package");
  copy->fd_ = ::open(QFile::encodeName(copy->path_).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (copy->fd_ < 0) return fail(errnoText());

  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), static_cast<size_t>(buffer.size()));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errnoText());
    }
    // Hashes just the n bytes read, since the rest of the buffer may be stale.
    hash.addData(QByteArrayView(buffer.constData(), n));
    copy->size_ += n;
    for (ssize_t off = 0; off < n;) {
      const ssize_t w = ::write(copy->fd_, buffer.constData() + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errnoText());
      }
      off += w;
    }
  }
  if (::fsync(copy->fd_) != 0) return fail(errnoText());
  copy->digest_ = QString::fromLatin1(hash.result().toHex());
  return copy;
}

PrivateCopy::~PrivateCopy() {
  if (fd_ >= 0) ::close(fd_);
  if (!dir_.isEmpty()) QDir(dir_).removeRecursively();
}

int PrivateCopy::rewound() const {
  // Moves the one shared file position, so a reader still at work on this descriptor would be
  // moved too.
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  return fd_;
}

// The open descriptor follows the file through the rename, so it still reads the same bytes. The
// file now lies outside dir_ and outlives this object.
bool PrivateCopy::keepAs(const QString& target) {
  if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0) return false;
  path_ = target;
  return true;
}

}  // namespace hz::package
