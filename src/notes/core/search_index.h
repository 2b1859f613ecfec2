#pragma once

// The pieces of the note store's search index: the tokenizer that lets the full-text index
// answer queries of any length, and the cutting of a note's searched fields into chunks, so
// that a save rewrites only the chunks whose text changed.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

namespace hz::notes {

// The tokenizer's name in the index's table definition.
inline constexpr const char* kSearchTokenizer = "hz_gram";

// Registers the tokenizer on a connection; needed before the index is read or written.
// False when the SQLite library has no full-text search.
bool registerSearchTokenizer(sqlite3* db);

// Whether the index can find `foldedQuery` itself: any query of three characters or more,
// and shorter ones of characters outside ASCII (Chinese above all). Other short queries are
// answered by reading the indexed text.
bool indexAnswers(const QString& foldedQuery);

// `foldedQuery` as the index's query syntax: one quoted phrase.
QString indexPhrase(const QString& foldedQuery);

struct SearchChunk {
  qint64 hash = 0;
  QByteArray text;  // UTF-8; each field followed by kFieldEnd
};

// The fields cut into chunks at field boundaries only (a match never spans two fields), where
// the field itself says so, so that an inserted or edited field leaves the other chunks as
// they were. Chunks with equal text are given once.
std::vector<SearchChunk> searchChunks(const QStringList& fields);

}  // namespace hz::notes
