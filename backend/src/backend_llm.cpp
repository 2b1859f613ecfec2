#include "backend_llm.h"

#include "backend_auth.h"

#include <chrono>
#include <deque>
#include <thread>
#include <map>
#include <mutex>

namespace hzb {

namespace {

// Saved conversations live in the database, per user, with the order of their saves, so they
// outlast a restart of the server as the hosted ones do.
void ensureChatSessionTable(Context& ctx) {
  auto lock = ctx.lock();
  ctx.db().exec(R"sql(
CREATE TABLE IF NOT EXISTS chat_sessions(
  user_id TEXT NOT NULL, session_id TEXT NOT NULL, seq INTEGER NOT NULL, body TEXT NOT NULL,
  PRIMARY KEY(user_id, session_id));
)sql");
}

// The last AI requests, for tests to read (enabled with the test routes).
struct RequestLog {
  std::mutex mutex;
  std::deque<Json> entries;
  void add(const httplib::Request& req, const std::string* body = nullptr) {
    Json headers = Json::object();
    for (const char* name : {"Content-Type", "Authorization", "X-App-Platform", "X-App-Version", "X-OS-Version",
                             "Connection"})
      if (req.has_header(name)) headers[name] = req.get_header_value(name);
    std::lock_guard<std::mutex> guard(mutex);
    Json entry{{"path", req.path}, {"headers", headers}, {"body", body ? *body : req.body}};
    if (!req.params.empty()) {
      Json params = Json::object();
      for (const auto& [k, v] : req.params) params[k] = v;
      entry["params"] = params;
    }
    entries.push_back(std::move(entry));
    if (entries.size() > 50) entries.pop_front();
  }
};


bool admit(Context& ctx, const httplib::Request& req, httplib::Response& res, bool guestsMayCall, std::string* userId) {
  return admitAiCaller(ctx, req, res, guestsMayCall, userId);
}

}  // namespace

bool admitAiCaller(Context& ctx, const httplib::Request& req, httplib::Response& res, bool guestsMayCall,
                   std::string* userId) {
  const bool hasToken = !bearerToken(req).empty();
  if (hasToken) {
    httplib::Request withKey = req;
    withKey.headers.erase("apikey");
    withKey.headers.emplace("apikey", ctx.anonKey());
    const auto caller = verifyCaller(ctx, withKey, res);
    if (!caller) return false;
    if (caller->isUser()) {
      *userId = caller->userId;
      return true;
    }
  }
  if (!guestsMayCall || !ctx.config().allowGuestAi) {
    sendJson(res, 401, Json{{"error", "a signed-in user is required"}});
    return false;
  }
  std::int64_t retryAfter = 0;
  if (!ctx.limiter().allow("guest-ai:" + req.remote_addr, ctx.config().guestAiPerMinute, 60, &retryAfter)) {
    res.set_header("Retry-After", std::to_string(retryAfter));
    sendJson(res, 429, Json{{"error", "too many guest AI requests"}});
    return false;
  }
  userId->clear();
  return true;
}


namespace {

void sendAnswer(httplib::Response& res, const LlmAnswer& a, const std::function<Json(const LlmAnswer&)>& okBody) {
  if (!a.rawBody.empty()) {
    res.status = a.status;
    res.set_content(a.rawBody, a.rawType);
    return;
  }
  if (a.status != 200) return sendJson(res, a.status, a.errorBody);
  sendJson(res, 200, okBody(a));
}

Json completionBody(const LlmAnswer& a) {
  return Json{{"choices", Json::array({Json{{"message", Json{{"role", "assistant"},
                                                             {"content", a.nullContent ? Json(nullptr) : Json(a.content)}}}}})}};
}

bool isText(const Json& o, const char* key) { return o.contains(key) && o[key].is_string(); }

RequestLog aiLog;

}  // namespace

void logAiRequest(const Context& ctx, const httplib::Request& req, const std::string* body) {
  if (ctx.config().testRoutes) aiLog.add(req, body);
}

void deleteUserChatSessions(Database& db, const std::string& userId) {
  db.run("DELETE FROM chat_sessions WHERE user_id = ?", {userId});
}

void registerLlmRoutes(httplib::Server& server, Context& ctx, LlmProvider& provider) {
  const bool logRequests = ctx.config().testRoutes;
  // Model calls hold no database lock: a slow answer does not hold up other requests.
  server.Post("/api/llm/chat", unlocked(ctx, [&ctx, &provider, logRequests](const httplib::Request& req, httplib::Response& res) {
    if (logRequests) aiLog.add(req);
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !body->contains("messages") || !(*body)["messages"].is_array() || (*body)["messages"].size() < 2 ||
        !(*body)["messages"][0].is_object() || !(*body)["messages"][1].is_object())
      return sendJson(res, 400, Json{{"error", "messages are required"}});
    sendAnswer(res, provider.complete(*body), completionBody);
  }));

