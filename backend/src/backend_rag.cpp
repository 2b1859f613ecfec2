/*
 * Stores texts as searchable passages in SQLite and answers queries with the best matches, both
 * from users' notebooks and from textbooks read at start-up. A text is cut at blank lines into
 * passages and each passage into index terms; the text goes to rag_passages and the terms to the
 * FTS5 table rag_terms under the same row id, so the two must be written and deleted together.
 * Queries pass through the same term builder, which is what lets them match. Tables are created
 * first, then textbooks loaded, then routes added. Writers hold the context lock while using the
 * database; retrieval runs in a reading scope.
 */
#include "backend_rag.h"

#include "backend_auth.h"
#include "backend_content.h"
#include "backend_llm_provider.h"
#include "backend_storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace hzb {

namespace {
// Named, so that nothing here meets the helpers of another file built in the same unit.
namespace rag_store {

// Declared ahead, since storing and querying use these two before their definitions.
std::vector<std::string> termsOf(const std::string& text);
std::vector<std::string> passagesOf(const std::string& text);

// Counted in characters, not bytes: 500 Chinese characters of three bytes each make 1500 bytes.
constexpr size_t kPassageChars = 500;
constexpr int kLargestTopK = 50;
// A query's terms beyond this add little and cost a longer FTS expression.
constexpr size_t kMostQueryTerms = 64;

// Stored in the kind column and sent to clients as source_type. The query in handleRetrieve spells
// both words out again, so a change here must be made there too, and rows already stored keep the
// old word.
const char* const kUserMaterial = "user_material";
const char* const kTextbook = "textbook";

// ---- UTF-8 ----

std::u32string decode(const std::string& s) {
  // Bad bytes never fail the call: each becomes one U+FFFD, which kindOf treats as a separator.
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length; 0 marks a byte that cannot start a
    // character. For 心, E5 BF 83, E5 shifted by four is 14, so three bytes; the payload bits 5, 3F
    // and 3 join to 5FC3.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text counts as bad, so the loop below never reads past
    // it.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n >> 6) != 2) ok = false;
      else c = (c << 6) | (n & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a good character right after a broken start survives: E5
      // followed by "A" gives U+FFFD and "A".
      ++i;
      continue;
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

// The reverse of decode: 5FC3 is below 10000 hex and so becomes the three bytes E5 BF 83.
void encodeTo(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(const std::u32string& s) {
  std::string out;
  // Three bytes is the length of a common Chinese character, so the string rarely has to grow.
  out.reserve(s.size() * 3);
  for (char32_t c : s) encodeTo(out, c);
  return out;
}

// Decides how a run of characters is indexed: a Word run as one lower-case term, a Letter run as
// overlapping pairs, a Separator run not at all.
enum class CharKind { Separator, Word, Letter };

CharKind kindOf(char32_t c) {
  // ASCII only, so isalnum gets a value it accepts. An underscore or hyphen separates: "beta-1"
  // gives "beta" and "1".
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) ? CharKind::Word : CharKind::Separator;
  // Latin-1 punctuation, general punctuation, CJK punctuation, vertical and full-width forms.
  if (c <= 0xBF || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
      (c >= 0xFF5B && c <= 0xFF65) || c == 0xFFFD)
    return CharKind::Separator;
  // Everything else is a Letter, accented Latin letters and full-width digits included: "café"
  // splits into "caf" and "é".
  return CharKind::Letter;
}

// ---- Passages ----

std::string trimmed(const std::string& s) {
  // Strips ASCII white space only; a full-width space stays. Text of nothing but white space gives
  // "".
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

std::vector<std::u32string> blankLinePieces(const std::string& text) {
  std::string flat;
  flat.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The carriage return of a CRLF is dropped, so that a Windows blank line becomes two adjacent
    // line feeds as well. A lone carriage return is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    flat.push_back(text[i]);
  }
  std::vector<std::u32string> pieces;
  size_t start = 0;
  while (start <= flat.size()) {
    // Only adjacent line feeds separate; a line that holds a space does not count as blank.
    const auto gap = flat.find("\n\n", start);
    const std::string piece = trimmed(flat.substr(start, gap == std::string::npos ? std::string::npos : gap - start));
    if (!piece.empty()) pieces.push_back(decode(piece));
    if (gap == std::string::npos) break;
    // Skips the whole run of line feeds, so "a\n\n\n\nb" gives two pieces with nothing between
    // them.
    start = flat.find_first_not_of('\n', gap);
    if (start == std::string::npos) break;
  }
  return pieces;
}

// ---- Tables ----

void ensureTables(Context& ctx) {
  std::lock_guard<std::mutex> lock(ctx.mutex);
  // The row id in rag_terms is the id in rag_passages, with no constraint to enforce it. The bytes
  // columns hold the size of the stored text, so the quota need not measure the texts again; index
  // terms are not counted.
  ctx.db().exec(R"sql(
CREATE TABLE IF NOT EXISTS rag_passages(
  id INTEGER PRIMARY KEY, kind TEXT NOT NULL, user_id TEXT NOT NULL, notebook_id TEXT NOT NULL,
  source_title TEXT NOT NULL, source_key TEXT NOT NULL, seq INTEGER NOT NULL, text TEXT NOT NULL,
  bytes INTEGER NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS rag_passages_source ON rag_passages(user_id, notebook_id, source_key);
CREATE VIRTUAL TABLE IF NOT EXISTS rag_terms USING fts5(terms, tokenize = 'unicode61');
CREATE TABLE IF NOT EXISTS rag_tables(
  user_id TEXT NOT NULL, book_title TEXT NOT NULL, node_title TEXT NOT NULL, headers TEXT NOT NULL,
  rows TEXT NOT NULL, bytes INTEGER NOT NULL, updated_at TEXT NOT NULL,
  PRIMARY KEY(user_id, book_title, node_title));
)sql");
}

// Lets deleteUser and bytesOf work on a database in which these tables were never created.
bool tableExists(Database& db, const char* table) {
  Statement st(db.handle(), "SELECT 1 FROM sqlite_master WHERE name = ?");
  st.bind(1, std::string(table));
  return st.step();
}

// Terms contain no separators, so the spaces let the FTS tokenizer recover them one by one.
std::string joined(const std::vector<std::string>& terms) {
  std::string out;
  for (const auto& t : terms) {
    if (!out.empty()) out.push_back(' ');
    out += t;
  }
  return out;
}

// Rows whose passages go: `where` selects from rag_passages with the given parameters.
int deletePassages(Database& db, const std::string& where, const std::vector<DbValue>& params) {
  // The index rows go first, because they are found through rag_passages; once the passages are
  // gone, the inner select finds nothing and the terms would stay behind. The condition is pasted
  // into the SQL, so it must be fixed text with values passed as parameters.
  db.run("DELETE FROM rag_terms WHERE rowid IN (SELECT id FROM rag_passages WHERE " + where + ")", params);
  return db.run("DELETE FROM rag_passages WHERE " + where, params);
}

// A passage to store: its text and its index terms, built before the lock is taken.
struct Passage {
  std::string text, terms;
};

std::vector<Passage> passagesToStore(const std::string& text) {
  std::vector<Passage> out;
  for (std::string& p : passagesOf(text)) {
    // Built before p is moved away on the next line.
    std::string terms = joined(termsOf(p));
    out.push_back({std::move(p), std::move(terms)});
  }
  return out;
}

void insertPassage(Database& db, const std::string& kind, const std::string& user, const std::string& notebook,
                   const std::string& title, const std::string& key, int seq, const Passage& passage) {
  const std::string& text = passage.text;
  db.run("INSERT INTO rag_passages(kind, user_id, notebook_id, source_title, source_key, seq, text, bytes, created_at) "
         "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {kind, user, notebook, title, key, static_cast<std::int64_t>(seq), text,
          static_cast<std::int64_t>(text.size()), isoNow()});
  // SQLite keeps this id per connection and every insert changes it, so it must be read right
  // after the passage is inserted and before the index row is.
  const std::int64_t id = sqlite3_last_insert_rowid(db.handle());
  db.run("INSERT INTO rag_terms(rowid, terms) VALUES(?, ?)", {id, passage.terms});
}

// Keeps a missing member or one of another type apart from an empty string: ingest refuses the
// first and accepts the second as text.
std::optional<std::string> textMember(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Clients get this key from ingest and send it back to delete the source: notebook n1 with title
// Heart gives "notebook::n1::Heart". Rows already stored keep their key, so a new format would no
// longer find them.
std::string sourceKey(const std::string& notebook, const std::string& title) {
  return "notebook::" + notebook + "::" + title;
}

// ---- Textbooks ----

void loadTextbooks(Context& ctx, const std::string& folder) {
  namespace fs = std::filesystem;
  // Files are read and split before the lock is taken; only the database work below holds it.
  std::vector<std::pair<std::string, std::vector<Passage>>> books;
  std::error_code ec;
  if (!folder.empty()) {
    std::vector<fs::path> dirs;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and is reported below.
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_directory() && entry.path().filename().string().rfind('.', 0) != 0) dirs.push_back(entry.path());
    // The listing order is unspecified. Sorting gives row ids in order of title, and row ids
    // decide between equal scores in retrieval.
    std::sort(dirs.begin(), dirs.end());
    for (const auto& dir : dirs) {
      const std::string book = dir.filename().string();
      // A book is a folder holding a text file of the same name: Anatomy/Anatomy.txt. A folder
      // without that file is skipped.
      std::ifstream in(dir / (book + ".txt"), std::ios::binary);
      if (!in) continue;
      std::stringstream text;
      text << in.rdbuf();
      books.emplace_back(book, passagesToStore(text.str()));
    }
    if (ec) std::cerr << "[hz_backend] cannot list the textbooks in " << folder << std::endl;
  }
  std::lock_guard<std::mutex> lock(ctx.mutex);
  // Removal and reload form one transaction, so another connection sees either the old textbooks
  // or the new ones.
  Transaction tx(ctx.db());
  // Runs even when no folder is given, which removes the textbooks an earlier start had loaded.
  deletePassages(ctx.db(), "kind = ?", {std::string(kTextbook)});
  for (const auto& [book, passages] : books)
    for (size_t i = 0; i < passages.size(); ++i)
      insertPassage(ctx.db(), kTextbook, "", "", book, "", static_cast<int>(i), passages[i]);
  tx.commit();
}

// ---- Routes ----

using Writer = void (*)(Context&, const std::string& user, const httplib::Request&, const Json&, httplib::Response&);

// Token checked and body parsed before the lock; the handler runs with it held.
httplib::Server::Handler writer(Context& ctx, Writer fn) {
  return unlocked(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) {
    const auto who = tokenUser(ctx, req, res);
    if (!who) return;
    const auto body = jsonBody(req);
    if (!body || !body->is_object()) return sendError(res, 400, "the body must be a JSON object");
    auto lock = ctx.lock();
    // The token was checked before the lock, so the session may have ended since; it is looked up
    // again now that nothing else can change it.
    if (sessionExists(ctx, *who, res)) fn(ctx, who->user, req, *body, res);
  });
}

// Call with the lock held, before writing. The bytes about to be replaced are taken off first:
// with a quota of 100 and 90 stored, swapping 30 for 35 gives 95 and passes, while adding 35 gives
// 125 and is refused. On refusal the answer is already set.
bool withinQuota(Context& ctx, const std::string& user, std::int64_t replaced, std::int64_t added,
                 httplib::Response& res) {
  if (storedBytes(ctx, user) - replaced + added <= ctx.config().storageQuota) return true;
  sendError(res, 413, "The storage quota of this account is used up");
  return false;
}

// The first value of the result as a number, or 0 when there is no row or the value is no integer.
std::int64_t sizeOf(Database& db, const std::string& sql, const std::vector<DbValue>& params) {
  auto v = db.scalar(sql, params);
  auto* n = v ? std::get_if<std::int64_t>(&*v) : nullptr;
  return n ? *n : 0;
}

// Does by hand what writer does for the other routes, because the splitting has to happen between
// the body check and the lock.
void handleIngest(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const auto who = tokenUser(ctx, req, res);
  if (!who) return;
  const auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendError(res, 400, "the body must be a JSON object");
  const std::string notebook = req.get_header_value("X-Notebook-Id");
  if (notebook.empty()) return sendError(res, 400, "X-Notebook-Id is required");
  std::string title = textMember(*body, "source_title").value_or("");
  // The fallback title is URL-encoded, as a header is no reliable place for Chinese text. One that
  // cannot be decoded counts as missing.
  if (title.empty()) title = urlDecode(req.get_header_value("X-Source-Title")).value_or("");
  if (title.empty()) return sendError(res, 400, "source_title is required");
  // Empty text is accepted: it gives no passages, so the source's old ones are removed and the
  // answer reports 0 chunks.
  const auto text = textMember(*body, "text");
  if (!text) return sendError(res, 400, "text is required");
  // Splitting and term building happen before the lock: a long text holds up nobody.
  const std::vector<Passage> passages = passagesToStore(*text);
  std::int64_t added = 0;
  // Sums the passages, not the received text, so that it matches the bytes column that replaced is
  // read from.
  for (const auto& p : passages) added += static_cast<std::int64_t>(p.text.size());
  const std::string key = sourceKey(notebook, title);

  auto lock = ctx.lock();
  if (!sessionExists(ctx, *who, res)) return;
  Database& db = ctx.db();
  const std::int64_t replaced =
      sizeOf(db, "SELECT COALESCE(SUM(bytes), 0) FROM rag_passages WHERE user_id = ? AND notebook_id = ? AND source_key = ?",
             {who->user, notebook, key});
  if (!withinQuota(ctx, who->user, replaced, added, res)) return;
  Transaction tx(db);
  // The same title again replaces that source's passages.
  deletePassages(db, "user_id = ? AND notebook_id = ? AND source_key = ?", {who->user, notebook, key});
  for (size_t i = 0; i < passages.size(); ++i)
    insertPassage(db, kUserMaterial, who->user, notebook, title, key, static_cast<int>(i), passages[i]);
  tx.commit();
  sendJson(res, 200, Json{{"status", "ok"}, {"source_key", key}, {"chunks", passages.size()}});
}

void handleDeleteNotebook(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                          httplib::Response& res) {
  const std::string notebook = textMember(body, "notebook_id").value_or("");
  if (notebook.empty()) return sendError(res, 400, "notebook_id is required");
  Transaction tx(ctx.db());
  // The user id in the condition keeps the request to the caller's own rows. The count is of
  // passages, and an unknown notebook is no error but gives 0.
  const int n = deletePassages(ctx.db(), "user_id = ? AND kind = ? AND notebook_id = ?",
                               {user, std::string(kUserMaterial), notebook});
  tx.commit();
  sendJson(res, 200, Json{{"status", "ok"}, {"deleted", n}});
}

void handleDeleteSource(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                        httplib::Response& res) {
  const std::string key = textMember(body, "source_key").value_or("");
  if (key.empty()) return sendError(res, 400, "source_key is required");
  Transaction tx(ctx.db());
  // The key already contains the notebook, so none has to be sent along.
  const int n = deletePassages(ctx.db(), "user_id = ? AND kind = ? AND source_key = ?",
                               {user, std::string(kUserMaterial), key});
  tx.commit();
  sendJson(res, 200, Json{{"status", "ok"}, {"deleted", n}});
}

void handleSaveTable(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                     httplib::Response& res) {
  auto headers = body.find("headers");
  auto rows = body.find("rows");
  if (headers == body.end() || !headers->is_array() || rows == body.end() || !rows->is_array())
    return sendError(res, 400, "headers and rows must be lists");
  // All rows are checked before anything is stored, so a bad one leaves the old table as it was.
  for (const Json& row : *rows)
    if (!row.is_array()) return sendError(res, 400, "every row must be a list of cells");
  // Missing titles become "", so a user's tables without titles share one place and replace each
  // other.
  const std::string book = textMember(body, "book_title").value_or("");
  const std::string node = textMember(body, "node_title").value_or("");
  // Stored as JSON text, and the quota counts exactly these two strings.
  const std::string headersText = headers->dump(), rowsText = rows->dump();
  const auto bytes = static_cast<std::int64_t>(headersText.size() + rowsText.size());
  const std::int64_t replaced = sizeOf(
      ctx.db(), "SELECT COALESCE(SUM(bytes), 0) FROM rag_tables WHERE user_id = ? AND book_title = ? AND node_title = ?",
      {user, book, node});
  if (!withinQuota(ctx, user, replaced, bytes, res)) return;
  // One statement inserts or replaces the table, so no transaction is opened.
  ctx.db().run(
      "INSERT INTO rag_tables(user_id, book_title, node_title, headers, rows, bytes, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT(user_id, book_title, node_title) DO UPDATE SET headers = excluded.headers, rows = excluded.rows, "
      "bytes = excluded.bytes, updated_at = excluded.updated_at",
      {user, book, node, headersText, rowsText, bytes, isoNow()});
  sendJson(res, 200, Json{{"status", "ok"}});
}

// An FTS5 expression matching any of the query's terms; "" when it has none.
std::string matchExpression(const std::string& query) {
  std::vector<std::string> terms = termsOf(query);
  std::set<std::string> seen;
  std::string expr;
  for (const auto& t : terms) {
    // A repeated term is skipped before the limit is tested, so only distinct terms count towards
    // it. The 65th distinct one ends the loop without being added.
    if (!seen.insert(t).second) continue;
    if (seen.size() > kMostQueryTerms) break;
    if (!expr.empty()) expr += " OR ";
    // Terms hold no quotes (a quote separates); a lone character also finds the pairs it begins.
    expr += "\"" + t + "\"";
    // Inside a longer run only pairs are indexed, so 心 alone would miss 心脏; the star finds it. A
    // pair that ends in the character, such as 中心, is not found this way. The query "心 bp" becomes
    // "心"* OR "bp".
    if (decode(t).size() == 1 && kindOf(decode(t)[0]) == CharKind::Letter) expr += "*";
  }
  return expr;
}

Json chunkOf(const Statement& st) {
  // The column numbers follow the select list in handleRetrieve; column 2, the notebook, is not
  // read.
  const std::int64_t id = st.getInt(0);
  const std::string kind = st.getText(1), title = st.getText(3), key = st.getText(4), text = st.getText(6);
  const std::int64_t seq = st.getInt(5);
  if (kind == kTextbook) {
    // Built from title and position, so the id survives the reload at each start, when the row ids
    // may change. Positions count from 0 and are shown from 1.
    return Json{{"id", "textbook_" + title + "_" + std::to_string(seq)}, {"source_id", "ref_lib_" + title},
                {"page_or_slide", seq + 1}, {"text", text}, {"source_type", kTextbook},
                {"source_title", "人卫教材《" + title + "》官方参考"}, {"source_extra", "核心课本章节段落"}};
  }
  return Json{{"id", "passage_" + std::to_string(id)}, {"source_id", key}, {"page_or_slide", seq + 1}, {"text", text},
              {"source_type", kUserMaterial}, {"source_title", title}};
}

void handleRetrieve(Context& ctx, const std::string& user, const Json& body, httplib::Response& res) {
  std::string query = textMember(body, "query").value_or("");
  // Fault markers in the query reach the client's fallbacks.
  const auto markers = takeMarkers(query);
  if (hasMarker(markers, "500")) return sendError(res, 500, "stand-in failure");
  if (hasMarker(markers, "NOTJSON")) {
    res.status = 200;
    return res.set_content("这不是 JSON", "text/plain; charset=utf-8");
  }
  if (hasMarker(markers, "NORESULTS")) return sendJson(res, 200, Json{{"status", "ok"}});

  int topK = 5;
  // Clamped as a 64-bit number before narrowing, so a huge value cannot wrap: 1000 gives 50 and 0
  // gives 1. A value that is no integer leaves the default of 5.
  if (auto it = body.find("top_k"); it != body.end() && it->is_number_integer())
    topK = static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), 1, kLargestTopK));
  const std::string notebook = textMember(body, "notebook_id").value_or("");
  // Only the JSON value true counts; 1 or the text "true" does not.
  const bool allSubjects = body.value("is_all_subjects", Json(false)) == Json(true);
  const std::string subject = allSubjects ? "" : textMember(body, "subject").value_or("");
  bool wantMaterial = true, wantBooks = true;
  // A missing or empty list searches both kinds. A list with only unknown names searches neither
  // and gives empty results.
  if (auto it = body.find("source_types"); it != body.end() && it->is_array() && !it->empty()) {
    wantMaterial = wantBooks = false;
    for (const Json& t : *it) {
      if (!t.is_string()) continue;
      const auto type = t.get<std::string>();
      if (type == kUserMaterial) wantMaterial = true;
      if (type == kTextbook || type == "reference_library") wantBooks = true;
    }
  }
  Json results = Json::array();
  const std::string expr = matchExpression(query);
  // FTS5 rejects an empty expression as a syntax error, so a query of nothing but punctuation must
  // not reach it.
  if (!expr.empty() && (wantMaterial || wantBooks)) {
    // An empty notebook or subject switches its filter off. bm25 gives better matches smaller
    // numbers, hence the ascending order, and the row id keeps ties in a fixed order.
    Statement st(ctx.db().handle(),
                 "SELECT p.id, p.kind, p.notebook_id, p.source_title, p.source_key, p.seq, p.text "
                 "FROM rag_terms JOIN rag_passages p ON p.id = rag_terms.rowid WHERE rag_terms MATCH ?1 AND ("
                 "(?2 AND p.kind = 'user_material' AND p.user_id = ?3 AND (?4 = '' OR p.notebook_id = ?4)) OR "
                 "(?5 AND p.kind = 'textbook' AND (?6 = '' OR p.source_title = ?6))) "
                 "ORDER BY bm25(rag_terms), p.id LIMIT ?7");
    // The values follow the numbers ?1 to ?7; ?3 is the signed-in user, which limits user material
    // to the caller's own.
    st.bindAll({expr, static_cast<std::int64_t>(wantMaterial), user, notebook, static_cast<std::int64_t>(wantBooks),
                subject, static_cast<std::int64_t>(topK)});
    while (st.step()) results.push_back(chunkOf(st));
  }
  sendJson(res, 200, Json{{"results", results}});
}

