#include "backend_api.h"

#include "backend_auth.h"
#include "backend_llm.h"
#include "backend_rag.h"
#include "backend_tokens.h"
#include "backend_users.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace hzb {

namespace {

// The stores the account deletion empties, in the order the answer lists them.
const char* const kStores[] = {"oss", "chat_history", "vectors", "profile"};

// Empties one store of the caller's server data (inside the caller's transaction); false
// when it could not. Blobs of removed objects are added to `blobs`, for removal once the
// transaction is committed.
bool emptyStore(Context& ctx, const std::string& store, const std::string& userId, std::vector<std::string>* blobs) {
  if (store == ctx.failingStore()) return false;
  if (store == "oss") {
    const auto removed = deleteUserObjects(ctx.db(), userId);
    blobs->insert(blobs->end(), removed.begin(), removed.end());
    // The PDF readers' uploaded notes are kept beside the objects.
    ctx.db().run("DELETE FROM pdf_annotations WHERE user_id = ?", {userId});
  } else if (store == "vectors") {
    ctx.db().run("DELETE FROM note_vectors WHERE user_id = ?", {userId});
    deleteUserPassages(ctx.db(), userId);
  } else if (store == "profile") {
    // The records kept about the account besides its login: the profile row and the devices'
    // push tokens.
    ctx.db().run("DELETE FROM profiles WHERE id = ?", {userId});
    ctx.db().run("DELETE FROM push_tokens WHERE user_id = ?", {userId});
  } else if (store == "chat_history") {
    deleteUserChatSessions(ctx.db(), userId);
  }
  return true;
}

void handleDeleteAccount(Context& ctx, const Caller& caller, const httplib::Request&, httplib::Response& res) {
  if (!caller.isUser()) return sendJson(res, 401, Json{{"message", "a signed-in user is required"}});
  Json stores = Json::object();
  bool all = true;
  std::vector<std::string> blobs;
  Transaction tx(ctx.db());
  for (const char* store : kStores) {
    const bool done = emptyStore(ctx, store, caller.userId, &blobs);
    all = all && done;
    stores[store] = Json{{"status", done ? "done" : "failed"}};
  }
  tx.commit();
  for (const auto& blob : blobs) std::remove(ctx.blobPath(blob).c_str());
  sendJson(res, all ? 200 : 500, Json{{"success", all}, {"stores", stores}});
}

bool isHexToken(const std::string& token) {
  if (token.empty() || token.size() > 512) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void handlePushToken(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  if (!caller.isUser()) return sendJson(res, 401, Json{{"message", "a signed-in user is required"}});
  const auto body = jsonBody(req);
  if (!body) return sendJson(res, 400, Json{{"message", "the body is not JSON"}});
  const std::string token = textField(*body, "token");
  if (!isHexToken(token)) return sendJson(res, 400, Json{{"message", "token must be lower-case hex"}});
  // A device's token stays with the account that registered it until that account removes
  // it (before its sign-out): nobody else can take over its notices.
  const int written = ctx.db().run(
      "INSERT INTO push_tokens(token, user_id, platform, env, app_version, updated_at) VALUES(?,?,?,?,?,?) "
      "ON CONFLICT(token) DO UPDATE SET platform = excluded.platform, env = excluded.env, "
      "app_version = excluded.app_version, updated_at = excluded.updated_at WHERE push_tokens.user_id = excluded.user_id",
      {token, caller.userId, textField(*body, "platform"), textField(*body, "env"), textField(*body, "app_version"),
       isoNow()});
  if (written == 0) return sendJson(res, 409, Json{{"message", "the token is registered to another account"}});
  sendJson(res, 200, Json{{"success", true}});
}

void handlePushTokenRemove(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  if (!caller.isUser()) return sendJson(res, 401, Json{{"message", "a signed-in user is required"}});
  const auto body = jsonBody(req);
  if (!body) return sendJson(res, 400, Json{{"message", "the body is not JSON"}});
  // Only the caller's own token: another user's device is not the caller's to remove.
  const auto removed = ctx.db().run("DELETE FROM push_tokens WHERE token = ? AND user_id = ?",
                                    {textField(*body, "token"), caller.userId});
  sendJson(res, 200, Json{{"success", true}, {"removed", removed}});
}

}  // namespace

// The REST API takes a user's bearer token alone (no public key): checked like the other
// routes' tokens, with the session still alive.
httplib::Server::Handler asApiUser(Context& ctx, CallerFn fn) {
  return unlocked(ctx, [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    httplib::Request withKey = req;
    withKey.headers.erase("apikey");
    withKey.headers.emplace("apikey", ctx.anonKey());
    auto caller = verifyCaller(ctx, withKey, res);
    if (!caller) return;
    if (!caller->isUser()) return sendJson(res, 401, Json{{"message", "a signed-in user is required"}});
    auto lock = ctx.lock();
    if (!sessionLive(ctx, *caller)) return sendSessionGone(req, res);
    fn(*caller, req, res);
  });
}

namespace {

// The broadcast feed of this computer's devices: a device subscribes once and receives a
// token of its own (what a push service would issue), then reads the broadcasts after the
// last one it saw.
void handleSubscribe(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  // The host subscribes once a run: a few a quarter-hour from one address bound the rows that
  // callers without a key can add.
  std::int64_t retryAfter = 0;
  if (!ctx.limiter().allowAll({{"subscribe-from:" + req.remote_addr, 20, 15 * 60}, {"subscribe", 200, 15 * 60}},
                              &retryAfter)) {
    res.set_header("Retry-After", std::to_string(retryAfter));
    return sendJson(res, 429, Json{{"message", "too many subscriptions from this address"}});
  }
  // A device names itself by a key of its own: subscribing again hands back its one row.
  const auto body = jsonBody(req);
  std::string device;
  if (body && body->is_object() && body->contains("device") && body->at("device").is_string())
    device = body->at("device").get<std::string>();
  if (device.size() < 32 || device.size() > 64 || !isHexToken(device))
    return sendJson(res, 400, Json{{"message", "device key missing"}});
  auto lock = ctx.lock();
  std::string token;
  if (const auto known = ctx.db().scalar("SELECT token FROM push_devices WHERE device = ?", {device});
      known && std::holds_alternative<std::string>(*known)) {
    token = std::get<std::string>(*known);
  } else {
    token = randomHex(32);
    ctx.db().run("INSERT INTO push_devices(token, created_at, device) VALUES(?, ?, ?)", {token, isoNow(), device});
  }
  // Broadcasts sent before the device listened are not news to it.
  const auto last = ctx.db().scalar("SELECT coalesce(max(id), 0) FROM broadcasts");
  const std::int64_t after = last && std::holds_alternative<std::int64_t>(*last) ? std::get<std::int64_t>(*last) : 0;
  sendJson(res, 200, Json{{"token", token}, {"after", after}});
}

void handleBroadcasts(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string token = req.get_param_value("token");
  const std::int64_t after = std::atoll(req.get_param_value("after").c_str());
  auto lock = ctx.lock();
  if (!isHexToken(token) || !ctx.db().scalar("SELECT 1 FROM push_devices WHERE token = ?", {token}))
    return sendJson(res, 401, Json{{"message", "unknown device"}});
  Json list = Json::array();
  Statement st(ctx.db().handle(), "SELECT id, title, body, channel FROM broadcasts WHERE id > ? ORDER BY id LIMIT 100");
  st.bind(1, after);
  while (st.step())
    list.push_back(Json{{"id", st.getInt(0)}, {"title", st.getText(1)}, {"body", st.getText(2)}, {"channel", st.getText(3)}});
  sendJson(res, 200, list);
}

}  // namespace

void postBroadcast(Context& ctx, const std::string& title, const std::string& body, const std::string& channel,
                   std::int64_t* id) {
  ctx.db().run("INSERT INTO broadcasts(title, body, channel, created_at) VALUES(?,?,?,?)", {title, body, channel, isoNow()});
  if (!id) return;
  const auto last = ctx.db().scalar("SELECT last_insert_rowid()");
  *id = last && std::holds_alternative<std::int64_t>(*last) ? std::get<std::int64_t>(*last) : 0;
}

namespace {

// Feedback from the app: taken without a session (the user named in it is not trusted) and
// only as an object whose values are all texts, with a module and a content. With the test
// routes on it is logged beside the AI requests; "#STANDIN:500" in the content fails it.
// How many attachments a report may carry.
constexpr std::size_t kFeedbackAttachments = 3;

// A report: every field text, except `attachments`, a list of {filename, base64}. The user
// fields are what the client claims; only a bearer token says who sent it.
void handleFeedback(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  const auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendJson(res, 400, Json{{"error", "the body is not a JSON object"}});
  for (const auto& [key, value] : body->items()) {
    if (key == "attachments") continue;
    if (!value.is_string()) return sendJson(res, 400, Json{{"error", key + " must be text"}});
  }
  for (const char* key : {"module", "content"})
    if (!body->contains(key) || (*body)[key].get<std::string>().empty())
      return sendJson(res, 400, Json{{"error", std::string(key) + " is required"}});
  std::size_t attachments = 0;
  if (body->contains("attachments")) {
    const Json& list = (*body)["attachments"];
    if (!list.is_array()) return sendJson(res, 400, Json{{"error", "attachments must be a list"}});
    if (list.size() > kFeedbackAttachments) return sendJson(res, 413, Json{{"error", "at most 3 attachments"}});
    for (const Json& a : list) {
      if (!a.is_object() || !a.contains("filename") || !a["filename"].is_string() || !a.contains("base64") ||
          !a["base64"].is_string())
        return sendJson(res, 400, Json{{"error", "an attachment is {filename, base64}"}});
      const std::size_t encoded = a["base64"].get<std::string>().size();
      const auto limit = static_cast<std::size_t>(ctx.config().feedbackAttachmentBytes);
      if (encoded > (limit + 2) / 3 * 4) return sendJson(res, 413, Json{{"error", "an attachment is over the size limit"}});
    }
    attachments = list.size();
  }
  std::string verified;
  if (!bearerToken(req).empty() && !admitAiCaller(ctx, req, res, false, &verified)) return;
  logAiRequest(ctx, req);
  if (ctx.config().testRoutes && (*body)["content"].get<std::string>().find("#STANDIN:500") != std::string::npos)
    return sendJson(res, 500, Json{{"error", "stand-in failure"}});
  Json reply{{"ok", true}, {"attachments", attachments}};
  reply["user_id"] = verified.empty() ? Json(nullptr) : Json(verified);
  sendJson(res, 200, reply);
}

}  // namespace

void registerApiRoutes(httplib::Server& server, Context& ctx) {
  server.Post("/api/feedback", [&ctx](const httplib::Request& req, httplib::Response& res) { handleFeedback(ctx, req, res); });
  server.Post("/api/user/delete_account", asApiUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
                handleDeleteAccount(ctx, c, req, res);
              }));
  server.Post("/api/user/push_token", asApiUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
                handlePushToken(ctx, c, req, res);
              }));
  server.Post("/api/push/subscribe", [&ctx](const httplib::Request& req, httplib::Response& res) { handleSubscribe(ctx, req, res); });
  server.Get("/api/push/broadcasts", [&ctx](const httplib::Request& req, httplib::Response& res) { handleBroadcasts(ctx, req, res); });
  server.Post("/api/user/push_token/remove",
              asApiUser(ctx, [&ctx](const Caller& c, const httplib::Request& req, httplib::Response& res) {
                handlePushTokenRemove(ctx, c, req, res);
              }));
}

}  // namespace hzb
