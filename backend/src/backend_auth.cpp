#include "backend_auth.h"

#include "backend_users.h"

#include <iostream>

namespace hzb {

namespace {

constexpr const char* kAppleIssuer = "https://appleid.apple.com";
constexpr std::int64_t kFlowLifetimeSeconds = 300;

std::string appleKey(Context& ctx) { return ctx.config().jwtSecret + ":stand-in-apple"; }

std::string str(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool weakPassword(const std::string& password) { return password.size() < 6; }

void sendWeakPassword(httplib::Response& res) {
  sendAuthError(res, 422, "weak_password", "Password should be at least 6 characters.");
}

void sendBadOtp(httplib::Response& res) { sendAuthError(res, 403, "otp_expired", "Token has expired or is invalid"); }

// The calling user with a live session, or an error answer.
std::optional<User> sessionUser(Context& ctx, const httplib::Request& req, httplib::Response& res, Caller* out) {
  auto caller = resolveCaller(ctx, req, res);
  if (!caller) return std::nullopt;
  if (!caller->isUser()) {
    sendAuthError(res, 401, "no_authorization", "This endpoint requires a valid Bearer token");
    return std::nullopt;
  }
  if (!ctx.db().scalar("SELECT 1 FROM sessions WHERE id = ?", {caller->sessionId})) {
    sendAuthError(res, 403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return std::nullopt;
  }
  auto user = findUserById(ctx.db(), caller->userId);
  if (!user) {
    sendAuthError(res, 403, "user_not_found", "User from sub claim in JWT does not exist");
    return std::nullopt;
  }
  if (out) *out = *caller;
  return user;
}

// The user that owns an Apple identity; links it to `linkTo` or to the account with the
// same e-mail, or creates a new account.
std::optional<User> userForApple(Context& ctx, const std::string& sub, const std::string& email,
                                 const std::optional<User>& linkTo, httplib::Response& res) {
  Database& db = ctx.db();
  auto owner = db.scalar("SELECT user_id FROM identities WHERE provider = 'apple' AND provider_id = ?", {sub});
  if (owner) {
    const std::string ownerId = std::get<std::string>(*owner);
    if (linkTo && linkTo->id != ownerId) {
      sendAuthError(res, 422, "identity_already_exists", "Identity is already linked to another user");
      return std::nullopt;
    }
    return findUserById(db, ownerId);
  }
  std::optional<User> user = linkTo;
  if (!user && !email.empty()) {
    auto byEmail = findUserByEmail(db, email);
    if (byEmail && !byEmail->emailConfirmedAt.empty()) user = byEmail;
  }
  if (!user) {
    User created = createUser(db, findUserByEmail(db, email) ? std::string() : email, "", Json::object());
    if (!created.email.empty()) created.emailConfirmedAt = isoNow();
    saveUser(db, created);
    user = created;
  }
  Json data;
  data["sub"] = sub;
  data["email"] = email;
  data["iss"] = kAppleIssuer;
  db.run("INSERT INTO identities(id, user_id, provider, provider_id, identity_data, created_at, updated_at) "
         "VALUES(?,?,?,?,?,?,?)",
         {newUuid(), user->id, std::string("apple"), sub, data.dump(), isoNow(), isoNow()});
  return findUserById(db, user->id);
}

bool allowedRedirect(Context& ctx, const std::string& target) {
  if (target.rfind("qeltauth://", 0) == 0) return true;
  const std::string site = ctx.siteUrl();
  return target.size() >= site.size() && target.compare(0, site.size(), site) == 0 &&
         (target.size() == site.size() || target[site.size()] == '/' || target[site.size()] == '?');
}

void handleSignup(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!resolveCaller(ctx, req, res)) return;
  auto body = jsonBody(req);
  if (!body) return sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
  const std::string email = normalizeEmail(str(*body, "email"));
  const std::string phone = normalizePhone(str(*body, "phone"));
  const std::string password = str(*body, "password");
  if (email.empty() && phone.empty())
    return sendAuthError(res, 422, "validation_failed", "To signup, please provide your email or phone number");
  if (weakPassword(password)) return sendWeakPassword(res);
  auto existing = email.empty() ? findUserByPhone(ctx.db(), phone) : findUserByEmail(ctx.db(), email);
  if (existing && (!existing->emailConfirmedAt.empty() || !existing->phoneConfirmedAt.empty()))
    return sendAuthError(res, 422, "user_already_exists", "User already registered");
  User user = existing ? *existing : createUser(ctx.db(), email, phone, Json::object());
  if (body->contains("data") && (*body)["data"].is_object()) user.userMetadata = (*body)["data"];
  user.passwordHash = hashPassword(password);
  saveUser(ctx.db(), user);
  if (!email.empty()) sendCode(ctx, email, "email", user.id, "signup");
  else sendCode(ctx, phone, "sms", user.id, "sms");
  sendJson(res, 200, userJson(ctx.db(), user));
}

void handleOtp(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!resolveCaller(ctx, req, res)) return;
  auto body = jsonBody(req);
  if (!body) return sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
  const std::string email = normalizeEmail(str(*body, "email"));
  const std::string phone = normalizePhone(str(*body, "phone"));
  const bool create = !body->contains("create_user") || (*body)["create_user"] != false;
  if (email.empty() && phone.empty())
    return sendAuthError(res, 422, "validation_failed", "You must provide either an email or phone number.");
  auto user = email.empty() ? findUserByPhone(ctx.db(), phone) : findUserByEmail(ctx.db(), email);
  if (!user) {
    if (!create) return sendAuthError(res, 422, "otp_disabled", "Signups not allowed for otp");
    Json data = body->contains("data") && (*body)["data"].is_object() ? (*body)["data"] : Json::object();
    user = createUser(ctx.db(), email, phone, data);
  }
  if (!email.empty()) sendCode(ctx, email, "email", user->id, user->emailConfirmedAt.empty() ? "signup" : "magiclink");
  else sendCode(ctx, phone, "sms", user->id, "sms");
  sendJson(res, 200, Json::object());
}

void handleVerify(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!resolveCaller(ctx, req, res)) return;
  auto body = jsonBody(req);
  if (!body) return sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
  const std::string type = str(*body, "type");
  std::string token = str(*body, "token");
  const std::string email = normalizeEmail(str(*body, "email"));
  const std::string phone = normalizePhone(str(*body, "phone"));

