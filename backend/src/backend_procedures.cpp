// Procedures under /rest/v1/rpc.
#include "backend_auth.h"
#include "backend_rest.h"
#include "backend_users.h"

namespace hzb {

namespace {

bool requireUser(const Caller& caller, httplib::Response& res, const std::string& fn) {
  if (caller.isUser()) return true;
  sendPgError(res, 401, "42501", "permission denied for function " + fn);
  return false;
}

void handleRpc(Context& ctx, const Caller& caller, const httplib::Request& req, httplib::Response& res) {
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendPgError(res, 400, "PGRST102", "Empty or invalid json");
  const std::string fn = req.matches[1];
  if (fn == "email_is_registered") {
    if (!body->contains("check_email") || !(*body)["check_email"].is_string())
      return sendPgError(res, 404, "PGRST202",
                         "Could not find the function public.email_is_registered without parameters in the schema cache");
    if (const auto wait = lookupWait(ctx, req, caller.userId); wait > 0) {
      sendPgError(res, 429, "PGRST429", "Too many lookups: try again in " + std::to_string(wait) + " seconds");
      res.set_header("Retry-After", std::to_string(wait));
      return;
    }
    // Only confirmed addresses count: an abandoned code request does not block a registration.
    auto user = findUserByEmail(ctx.db(), (*body)["check_email"].get<std::string>());
    return sendJson(res, 200, user.has_value() && !user->emailConfirmedAt.empty());
  }
  if (fn == "ensure_my_uid") {
    if (!requireUser(caller, res, fn)) return;
    std::int64_t uid = 0;
    if (auto v = ctx.db().scalar("SELECT uid FROM profiles WHERE id = ?", {caller.userId})) {
      if (auto* i = std::get_if<std::int64_t>(&*v)) uid = *i;
      if (uid < kUidMin || uid > kUidMax) {
        uid = freeUid(ctx);
        ctx.db().run("UPDATE profiles SET uid = ? WHERE id = ?", {uid, caller.userId});
      }
    } else {
      uid = freeUid(ctx);
      ctx.db().run("INSERT INTO profiles(id, uid, created_at) VALUES(?,?,?)", {caller.userId, uid, isoNow()});
    }
    return sendJson(res, 200, Json::array({Json{{"assigned_uid", uid}}}));
  }
  if (fn == "unbind_phone") {
    if (!requireUser(caller, res, fn)) return;
    auto user = findUserById(ctx.db(), caller.userId);
    if (!user) return sendPgError(res, 400, "P0001", "user not found");
    // Another way in: an e-mail or Apple identity the user really has.
    const bool hasOther = hasIdentity(ctx.db(), user->id, "email") || hasIdentity(ctx.db(), user->id, "apple");
    if (!hasOther)
      return sendJson(res, 200, Json{{"success", false}, {"message", "解绑失败：账号没有其他登录方式"}});
    user->phone.clear();
    user->phoneConfirmedAt.clear();
    user->newPhone.clear();
    user->userMetadata.erase("phone");
    Transaction tx(ctx.db());
    saveUser(ctx.db(), *user);
    removeIdentity(ctx.db(), user->id, "phone");
    ctx.db().run("UPDATE profiles SET phone = NULL WHERE id = ?", {user->id});
    tx.commit();
    return sendJson(res, 200, Json{{"success", true}, {"message", "已成功解绑"}});
  }
  if (fn == "delete_user") {
    if (!requireUser(caller, res, fn)) return;
    deleteUserEverywhere(ctx, caller.userId);
    res.status = 204;
    return;
  }
  sendPgError(res, 404, "PGRST202", "Could not find the function public." + fn + " in the schema cache");
}

}  // namespace

void sendPgError(httplib::Response& res, int status, const std::string& code, const std::string& message,
                 const Json& details) {
  Json body;
  body["code"] = code;
  body["details"] = details;
  body["hint"] = nullptr;
  body["message"] = message;
  sendJson(res, status, body);
}

std::int64_t freeUid(Context& ctx) {
  for (;;) {
    const std::string r = randomBytes(4);
    std::uint32_t n = 0;
    for (char c : r) n = (n << 8) | static_cast<unsigned char>(c);
    const std::int64_t uid = kUidMin + static_cast<std::int64_t>(n % static_cast<std::uint32_t>(kUidMax - kUidMin + 1));
    if (!ctx.db().scalar("SELECT 1 FROM profiles WHERE uid = ?", {uid})) return uid;
  }
}

void registerProcedureRoutes(httplib::Server& server, Context& ctx) {
  server.Post(R"(/rest/v1/rpc/([A-Za-z0-9_]+))",
              asCaller(ctx, [&ctx](const Caller& caller, const httplib::Request& req, httplib::Response& res) {
                handleRpc(ctx, caller, req, res);
              }));
}

}  // namespace hzb
