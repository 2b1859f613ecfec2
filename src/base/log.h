#pragma once

#include <QString>

namespace hz::base {

// Log lines begin with a bracketed tag naming the component, e.g. "[SplashPage] ...".
void logLine(const QString& line);
inline void logLine(const QString& tag, const QString& text) {
  logLine(QLatin1Char('[') + tag + QStringLiteral("] ") + text);
}

}  // namespace hz::base