  std::string destination, purpose;
  if (type == "email" || type == "magiclink" || type == "signup" || type == "invite") {
    destination = email;
    purpose = "email";
  } else if (type == "recovery") {
    destination = email;
    purpose = "recovery";
  } else if (type == "sms") {
    destination = phone;
    purpose = "sms";
  } else if (type == "phone_change") {
    destination = phone;
    purpose = "phone_change";
  } else if (type == "email_change") {
    destination = email;
    purpose = "email_change";
  } else {
    return sendAuthError(res, 400, "validation_failed", "Verify requires a verification type");
  }
  if (destination.empty() || token.empty())
    return sendAuthError(res, 400, "validation_failed", "Verify requires a token and an email or phone");

  std::string userId;
  if (!consumeCode(ctx, destination, purpose, token, &userId)) return sendBadOtp(res);
  auto user = findUserById(ctx.db(), userId);
  if (!user) return sendBadOtp(res);

  std::string method = "otp";
  if (purpose == "email" || purpose == "recovery") {
    if (user->emailConfirmedAt.empty()) user->emailConfirmedAt = isoNow();
    if (purpose == "recovery") method = "recovery";
  } else if (purpose == "sms") {
    if (user->phoneConfirmedAt.empty()) user->phoneConfirmedAt = isoNow();
  } else if (purpose == "phone_change") {
    if (user->newPhone != destination) return sendBadOtp(res);
    if (auto other = findUserByPhone(ctx.db(), destination); other && other->id != user->id)
      return sendAuthError(res, 422, "phone_exists", "A user with this phone number has already been registered");
    user->phone = destination;
    user->newPhone.clear();
    user->phoneConfirmedAt = isoNow();
  } else if (purpose == "email_change") {
    if (user->newEmail != destination) return sendBadOtp(res);
    if (auto other = findUserByEmail(ctx.db(), destination); other && other->id != user->id)
      return sendAuthError(res, 422, "email_exists", "A user with this email address has already been registered");
    user->email = destination;
    user->newEmail.clear();
    user->emailConfirmedAt = isoNow();
  }
  saveUser(ctx.db(), *user);
  sendJson(res, 200, issueSession(ctx, *user, method));
}

void handleRecover(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!resolveCaller(ctx, req, res)) return;
  auto body = jsonBody(req);
  if (!body) return sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
  const std::string email = normalizeEmail(str(*body, "email"));
  if (email.empty()) return sendAuthError(res, 422, "validation_failed", "Password recovery requires an email");
  // Unknown addresses get the same answer, so the route does not tell who is registered.
  if (auto user = findUserByEmail(ctx.db(), email)) sendCode(ctx, email, "recovery", user->id, "recovery");
  sendJson(res, 200, Json::object());
}

