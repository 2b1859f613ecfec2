#include "backend_api.h"
#include "backend_auth.h"
#include "backend_users.h"

namespace hzb {

// Routes for tests only (enabled by --test-routes): the last code sent to an address, the
// lifetime of new access tokens, and ID tokens of the stand-in Apple identity provider.
void registerTestRoutes(httplib::Server& server, Context& ctx) {
  // Note saves stopped while they hold the lock (hold=1), or let go (hold=0); GET counts them.
  server.Post("/test/hold_note_saves", [&ctx](const httplib::Request& req, httplib::Response& res) {
    ctx.holdNoteSaves(req.get_param_value("hold") == "1");
    sendJson(res, 200, Json{{"held", ctx.heldSaves()}});
  });
  server.Get("/test/hold_note_saves", [&ctx](const httplib::Request&, httplib::Response& res) {
    sendJson(res, 200, Json{{"held", ctx.heldSaves()}});
  });
  server.Get("/test/otp", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string to = req.get_param_value("to");
    const std::string key = to.find('@') != std::string::npos ? normalizeEmail(to) : normalizePhone(to);
    auto entry = ctx.lastDelivered(key);
    if (!entry) return sendJson(res, 404, Json{{"message", "no code was sent to " + to}});
    sendJson(res, 200, Json{{"to", key}, {"type", entry->type}, {"code", entry->code}, {"sent_at", entry->sentAt}});
  }));
  server.Post("/test/token_lifetime", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    const int seconds = std::atoi(req.get_param_value("seconds").c_str());
    if (seconds < 1) return sendJson(res, 400, Json{{"message", "seconds must be at least 1"}});
    ctx.setTokenLifetime(seconds);
    sendJson(res, 200, Json{{"seconds", seconds}});
  }));
  // Moves the clock of expiries ahead, so that a test reaches an expired token at once.
  server.Post("/test/advance_clock", guarded(ctx, [](const httplib::Request& req, httplib::Response& res) {
    const long long seconds = std::atoll(req.get_param_value("seconds").c_str());
    if (seconds < 1) return sendJson(res, 400, Json{{"message", "seconds must be at least 1"}});
    sendJson(res, 200, Json{{"offset", advanceClock(seconds)}});
  }));
  // The account deletion reports this store as failed; an empty `store` ends that.
  server.Post("/test/fail_store", [&ctx](const httplib::Request& req, httplib::Response& res) {
    ctx.setFailingStore(req.get_param_value("store"));
    sendJson(res, 200, Json{{"store", ctx.failingStore()}});
  });
  // A broadcast of the maker: {"title", "body", "channel"}.
  server.Post("/test/broadcast", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    const auto body = jsonBody(req);
    if (!body) return sendJson(res, 400, Json{{"message", "the body is not JSON"}});
    std::int64_t id = 0;
    postBroadcast(ctx, textField(*body, "title"), textField(*body, "body"), textField(*body, "channel"), &id);
    sendJson(res, 200, Json{{"id", id}});
  }));
  // The content issue reports of the table, oldest first: {user_id, report}.
  server.Get("/test/feedback_reports", guarded(ctx, [&ctx](const httplib::Request&, httplib::Response& res) {
    Json list = Json::array();
    Statement st(ctx.db().handle(), "SELECT user_id, report FROM feedback_reports ORDER BY id");
    while (st.step()) {
      const std::string user = st.getText(0);
      list.push_back(Json{{"user_id", user.empty() ? Json(nullptr) : Json(user)}, {"report", Json::parse(st.getText(1))}});
    }
    sendJson(res, 200, list);
  }));
  server.Get("/test/apple_id_token", guarded(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string sub = req.get_param_value("sub");
    if (sub.empty()) return sendJson(res, 400, Json{{"message", "sub is required"}});
    sendJson(res, 200, Json{{"id_token", appleIdToken(ctx, sub, req.get_param_value("email"), req.get_param_value("nonce"))}});
  }));
}

}  // namespace hzb
