#pragma once

#include "backend_context.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hzb {

// The assistant's retrieval store: texts of notebook sources ingested per user, split into
// passages and indexed in SQLite FTS5, the stand-in's own textbooks, and stored tables.
// Routes: POST /api/notebook/ingest, /api/notebook/delete, /api/notebook/delete_source,
// /api/rag/retrieve and /api/save_table_vectors. Every row belongs to the token's user and
// every route reads or deletes only the caller's rows.
// `textbooks`: a folder of <book>/<book>.txt texts served to every user ("" for none).
void registerRagRoutes(httplib::Server& server, Context& ctx, const std::string& textbooks);

// Removes every passage and table of a user (inside the caller's transaction).
void deleteUserPassages(Database& db, const std::string& userId);
// Bytes of the user's passages and tables: they count toward the storage quota.
std::int64_t passageBytes(Database& db, const std::string& userId);

// Index terms of a text, lower-cased: ASCII words whole, runs of other letters as their
// two-character pieces (one character alone stays itself). Punctuation separates.
std::vector<std::string> ragTerms(const std::string& text);
// Passages of a text: split at blank lines and packed up to about 500 characters each.
std::vector<std::string> ragPassages(const std::string& text);

}  // namespace hzb
