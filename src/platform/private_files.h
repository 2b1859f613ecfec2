#pragma once

#include <QString>

namespace hz::platform {

// The application's own folders and databases are readable by their owner only.

// Creates `dir` (and missing parents) and gives it mode 0700; answers `dir`.
QString ensurePrivateDir(const QString& dir);
// Creates `path` empty with mode 0600 when it is missing, else narrows its mode to 0600.
// Call before a database opens a new file: its journal files take the file's mode.
bool ensurePrivateFile(const QString& path);

}  // namespace hz::platform
