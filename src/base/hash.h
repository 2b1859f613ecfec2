#pragma once

#include <QByteArray>
#include <QString>

namespace hz::base {

QString sha256Hex(const QByteArray& data);
QString md5Hex(const QByteArray& data);

// The SHA-256 of a file's bytes, read in pieces of 64 KiB (lower-case hexadecimal); empty
// when the file cannot be read (`error` then says why).
QString sha256FileHex(const QString& path, QString* error = nullptr);

}  // namespace hz::base