// Used for passages and queries alike: "BP 心动周期" gives bp, 心动, 动周 and 周期. Stored index rows keep
// the terms they were built with, so a change here reaches the textbooks at the next start but
// user material only when it is ingested again.
std::vector<std::string> termsOf(const std::string& text) {
  std::vector<std::string> terms;
  const std::u32string chars = decode(text);
  size_t i = 0;
  while (i < chars.size()) {
    const CharKind kind = kindOf(chars[i]);
    size_t end = i;
    while (end < chars.size() && kindOf(chars[end]) == kind) ++end;
    if (kind == CharKind::Word) {
      std::string word;
      for (size_t k = i; k < end; ++k) word.push_back(static_cast<char>(std::tolower(static_cast<int>(chars[k]))));
      terms.push_back(std::move(word));
    } else if (kind == CharKind::Letter) {
      if (end - i == 1) terms.push_back(encode(chars.substr(i, 1)));
      // A run of n characters gives n-1 overlapping pairs, so a word is found wherever it stands
      // in the run. A single character has no pair and is kept by the line above.
      for (size_t k = i; k + 1 < end; ++k) terms.push_back(encode(chars.substr(k, 2)));
    }
    i = end;
  }
  return terms;
}

// Gathers short pieces until the next one no longer fits. Pieces of 300, 150 and 200 characters
// give one passage of 451, line feed included, and one of 200.
std::vector<std::string> passagesOf(const std::string& text) {
  std::vector<std::string> out;
  std::u32string current;
  auto emit = [&] {
    if (!current.empty()) out.push_back(trimmed(encode(current)));
    current.clear();
  };
  for (std::u32string piece : blankLinePieces(text)) {
    // A piece far longer than a passage is cut into passage-sized parts.
    std::vector<std::u32string> parts;
    // Up to 1000 characters a piece stays whole, so a passage may exceed 500. A piece of 1200 is
    // cut into 500, 500 and 200.
    if (piece.size() > 2 * kPassageChars) {
      for (size_t at = 0; at < piece.size(); at += kPassageChars) parts.push_back(piece.substr(at, kPassageChars));
    } else {
      parts.push_back(std::move(piece));
    }
    for (auto& part : parts) {
      // The joining line feed is not counted in this test: 250 and 250 are joined into 501
      // characters.
      if (current.size() + part.size() <= kPassageChars) {
        if (!current.empty()) current.push_back(U'\n');
        current += part;
      } else {
        emit();
        current = std::move(part);
      }
    }
  }
  // The last passage is still waiting in current when the loop ends.
  emit();
  // A part cut out of a long piece may be all white space and trim to nothing; such passages are
  // dropped.
  out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
  return out;
}

