#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hz::test {

// One entry of a package made by a test, with any name (also unsafe ones).
struct PackageEntry {
  enum class Kind { File, Dir, Symlink, Hardlink };
  QString name;
  Kind kind = Kind::File;
  QByteArray content;  // a file's bytes, or a link's target
  int mode = 0644;

  static PackageEntry file(QString name, QByteArray content, int mode = 0644) {
    return {std::move(name), Kind::File, std::move(content), mode};
  }
  static PackageEntry dir(QString name) { return {std::move(name), Kind::Dir, {}, 0755}; }
  static PackageEntry symlink(QString name, QByteArray target) { return {std::move(name), Kind::Symlink, std::move(target), 0777}; }
  static PackageEntry hardlink(QString name, QByteArray target) { return {std::move(name), Kind::Hardlink, std::move(target), 0644}; }
};

// Writes a .tar.gz (or .zip when the path ends so) holding exactly these entries.
bool writePackage(const QString& path, const QList<PackageEntry>& entries);

// The entries of a small application folder `top` with the given bundle.json values.
QList<PackageEntry> appEntries(const QString& top, const QString& id, const QString& version, const QString& build);

// A throw-away Ed25519 key pair (base64 text of each half).
struct TestKeys {
  QByteArray publicKey;  // 32 bytes
  QByteArray secretKey;  // 64 bytes
  static TestKeys generate();
  // Writes <path>.sig: the detached signature of the file's bytes.
  bool sign(const QString& path) const;
  // The detached signature of `message` (64 bytes).
  QByteArray signature(const QByteArray& message) const;
  QByteArray publicBase64() const { return publicKey.toBase64(); }
  QByteArray secretBase64() const { return secretKey.toBase64(); }
};

}  // namespace hz::test
