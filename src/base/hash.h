#pragma once

#include <QByteArray>
#include <QString>

namespace hz::base {

QString sha256Hex(const QByteArray& data);
QString md5Hex(const QByteArray& data);

}  // namespace hz::base