// Removes the user's passages with their index rows, and the saved tables. Textbooks belong to no
// user and stay.
void deleteUser(Database& db, const std::string& userId) {
  if (tableExists(db, "rag_passages")) deletePassages(db, "user_id = ?", {userId});
  if (tableExists(db, "rag_tables")) db.run("DELETE FROM rag_tables WHERE user_id = ?", {userId});
}

std::int64_t bytesOf(Database& db, const std::string& userId) {
  // Looking for one table is enough, since ensureTables creates rag_tables in the same step as
  // this one.
  if (!tableExists(db, "rag_passages")) return 0;
  return sizeOf(db,
                "SELECT (SELECT COALESCE(SUM(bytes), 0) FROM rag_passages WHERE user_id = ?1) + "
                "(SELECT COALESCE(SUM(bytes), 0) FROM rag_tables WHERE user_id = ?1)",
                {userId});
}

void registerRoutes(httplib::Server& server, Context& ctx, const std::string& textbooks) {
  // The tables must exist before the textbooks are stored, and both steps finish before the first
  // route is added.
  ensureTables(ctx);
  loadTextbooks(ctx, textbooks);
  server.Post("/api/notebook/ingest",
              unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) { handleIngest(ctx, req, res); }));
  server.Post("/api/notebook/delete", writer(ctx, handleDeleteNotebook));
  server.Post("/api/notebook/delete_source", writer(ctx, handleDeleteSource));
  server.Post("/api/save_table_vectors", writer(ctx, handleSaveTable));
  server.Post("/api/rag/retrieve", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
                // Retrieval only reads: a connection of its own, beside any write.
                Context::ReadingScope scope(ctx);
                const auto user = bearerUser(ctx, req, res);
                if (!user) return;
                const auto body = jsonBody(req);
                if (!body || !body->is_object()) return sendError(res, 400, "the body must be a JSON object");
                handleRetrieve(ctx, *user, *body, res);
              }));
}

}  // namespace rag_store
}  // namespace

// The functions from here on are the only ones visible outside; they just pass on to the helpers
// above.
std::vector<std::string> ragTerms(const std::string& text) { return rag_store::termsOf(text); }
std::vector<std::string> ragPassages(const std::string& text) { return rag_store::passagesOf(text); }
void deleteUserPassages(Database& db, const std::string& userId) { rag_store::deleteUser(db, userId); }
std::int64_t passageBytes(Database& db, const std::string& userId) { return rag_store::bytesOf(db, userId); }
void registerRagRoutes(httplib::Server& server, Context& ctx, const std::string& textbooks) {
  rag_store::registerRoutes(server, ctx, textbooks);
}

}  // namespace hzb
