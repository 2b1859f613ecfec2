/*
 * Prints lines through Qt's debug stream, without quotes or escapes.
 */
#include "base/log.h"

#include <QDebug>

namespace hz::base {

void logLine(const QString& line) { qDebug().noquote() << line; }

}  // namespace hz::base
