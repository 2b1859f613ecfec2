/*
 * Serves the AI and saved-chat routes. Each handler first passes the admission check, which yields
 * a user id or, for a guest, an empty one; then it checks the body, and the routes that stand for
 * a model call charge it to the account before answering. Chats are rows of one table keyed by
 * user and session, so each query carries the user id from admission. With the test routes on, AI
 * requests are also kept in a log shared by all handlers.
 */
#include "backend_llm.h"

#include "backend_auth.h"
#include "backend_storage.h"

#include <cctype>
#include <chrono>
#include <deque>
#include <thread>
#include <map>
#include <mutex>

namespace hzb {

namespace {

// Saved conversations live in the database, per user, with the order of their saves, so they
// outlast a restart of the server as the hosted ones do.
// What the list shows is kept beside each body, so that listing reads no body; each row keeps
// its size too, since chats count toward the storage quota.
void ensureChatSessionTable(Context& ctx) {
  // Held for the whole function, so the look for the column and the change that follows are one
  // step for others that take this lock.
  auto lock = ctx.lock();
  Database& db = ctx.db();
  // This is the table without the list columns; a new database gets them from the step below as
  // well, with no rows to fill.
  db.exec(R"sql(
CREATE TABLE IF NOT EXISTS chat_sessions(
  user_id TEXT NOT NULL, session_id TEXT NOT NULL, seq INTEGER NOT NULL, body TEXT NOT NULL,
  PRIMARY KEY(user_id, session_id));
)sql");
  // All five columns are added in one transaction, so "bytes" alone tells whether the others are
  // there.
  if (!db.scalar("SELECT 1 FROM pragma_table_info('chat_sessions') WHERE name = 'bytes'")) {
    // Rows saved before the columns existed get them from their bodies.
    Transaction tx(db);
    // The json_type tests let only values of the expected type into the columns; a number as a
    // title becomes NULL. The stamp falls back to '' because its column allows no NULL. The size
    // is taken of a BLOB because length() of a text counts characters: "心" is 1 character but 3
    // bytes.
    db.exec(R"sql(
ALTER TABLE chat_sessions ADD COLUMN title TEXT;
ALTER TABLE chat_sessions ADD COLUMN stamp TEXT NOT NULL DEFAULT '';
ALTER TABLE chat_sessions ADD COLUMN subject TEXT;
ALTER TABLE chat_sessions ADD COLUMN all_subjects INTEGER;
ALTER TABLE chat_sessions ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;
UPDATE chat_sessions SET
  title = CASE json_type(body, '$.title') WHEN 'text' THEN json_extract(body, '$.title') END,
  stamp = CASE json_type(body, '$.timestamp') WHEN 'text' THEN json_extract(body, '$.timestamp') ELSE '' END,
  subject = CASE json_type(body, '$.subject') WHEN 'text' THEN json_extract(body, '$.subject') END,
  all_subjects = CASE json_type(body, '$.is_all_subjects') WHEN 'true' THEN 1 WHEN 'false' THEN 0 END,
  bytes = length(CAST(body AS BLOB));
)sql");
    tx.commit();
  }
  // Matches the list query, which picks one user's rows in the order of seq.
  db.exec("CREATE INDEX IF NOT EXISTS chat_sessions_by_user ON chat_sessions(user_id, seq)");
}

// A member that is absent or null, or else of the type the list shows.
bool optionalText(const Json& o, const char* key) { return !o.contains(key) || o[key].is_null() || o[key].is_string(); }
// A value of another type is stored as NULL, the same as a missing one; the save route refuses
// such values beforehand.
DbValue textOrNull(const Json& o, const char* key) {
  return o.contains(key) && o[key].is_string() ? DbValue(o[key].get<std::string>()) : DbValue(nullptr);
}

// The last AI requests, for tests to read (enabled with the test routes).
struct RequestLog {
  // Guards the entries. The test routes below read and clear them under this same mutex, as
  // handlers may run on several threads.
  std::mutex mutex;
  std::deque<Json> entries;
  void add(const httplib::Request& req, const std::string* body = nullptr) {
    Json headers = Json::object();
    for (const char* name : {"Content-Type", "Authorization", "X-App-Platform", "X-App-Version", "X-OS-Version",
                             "Connection"})
      if (req.has_header(name)) headers[name] = req.get_header_value(name);
    std::lock_guard<std::mutex> guard(mutex);
    // A caller may pass the body to record in place of the request's own.
    Json entry{{"path", req.path}, {"headers", headers}, {"body", body ? *body : req.body}};
    if (!req.params.empty()) {
      Json params = Json::object();
      // For a parameter given more than once, the last value is kept.
      for (const auto& [k, v] : req.params) params[k] = v;
      entry["params"] = params;
    }
    entries.push_back(std::move(entry));
    // Dropping the oldest entry bounds the memory: the 51st request pushes out the first.
    if (entries.size() > 50) entries.pop_front();
  }
};


bool admit(Context& ctx, const httplib::Request& req, httplib::Response& res, bool guestsMayCall, std::string* userId) {
  return admitAiCaller(ctx, req, res, guestsMayCall, userId);
}

}  // namespace

// True with a user id means a signed-in user, true with an empty id a guest. On false the refusal
// has already been written to the response, so the caller must return without sending anything
// else.
bool admitAiCaller(Context& ctx, const httplib::Request& req, httplib::Response& res, bool guestsMayCall,
                   std::string* userId) {
  const bool hasToken = !bearerToken(req).empty();
  if (hasToken) {
    httplib::Request withKey = req;
    // The key check is satisfied with the server's own key, so that the bearer token alone
    // decides.
    withKey.headers.erase("apikey");
    withKey.headers.emplace("apikey", ctx.anonKey());
    const auto caller = verifyCaller(ctx, withKey, res);
    // A token that does not verify ends the request; it is not treated as a guest's. A token that
    // verifies but belongs to no user goes on to the guest rules below.
    if (!caller) return false;
    if (caller->isUser()) {
      // A good signature is not enough: the token dies with its session and its user.
      Context::ReadingScope scope(ctx);
      if (!sessionLive(ctx, *caller)) {
        sendSessionGone(req, res);
        return false;
      }
      *userId = caller->userId;
      return true;
    }
  }
  // Guests need both the route and the configuration to allow them.
  if (!guestsMayCall || !ctx.config().allowGuestAi) {
    sendJson(res, 401, Json{{"error", "a signed-in user is required"}});
    return false;
  }
  std::int64_t retryAfter = 0;
  // One cap per address and one for all guests together. allowAll counts in both or in neither, so
  // an address over its own cap does not use up the room of the others.
  if (!ctx.limiter().allowAll({{"guest-ai:" + req.remote_addr, ctx.config().guestAiPerMinute, 60},
                               {"guest-ai", ctx.config().guestAiAllPerMinute, 60}},
                              &retryAfter)) {
    res.set_header("Retry-After", std::to_string(retryAfter));
    sendJson(res, 429, Json{{"error", "too many guest AI requests"}});
    return false;
  }
  userId->clear();
  return true;
}


namespace {

void sendAnswer(httplib::Response& res, const LlmAnswer& a, const std::function<Json(const LlmAnswer&)>& okBody) {
  // A raw body goes out unchanged, with its own status and type, and takes precedence over the
  // rest of the answer.
  if (!a.rawBody.empty()) {
    res.status = a.status;
    res.set_content(a.rawBody, a.rawType);
    return;
  }
  // okBody is called only for status 200; other answers carry their own error body.
  if (a.status != 200) return sendJson(res, a.status, a.errorBody);
  sendJson(res, 200, okBody(a));
}

// The shape of a chat completion reply, with a single choice. A null content stays null here,
// while the /api/ai_chat route turns it into an empty text.
Json completionBody(const LlmAnswer& a) {
  return Json{{"choices", Json::array({Json{{"message", Json{{"role", "assistant"},
                                                             {"content", a.nullContent ? Json(nullptr) : Json(a.content)}}}}})}};
}

// contains() is false for a JSON value that is not an object, so an array or a number as the body
// simply has no such text.
bool isText(const Json& o, const char* key) { return o.contains(key) && o[key].is_string(); }

bool isBase64Text(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // "=" is accepted in the last two places only: "QUI=" passes, "Q===" does not. A data-address
    // prefix fails as well, because of its colon.
    const bool padding = c == '=' && i + 2 >= text.size();
    if (!std::isalnum(c) && c != '+' && c != '/' && !padding) return false;
  }
  return true;
}

// The stand-in's recognition of a picture: a fixed proposal chosen by the clinical hint,
// in the shapes a model answers in (a fenced block, prose around the object, a bare object).
std::string visionContent(const std::string& clinicalHint) {
  // The client's fixed request text names every kind; only the user's clue after it decides.
  const std::string marker = "用户线索:";
  const auto at = clinicalHint.find(marker);
  // Without the marker the clue is empty, no word matches, and the last proposal is the answer.
  const std::string hint = at == std::string::npos ? std::string() : clinicalHint.substr(at + marker.size());
  const auto has = [&hint](const char* word) { return hint.find(word) != std::string::npos; };
  // The heart tracing is tested first, so a clue that names both kinds gets this one.
  if (has("心电") || has("ECG") || has("ecg")) {
    const Json j{{"isEcg", true}, {"ecgSystemDisplayName", "心律失常与传导异常"}, {"systemDisplayName", "循环系统"},
                 {"topicName", "心房颤动"}, {"diagnosis", "心房颤动"},
                 {"features", "P波消失，代之以f波；RR间期绝对不等；QRS波群窄"},
                 {"question", "该心电图最可能的诊断是？"},
                 {"options", Json::array({Json{{"label", "A"}, {"text", "心房颤动"}}, Json{{"label", "B"}, {"text", "心房扑动"}},
                                          Json{{"label", "C"}, {"text", "窦性心律不齐"}}, Json{{"label", "D"}, {"text", "室性早搏"}}})},
                 {"analysis", "（教学样例）f波与绝对不齐的RR间期提示心房颤动，注意与房扑鉴别。"},
                 {"confidence", 0.9}};
    return "```json\n" + j.dump(2) + "\n```";
  }
  if (has("病理") || has("切片")) {
    const Json j{{"isEcg", false}, {"isPathology", true}, {"pathologySystemDisplayName", "常见传染病与寄生虫病"},
                 {"systemDisplayName", "呼吸系统"}, {"topicName", "结核结节"}, {"diagnosis", "结核结节"},
                 {"features", "镜下见干酪样坏死，周围上皮样细胞及朗汉斯巨细胞"}, {"question", "该病理切片的诊断是？"},
                 {"analysis", "（教学样例）干酪样坏死伴朗汉斯巨细胞为结核结节的特征。"}, {"confidence", 0.85}};
    // Prose before and after the object makes the client find the JSON inside the text.
    return "识别结果如下：\n" + j.dump() + "\n以上仅供学习参考。";
  }
  const Json j{{"isEcg", false}, {"systemDisplayName", "呼吸系统"}, {"topicName", "大叶性肺炎"}, {"diagnosis", "大叶性肺炎"},
               {"features", "肺叶实变伴空气支气管征"}, {"question", "该影像最可能的诊断是？"},
               {"options", Json::array({Json{{"label", "A"}, {"text", "大叶性肺炎"}}, Json{{"label", "B"}, {"text", "肺不张"}},
                                        Json{{"label", "C"}, {"text", "胸腔积液"}}, Json{{"label", "D"}, {"text", "肺结核"}}})},
               {"analysis", "（教学样例）实变影内见空气支气管征，边界以叶间裂为界。"}, {"confidence", 0.8}};
  return j.dump();
}

// Lives as long as the process, so the handlers and logAiRequest() use it without holding a
// reference.
RequestLog aiLog;

}  // namespace

