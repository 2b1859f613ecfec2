/*
 * Keeps each user's notes, folders, assistant index entries and PDF annotations in four tables and
 * serves them under /api. Reads run on a read-only connection; writes check the token and parse
 * the body first, then take the lock and check the session under it. A note is keyed by user,
 * book, chapter and node, and its etag changes with every write, which is how a save notices that
 * another device was faster. Deleting or renaming a book leaves tombstones instead of removing
 * rows. The saving routes compare the new size with the storage quota before they write, so the
 * bytes column has to match the stored text.
 */
#include "backend_content.h"

#include "backend_auth.h"
#include "backend_storage.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <set>

namespace hzb {

namespace {

// Test switch: while off, the content index answers 404 as an older server would.
std::atomic<bool> g_indexEnabled{true};

// Safe to repeat at every start: existing tables stay, and the size column is added only where it
// is missing. A new database takes the same way, as the first two note tables are created without
// that column.
void ensureTables(Context& ctx) {
  std::lock_guard<std::mutex> lock(ctx.mutex);
  ctx.db().exec(R"sql(
CREATE TABLE IF NOT EXISTS note_content(
  user_id TEXT NOT NULL, book TEXT NOT NULL, chapter TEXT NOT NULL, node TEXT NOT NULL,
  content TEXT NOT NULL, etag TEXT NOT NULL, is_deleted INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL, written_at TEXT NOT NULL,
  PRIMARY KEY(user_id, book, chapter, node));
CREATE TABLE IF NOT EXISTS note_folders(
  user_id TEXT NOT NULL, module TEXT NOT NULL, name TEXT NOT NULL, id TEXT NOT NULL,
  created_at TEXT NOT NULL, PRIMARY KEY(user_id, module, name));
CREATE TABLE IF NOT EXISTS note_vectors(
  user_id TEXT NOT NULL, source TEXT NOT NULL, content TEXT NOT NULL, updated_at TEXT NOT NULL,
  PRIMARY KEY(user_id, source));
CREATE TABLE IF NOT EXISTS pdf_annotations(
  user_id TEXT NOT NULL, pdf_key TEXT NOT NULL, annotations TEXT NOT NULL, updated_at TEXT NOT NULL,
  bytes INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(user_id, pdf_key));
)sql");
  // Notes count toward the storage quota: each row keeps its size, so that the sum needs no
  // pass over the texts. Folders written before that get the column and their sizes here.
  for (const char* table : {"note_content", "note_vectors"}) {
    if (ctx.db().scalar(std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = 'bytes'")) continue;
    ctx.db().exec(std::string("ALTER TABLE ") + table + " ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0");
    // The cast makes length() count bytes instead of characters, in line with text.size() in the
    // writers: "é" counts 2, not 1.
    ctx.db().exec(std::string("UPDATE ") + table + " SET bytes = length(CAST(content AS BLOB))");
  }
}


// Notes and listings go out uncompressed: for "application/json" the HTTP library picks
// Brotli at its slowest setting, which takes seconds on a listing of many notes.
void sendNotes(httplib::Response& res, const Json& body) {
  res.status = 200;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

// A text member of the body (any non-null scalar as text); nullopt when missing or not a scalar.
std::optional<std::string> textMember(const Json& body, const char* key) {
  // The body must be an object here; callers check that first. The number 5 comes back as "5" and
  // true as "true", while lists and objects count as missing.
  auto it = body.find(key);
  if (it == body.end() || it->is_null() || it->is_structured()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// One row of note_content in memory. It may be a tombstone, so callers that want a live note have
// to look at isDeleted.
struct StoredNote {
  std::string book, chapter, node, etag, updatedAt;
  Json content;
  bool isDeleted = false;
};

std::optional<StoredNote> loadNote(Context& ctx, const std::string& user, const std::string& book,
                                   const std::string& chapter, const std::string& node) {
  Statement st(ctx.db().handle(),
               "SELECT content, etag, is_deleted, updated_at FROM note_content "
               "WHERE user_id = ? AND book = ? AND chapter = ? AND node = ?");
  st.bindAll({user, book, chapter, node});
  if (!st.step()) return std::nullopt;
  StoredNote n{book, chapter, node, st.getText(1), st.getText(3), Json::parse(st.getText(0), nullptr, false),
               st.getInt(2) != 0};
  // Content that does not parse is handed on as an empty object, so callers can rely on getting
  // JSON they can print.
  if (n.content.is_discarded()) n.content = Json::object();
  return n;
}

// A note's content as stored: its text (printed before the lock is taken) and the members
// the index lists.
struct NoteText {
  std::string text;
  bool deleted = false;
  std::string updatedAt;
};

// Needs no database, so handleSave can do this work before it takes the lock. Title members inside
// the content are not looked at; the row's key comes from the caller.
NoteText noteText(const Json& content) {
  NoteText n;
  n.text = content.dump();
  // Only the boolean true marks a tombstone; the number 1 or the text "true" leaves the note live.
  n.deleted = content.is_object() && content.value("is_deleted", Json(false)) == Json(true);
  if (content.is_object()) {
    auto it = content.find("updated_at");
    // Left empty when the content names no time; writeNoteText then puts in the current one.
    if (it != content.end() && it->is_string() && !it->get<std::string>().empty()) n.updatedAt = it->get<std::string>();
  }
  return n;
}

// Writes a note with a fresh etag and answers the etag.
std::string writeNoteText(Context& ctx, const std::string& user, const std::string& book, const std::string& chapter,
                          const std::string& node, const NoteText& note) {
  // Random instead of derived from the text: saving the same text again also changes the etag, so
  // a device that still holds the old one gets a conflict.
  const std::string etag = randomHex(12);
  // The upsert keeps the row and its rowid, so a note saved again holds its place in listings
  // ordered by rowid. updated_at is the time the note itself gives, if it has one, while
  // written_at is the server's clock.
  ctx.db().run(
      "INSERT INTO note_content(user_id, book, chapter, node, content, etag, is_deleted, updated_at, written_at, bytes) "
      "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(user_id, book, chapter, node) DO UPDATE SET "
      "content = excluded.content, etag = excluded.etag, is_deleted = excluded.is_deleted, "
      "updated_at = excluded.updated_at, written_at = excluded.written_at, bytes = excluded.bytes",
      {user, book, chapter, node, note.text, etag, static_cast<std::int64_t>(note.deleted),
       note.updatedAt.empty() ? isoNow() : note.updatedAt, isoNow(), static_cast<std::int64_t>(note.text.size())});
  return etag;
}

// For callers that hold the content as JSON. The is_deleted and updated_at columns follow from the
// members of the content, so these must be set before the call.
std::string writeNote(Context& ctx, const std::string& user, const std::string& book, const std::string& chapter,
                      const std::string& node, const Json& content) {
  return writeNoteText(ctx, user, book, chapter, node, noteText(content));
}

// The size a write is about to replace; a row that does not exist yet counts as 0.
std::int64_t storedSize(Context& ctx, const char* sql, const std::vector<DbValue>& key) {
  auto v = ctx.db().scalar(sql, key);
  auto* n = v ? std::get_if<std::int64_t>(&*v) : nullptr;
  return n ? *n : 0;
}

// Whether the user's stored bytes stay within the quota when `replaced` bytes give way to
// `added` ones; answers 413 otherwise.
bool withinQuota(Context& ctx, const std::string& user, std::int64_t replaced, std::int64_t added, httplib::Response& res) {
  // The sum still contains the row being replaced, so its size is taken off first. With 900 bytes
  // stored, 100 replaced, 150 added and a quota of 1000, 950 remain and the write passes. Reaching
  // the quota exactly is allowed.
  if (storedBytes(ctx, user) - replaced + added <= ctx.config().storageQuota) return true;
  sendError(res, 413, "The storage quota of this account is used up");
  return false;
}

// Ignores upper and lower case. The sizes are compared first because std::equal is given no end
// for the second text; the casts are needed because tolower is undefined for negative char values.
bool sameEtag(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Saving a note: the body is parsed and printed before the lock is taken, so that a large
// note holds up nobody else while it is read.
void handleSave(Context& ctx, const TokenUser& who, const Json& body, httplib::Response& res) {
  // Checks go from cheap to costly: the shape of the body first, then the session, the etag and
  // the quota, and the write last. Book and chapter may be empty texts, the node may not.
  const std::string& user = who.user;
  if (!body.is_object()) return sendError(res, 400, "body must be a JSON object");
  const auto book = textMember(body, "bookTitle");
  const auto chapter = textMember(body, "chapterTitle");
  const auto node = textMember(body, "nodeTitle");
  if (!book || !chapter || !node || node->empty()) return sendError(res, 400, "bookTitle, chapterTitle and nodeTitle are required");
  auto content = body.find("content");
  if (content == body.end() || !content->is_object()) return sendError(res, 400, "content must be an object");
  auto base = body.find("baseEtag");
  if (base != body.end() && !base->is_null() && !base->is_string()) return sendError(res, 400, "baseEtag must be a text");
  // Printed once here; the same text gives the size for the quota and goes into the row.
  const NoteText text = noteText(*content);

  auto lock = ctx.lock();
  ctx.holdPoint();
  // The token was checked before the lock was taken, and the session may have ended during the
  // wait.
  if (!sessionExists(ctx, who, res)) return;
  // A save without baseEtag, or with null, asks for no comparison and replaces whatever is stored.
  // The lock is held from this check to the write, so no other save under the lock can slip in
  // between.
  if (base != body.end() && !base->is_null()) {
    // Only the etag is read while the lock is held; the stored note only for a conflict.
    const std::optional<DbValue> etag = ctx.db().scalar(
        "SELECT etag FROM note_content WHERE user_id = ? AND book = ? AND chapter = ? AND node = ?", {user, *book, *chapter, *node});
    const std::string* current = etag ? std::get_if<std::string>(&*etag) : nullptr;
    const std::string expected = base->get<std::string>();
    // "" means: no cloud record may exist yet.
    const bool matches = current ? sameEtag(expected, *current) : expected.empty();
    // The answer carries the stored note and its etag, from which the client can merge and try
    // again. If the client names an etag but no row exists, the object stays empty.
    if (!matches) {
      Json conflict = Json::object();
      if (const auto stored = current ? loadNote(ctx, user, *book, *chapter, *node) : std::nullopt) {
        conflict["cloud"] = stored->content;
        conflict["etag"] = stored->etag;
      }
      return sendJson(res, 409, conflict);
    }
  }
  // Read under the same lock as the write below, so it is the size of the very row that gets
  // replaced.
  const std::int64_t replaced =
      storedSize(ctx, "SELECT bytes FROM note_content WHERE user_id = ? AND book = ? AND chapter = ? AND node = ?",
                 {user, *book, *chapter, *node});
  if (!withinQuota(ctx, user, replaced, static_cast<std::int64_t>(text.text.size()), res)) return;
  sendJson(res, 200, Json{{"etag", writeNoteText(ctx, user, *book, *chapter, *node, text)}});
}

void handleLoad(Context& ctx, const std::string& user, const httplib::Request& req, httplib::Response& res) {
  // A parameter left out arrives as an empty text and normally ends in the 404 below. Tombstones
  // are returned like live notes; their content says that they are deleted.
  const auto note = loadNote(ctx, user, req.get_param_value("bookTitle"), req.get_param_value("chapterTitle"),
                             req.get_param_value("nodeTitle"));
  if (!note) return sendError(res, 404, "not found");
  res.set_header("x-content-etag", note->etag);
  sendNotes(res, note->content);
}

// Lists what a device needs to find changes, without the texts. Tombstones are included, as a
// device learns of a deletion only through them.
void handleIndex(Context& ctx, const std::string& user, httplib::Response& res) {
  if (!g_indexEnabled.load()) return sendError(res, 404, "not found");
  Statement st(ctx.db().handle(),
               "SELECT book, chapter, node, etag, is_deleted, updated_at FROM note_content WHERE user_id = ? "
               "ORDER BY rowid");
  st.bind(1, user);
  Json list = Json::array();
  while (st.step()) {
    list.push_back(Json{{"bookTitle", st.getText(0)}, {"chapterTitle", st.getText(1)}, {"nodeTitle", st.getText(2)},
                        {"etag", st.getText(3)}, {"is_deleted", st.getInt(4) != 0}, {"updated_at", st.getText(5)}});
  }
  sendNotes(res, list);
}

// The index with full contents in place of etags, tombstones included. A text that does not parse
// is listed as an empty object, so its titles are not lost.
void handleAll(Context& ctx, const std::string& user, httplib::Response& res) {
  Statement st(ctx.db().handle(),
               "SELECT book, chapter, node, content FROM note_content WHERE user_id = ? ORDER BY rowid");
  st.bind(1, user);
  Json list = Json::array();
  while (st.step()) {
    Json content = Json::parse(st.getText(3), nullptr, false);
    if (content.is_discarded()) content = Json::object();
    list.push_back(Json{{"bookTitle", st.getText(0)}, {"chapterTitle", st.getText(1)}, {"nodeTitle", st.getText(2)},
                        {"content", content}});
  }
  sendNotes(res, list);
}

// Answers the bare contents of the live notes. As the entries carry no titles of their own, one
// that is not a JSON object is left out instead of being listed empty.
void handleBook(Context& ctx, const std::string& user, const httplib::Request& req, httplib::Response& res) {
  Statement st(ctx.db().handle(),
               "SELECT content FROM note_content WHERE user_id = ? AND book = ? AND is_deleted = 0 ORDER BY rowid");
  st.bind(1, user).bind(2, req.get_param_value("bookTitle"));
  Json list = Json::array();
  while (st.step()) {
    Json content = Json::parse(st.getText(0), nullptr, false);
    if (content.is_object()) list.push_back(content);
  }
  sendNotes(res, list);
}

// The query comes before the body, and "learning" stands in when neither names a module: ?module=a
// with "b" in the body gives "a". A body passed here must be an object.
std::string moduleOf(const httplib::Request& req, const Json* body) {
  std::string module = req.get_param_value("module");
  if (module.empty() && body) module = textMember(*body, "module").value_or("");
  return module.empty() ? "learning" : module;
}

void handleFolders(Context& ctx, const std::string& user, const httplib::Request& req, httplib::Response& res) {
  const std::string module = moduleOf(req, nullptr);
  Json list = Json::array();
  // Names already listed, so that a book with both a folder row and notes appears once.
  std::set<std::string> seen;
  {
    Statement st(ctx.db().handle(),
                 "SELECT id, name, created_at FROM note_folders WHERE user_id = ? AND module = ? ORDER BY rowid");
    st.bind(1, user).bind(2, module);
    while (st.step()) {
      seen.insert(st.getText(1));
      list.push_back(Json{{"id", st.getText(0)}, {"name", st.getText(1)}, {"module", module}, {"created_at", st.getText(2)}});
    }
  }
  // Notes have no module of their own; their books are shown under the default one only.
  if (module == "learning") {
    // Books that hold live notes count as folders too.
    Statement st(ctx.db().handle(),
                 "SELECT DISTINCT book FROM note_content WHERE user_id = ? AND is_deleted = 0 ORDER BY rowid");
    st.bind(1, user);
    while (st.step()) {
      const std::string name = st.getText(0);
      // A null id tells the client that this folder exists only through its notes and has no row
      // in note_folders.
      if (seen.insert(name).second) list.push_back(Json{{"id", nullptr}, {"name", name}, {"module", module}});
    }
  }
  sendJson(res, 200, list);
}

void handleCreateFolder(Context& ctx, const std::string& user, const httplib::Request& req, const Json& body,
                        httplib::Response& res) {
  if (!body.is_object()) return sendError(res, 400, "body must be a JSON object");
  const std::string name = textMember(body, "folderName").value_or("");
  if (name.empty()) return sendError(res, 400, "folderName is required");
  const std::string module = moduleOf(req, &body);
  // noteBytes counts a folder by the length of its name, so the same size is asked for here.
  if (!withinQuota(ctx, user, 0, static_cast<std::int64_t>(name.size()), res)) return;
  // For a folder that already exists the insert does nothing: it keeps its id and creation time,
  // and the answer is the same as for a new one.
  ctx.db().run("INSERT OR IGNORE INTO note_folders(user_id, module, name, id, created_at) VALUES(?, ?, ?, ?, ?)",
               {user, module, name, newUuid(), isoNow()});
  sendJson(res, 200, Json{{"name", name}, {"module", module}});
}

// Every live note of a book becomes a tombstone, so other devices' pulls remove it too.
void tombstoneBook(Context& ctx, const std::string& user, const std::string& book) {
  // Call inside a transaction, as handleDeleteFolder does; otherwise a failure midway would leave
  // the book half deleted.
  Statement st(ctx.db().handle(),
               "SELECT chapter, node, content FROM note_content WHERE user_id = ? AND book = ? AND is_deleted = 0");
  st.bind(1, user).bind(2, book);
  // All rows are collected before the first write, because writing to a table while a SELECT still
  // walks it can disturb what that SELECT returns.
  std::vector<std::tuple<std::string, std::string, Json>> rows;
  while (st.step()) {
    Json content = Json::parse(st.getText(2), nullptr, false);
    rows.emplace_back(st.getText(0), st.getText(1), content.is_object() ? content : Json::object());
  }
  for (auto& [chapter, node, content] : rows) {
    // Set in the content, not only in the row: writeNote derives the columns from these members,
    // and clients that load the note see the deletion there. The rest of the content stays in the
    // tombstone.
    content["is_deleted"] = true;
    content["updated_at"] = isoNow();
    writeNote(ctx, user, book, chapter, node, content);
  }
}

void handleDeleteFolder(Context& ctx, const std::string& user, const httplib::Request& req, const Json&,
                        httplib::Response& res) {
  const std::string name = req.get_param_value("folderName");
  if (name.empty()) return sendError(res, 400, "folderName is required");
  // The folder row and its tombstones change together or not at all.
  ctx.db().exec("BEGIN");
  try {
    ctx.db().run("DELETE FROM note_folders WHERE user_id = ? AND name = ?", {user, name});
    tombstoneBook(ctx, user, name);
    ctx.db().exec("COMMIT");
  } catch (...) {
    ctx.db().exec("ROLLBACK");
    // Passed on after the rollback, so that the route's wrapper can answer and the connection is
    // left outside a transaction.
    throw;
  }
  sendJson(res, 200, Json{{"deleted", name}});
}

// Moves the live notes of one book to another name. The book is part of a note's key, so each move
// writes a copy under the new name and turns the old row into a tombstone, which tells other
// devices to drop it. Old tombstones are not moved.
void handleRenameFolder(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                        httplib::Response& res) {
  if (!body.is_object()) return sendError(res, 400, "body must be a JSON object");
  const std::string from = textMember(body, "old_folder").value_or("");
  const std::string to = textMember(body, "new_folder").value_or("");
  if (from.empty() || to.empty()) return sendError(res, 400, "old_folder and new_folder are required");
  // Under the same name each note would meet itself as a live note at the target, so there is
  // nothing to do.
  if (from == to) return sendJson(res, 200, Json{{"moved", 0}});
  int moved = 0;
  ctx.db().exec("BEGIN");
  try {
    // If the new name is already taken in a module, the unique key makes this update skip the row
    // there instead of failing.
    ctx.db().run("UPDATE OR IGNORE note_folders SET name = ? WHERE user_id = ? AND name = ?", {to, user, from});
    Statement st(ctx.db().handle(),
                 "SELECT chapter, node, content FROM note_content WHERE user_id = ? AND book = ? AND is_deleted = 0");
    st.bind(1, user).bind(2, from);
    // Read in full before the loop, which writes to the same table.
    std::vector<std::tuple<std::string, std::string, Json>> rows;
    while (st.step()) {
      Json content = Json::parse(st.getText(2), nullptr, false);
      rows.emplace_back(st.getText(0), st.getText(1), content.is_object() ? content : Json::object());
    }
    for (auto& [chapter, node, content] : rows) {
      // A live note already at the target keeps its place; this one stays where it was.
      const auto target = loadNote(ctx, user, to, chapter, node);
      // A tombstone at the target does not block the move; the copy takes its row over. Skipped
      // notes are not counted in `moved`.
      if (target && !target->isDeleted) continue;
      Json moved_content = content;
      // The title inside the content has to follow the key, or clients reading the content would
      // still see the old book.
      moved_content["bookTitle"] = to;
      // The copy adds bytes: the tombstone left behind keeps the note's content.
      const NoteText copy = noteText(moved_content);
      // Above 0 only when a tombstone is being overwritten, since live targets were skipped.
      const std::int64_t replaced =
          storedSize(ctx, "SELECT bytes FROM note_content WHERE user_id = ? AND book = ? AND chapter = ? AND node = ?",
                     {user, to, chapter, node});
      // Asked for each note, with the copies made so far already in the sum. If the third note
      // goes over the quota, the rollback undoes the first two as well, and the 413 has already
      // been sent.
      if (!withinQuota(ctx, user, replaced, static_cast<std::int64_t>(copy.text.size()), res)) {
        ctx.db().exec("ROLLBACK");
        return;
      }
      writeNoteText(ctx, user, to, chapter, node, copy);
      // Only now, after the copy was made from it, is the old content marked as deleted.
      content["is_deleted"] = true;
      content["updated_at"] = isoNow();
      writeNote(ctx, user, from, chapter, node, content);
      ++moved;
    }
    ctx.db().exec("COMMIT");
  } catch (...) {
    ctx.db().exec("ROLLBACK");
    throw;
  }
  sendJson(res, 200, Json{{"moved", moved}});
}

// Renames an entry of the assistant's index only; the note itself in note_content is not touched.
void handleRenameNote(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                        httplib::Response& res) {
  if (!body.is_object()) return sendError(res, 400, "body must be a JSON object");
  const std::string from = textMember(body, "old_source").value_or("");
  const std::string to = textMember(body, "new_source").value_or("");
  if (from.empty() || to.empty()) return sendError(res, 400, "old_source and new_source are required");
  // An entry already stored under the new name gives way to the renamed one. The key allows one
  // row per user and source, so the count is 0 or 1.
  const int n = ctx.db().run("UPDATE OR REPLACE note_vectors SET source = ?, updated_at = ? WHERE user_id = ? AND source = ?",
                             {to, isoNow(), user, from});
  // Answered with 200 because a note need not be in the index; the client has to read the status
  // member.
  if (n == 0) return sendJson(res, 200, Json{{"status", "error"}, {"message", "source not indexed"}});
  sendJson(res, 200, Json{{"status", "ok"}, {"moved", n}});
}

// Stores the text under its source name, replacing an earlier one. An empty text is refused, so
// clearing an entry goes through handleDeleteNoteVectors.
void handleSaveVectors(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                        httplib::Response& res) {
  if (!body.is_object()) return sendError(res, 400, "body must be a JSON object");
  // The user comes from the token; a body naming someone else is refused.
  const std::string claimed = textMember(body, "user_id").value_or("");
  if (!claimed.empty() && claimed != user) return sendError(res, 403, "user_id does not match the signed-in user");
  const std::string source = textMember(body, "source").value_or("");
  const std::string content = textMember(body, "content").value_or("");
  if (source.empty() || content.empty()) return sendError(res, 400, "source and content are required");
  // An entry saved again is charged only for its growth: going from 300 to 350 bytes adds 50.
  const std::int64_t replaced =
      storedSize(ctx, "SELECT bytes FROM note_vectors WHERE user_id = ? AND source = ?", {user, source});
  if (!withinQuota(ctx, user, replaced, static_cast<std::int64_t>(content.size()), res)) return;
  ctx.db().run("INSERT INTO note_vectors(user_id, source, content, updated_at, bytes) VALUES(?, ?, ?, ?, ?) "
               "ON CONFLICT(user_id, source) DO UPDATE SET content = excluded.content, updated_at = excluded.updated_at, "
               "bytes = excluded.bytes",
               {user, source, content, isoNow(), static_cast<std::int64_t>(content.size())});
  sendJson(res, 200, Json{{"status", "ok"}, {"source", source}});
}

// The typed notes of one PDF document, replaced as a whole on every save, per user (the
// user is the token's; nothing in the body names it).
void handleSavePdfAnnotations(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                              httplib::Response& res) {
  if (!body.is_object()) return sendError(res, 400, "body must be a JSON object");
  const std::string key = textMember(body, "pdfKey").value_or("");
  if (key.empty()) return sendError(res, 400, "pdfKey is required");
  const auto list = body.find("annotations");
  if (list == body.end() || !list->is_array()) return sendError(res, 400, "annotations must be a list");
  // The whole list is checked before anything is written, so one bad entry leaves the stored
  // annotations as they were.
  for (const Json& item : *list)
    if (!item.is_object()) return sendError(res, 400, "every annotation must be a JSON object");
  // An empty list is valid: it is stored as "[]" and so clears the document's annotations, while
  // the row remains.
  const std::string text = list->dump();
  const std::int64_t replaced =
      storedSize(ctx, "SELECT bytes FROM pdf_annotations WHERE user_id = ? AND pdf_key = ?", {user, key});
  if (!withinQuota(ctx, user, replaced, static_cast<std::int64_t>(text.size()), res)) return;
  ctx.db().run("INSERT INTO pdf_annotations(user_id, pdf_key, annotations, updated_at, bytes) VALUES(?, ?, ?, ?, ?) "
               "ON CONFLICT(user_id, pdf_key) DO UPDATE SET annotations = excluded.annotations, "
               "updated_at = excluded.updated_at, bytes = excluded.bytes",
               {user, key, text, isoNow(), static_cast<std::int64_t>(text.size())});
  sendJson(res, 200, Json{{"status", "ok"}, {"pdfKey", key}, {"count", list->size()}});
}

// A note's entry in the assistant's index leaves with the note; only the caller's own.
void handleDeleteNoteVectors(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                             httplib::Response& res) {
  if (!body.is_object()) return sendError(res, 400, "body must be a JSON object");
  const std::string source = textMember(body, "source").value_or("");
  if (source.empty()) return sendError(res, 400, "source is required");
  // Deleting an entry that does not exist is no error; the answer then says 0, so a client can
  // repeat the request.
  const int n = ctx.db().run("DELETE FROM note_vectors WHERE user_id = ? AND source = ?", {user, source});
  sendJson(res, 200, Json{{"status", "ok"}, {"deleted", n}});
}

// Test only: many notes at once for the caller (list of {bookTitle, chapterTitle, nodeTitle, content}).
void handleBulk(Context& ctx, const std::string& user, const httplib::Request&, const Json& body,
                        httplib::Response& res) {
  if (!body.is_array()) return sendError(res, 400, "body must be a JSON list");
  // One transaction around the loop spares a commit for each note and drops the whole batch if a
  // write throws.
  ctx.db().exec("BEGIN");
  try {
    for (const Json& item : body) {
      // Entries without an object as content are passed over; missing titles become empty texts.
      if (!item.is_object() || !item.contains("content") || !item["content"].is_object()) continue;
      writeNote(ctx, user, textMember(item, "bookTitle").value_or(""), textMember(item, "chapterTitle").value_or(""),
                textMember(item, "nodeTitle").value_or(""), item["content"]);
    }
    ctx.db().exec("COMMIT");
  } catch (...) {
    ctx.db().exec("ROLLBACK");
    throw;
  }
  sendJson(res, 200, Json{{"count", body.size()}});
}

}  // namespace

// Looks at the token alone and does not touch the database, so it can run before the lock is
// taken. A result says who the token names, not that the session still lives: sessionExists has to
// follow. On failure the 401 has been sent.
std::optional<TokenUser> tokenUser(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string token = bearerToken(req);
  std::string why = "missing bearer token";
  std::optional<Json> claims;
  if (!token.empty()) claims = verifyJwt(token, ctx.config().jwtSecret, &why);
  // Missing claims read as empty texts, so a valid token without a subject is refused below like
  // one with another role.
  const std::string user = claims ? claims->value("sub", "") : "";
  const std::string session = claims ? claims->value("session_id", "") : "";
  if (!claims || claims->value("role", "") != "authenticated" || user.empty()) {
    // Two cases share this answer: a token that verifies but is not a signed-in user's, and one
    // that is missing or fails, where `why` holds the reason.
    sendError(res, 401, claims ? "not a user token" : why);
    return std::nullopt;
  }
  return TokenUser{user, session};
}

// Needs database access, so call it under the lock or inside a reading scope. The session must
// belong to the user the token names; its id alone is not enough.
bool sessionExists(Context& ctx, const TokenUser& who, httplib::Response& res) {
  // A token of a session that has signed out no longer reaches anything.
  if (ctx.db().scalar("SELECT 1 FROM sessions WHERE id = ? AND user_id = ?", {who.session, who.user})) return true;
  sendError(res, 401, "session not found");
  return false;
}

// Both checks in a row, for readers that already are in their reading scope. With nullopt the
// error answer has been sent.
std::optional<std::string> bearerUser(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto who = tokenUser(ctx, req, res);
  if (!who || !sessionExists(ctx, *who, res)) return std::nullopt;
  return who->user;
}

std::int64_t noteBytes(Database& db, const std::string& userId) {
  // SUM over no rows is NULL, and one NULL would make the whole sum NULL and the result 0;
  // COALESCE keeps a user with notes but no annotations counted. ?1 is used four times, so one
  // bound value serves all parts.
  auto v = db.scalar("SELECT (SELECT COALESCE(SUM(bytes), 0) FROM note_content WHERE user_id = ?1) + "
                     "(SELECT COALESCE(SUM(bytes), 0) FROM note_vectors WHERE user_id = ?1) + "
                     "(SELECT COALESCE(SUM(bytes), 0) FROM pdf_annotations WHERE user_id = ?1) + "
                     "(SELECT COALESCE(SUM(length(CAST(name AS BLOB))), 0) FROM note_folders WHERE user_id = ?1)",
                     {userId});
  auto* n = v ? std::get_if<std::int64_t>(&*v) : nullptr;
  return n ? *n : 0;
}

// A new table with user data has to be added to this list, or its rows outlive the account. Table
// names cannot be bound as parameters, so they are joined into the SQL from this fixed list; the
// user id is bound.
void deleteUserContent(Database& db, const std::string& userId) {
  // The tables exist once the content routes are registered; a server without them has nothing to remove.
  for (const char* table : {"note_content", "note_folders", "note_vectors", "pdf_annotations"}) {
    Statement st(db.handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, std::string(table));
    if (st.step()) db.run(std::string("DELETE FROM ") + table + " WHERE user_id = ?", {userId});
  }
}

void registerContentRoutes(httplib::Server& server, Context& ctx) {
  // Comes before the routes, as every handler below expects its tables to exist.
  ensureTables(ctx);
  // Readers run on a read-only connection of their own, beside any write.
  using Reader = void (*)(Context&, const std::string&, const httplib::Request&, httplib::Response&);
  // Handlers keep a reference to ctx, so it must outlive the server; `fn` is a plain function
  // pointer and is copied.
  auto read = [&ctx](Reader fn) {
    return unlocked(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) {
      // Opened before bearerUser, so the session check reads on the same connection as the
      // handler.
      Context::ReadingScope scope(ctx);
      if (auto user = bearerUser(ctx, req, res)) fn(ctx, *user, req, res);
    });
  };
  // Writers get the body parsed before the lock is taken, and run with it held.
  using Writer = void (*)(Context&, const std::string&, const httplib::Request&, const Json&, httplib::Response&);
  // The order matters: a bad token is refused before the body is parsed, and parsing is over
  // before others have to wait for the lock. Handlers given to it run with the lock already held.
  auto write = [&ctx](Writer fn) {
    return unlocked(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) {
      const auto who = tokenUser(ctx, req, res);
      if (!who) return;
      const auto body = jsonBody(req);
      if (!body) return sendError(res, 400, "the body is not JSON, or nested too deeply");
      auto lock = ctx.lock();
      // The session is checked under the lock, so one that ended while the request was waiting
      // writes nothing.
      if (sessionExists(ctx, *who, res)) fn(ctx, who->user, req, *body, res);
    });
  };
  // Not built with `write`, because handleSave takes the lock itself, after it has printed the
  // note.
  server.Post("/api/content", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
                const auto who = tokenUser(ctx, req, res);
                if (!who) return;
                const auto body = jsonBody(req);
                if (!body) return sendError(res, 400, "the body is not JSON, or nested too deeply");
                handleSave(ctx, *who, *body, res);
              }));
  server.Get("/api/content", read(handleLoad));
  // handleIndex takes no request, so a lambda adapts it; having no captures, it converts to the
  // Reader pointer.
  server.Get("/api/content/index", read([](Context& c, const std::string& u, const httplib::Request&, httplib::Response& r) {
    handleIndex(c, u, r);
  }));
  server.Get("/api/content/all", read([](Context& c, const std::string& u, const httplib::Request&, httplib::Response& r) {
    handleAll(c, u, r);
  }));
  server.Get("/api/content/book", read(handleBook));
  server.Get("/api/folders", read(handleFolders));
  server.Post("/api/folders", write(handleCreateFolder));
  server.Delete("/api/folders", write(handleDeleteFolder));
  server.Post("/api/rename_folder", write(handleRenameFolder));
  server.Post("/api/rename_note", write(handleRenameNote));
  server.Post("/api/save_note", write(handleSaveVectors));
  server.Post("/api/pdf_annotation/save", write(handleSavePdfAnnotations));
  server.Post("/api/delete_note", write(handleDeleteNoteVectors));
  // Without this setting the test routes are not registered at all, and the index stays switched
  // on.
  if (ctx.config().testRoutes) {
    server.Post("/test/content_index", guarded(ctx, [](const httplib::Request& req, httplib::Response& res) {
      // Only the exact text "false" switches the index off; a missing parameter switches it on.
      g_indexEnabled.store(req.get_param_value("enabled") != "false");
      sendJson(res, 200, Json{{"enabled", g_indexEnabled.load()}});
    }));
    server.Post("/test/content_bulk", write(handleBulk));
  }
}

}  // namespace hzb
