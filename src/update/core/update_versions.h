#pragma once

#include <QString>

namespace hz::update {

// The version record's comparison: letters "v" removed, dotted parts compared as numbers,
// a part that is not a number counting 0 (1.3 equals 1.3.0; 1.2.3-beta reads as 1.2.0).
int compareSemVer(const QString& a, const QString& b);

// The manifest's comparison: only the leading run of dotted numbers counts ("1.4.2+7" is
// 1.4.2); a text that does not begin with a digit counts as 0 ("V1.4" is 0).
int compareVersions(const QString& a, const QString& b);

// A build number text as an integer; 0 when it is not one.
qint64 parseBuildNumber(const QString& text);

}  // namespace hz::update