void handleGetUser(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto user = sessionUser(ctx, req, res, nullptr);
  if (user) sendJson(res, 200, userJson(ctx.db(), *user));
}

void handleUpdateUser(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto user = sessionUser(ctx, req, res, nullptr);
  if (!user) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
  if (body->contains("password")) {
    const std::string password = str(*body, "password");
    if (weakPassword(password)) return sendWeakPassword(res);
    user->passwordHash = hashPassword(password);
  }
  if (body->contains("data") && (*body)["data"].is_object()) {
    for (const auto& [key, value] : (*body)["data"].items()) {
      if (value.is_null()) user->userMetadata.erase(key);
      else user->userMetadata[key] = value;
    }
  }
  std::string sendEmail, sendPhone;
  if (body->contains("email")) {
    const std::string email = normalizeEmail(str(*body, "email"));
    if (!email.empty() && email != user->email) {
      if (auto other = findUserByEmail(ctx.db(), email); other && other->id != user->id)
        return sendAuthError(res, 422, "email_exists", "A user with this email address has already been registered");
      user->newEmail = email;
      sendEmail = email;
    }
  }
  if (body->contains("phone")) {
    const std::string phone = normalizePhone(str(*body, "phone"));
    if (!phone.empty() && phone != user->phone) {
      if (auto other = findUserByPhone(ctx.db(), phone); other && other->id != user->id)
        return sendAuthError(res, 422, "phone_exists", "A user with this phone number has already been registered");
      user->newPhone = phone;
      sendPhone = phone;
    }
  }
  saveUser(ctx.db(), *user);
  if (!sendEmail.empty()) sendCode(ctx, sendEmail, "email_change", user->id, "email_change");
  if (!sendPhone.empty()) sendCode(ctx, sendPhone, "phone_change", user->id, "phone_change");
  sendJson(res, 200, userJson(ctx.db(), *findUserById(ctx.db(), user->id)));
}

void handleLogout(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  Caller caller;
  auto user = sessionUser(ctx, req, res, &caller);
  if (!user) return;
  const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
  std::vector<std::string> sessions;
  {
    Statement st(ctx.db().handle(), "SELECT id FROM sessions WHERE user_id = ?");
    st.bind(1, user->id);
    while (st.step()) {
      const std::string id = st.getText(0);
      const bool current = id == caller.sessionId;
      if ((scope == "local" && current) || (scope == "others" && !current) || scope == "global") sessions.push_back(id);
    }
  }
  for (const auto& id : sessions) {
    ctx.db().run("DELETE FROM refresh_tokens WHERE session_id = ?", {id});
    ctx.db().run("DELETE FROM sessions WHERE id = ?", {id});
  }
  res.status = 204;
}

void grantPassword(Context& ctx, const Json& body, httplib::Response& res) {
  const std::string email = normalizeEmail(str(body, "email"));
  const std::string phone = normalizePhone(str(body, "phone"));
  const std::string password = str(body, "password");
  auto user = !email.empty() ? findUserByEmail(ctx.db(), email) : findUserByPhone(ctx.db(), phone);
  if (!user || user->passwordHash.empty() || !checkPassword(password, user->passwordHash))
    return sendAuthError(res, 400, "invalid_credentials", "Invalid login credentials");
  if (!email.empty() && user->emailConfirmedAt.empty())
    return sendAuthError(res, 400, "email_not_confirmed", "Email not confirmed");
  if (email.empty() && user->phoneConfirmedAt.empty())
    return sendAuthError(res, 400, "phone_not_confirmed", "Phone not confirmed");
  sendJson(res, 200, issueSession(ctx, *user, "password"));
}

