#pragma once

#include <QByteArray>
#include <QString>

namespace hz::base {

QString sha256Hex(const QByteArray& data);
// FNV-1a, 64 bits: a quick hash for names and change checks, not for security.
quint64 fnv1a64(const QByteArray& bytes);
// The same as lower-case hexadecimal without leading zeros.
QString fnv1a64Hex(const QByteArray& bytes);
QString md5Hex(const QByteArray& data);

// The SHA-256 of a file's bytes, read in pieces of 64 KiB (lower-case hexadecimal); empty
// when the file cannot be read (`error` then says why).
QString sha256FileHex(const QString& path, QString* error = nullptr);

}  // namespace hz::base
