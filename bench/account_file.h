#pragma once

// For the helpers that a comparison starts as processes: a database file written by a benchmark
// put where a new account's store opens it, linked (the same file every run; gigabytes at the
// largest sizes), copied only where a link cannot be made.
#include <QFile>
#include <QString>

#include <unistd.h>

namespace hz::bench {

inline bool placeAccountFile(const QString& from, const QString& to) {
  for (const char* end : {"", "-wal", "-shm"}) QFile::remove(to + QLatin1String(end));
  return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || QFile::copy(from, to);
}

}  // namespace hz::bench
