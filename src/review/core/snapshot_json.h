#pragma once

// Writing a study store's snapshot: table rows straight from a statement into JSON text,
// so that a snapshot of a large bank never exists as a document tree.
#include <QByteArray>
#include <QString>

#include <cstddef>

struct sqlite3;

namespace hz::review {

// JSON text of a UTF-8 string, quoted.
void appendJsonString(QByteArray& out, const char* p, size_t n);
void appendJsonString(QByteArray& out, const QString& text);
// The rows of one query as a JSON array of objects keyed by column names.
void appendRows(QByteArray& out, sqlite3* db, const char* sql);

}  // namespace hz::review
