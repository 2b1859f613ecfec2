/*
 * Quotes Qt strings through PrintTo overloads, which GoogleTest finds by argument-dependent lookup
 * in the namespace of the Qt types.
 */
#pragma once

// Readable failure output for Qt values in GoogleTest.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[';
  // The list a, b prints as ["a","b",].
  for (const QString& s : l) *os << '"' << s.toStdString() << "\",";
  *os << ']';
}
QT_END_NAMESPACE
