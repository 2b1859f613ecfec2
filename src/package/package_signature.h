#pragma once

// Ed25519 signatures over what the program downloads: the ticket of an extension package and
// the content hot-update manifest, made with the release key whose public half is built in.
#include <QByteArray>
#include <QString>

namespace hz::package {

inline constexpr int kSignaturePublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;

// The public half of the release key built into this program (32 bytes), or empty when the
// build has none.
QByteArray releasePublicKey();

// A key or signature written as base64 text (surrounding white space ignored); empty unless it
// decodes to exactly `bytes` bytes.
QByteArray decodeBase64Exactly(const QByteArray& base64Text, int bytes);

// Whether `signature` (raw bytes) is a valid Ed25519 signature of `message` by `publicKey`.
bool verifyDetached(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

// The bytes a package ticket's signature covers: what the package is and its digest; the
// address is left out (it is a short-lived signed address).
QByteArray packTicketMessage(const QString& id, const QString& tier, const QString& version, const QString& sha256);

}  // namespace hz::package
