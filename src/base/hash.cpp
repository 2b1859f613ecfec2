/*
 * Hashes bytes to hexadecimal text, through Qt's hasher for SHA-256 and MD5 and by hand for
 * FNV-1a.
 */
#include "base/hash.h"

#include <QCryptographicHash>
#include <QFile>

namespace hz::base {

QString sha256Hex(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString md5Hex(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString sha256FileHex(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return {};
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(buffer.data(), buffer.size());
    // A read that fails midway drops the partial digest, so the hash of half a file is never
    // returned.
    if (n < 0) {
      if (error) *error = file.errorString();
      return {};
    }
    if (n == 0) break;
    hash.addData(QByteArrayView(buffer.constData(), n));
  }
  return QString::fromLatin1(hash.result().toHex());
}

quint64 fnv1a64(const QByteArray& bytes) {
  quint64 hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper 56
    // bits where char is signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

QString fnv1a64Hex(const QByteArray& bytes) { return QString::number(fnv1a64(bytes), 16); }

}  // namespace hz::base