bool spendModelCalls(Context& ctx, const std::string& userId, int count, httplib::Response& res) {
  // Guests have no account to charge; admitAiCaller has already counted them against the guest
  // caps.
  if (userId.empty()) return true;
  std::int64_t retryAfter = 0;
  // Several calls are charged together or not at all: with a cap of 10 and 8 used, a request for 3
  // is refused and the count stays at 8. A count below 1 is charged as 1.
  if (ctx.limiter().allowAll({{"model-calls:" + userId, ctx.config().modelCallsPerMinute, 60}}, &retryAfter,
                             std::max(1, count)))
    return true;
  res.set_header("Retry-After", std::to_string(retryAfter));
  sendJson(res, 429, Json{{"error", "too many model requests from this account"}});
  return false;
}

// Does nothing without the test routes, so callers need not check the setting themselves.
void logAiRequest(const Context& ctx, const httplib::Request& req, const std::string* body) {
  if (ctx.config().testRoutes) aiLog.add(req, body);
}

// Takes no lock of its own; it runs under whatever lock or transaction its caller holds on this
// database.
void deleteUserChatSessions(Database& db, const std::string& userId) {
  db.run("DELETE FROM chat_sessions WHERE user_id = ?", {userId});
}

// SUM over no rows is NULL, which COALESCE turns into 0 for a user without chats. The sizes come
// from the column, so no body is read.
std::int64_t chatBytes(Database& db, const std::string& userId) {
  const auto v = db.scalar("SELECT COALESCE(SUM(bytes), 0) FROM chat_sessions WHERE user_id = ?", {userId});
  const auto* n = v ? std::get_if<std::int64_t>(&*v) : nullptr;
  return n ? *n : 0;
}

