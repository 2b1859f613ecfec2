/*
 * Decodes base64 public keys and checks a package file against a detached signature; failures come
 * out as an empty key or false, and an empty key in turn fails the size check, so it verifies
 * nothing.
 */
#include "package_signature.h"

#include <QFile>

#include <sodium.h>

namespace hz::runner {

QByteArray builtInUpdateKey() { return decodePublicKey(QByteArrayLiteral(HZ_UPDATE_PUBLIC_KEY)); }

QByteArray decodePublicKey(const QByteArray& base64Text) {
  // With this option a stray character makes decoding fail instead of being skipped.
  const auto decoded = QByteArray::fromBase64Encoding(base64Text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != kPublicKeyBytes) return {};
  return decoded.decoded;
}

bool verifyPackageSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey) {
  // libsodium gets bare pointers for both and reads fixed lengths, so the sizes must be right
  // beforehand.
  if (signature.size() != kDetachedSignatureBytes || publicKey.size() != kPublicKeyBytes) return false;
  if (sodium_init() < 0) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  // Mapped, not read: packages are large and the check needs the bytes in one piece.
  const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
  if (size > 0 && !bytes) return false;
  static const unsigned char empty = 0;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()), bytes ? bytes : &empty,
                                     static_cast<unsigned long long>(size),
                                     reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

}  // namespace hz::runner
