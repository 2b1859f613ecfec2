#pragma once

#include "backend_context.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hzb {

// Writes an object's bytes as they arrive into a part file beside its final place, then
// syncs the file, renames it into place and syncs the folder: once commit() returns true the
// bytes survive a power loss. Dropped without commit(), the part file goes.
class BlobWriter {
 public:
  explicit BlobWriter(std::string path);
  ~BlobWriter();
  BlobWriter(const BlobWriter&) = delete;
  BlobWriter& operator=(const BlobWriter&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool write(const char* data, size_t size);
  bool commit();
  std::int64_t size() const { return size_; }
  // The first 32 hex digits of the bytes' SHA-256.
  std::string etag();

 private:
  void discard();
  std::string path_, part_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  Sha256Stream hash_;
};

// An open blob file, read after the database lock is gone: a blob removed meanwhile stays
// readable through the open handle.
class BlobReader {
 public:
  static std::shared_ptr<BlobReader> open(const std::string& path);
  ~BlobReader();
  std::int64_t size() const { return size_; }
  // Reads up to `size` bytes at `offset`; the count read, or -1.
  std::int64_t read(std::int64_t offset, char* out, size_t size) const;

 private:
  BlobReader(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::int64_t size_;
};

// Removes blob files no object refers to and part files of unfinished uploads (left by a
// crash between writing a blob and recording it). Run at start, before serving.
void sweepUnreferencedBlobs(Context& ctx);

}  // namespace hzb
