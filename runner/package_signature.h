#pragma once

#include <QByteArray>
#include <QString>

namespace hz::runner {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kDetachedSignatureBytes = 64;

// The public half of the release signing key built into this program (32 bytes), or empty
// when the build has none.
QByteArray builtInUpdateKey();

// A key written as base64 text (surrounding white space ignored); empty unless it decodes to
// exactly 32 bytes.
QByteArray decodePublicKey(const QByteArray& base64Text);

// Whether `signature` is a valid Ed25519 signature of the file's bytes by `publicKey`.
bool verifyPackageSignature(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

}  // namespace hz::runner