  server.Post("/api/fix_json_cloud_patch", unlocked(ctx, [&ctx, logRequests](const httplib::Request& req, httplib::Response& res) {
    if (logRequests) aiLog.add(req);
    std::string user;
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
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      return sendJson(res, 200, Json{{"result", "{\"slow\":true}"}});
    }
    sendJson(res, 200, Json{{"result", salvageJson(broken)}});
  }));

  server.Get("/api/models", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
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
    const std::string modelId = isText(*body, "modelId") ? (*body)["modelId"].get<std::string>() : "";
    const Json subject = isText(*body, "subject") ? (*body)["subject"] : Json(nullptr);
    sendAnswer(res, provider.chat((*body)["messages"], modelId), [&](const LlmAnswer& a) {
      return Json{{"content", a.nullContent ? "" : a.content}, {"reasoning_content", ""}, {"subject", subject},
                  {"sources", Json::array()}, {"model_id", modelId}};
    });
  }));

  ensureChatSessionTable(ctx);
  server.Get("/api/chat_session/list", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    Json list = Json::array();
    {
      auto lock = ctx.lock();
      Statement st(ctx.db().handle(), "SELECT body FROM chat_sessions WHERE user_id = ? ORDER BY seq DESC");
      st.bind(1, user);
      while (st.step()) {
        const Json s = Json::parse(st.getText(0), nullptr, false);
        if (!s.is_object()) continue;
        list.push_back(Json{{"session_id", s["session_id"]}, {"title", s.value("title", Json(nullptr))},
                            {"timestamp", s.value("timestamp", Json(""))}, {"subject", s.value("subject", Json(nullptr))},
                            {"is_all_subjects", s.value("is_all_subjects", Json(nullptr))}});
      }
    }
    sendJson(res, 200, list);
  }));

  server.Get("/api/chat_session/load", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    auto lock = ctx.lock();
    const auto body = ctx.db().scalar("SELECT body FROM chat_sessions WHERE user_id = ? AND session_id = ?",
                                      {user, req.get_param_value("session_id")});
    const auto* text = body ? std::get_if<std::string>(&*body) : nullptr;
    if (!text) return sendJson(res, 404, Json{{"error", "no such session"}});
    sendJson(res, 200, Json::parse(*text, nullptr, false));
  }));

  server.Post("/api/chat_session/save", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    const auto body = jsonBody(req);
    if (!body || !body->is_object() || !isText(*body, "session_id") || (*body)["session_id"].get<std::string>().empty())
      return sendJson(res, 400, Json{{"error", "session_id is required"}});
    auto lock = ctx.lock();
    ctx.db().run(
        "INSERT INTO chat_sessions(user_id, session_id, seq, body) VALUES(?, ?, "
        "(SELECT COALESCE(MAX(seq), 0) + 1 FROM chat_sessions), ?) "
        "ON CONFLICT(user_id, session_id) DO UPDATE SET seq = excluded.seq, body = excluded.body",
        {user, (*body)["session_id"].get<std::string>(), body->dump()});
    sendJson(res, 200, Json{{"ok", true}});
  }));

  server.Delete("/api/chat_session/delete", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string user;
    if (!admit(ctx, req, res, false, &user)) return;
    auto lock = ctx.lock();
    if (ctx.db().run("DELETE FROM chat_sessions WHERE user_id = ? AND session_id = ?",
                     {user, req.get_param_value("session_id")}) == 0)
      return sendJson(res, 404, Json{{"error", "no such session"}});
    sendJson(res, 200, Json{{"ok", true}});
  }));

  if (logRequests) {
    // The AI requests seen so far, oldest first; DELETE empties the list.
    server.Get("/test/ai_requests", [](const httplib::Request&, httplib::Response& res) {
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
