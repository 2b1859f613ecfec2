#pragma once

// A downloaded package taken in once: its bytes read from one open descriptor of the file
// given, hashed as they are copied into a new owner-only folder, and kept open in that copy.
// Every later step (the digest, the signature, the unpacking) reads that copy, so a file
// swapped in at the package's path after it was opened never reaches any of them.
#include <QString>

#include <memory>
#include <optional>

namespace hz::package {

// Why take() refused a path that names no regular file.
inline const QString kNotRegularFile = QStringLiteral("not a regular file");

class PrivateCopy {
 public:
  // Takes `source` (a regular file, never followed through a link) into a fresh folder made
  // inside `folder`; nothing and why it failed otherwise.
  static std::unique_ptr<PrivateCopy> take(const QString& source, const QString& folder, QString* error);
  ~PrivateCopy();  // closes the copy and removes its folder
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  // The copy, open for reading from its start each time a step asks (see rewound()).
  int descriptor() const { return fd_; }
  // The descriptor set back to the copy's first byte.
  int rewound() const;
  const QString& path() const { return path_; }
  // SHA-256 of the bytes taken in, lowercase hex.
  const QString& digest() const { return digest_; }
  qint64 size() const { return size_; }
  // Moves the copy to `target` (on the same file system); its folder still goes. False when
  // the move failed.
  bool keepAs(const QString& target);

 private:
  PrivateCopy() = default;
  QString dir_;
  QString path_;
  QString digest_;
  qint64 size_ = 0;
  int fd_ = -1;
};

}  // namespace hz::package