void grantRefresh(Context& ctx, const Json& body, httplib::Response& res) {
  const std::string token = str(body, "refresh_token");
  std::string sessionId, userId;
  std::int64_t revoked = 0;
  {
    Statement st(ctx.db().handle(), "SELECT session_id, user_id, revoked FROM refresh_tokens WHERE token_hash = ?");
    st.bind(1, sha256Hex(token));
    if (!st.step() || token.empty())
      return sendAuthError(res, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    sessionId = st.getText(0);
    userId = st.getText(1);
    revoked = st.getInt(2);
  }
  if (revoked) return sendAuthError(res, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
  auto user = findUserById(ctx.db(), userId);
  if (!user || !ctx.db().scalar("SELECT 1 FROM sessions WHERE id = ?", {sessionId}))
    return sendAuthError(res, 400, "session_not_found", "Invalid Refresh Token: Session Expired");
  ctx.db().run("UPDATE refresh_tokens SET revoked = 1 WHERE token_hash = ?", {sha256Hex(token)});
  sendJson(res, 200, sessionJson(ctx, *user, sessionId, newRefreshToken(ctx, sessionId, userId), "token_refresh"));
}

void grantPkce(Context& ctx, const Json& body, httplib::Response& res) {
  const std::string code = str(body, "auth_code");
  const std::string verifier = str(body, "code_verifier");
  std::string userId, challenge;
  std::int64_t expires = 0;
  {
    Statement st(ctx.db().handle(), "SELECT user_id, code_challenge, expires_at FROM flow_states WHERE code_hash = ?");
    st.bind(1, sha256Hex(code));
    if (code.empty() || !st.step())
      return sendAuthError(res, 404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    userId = st.getText(0);
    challenge = st.getText(1);
    expires = st.getInt(2);
  }
  ctx.db().run("DELETE FROM flow_states WHERE code_hash = ?", {sha256Hex(code)});
  if (expires <= nowSeconds())
    return sendAuthError(res, 403, "flow_state_expired", "invalid flow state, flow state has expired");
  if (verifier.empty() || !pkceMatches(verifier, challenge, "s256"))
    return sendAuthError(res, 403, "bad_code_verifier", "code challenge does not match previously saved code verifier");
  auto user = findUserById(ctx.db(), userId);
  if (!user) return sendAuthError(res, 404, "user_not_found", "User not found");
  sendJson(res, 200, issueSession(ctx, *user, "oauth"));
}

void grantIdToken(Context& ctx, const httplib::Request& req, const Caller& caller, const Json& body,
                  httplib::Response& res) {
  if (str(body, "provider") != "apple")
    return sendAuthError(res, 400, "validation_failed", "Custom OIDC provider \"" + str(body, "provider") + "\" not allowed");
  std::string why;
  auto claims = verifyJwt(str(body, "id_token"), appleKey(ctx), &why);
  if (!claims || claims->value("iss", "") != kAppleIssuer || claims->value("sub", "").empty())
    return sendAuthError(res, 400, "bad_oauth_callback", "Bad ID token");
  const std::string nonce = str(body, "nonce");
  if (claims->contains("nonce") && (nonce.empty() || sha256Hex(nonce) != claims->value("nonce", "")))
    return sendAuthError(res, 400, "bad_oauth_callback", "Nonces mismatch");
  std::optional<User> linkTo;
  if (body.value("link_identity", false)) {
    if (!caller.isUser() || !ctx.db().scalar("SELECT 1 FROM sessions WHERE id = ?", {caller.sessionId}))
      return sendAuthError(res, 401, "no_authorization", "Linking requires a valid Bearer token");
    linkTo = findUserById(ctx.db(), caller.userId);
    if (!linkTo) return sendAuthError(res, 403, "user_not_found", "User from sub claim in JWT does not exist");
  }
  (void)req;
  auto user = userForApple(ctx, claims->value("sub", ""), claims->value("email", ""), linkTo, res);
  if (!user) return;
  sendJson(res, 200, issueSession(ctx, *user, "oauth"));
}

void handleToken(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto caller = resolveCaller(ctx, req, res);
  if (!caller) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
  const std::string grant = req.get_param_value("grant_type");
  if (grant == "password") return grantPassword(ctx, *body, res);
  if (grant == "refresh_token") return grantRefresh(ctx, *body, res);
  if (grant == "pkce") return grantPkce(ctx, *body, res);
  if (grant == "id_token") return grantIdToken(ctx, req, *caller, *body, res);
  sendAuthError(res, 400, "unsupported_grant_type", "unsupported_grant_type");
}

// The stand-in for the Apple sign-in page: signs in a stand-in Apple identity at once and
// sends the browser back to the redirect target with a one-time authorisation code.
void handleAuthorize(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (req.get_param_value("provider") != "apple")
    return sendAuthError(res, 400, "validation_failed", "Unsupported provider: provider is not enabled");
  const std::string challenge = req.get_param_value("code_challenge");
  std::string method = req.get_param_value("code_challenge_method");
  for (char& c : method) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (challenge.empty() || (method != "s256" && !method.empty()))
    return sendAuthError(res, 400, "validation_failed", "PKCE flow requires code_challenge and code_challenge_method s256");
  std::string target = req.get_param_value("redirect_to");
  if (!allowedRedirect(ctx, target)) target = ctx.siteUrl() + "/";
  std::string hint = normalizeEmail(req.get_param_value("login_hint"));
  if (hint.empty()) hint = "apple-user@privaterelay.appleid.com";
  const std::string sub = "stand-in-" + sha256Hex(hint).substr(0, 20);
  auto user = userForApple(ctx, sub, hint, std::nullopt, res);
  if (!user) return;
  const std::string code = newUuid();
  ctx.db().run("INSERT INTO flow_states(code_hash, user_id, code_challenge, provider, expires_at) VALUES(?,?,?,?,?)",
               {sha256Hex(code), user->id, challenge, std::string("apple"), nowSeconds() + kFlowLifetimeSeconds});
  target += (target.find('?') == std::string::npos ? "?" : "&");
  target += "code=" + code;
  res.set_redirect(target, 302);
}

}  // namespace

httplib::Server::Handler guarded(Context& ctx, std::function<void(const httplib::Request&, httplib::Response&)> fn) {
  return [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(ctx.mutex);
    try {
      fn(req, res);
    } catch (const std::exception& e) {
      std::cerr << "[hz_backend] " << req.method << " " << req.path << " failed: " << e.what() << std::endl;
      sendAuthError(res, 500, "unexpected_failure", "Unexpected failure");
    }
  };
}

std::string appleIdToken(Context& ctx, const std::string& sub, const std::string& email, const std::string& rawNonce) {
  Json claims;
  claims["iss"] = kAppleIssuer;
  claims["aud"] = "com.qelt.app";
  claims["sub"] = sub;
  claims["email"] = email;
  claims["iat"] = nowSeconds();
  claims["exp"] = nowSeconds() + 600;
  if (!rawNonce.empty()) claims["nonce"] = sha256Hex(rawNonce);
  return signJwt(claims, appleKey(ctx));
}

void registerAuthRoutes(httplib::Server& server, Context& ctx) {
  auto bind = [&ctx](void (*fn)(Context&, const httplib::Request&, httplib::Response&)) {
    return guarded(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); });
  };
  server.Get("/auth/v1/health", [](const httplib::Request&, httplib::Response& res) {
    sendJson(res, 200, Json{{"name", "GoTrue"}, {"version", "hz-stand-in"}, {"description", "衡知册 backend stand-in"}});
  });
  server.Get("/auth/v1/settings", [](const httplib::Request&, httplib::Response& res) {
    Json external = {{"apple", true}, {"email", true}, {"phone", true}};
    sendJson(res, 200, Json{{"external", external}, {"disable_signup", false}, {"mailer_autoconfirm", false},
                            {"phone_autoconfirm", false}});
  });
  server.Post("/auth/v1/signup", bind(handleSignup));
  server.Post("/auth/v1/otp", bind(handleOtp));
  server.Post("/auth/v1/verify", bind(handleVerify));
  server.Post("/auth/v1/recover", bind(handleRecover));
  server.Get("/auth/v1/user", bind(handleGetUser));
  server.Put("/auth/v1/user", bind(handleUpdateUser));
  server.Post("/auth/v1/logout", bind(handleLogout));
  server.Post("/auth/v1/token", bind(handleToken));
  server.Get("/auth/v1/authorize", bind(handleAuthorize));
}

}  // namespace hzb
