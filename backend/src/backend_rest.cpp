/*
 * Serves the profiles table over HTTP in the style of PostgREST, and takes in feedback reports. A
 * request passes from registerRestRoutes to one handler, which checks the table name, turns the
 * query string into a Where, runs the SQL and shapes the reply by the Accept and Prefer headers.
 * Column names are concatenated into the SQL, so they must pass isColumn first, while values
 * travel as bound parameters. The Where is the only thing that ties a read, update or delete to
 * the caller's own row; inserts compare the id themselves. Errors go out through sendPgError with
 * PostgreSQL or PostgREST codes.
 */
#include "backend_rest.h"

#include "backend_auth.h"
#include "backend_users.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace hzb {

namespace {

// Serves both as the allow-list for column names and as the column list when select is missing or
// "*". A column left out here can be neither filtered on, selected nor written by clients.
const std::vector<std::string> kProfileColumns = {"id",     "uid",   "email",      "nickname", "gender",
                                                  "avatar_url", "major", "phone", "updated_at", "created_at"};
// Longest text a client may store in one column.
constexpr size_t kLongestText = 2048;

// Exact, case-sensitive match. This is the gate that keeps client text out of the SQL, because
// names cannot be bound as parameters.
bool isColumn(const std::string& c) {
  return std::find(kProfileColumns.begin(), kProfileColumns.end(), c) != kProfileColumns.end();
}

void sendRlsViolation(httplib::Response& res) {
  sendPgError(res, 403, "42501", "new row violates row-level security policy for table \"profiles\"");
}

// Holds a refusal as a value, so that handleInsert can roll back its savepoint before the reply is
// sent.
struct Problem {
  int status;
  std::string code, message;
  void send(httplib::Response& res) const { sendPgError(res, status, code, message); }
};

// Why a client may not write these column values: unknown columns, the user number (the
// server's to assign), over-long texts.
std::optional<Problem> valuesProblem(const Caller& caller, const Json& row) {
  for (const auto& [k, v] : row.items()) {
    if (!isColumn(k))
      return Problem{400, "PGRST204", "Could not find the '" + k + "' column of 'profiles' in the schema cache"};
    if (k == "uid" && caller.role != "service_role")
      return Problem{403, "42501", "permission denied for column uid of table profiles"};
    // Strings count in bytes, not characters: 700 three-byte characters make 2100 and are refused.
    // Objects and arrays count by their dumped text, which is the form toDb stores; numbers,
    // booleans and null count as 0.
    const size_t length = v.is_string() ? v.get_ref<const std::string&>().size() : v.is_structured() ? v.dump().size() : 0;
    if (length > kLongestText)
      return Problem{400, "22001", "value too long for column " + k + " (at most " + std::to_string(kLongestText) + " bytes)"};
  }
  return std::nullopt;
}

// The integer test must come before is_number, which is true for integers too and would turn them
// into doubles. Booleans are stored as 1 or 0 and objects or arrays as JSON text, so they read
// back through fromDb as a number or a string.
DbValue toDb(const Json& v) {
  if (v.is_null()) return nullptr;
  if (v.is_boolean()) return static_cast<std::int64_t>(v.get<bool>());
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

Json fromDb(const DbValue& v) {
  if (std::holds_alternative<std::nullptr_t>(v)) return nullptr;
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return *d;
  return std::get<std::string>(v);
}

// A WHERE clause from the query's filters plus the row rule of the caller.
struct Where {
  // Starts as a condition that is true for every row, so each filter can simply append " AND ...".
  // For service_role, uid=gte.5 gives "1 AND uid >= ?"; with no filter at all the clause covers
  // the whole table.
  std::string sql = "1";
  // One value per "?" in sql, in the same order.
  std::vector<DbValue> params;
  // When this is set, sql is incomplete and must not be run; the handlers test it first.
  std::string error;
};

// Gives uid filters an integer to compare with. The whole text must be consumed: "12" becomes 12,
// but "12abc" stays text, as does a value on which stoll throws because it has no digits or is out
// of range.
DbValue filterValue(const std::string& column, const std::string& text) {
  if (column == "uid") {
    try {
      size_t used = 0;
      const long long n = std::stoll(text, &used);
      if (used == text.size()) return static_cast<std::int64_t>(n);
    } catch (...) {
    }
  }
  return text;
}

// The owner condition goes in first and filters are joined with AND, so a client's filters can
// narrow the set of rows but never widen it. Request parameters form a multimap, so
// uid=gte.5&uid=lt.9 applies both conditions.
Where buildWhere(const httplib::Request& req, const Caller& caller) {
  static const std::set<std::string> kReserved = {"select", "limit", "offset", "order", "on_conflict", "columns", "apikey"};
  Where w;
  if (caller.role != "service_role") {
    // Owner-only rows: a signed-in user sees their own row, the anonymous key none.
    w.sql = "id = ?";
    w.params.push_back(caller.isUser() ? caller.userId : std::string("\x01no-user"));
  }
  for (const auto& [key, raw] : req.params) {
    if (kReserved.count(key)) continue;
    if (!isColumn(key)) {
      w.error = "column profiles." + key + " does not exist";
      return w;
    }
    // Splits at the first dot only, so the value may contain dots: "eq.v1.2" gives the operator
    // "eq" and the value "v1.2". Without a dot the whole text is the operator and the value is
    // empty.
    const auto dot = raw.find('.');
    const std::string op = dot == std::string::npos ? raw : raw.substr(0, dot);
    const std::string value = dot == std::string::npos ? std::string() : raw.substr(dot + 1);
    static const std::map<std::string, std::string> kCompare = {
        {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}, {"like", "LIKE"}, {"ilike", "LIKE"}};
    if (auto it = kCompare.find(op); it != kCompare.end()) {
      std::string pattern = value;
      // Clients write "*" as the wildcard, as in "like.An*", while SQL expects "An%".
      if (op == "like" || op == "ilike") std::replace(pattern.begin(), pattern.end(), '*', '%');
      w.sql += " AND " + key + " " + it->second + " ?";
      w.params.push_back(filterValue(key, pattern));
    } else if (op == "is") {
      // These words become fixed SQL and add no parameter. True and false are compared with 1 and
      // 0, the form in which toDb stores booleans.
      if (value == "null") w.sql += " AND " + key + " IS NULL";
      else if (value == "true") w.sql += " AND " + key + " = 1";
      else if (value == "false") w.sql += " AND " + key + " = 0";
      else {
        w.error = "failed to parse filter (" + raw + ")";
        return w;
      }
    } else if (op == "in" && value.size() >= 2 && value.front() == '(' && value.back() == ')') {
      // Drops the parentheses, splits at commas and strips the quotes around an item: in.("a",b)
      // adds two parameters, a and b, and yields IN (?,?).
      std::stringstream items(value.substr(1, value.size() - 2));
      std::string item, marks;
      while (std::getline(items, item, ',')) {
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
        marks += marks.empty() ? "?" : ",?";
        w.params.push_back(filterValue(key, item));
      }
      // An empty list "()" leaves marks empty; IN (NULL) is never true, so the filter then matches
      // no row.
      w.sql += " AND " + key + (marks.empty() ? " IN (NULL)" : " IN (" + marks + ")");
    } else {
      w.error = "failed to parse filter (" + raw + ")";
      return w;
    }
  }
  return w;
}

// The selected columns, or an error text.
std::vector<std::string> selectColumns(const httplib::Request& req, std::string* error) {
  // A missing or empty select means every column, and spaces are removed so that "id, uid" works.
  // On an unknown name the result is an empty list with *error set, which the caller must check
  // before building SQL from it.
  std::string sel = req.has_param("select") ? req.get_param_value("select") : "*";
  sel.erase(std::remove(sel.begin(), sel.end(), ' '), sel.end());
  if (sel == "*" || sel.empty()) return kProfileColumns;
  std::vector<std::string> out;
  std::stringstream ss(sel);
  std::string c;
  while (std::getline(ss, c, ',')) {
    if (c == "*") {
      out.insert(out.end(), kProfileColumns.begin(), kProfileColumns.end());
      continue;
    }
    if (!isColumn(c)) {
      *error = "column profiles." + c + " does not exist";
      return {};
    }
    out.push_back(c);
  }
  return out;
}

std::string join(const std::vector<std::string>& cols) {
  std::string s;
  for (const auto& c : cols) s += (s.empty() ? "" : ", ") + c;
  return s;
}

// Declared ahead because rowsWithIds calls it.
Json selectRows(Context& ctx, const std::vector<std::string>& cols, const Where& w, const httplib::Request& req);

// The profile rows with these ids, in that order.
Json rowsWithIds(Context& ctx, const std::vector<std::string>& ids) {
  // Applies no caller rule, so the ids must already be cleared for the caller. The blank Request
  // keeps the client's order, limit and offset out of the lookup. An id without a row adds
  // nothing, and a repeated id adds its row again.
  Json out = Json::array();
  for (const auto& id : ids) {
    Where one;
    one.sql = "id = ?";
    one.params = {id};
    for (auto& r : selectRows(ctx, kProfileColumns, one, httplib::Request())) out.push_back(r);
  }
  return out;
}

// Expects cols and w to be free of errors. From req it reads only order, limit and offset; the
// filters are already in w.
Json selectRows(Context& ctx, const std::vector<std::string>& cols, const Where& w, const httplib::Request& req) {
  std::string sql = "SELECT " + join(cols) + " FROM profiles WHERE " + w.sql;
  if (req.has_param("order")) {
    const std::string order = req.get_param_value("order");
    // Takes the text before the first dot as the column: "uid.desc" sorts by uid descending, and a
    // bare "uid" ascending. An unknown column is dropped without an error, unlike in a filter.
    const auto dot = order.find('.');
    const std::string col = order.substr(0, dot);
    if (isColumn(col)) sql += " ORDER BY " + col + (order.find(".desc") != std::string::npos ? " DESC" : " ASC");
  }
  const std::string limit = req.get_param_value("limit");
  const std::string offset = req.get_param_value("offset");
  // LIMIT is written even when the client gave none, because SQLite accepts OFFSET only after it;
  // -1 means no limit. Negative numbers are raised to 0, and text that is no number also reads as
  // 0, which returns no rows.
  sql += " LIMIT " + std::to_string(limit.empty() ? -1 : std::max(0, std::atoi(limit.c_str())));
  if (!offset.empty()) sql += " OFFSET " + std::to_string(std::max(0, std::atoi(offset.c_str())));
  Statement st(ctx.db().handle(), sql);
  st.bindAll(w.params);
  Json rows = Json::array();
  while (st.step()) {
    Json row;
    for (int i = 0; i < st.columnCount(); ++i) row[st.columnName(i)] = fromDb(st.get(i));
    rows.push_back(row);
  }
  return rows;
}

bool wantsObject(const httplib::Request& req) {
  return req.get_header_value("Accept").find("application/vnd.pgrst.object+json") != std::string::npos;
}

// Looks for a substring because one Prefer header can carry several wishes, such as
// "return=representation,resolution=merge-duplicates".
bool prefers(const httplib::Request& req, const std::string& what) {
  return req.get_header_value("Prefer").find(what) != std::string::npos;
}

// With the object media type the result must be exactly one row, so zero or two rows give 406.
// Otherwise the rows go out as an array, and an empty one is a normal answer.
void answerRows(const httplib::Request& req, httplib::Response& res, const Json& rows, int status) {
  if (wantsObject(req)) {
    if (rows.size() != 1) {
      return sendPgError(res, 406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                         "The result contains " + std::to_string(rows.size()) + " rows");
    }
    return sendJson(res, status, rows[0]);
  }
  sendJson(res, status, rows);
}

// Has already sent the 404 when it returns false, so the handler must just return. matches[1] is
// the table name captured by the route pattern.
bool tableIsProfiles(const httplib::Request& req, httplib::Response& res) {
  if (req.matches[1] == "profiles") return true;
  sendPgError(res, 404, "PGRST205", "Could not find the table 'public." + std::string(req.matches[1]) + "' in the schema cache");
  return false;
}

void handleSelect(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  if (!tableIsProfiles(req, res)) return;
  std::string error;
  const auto cols = selectColumns(req, &error);
  const Where w = buildWhere(req, caller);
  if (!error.empty() || !w.error.empty()) return sendPgError(res, 400, "42703", error.empty() ? w.error : error);
  answerRows(req, res, selectRows(ctx, cols, w, req), 200);
}

// A content issue report: one object (or a list of them) whose values are all texts. The
// row's user is the caller's, whatever the report claims.
void insertFeedbackReports(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  auto body = jsonBody(req);
  if (!body || !(body->is_object() || body->is_array())) return sendPgError(res, 400, "PGRST102", "Empty or invalid json");
  const Json rows = body->is_array() ? *body : Json::array({*body});
  // Checks the whole list before the first insert, so a bad report at the end does not leave
  // earlier ones stored. An empty list passes and stores nothing.
  for (const auto& row : rows) {
    if (!row.is_object() || row.empty()) return sendPgError(res, 400, "PGRST102", "a report is an object");
    for (const auto& [key, value] : row.items())
      if (!value.is_string()) return sendPgError(res, 400, "22P02", "column \"" + key + "\" must be text");
  }
  for (const auto& row : rows) {
    ctx.db().run("INSERT INTO feedback_reports(user_id, report, created_at) VALUES(?,?,?)",
                 {caller.isUser() ? DbValue(caller.userId) : DbValue(nullptr), row.dump(), isoNow()});
  }
  res.status = 201;
  res.set_content("[]", "application/json");
}

void handleInsert(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  // Must come before the table check, which would answer 404 for this name.
  if (req.matches[1] == "feedback_reports") return insertFeedbackReports(ctx, caller, req, res);
  if (!tableIsProfiles(req, res)) return;
  auto body = jsonBody(req);
  if (!body || !(body->is_object() || body->is_array())) return sendPgError(res, 400, "PGRST102", "Empty or invalid json");
  const Json rows = body->is_array() ? *body : Json::array({*body});
  const bool merge = prefers(req, "resolution=merge-duplicates");
  const bool ignore = prefers(req, "resolution=ignore-duplicates");
  std::vector<std::string> ids;
  // Makes the list all or nothing. ROLLBACK TO undoes the rows but leaves the savepoint open, so
  // each early exit below must also RELEASE it before returning.
  ctx.db().exec("SAVEPOINT insert_rows");
  try {
    for (const auto& row : rows) {
      if (!row.is_object()) throw std::runtime_error("row is not an object");
      if (auto problem = valuesProblem(caller, row)) {
        ctx.db().exec("ROLLBACK TO insert_rows");
        ctx.db().exec("RELEASE insert_rows");
        return problem->send(res);
      }
      // A missing id becomes "" and is refused just below. An id that is present but not a string
      // makes value() throw, which ends in the catch block.
      const std::string id = row.value("id", "");
      if (id.empty()) {
        ctx.db().exec("ROLLBACK TO insert_rows");
        ctx.db().exec("RELEASE insert_rows");
        return sendPgError(res, 400, "23502", "null value in column \"id\" of relation \"profiles\" violates not-null constraint");
      }
      if (caller.role != "service_role" && (!caller.isUser() || id != caller.userId)) {
        ctx.db().exec("ROLLBACK TO insert_rows");
        ctx.db().exec("RELEASE insert_rows");
        return sendRlsViolation(res);
      }
      // Looked up inside the savepoint, so a row sees those inserted before it in the same list.
      // If an id comes twice, the second is skipped, merged or refused like any existing row.
      const bool exists = ctx.db().scalar("SELECT 1 FROM profiles WHERE id = ?", {id}).has_value();
      // A skipped row does not reach ids, so it is missing from the returned representation. If
      // both resolutions are asked for, ignore wins.
      if (exists && ignore) continue;
      if (exists && !merge) {
        ctx.db().exec("ROLLBACK TO insert_rows");
        ctx.db().exec("RELEASE insert_rows");
        return sendPgError(res, 409, "23505", "duplicate key value violates unique constraint \"profiles_pkey\"");
      }
      if (exists) {
        std::string sets;
        std::vector<DbValue> params;
        // Merging changes only the columns the client sent and leaves the others as they are. A
        // row holding nothing but its id causes no UPDATE, yet still counts as handled and is
        // returned.
        for (const auto& [k, v] : row.items()) {
          if (k == "id") continue;
          sets += (sets.empty() ? "" : ", ") + k + " = ?";
          params.push_back(toDb(v));
        }
        if (!sets.empty()) {
          params.push_back(id);
          ctx.db().run("UPDATE profiles SET " + sets + " WHERE id = ?", params);
        }
      } else {
        Json full = row;
        // Reached with a uid only for service_role, since valuesProblem refuses that key from
        // others. A null uid is replaced like a missing one, whereas an explicit null created_at
        // is kept.
        if (!full.contains("uid") || full["uid"].is_null()) full["uid"] = freeUid(ctx);
        if (!full.contains("created_at")) full["created_at"] = isoNow();
        std::vector<std::string> cols;
        std::vector<DbValue> params;
        std::string marks;
        for (const auto& [k, v] : full.items()) {
          cols.push_back(k);
          params.push_back(toDb(v));
          marks += marks.empty() ? "?" : ",?";
        }
        ctx.db().run("INSERT INTO profiles(" + join(cols) + ") VALUES(" + marks + ")", params);
      }
      ids.push_back(id);
    }
    ctx.db().exec("RELEASE insert_rows");
  } catch (const std::exception& e) {
    ctx.db().exec("ROLLBACK TO insert_rows");
    ctx.db().exec("RELEASE insert_rows");
    return sendPgError(res, 400, "23514", e.what());
  }
  if (!prefers(req, "return=representation")) {
    res.status = 201;
    return;
  }
  answerRows(req, res, rowsWithIds(ctx, ids), 201);
}

void handleUpdate(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  if (!tableIsProfiles(req, res)) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendPgError(res, 400, "PGRST102", "Empty or invalid json");
  const Where w = buildWhere(req, caller);
  if (!w.error.empty()) return sendPgError(res, 400, "42703", w.error);
  std::string sets;
  std::vector<DbValue> params;
  if (auto problem = valuesProblem(caller, *body)) return problem->send(res);
  for (const auto& [k, v] : body->items()) {
    // A caller may repeat their own id in the body but not change it, which would move the row to
    // another owner.
    if (k == "id" && caller.role != "service_role" && v != Json(caller.userId)) return sendRlsViolation(res);
    sets += (sets.empty() ? "" : ", ") + k + " = ?";
    params.push_back(toDb(v));
  }
  // The ids are collected before the update because it may change the very column filtered on:
  // after nickname=eq.A sets nickname to B, the same filter would no longer find the row.
  std::vector<std::string> ids;
  {
    Statement st(ctx.db().handle(), "SELECT id FROM profiles WHERE " + w.sql);
    st.bindAll(w.params);
    while (st.step()) ids.push_back(st.getText(0));
  }
  if (!sets.empty()) {
    // The SET placeholders stand before those of the WHERE, so their values must come first: "SET
    // nickname = ? WHERE 1 AND uid = ?" takes B, then 7.
    std::vector<DbValue> all = params;
    all.insert(all.end(), w.params.begin(), w.params.end());
    try {
      ctx.db().run("UPDATE profiles SET " + sets + " WHERE " + w.sql, all);
    } catch (const DbError&) {
      return sendPgError(res, 409, "23505", "duplicate key value violates unique constraint");
    }
  }
  if (!prefers(req, "return=representation")) {
    res.status = 204;
    return;
  }
  // An update may have set the id itself.
  if (body->contains("id") && (*body)["id"].is_string()) {
    // rowsWithIds looks rows up by their present id, so the old one would find nothing.
    for (auto& id : ids) id = (*body)["id"].get<std::string>();
  }
  Json out = rowsWithIds(ctx, ids);
  answerRows(req, res, out, 200);
}

void handleDelete(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  if (!tableIsProfiles(req, res)) return;
  const Where w = buildWhere(req, caller);
  if (!w.error.empty()) return sendPgError(res, 400, "42703", w.error);
  // Read before the DELETE, as the rows cannot be fetched afterwards. The blank Request leaves out
  // the client's limit and offset, which the DELETE does not apply either, so both cover the same
  // rows.
  const Json rows = selectRows(ctx, kProfileColumns, w, httplib::Request());
  ctx.db().run("DELETE FROM profiles WHERE " + w.sql, w.params);
  if (!prefers(req, "return=representation")) {
    res.status = 204;
    return;
  }
  answerRows(req, res, rows, 200);
}

}  // namespace

void registerRestRoutes(httplib::Server& server, Context& ctx) {
  // Adapts a handler function to the callback asCaller expects. fn is copied into the inner lambda
  // because it must outlive this call, while ctx is held by reference and so has to live as long
  // as the server's routes.
  auto bind = [&ctx](void (*fn)(Context&, const Caller&, const httplib::Request&, httplib::Response&)) {
    return asCaller(ctx, [&ctx, fn](const Caller& caller, const httplib::Request& req, httplib::Response& res) {
      fn(ctx, caller, req, res);
    });
  };
  registerProcedureRoutes(server, ctx);
  // The pattern takes a single path segment of letters, digits and underscores, and its group
  // becomes matches[1] in the handlers.
  server.Get(R"(/rest/v1/([A-Za-z0-9_]+))",
             asReader(ctx, [&ctx](const Caller& caller, const httplib::Request& req, httplib::Response& res) {
               handleSelect(ctx, caller, req, res);
             }));
  server.Post(R"(/rest/v1/([A-Za-z0-9_]+))", bind(handleInsert));
  server.Patch(R"(/rest/v1/([A-Za-z0-9_]+))", bind(handleUpdate));
  server.Delete(R"(/rest/v1/([A-Za-z0-9_]+))", bind(handleDelete));
}

}  // namespace hzb
