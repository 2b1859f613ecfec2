/*
 * Checks release signatures with libsodium: keys and signatures arrive as base64 text, are decoded
 * to raw bytes of an exact length and are then tried against the message.
 */
#include "package/package_signature.h"

#include <sodium.h>

namespace hz::package {

QByteArray releasePublicKey() {
  return decodeBase64Exactly(QByteArrayLiteral(HZ_RELEASE_PUBLIC_KEY), kSignaturePublicKeyBytes);
}

QByteArray decodeBase64Exactly(const QByteArray& base64Text, int bytes) {
  const auto decoded = QByteArray::fromBase64Encoding(base64Text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != bytes) return {};
  return decoded.decoded;
}

bool verifyDetached(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey) {
  // libsodium gets bare pointers and reads fixed lengths from them, so the sizes have to be right
  // before the call.
  if (signature.size() != kSignatureBytes || publicKey.size() != kSignaturePublicKeyBytes) return false;
  // Returns 1 when already initialised, so only a negative value is a failure.
  if (sodium_init() < 0) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                     reinterpret_cast<const unsigned char*>(message.constData()),
                                     static_cast<unsigned long long>(message.size()),
                                     reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

// The signer has to build identical bytes. Lower-casing the digest makes "AB12" and "ab12" give
// the same message.
QByteArray packTicketMessage(const QString& id, const QString& tier, const QString& version, const QString& sha256) {
  return QByteArrayLiteral("hz-pack-ticket-v1\n") + id.toUtf8() + '\n' + tier.toUtf8() + '\n' + version.toUtf8() + '\n' +
         sha256.toLower().toUtf8();
}

}  // namespace hz::package
