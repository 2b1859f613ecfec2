#pragma once

#include <QString>

#include <exception>

namespace hz::base {

// A failure as text for a log line or a message: what() of a std::exception, a thrown QString as it
// stands, else the fallback (also for an empty pointer).
QString describeException(std::exception_ptr error, const QString& fallback = QStringLiteral("unknown error"));

}  // namespace hz::base
