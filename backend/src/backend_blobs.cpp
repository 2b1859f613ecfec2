/*
 * Stores object bytes as files and reads them back without the database. A writer fills a part
 * file and hashes the bytes on the way; only its commit makes them appear under the final name,
 * and a failure at any step removes what was written. A reader keeps its file open for as long as
 * it is shared. The sweep compares the folder with the objects table, so it must not run while an
 * upload is between its file and its row.
 */
#include "backend_blobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <set>

namespace hzb {

namespace {

// A rename is lasting only once the folder that holds the name is synced as well.
bool syncFolderOf(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

BlobWriter::BlobWriter(std::string path) : path_(std::move(path)), part_(path_ + ".part") {
  // O_EXCL makes a second writer for the same path fail to open, instead of mixing its bytes into
  // this part file.
  fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

BlobWriter::~BlobWriter() { discard(); }

void BlobWriter::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(part_.c_str());
}

bool BlobWriter::write(const char* data, size_t size) {
  if (fd_ < 0) return false;
  hash_.add(data, size);
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      discard();
      return false;
    }
    // A write may take fewer bytes than asked: of 100, perhaps 60, and the loop goes on with the
    // remaining 40.
    data += n;
    size -= static_cast<size_t>(n);
    size_ += n;
  }
  return true;
}

bool BlobWriter::commit() {
  if (fd_ < 0) return false;
  if (::fsync(fd_) != 0) {
    discard();
    return false;
  }
  ::close(fd_);
  // From here on discard() does nothing, so the destructor cannot close the descriptor twice.
  fd_ = -1;
  if (::rename(part_.c_str(), path_.c_str()) != 0) {
    ::unlink(part_.c_str());
    return false;
  }
  if (!syncFolderOf(path_)) {
    ::unlink(path_.c_str());
    return false;
  }
  return true;
}

std::string BlobWriter::etag() { return hash_.hex().substr(0, 32); }

std::shared_ptr<BlobReader> BlobReader::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<BlobReader>(new BlobReader(fd, st.st_size));
}

BlobReader::~BlobReader() { ::close(fd_); }

std::int64_t BlobReader::read(std::int64_t offset, char* out, size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(fd_, out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

void sweepUnreferencedBlobs(Context& ctx) {
  std::set<std::string> referenced;
  {
    Statement st(ctx.db().handle(), "SELECT blob_id FROM objects");
    while (st.step()) referenced.insert(st.getText(0));
  }
  const std::filesystem::path folder = std::filesystem::path(ctx.blobPath("x")).parent_path();
  std::error_code ec;
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || referenced.count(entry.path().filename().string())) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  if (removed > 0) std::cout << "[hz_backend] removed " << removed << " unreferenced blob files" << std::endl;
}

}  // namespace hzb
