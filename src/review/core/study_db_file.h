#pragma once

// Opening the file of a per-account study database (cards, quizzes).
#include <QString>

struct sqlite3;

namespace hz::review {

// Opens or creates the file, owner-only from its first byte, in WAL mode. Throws
// StudyDbError; nothing stays open then.
sqlite3* openStudyDbFile(const QString& path);
// The file's schema version (PRAGMA user_version).
int studyDbVersion(sqlite3* db);
void setStudyDbVersion(sqlite3* db, int version);

}  // namespace hz::review