// The handlers keep references to ctx and provider, so both must outlive the server. Whether
// requests are logged is settled here once, not per request.
void registerLlmRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider) {
  const bool logRequests = ctx.config().testRoutes;
  // Model calls hold no database lock: a slow answer does not hold up other requests.
  server.Post("/api/llm/chat", unlocked(ctx, [&ctx, &provider, logRequests](const httplib::Request& req, httplib::Response& res) {
    // Logged before admission, so refused requests appear in the log too.
    if (logRequests) aiLog.add(req);
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    const auto body = jsonBody(req);
    // The tests run from left to right, each making the next one valid: the first two messages are
    // looked at only once the array is known to hold them.
    if (!body || !body->contains("messages") || !(*body)["messages"].is_array() || (*body)["messages"].size() < 2 ||
        !(*body)["messages"][0].is_object() || !(*body)["messages"][1].is_object())
      return sendJson(res, 400, Json{{"error", "messages are required"}});
    // Charged after the body is checked, so a malformed request costs the account nothing.
    if (!spendModelCalls(ctx, user, 1, res)) return;
    sendAnswer(res, provider.complete(*body), completionBody);
  }));

  // The vision proxy: a signed-in user's picture and clinical hint, answered with the model's
  // reply text in `content`.
  server.Post("/api/llm/vision_chat", unlocked(ctx, [&ctx, logRequests](const httplib::Request& req, httplib::Response& res) {
    if (logRequests) aiLog.add(req);
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !isText(*body, "image_base64") || !isBase64Text((*body)["image_base64"].get<std::string>()))
      return sendJson(res, 400, Json{{"error", "image_base64 is required"}});
    std::string hint = isText(*body, "clinical_hint") ? (*body)["clinical_hint"].get<std::string>() : "";
    const auto markers = takeMarkers(hint);
    // This failure is answered before the charge; the two markers below come after it and count as
    // model calls.
    if (hasMarker(markers, "VISION500")) return sendJson(res, 500, Json{{"error", "stand-in vision failure"}});
    if (!spendModelCalls(ctx, user, 1, res)) return;
    // The content is two spaces rather than an empty text, so a client has to trim it to see that
    // there is no answer.
    if (hasMarker(markers, "VISIONEMPTY")) return sendJson(res, 200, Json{{"content", "  "}});
    if (hasMarker(markers, "VISIONNOTJSON")) return sendJson(res, 200, Json{{"content", "抱歉，无法识别这张图片。"}});
    sendJson(res, 200, Json{{"content", visionContent(hint)}});
  }));

  server.Post("/api/fix_json_cloud_patch", unlocked(ctx, [&ctx, logRequests](const httplib::Request& req, httplib::Response& res) {
    if (logRequests) aiLog.add(req);
    std::string user;
    // Guests are admitted here if the configuration allows them; the other routes in this function
    // pass false.
    if (!admit(ctx, req, res, true, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !isText(*body, "brokenJson")) return sendJson(res, 400, Json{{"error", "brokenJson is required"}});
    std::string broken = (*body)["brokenJson"].get<std::string>();
    const auto markers = takeMarkers(broken);
    // Markers of their own: the text also reaches the model's repair prompt afterwards.
    if (hasMarker(markers, "PATCH500")) return sendJson(res, 500, Json{{"error", "stand-in failure"}});
    if (hasMarker(markers, "PATCHNULL")) return sendJson(res, 200, Json{{"result", nullptr}});
    if (hasMarker(markers, "PATCHNOTJSON")) return sendJson(res, 200, Json{{"result", "仍然不是 JSON {"}});
    if (hasMarker(markers, "PATCHSLOW")) {
      // Holds this handler for 1.5 seconds, long enough to try out a client's waiting; no database
      // lock is held meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      return sendJson(res, 200, Json{{"result", "{\"slow\":true}"}});
    }
    // The repair is done by salvageJson without asking the provider, so no model call is charged.
    sendJson(res, 200, Json{{"result", salvageJson(broken)}});
  }));

  server.Get("/api/models", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    // A fixed list: both members name the same two models, the second with a display name and
    // whether pictures are supported.
    sendJson(res, 200,
             Json{{"models", Json::array({Json{{"id", "qwen-plus"}}, Json{{"id", "deepseek-chat"}}})},
                  {"tovik_models", Json::array({Json{{"id", "qwen-plus"}, {"name", "Qwen-Plus"}, {"supports_vision", false}},
                                                Json{{"id", "deepseek-chat"}, {"name", "DeepSeek-V4.1-Flash"},
                                                     {"supports_vision", false}}})},
                  {"mindmap_model", "qwen-plus"}});
  }));

  server.Post("/api/ai_chat", unlocked(ctx, [&ctx, &provider, logRequests](const httplib::Request& req, httplib::Response& res) {
    if (logRequests) aiLog.add(req);
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !body->is_object() || !body->contains("messages") || !(*body)["messages"].is_array())
      return sendJson(res, 400, Json{{"error", "messages are required"}});
    if (!spendModelCalls(ctx, user, 1, res)) return;
    // Left empty when the client names no model; the provider gets it as it is, and the reply
    // repeats it as model_id.
    const std::string modelId = isText(*body, "modelId") ? (*body)["modelId"].get<std::string>() : "";
    // The subject is not passed to the provider, only handed back in the reply, as null when it is
    // missing or not a text.
    const Json subject = isText(*body, "subject") ? (*body)["subject"] : Json(nullptr);
    // The lambda may capture locals by reference because sendAnswer calls it before it returns.
    sendAnswer(res, provider.chat((*body)["messages"], modelId), [&](const LlmAnswer& a) {
      return Json{{"content", a.nullContent ? "" : a.content}, {"reasoning_content", ""}, {"subject", subject},
                  {"sources", Json::array()}, {"model_id", modelId}};
    });
  }));

  // Runs before the session routes are registered, so their queries find the table with its
  // columns.
  ensureChatSessionTable(ctx);
  // Reads run on a read-only connection of their own: a long list holds up no one's writes.
  server.Get("/api/chat_session/list", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    Json list = Json::array();
    {
      // The scope ends with this block, before the reply is built, so the reading is not kept open
      // for the sending.
      Context::ReadingScope scope(ctx);
      Statement st(ctx.db().handle(),
                   "SELECT session_id, title, stamp, subject, all_subjects FROM chat_sessions WHERE user_id = ? "
                   "ORDER BY seq DESC");
      st.bind(1, user);
      while (st.step()) {
        Json entry = Json::object();
        entry["session_id"] = st.getText(0);
        // A NULL title is answered as null and not as "", so the client can tell a chat without a
        // title from one with an empty title.
        entry["title"] = st.isNull(1) ? Json(nullptr) : Json(st.getText(1));
        entry["timestamp"] = st.getText(2);
        entry["subject"] = st.isNull(3) ? Json(nullptr) : Json(st.getText(3));
        entry["is_all_subjects"] = st.isNull(4) ? Json(nullptr) : Json(st.getInt(4) != 0);
        list.push_back(std::move(entry));
      }
    }
    sendJson(res, 200, list);
  }));

  server.Get("/api/chat_session/load", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    Context::ReadingScope scope(ctx);
    // The user id is part of the condition, so another user's session id gets the same 404 as one
    // that does not exist.
    const auto body = ctx.db().scalar("SELECT body FROM chat_sessions WHERE user_id = ? AND session_id = ?",
                                      {user, req.get_param_value("session_id")});
    const auto* text = body ? std::get_if<std::string>(&*body) : nullptr;
    if (!text) return sendJson(res, 404, Json{{"error", "no such session"}});
    // The last argument turns exceptions off: a text that does not parse gives a discarded value
    // instead of throwing.
    sendJson(res, 200, Json::parse(*text, nullptr, false));
  }));

  server.Post("/api/chat_session/save", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !body->is_object() || !isText(*body, "session_id") || (*body)["session_id"].get<std::string>().empty())
      return sendJson(res, 400, Json{{"error", "session_id is required"}});
    // These members are copied into the list columns, so a wrong type is refused here instead of
    // being lost as NULL. Absent and null are both accepted.
    for (const char* key : {"title", "timestamp", "subject"})
      if (!optionalText(*body, key)) return sendJson(res, 400, Json{{"error", std::string(key) + " must be text"}});
    if (body->contains("is_all_subjects") && !(*body)["is_all_subjects"].is_null() && !(*body)["is_all_subjects"].is_boolean())
      return sendJson(res, 400, Json{{"error", "is_all_subjects must be true or false"}});
    const std::string session = (*body)["session_id"].get<std::string>();
    // The parsed body is written out again, so the size charged is that of the stored text, not of
    // the request as sent.
    const std::string text = body->dump();
    // Either branch gives a temporary, which the const reference keeps alive to the end of the
    // handler.
    const Json& all = body->contains("is_all_subjects") ? (*body)["is_all_subjects"] : Json(nullptr);
    const DbValue allSubjects = all.is_boolean() ? DbValue(std::int64_t{all.get<bool>() ? 1 : 0}) : DbValue(nullptr);
    const DbValue stamp = isText(*body, "timestamp") ? (*body)["timestamp"].get<std::string>() : std::string();
    // Held from the quota check to the write; otherwise two saves at once could both pass the
    // check and together exceed the quota.
    auto lock = ctx.lock();
    const auto old = ctx.db().scalar("SELECT bytes FROM chat_sessions WHERE user_id = ? AND session_id = ?", {user, session});
    const std::int64_t replaced = old && std::holds_alternative<std::int64_t>(*old) ? std::get<std::int64_t>(*old) : 0;
    // The body being replaced is taken off first. With a quota of 1000, 900 stored and an old body
    // of 300, a new one of 400 just fits and 401 is refused.
    if (storedBytes(ctx, user) - replaced + static_cast<std::int64_t>(text.size()) > ctx.config().storageQuota)
      return sendError(res, 413, "The storage quota of this account is used up");
    // Each save gets the user's highest seq plus one, also when it replaces a chat: of chats 1, 2
    // and 3, saving the first again makes it 4 and puts it at the top of the list. "excluded" is
    // the row that the insert would have added.
    ctx.db().run(
        "INSERT INTO chat_sessions(user_id, session_id, seq, body, title, stamp, subject, all_subjects, bytes) "
        "VALUES(?1, ?2, (SELECT COALESCE(MAX(seq), 0) + 1 FROM chat_sessions WHERE user_id = ?1), ?3, ?4, ?5, ?6, ?7, ?8) "
        "ON CONFLICT(user_id, session_id) DO UPDATE SET seq = excluded.seq, body = excluded.body, title = excluded.title, "
        "stamp = excluded.stamp, subject = excluded.subject, all_subjects = excluded.all_subjects, bytes = excluded.bytes",
        {user, session, text, textOrNull(*body, "title"), stamp, textOrNull(*body, "subject"), allSubjects,
         static_cast<std::int64_t>(text.size())});
    sendJson(res, 200, Json{{"ok", true}});
  }));

  server.Delete("/api/chat_session/delete", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    auto lock = ctx.lock();
    // run() gives the number of rows deleted; zero means that this user has no such session.
    if (ctx.db().run("DELETE FROM chat_sessions WHERE user_id = ? AND session_id = ?",
                     {user, req.get_param_value("session_id")}) == 0)
      return sendJson(res, 404, Json{{"error", "no such session"}});
    sendJson(res, 200, Json{{"ok", true}});
  }));

  if (logRequests) {
    // The AI requests seen so far, oldest first; DELETE empties the list.
    server.Get("/test/ai_requests", [](const httplib::Request&, httplib::Response& res) {
      // Held until the entries are copied and answered, so a request logged meanwhile cannot
      // change the list under the iterators.
      std::lock_guard<std::mutex> guard(aiLog.mutex);
      sendJson(res, 200, Json(std::vector<Json>(aiLog.entries.begin(), aiLog.entries.end())));
    });
    server.Delete("/test/ai_requests", [](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> guard(aiLog.mutex);
      aiLog.entries.clear();
      sendJson(res, 200, Json{{"ok", true}});
    });
  }
}

}  // namespace hzb
