/*
 * Serves the account routes under /auth/v1 (sign-up, one-time codes, recovery, user changes,
 * sign-out) and provides the wrappers through which routes get their locking and caller checks.
 * Handlers share one pattern: identify the caller, parse the body as an object, check the input,
 * ask allowSend before a code goes out, then touch the database; helpers that refuse a request
 * write the answer themselves, so the handler just returns. Sign-up, OTP, recovery and address
 * changes send codes under a destination and a purpose, and handleVerify must derive the same pair
 * to redeem them, after which it issues the session. The context's lock guards the database work;
 * handlers that derive a password run unlocked and take it in two short steps, checking again
 * after the slow part.
 */
#include "backend_auth.h"

#include <iostream>
#include <regex>

namespace hzb {

namespace {

// size() counts bytes: five are weak, six pass. The upper bound is left to passwordFits.
bool weakPassword(const std::string& password) { return password.size() < 6; }

// Answers 422 and returns false when the password is too short or too long.
bool passwordAcceptable(const std::string& password, httplib::Response& res) {
  if (weakPassword(password)) {
    sendAuthError(res, 422, "weak_password", "Password should be at least 6 characters.");
    return false;
  }
  return passwordFits(password, res);
}

// One answer serves a wrong code, an account that has vanished and an address that is no longer
// the pending one, so the client cannot tell these cases apart.
void sendBadOtp(httplib::Response& res) { sendAuthError(res, 403, "otp_expired", "Token has expired or is invalid"); }

void sendBadJson(httplib::Response& res) { sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON"); }

// Gives nullopt both for a body that does not parse and for JSON that is not an object, such as a
// list. Past this check the handlers can use contains() and operator[] with text keys without a
// type error.
std::optional<Json> objectBody(const httplib::Request& req) {
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return std::nullopt;
  return body;
}

// Missing or non-object data becomes an empty object, so the metadata check and createUser are
// handed an object in either case.
Json dataField(const Json& body) {
  auto it = body.find("data");
  return it != body.end() && it->is_object() ? *it : Json::object();
}

// Sign-up with a password: a new account waits for the code sent to its address. A repeated
// sign-up of an address not yet confirmed only sends the code again: the password and data
// of whoever signed up first stay.
void handleSignup(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  {
    // Only the request's right to call is checked here; the resolved caller is not used further.
    // The lock ends with this block so that it is not held during the password derivation below.
    auto lock = ctx.lock();
    if (!resolveCaller(ctx, req, res)) return;
  }
  auto body = objectBody(req);
  if (!body) return sendBadJson(res);
  const std::string email = normalizeEmail(textField(*body, "email"));
  const std::string phone = normalizePhone(textField(*body, "phone"));
  const std::string password = textField(*body, "password");
  const Json data = dataField(*body);
  if (email.empty() && phone.empty())
    return sendAuthError(res, 422, "validation_failed", "To signup, please provide your email or phone number");
  if (!contactFits(email, phone, res) || !passwordAcceptable(password, res) || !metadataFits(data, res)) return;
  // When both contacts are given the email wins: the code goes there and the phone is only stored
  // with the account. The purpose has to be the one handleVerify looks up, "email" for type
  // "signup" and "sms" for type "sms".
  const std::string destination = email.empty() ? phone : email;
  const std::string purpose = email.empty() ? "sms" : "email";

  // An address whose account is confirmed is answered as the hosted service does: like a new
  // sign-up (a made-up user, no code sent), after the same derivation, so that neither the
  // answer nor its time tells that the account exists.
  auto answerTaken = [&]() {
    // The made-up answer passes through the same send limit as a real sign-up; skipping it would
    // let repeated requests reveal that the address is taken.
    if (!allowSend(ctx, destination, purpose, res)) return;
    User madeUp;
    madeUp.id = newUuid();
    madeUp.email = email;
    madeUp.phone = phone;
    madeUp.userMetadata = data;
    madeUp.createdAt = madeUp.updatedAt = isoNow();
    sendJson(res, 200, userJson(ctx.db(), madeUp));
  };
  // Answers for an address that already has an account and is not confirmed yet (the code is
  // sent again); nullopt when there is no account, false when it is confirmed.
  auto answerExisting = [&]() -> std::optional<bool> {
    auto existing = email.empty() ? findUserByPhone(ctx.db(), phone) : findUserByEmail(ctx.db(), email);
    if (!existing) return std::nullopt;
    // One confirmed contact is enough to count as confirmed. Nothing is answered here, because on
    // the first pass the caller must still go through the derivation before calling answerTaken.
    if (!existing->emailConfirmedAt.empty() || !existing->phoneConfirmedAt.empty()) return false;
    // True means that the response is written, which also holds when allowSend has refused and
    // answered.
    if (!allowSend(ctx, destination, purpose, res)) return true;
    sendCode(ctx, destination, purpose, existing->id, email.empty() ? "sms" : "signup");
    Json shown = userJson(ctx.db(), *existing);
    shown["user_metadata"] = Json::object();  // the first signer's data is not the caller's to read
    sendJson(res, 200, shown);
    return true;
  };
  {
    auto lock = ctx.lock();
    // Comparing the optional with true lets both nullopt (no account) and false (confirmed
    // account) go on to the derivation, so the two cost the same time.
    if (answerExisting() == true) return;
  }
  // Derived without the lock, so that other requests can proceed meanwhile. The price is that what
  // the first look found may be outdated afterwards.
  const std::string hash = ctx.derivePasswordHash(password);
  auto lock = ctx.lock();
  // From this second look to the end the lock stays held, so no other handler that takes it can
  // create the same account between the check and createUser.
  if (const auto answered = answerExisting()) {  // also when signed up by someone else meanwhile
    if (!*answered) answerTaken();
    return;
  }
  // Asked before createUser, so a refused send leaves no account behind.
  if (!allowSend(ctx, destination, purpose, res)) return;
  User user = createUser(ctx.db(), email, phone, data);
  user.passwordHash = hash;
  saveUser(ctx.db(), user);
  sendCode(ctx, destination, purpose, user.id, email.empty() ? "sms" : "signup");
  sendJson(res, 200, userJson(ctx.db(), user));
}

// Signs in or signs up by code alone, with no password. It is registered with the lock held
// throughout, so the lookup and the creation of a missing account form one step.
void handleOtp(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!resolveCaller(ctx, req, res)) return;
  auto body = objectBody(req);
  if (!body) return sendBadJson(res);
  const std::string email = normalizeEmail(textField(*body, "email"));
  const std::string phone = normalizePhone(textField(*body, "phone"));
  // Creation is on unless the field is exactly the JSON value false: a missing field, null or the
  // text "false" all leave it on.
  const bool create = !body->contains("create_user") || (*body)["create_user"] != false;
  if (email.empty() && phone.empty())
    return sendAuthError(res, 422, "validation_failed", "You must provide either an email or phone number.");
  const Json data = dataField(*body);
  if (!contactFits(email, phone, res) || !metadataFits(data, res)) return;
  // A request that may not create an account tells whether one exists (the hosted service
  // answers 422 when none does): counted as a lookup.
  if (!create) {
    // The third argument is empty because no signed-in account stands behind this request;
    // handleUpdateUser passes the user's id there. A result above zero is the number of seconds to
    // wait.
    if (const auto wait = lookupWait(ctx, req, ""); wait > 0)
      return sendTooMany(res, "over_request_rate_limit",
                         "For security purposes, you can only request this after " + std::to_string(wait) + " seconds.",
                         wait);
  }
  auto user = email.empty() ? findUserByPhone(ctx.db(), phone) : findUserByEmail(ctx.db(), email);
  if (!user && !create) return sendAuthError(res, 422, "otp_disabled", "Signups not allowed for otp");
  const std::string destination = email.empty() ? phone : email;
  const std::string purpose = email.empty() ? "sms" : "email";
  // As in sign-up, the limit comes before the creation, so a refusal writes no account.
  if (!allowSend(ctx, destination, purpose, res)) return;
  if (!user) user = createUser(ctx.db(), email, phone, data);
  // Only the last argument depends on whether the address is confirmed. The purpose stays "email"
  // in both cases, so handleVerify finds the code whichever email type the client names.
  if (!email.empty()) sendCode(ctx, email, "email", user->id, user->emailConfirmedAt.empty() ? "signup" : "magiclink");
  else sendCode(ctx, phone, "sms", user->id, "sms");
  sendJson(res, 200, Json::object());
}

// Turns a code into a session in three steps: the type picks the destination and purpose,
// consumeCode yields the account the code was sent for, and the purpose decides what the code
// proves about that account. A new type needs a purpose here that matches the sendCode call that
// issues it.
void handleVerify(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!resolveCaller(ctx, req, res)) return;
  auto body = objectBody(req);
  if (!body) return sendBadJson(res);
  const std::string type = textField(*body, "type");
  const std::string token = textField(*body, "token");
  const std::string email = normalizeEmail(textField(*body, "email"));
  const std::string phone = normalizePhone(textField(*body, "phone"));

  std::string destination, purpose;
  // These four types share one purpose, so a code sent at sign-up can also be redeemed as
  // "magiclink".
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
  // The account comes from the stored code, not from a lookup of the address in the request. That
  // matters for address changes, where the new address does not belong to the account yet.
  if (!consumeCode(ctx, destination, purpose, token, &userId)) return sendBadOtp(res);
  auto user = findUserById(ctx.db(), userId);
  if (!user) return sendBadOtp(res);

  // The confirmation, the identity and the session are written inside one transaction, and
  // commit() is reached only after issueSession. The refusals below return before it.
  Transaction tx(ctx.db());
  std::string method = "otp";
  if (purpose == "email" || purpose == "recovery") {
    // Keeps the first confirmation time: a later sign-in by code does not move it. Recovery
    // confirms the address too, since its code went to the same mailbox.
    if (user->emailConfirmedAt.empty()) user->emailConfirmedAt = isoNow();
    if (purpose == "recovery") method = "recovery";
    addIdentity(ctx.db(), user->id, "email", user->id, Json{{"email", user->email}, {"sub", user->id}});
  } else if (purpose == "sms") {
    if (user->phoneConfirmedAt.empty()) user->phoneConfirmedAt = isoNow();
    addIdentity(ctx.db(), user->id, "phone", user->id, Json{{"phone", user->phone}, {"sub", user->id}});
  } else if (purpose == "phone_change") {
    // The code counts only while its number is still the pending one. If the user asked for number
    // A and then for B, newPhone holds B and A's code is refused here.
    if (user->newPhone != destination) return sendBadOtp(res);
    // Checked again although handleUpdateUser did so, because another account may have taken the
    // number between the request and this code.
    if (auto other = findUserByPhone(ctx.db(), destination); other && other->id != user->id)
      return sendAuthError(res, 422, "phone_exists", "A user with this phone number has already been registered");
    user->phone = destination;
    user->newPhone.clear();
    user->phoneConfirmedAt = isoNow();
    addIdentity(ctx.db(), user->id, "phone", user->id, Json{{"phone", user->phone}, {"sub", user->id}});
  } else if (purpose == "email_change") {
    // Same rule as for the phone: only the address still pending may replace the current one.
    if (user->newEmail != destination) return sendBadOtp(res);
    if (auto other = findUserByEmail(ctx.db(), destination); other && other->id != user->id)
      return sendAuthError(res, 422, "email_exists", "A user with this email address has already been registered");
    user->email = destination;
    user->newEmail.clear();
    user->emailConfirmedAt = isoNow();
    addIdentity(ctx.db(), user->id, "email", user->id, Json{{"email", user->email}, {"sub", user->id}});
  }
  saveUser(ctx.db(), *user);
  Json session = issueSession(ctx, *user, method);
  tx.commit();
  // Sent after the commit, so the client does not receive tokens for a session that was not
  // stored.
  sendJson(res, 200, session);
}

void handleRecover(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!resolveCaller(ctx, req, res)) return;
  auto body = objectBody(req);
  if (!body) return sendBadJson(res);
  const std::string email = normalizeEmail(textField(*body, "email"));
  if (email.empty()) return sendAuthError(res, 422, "validation_failed", "Password recovery requires an email");
  if (!contactFits(email, "", res)) return;
  // Counted and answered alike whether or not the address is registered, so the route does
  // not tell who is.
  if (!allowSend(ctx, email, "recovery", res)) return;
  // A code goes out only if the account exists, but the empty object below is the answer either
  // way.
  if (auto user = findUserByEmail(ctx.db(), email)) sendCode(ctx, email, "recovery", user->id, "recovery");
  sendJson(res, 200, Json::object());
}

void handleGetUser(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  auto user = sessionUser(ctx, req, res, nullptr);
  if (user) sendJson(res, 200, userJson(ctx.db(), *user));
}

// Changes the password, metadata and contacts of the signed-in user. The session is checked once
// before the derivation and again after it, and the edits are made on a copy of the user that
// saveUser writes at the end; a refusal on the way therefore drops the whole request, including a
// new password that was acceptable.
void handleUpdateUser(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  Caller caller;
  {
    auto lock = ctx.lock();
    // Only the caller is kept. The user is read again under the second lock, as a record read now
    // could be outdated after the derivation and would overwrite newer changes when saved.
    if (!sessionUser(ctx, req, res, &caller)) return;
  }
  auto body = objectBody(req);
  if (!body) return sendBadJson(res);
  // Stays empty when the body has no password, which later means that the stored hash is left
  // alone.
  std::string hash;
  if (body->contains("password")) {
    const std::string password = textField(*body, "password");
    if (!passwordAcceptable(password, res)) return;
    hash = ctx.derivePasswordHash(password);
  }
  auto lock = ctx.lock();
  auto user = findUserById(ctx.db(), caller.userId);
  if (!user || !sessionLive(ctx, caller))  // signed out or deleted meanwhile
    return sendAuthError(res, 403, "session_not_found", "Session from session_id claim in JWT does not exist");
  if (!hash.empty()) user->passwordHash = hash;
  if (body->contains("data") && (*body)["data"].is_object()) {
    // Merges at the top level only: {"a":1,"b":2} updated with {"b":null,"c":3} becomes
    // {"a":1,"c":3}, while a nested object is replaced whole.
    for (const auto& [key, value] : (*body)["data"].items()) {
      if (value.is_null()) user->userMetadata.erase(key);
      else user->userMetadata[key] = value;
    }
    // The limit applies to the merged result, so many small updates cannot grow the metadata past
    // it.
    if (!metadataFits(user->userMetadata, res)) return;
  }
  std::string sendEmail, sendPhone;
  // A new address is checked against the other accounts' (answered 422 when taken, as the
  // hosted service does): counted as a lookup.
  auto changes = [&](const char* key, const std::string& normalized, const std::string& current) {
    // An address that normalizes to nothing, or to the one already set, is no change and costs no
    // lookup.
    return body->contains(key) && !normalized.empty() && normalized != current;
  };
  // A request that changes both contacts is counted as one lookup.
  if (changes("email", normalizeEmail(textField(*body, "email")), user->email) ||
      changes("phone", normalizePhone(textField(*body, "phone")), user->phone)) {
    if (const auto wait = lookupWait(ctx, req, user->id); wait > 0)
      return sendTooMany(res, "over_request_rate_limit",
                         "For security purposes, you can only request this after " + std::to_string(wait) + " seconds.",
                         wait);
  }
  if (body->contains("email")) {
    const std::string email = normalizeEmail(textField(*body, "email"));
    if (!contactFits(email, "", res)) return;
    if (!email.empty() && email != user->email) {
      if (auto other = findUserByEmail(ctx.db(), email); other && other->id != user->id)
        return sendAuthError(res, 422, "email_exists", "A user with this email address has already been registered");
      if (!allowSend(ctx, email, "email_change", res)) return;
      // The address is only noted as pending; user->email keeps its value until handleVerify
      // redeems the code. Sending waits until the remaining checks have passed.
      user->newEmail = email;
      sendEmail = email;
    }
  }
  if (body->contains("phone")) {
    const std::string phone = normalizePhone(textField(*body, "phone"));
    if (!contactFits("", phone, res)) return;
    if (!phone.empty() && phone != user->phone) {
      if (auto other = findUserByPhone(ctx.db(), phone); other && other->id != user->id)
        return sendAuthError(res, 422, "phone_exists", "A user with this phone number has already been registered");
      if (!allowSend(ctx, phone, "phone_change", res)) return;
      user->newPhone = phone;
      sendPhone = phone;
    }
  }
  saveUser(ctx.db(), *user);
  // Sent after saveUser, because handleVerify accepts the code only if the stored pending address
  // matches its destination.
  if (!sendEmail.empty()) sendCode(ctx, sendEmail, "email_change", user->id, "email_change");
  if (!sendPhone.empty()) sendCode(ctx, sendPhone, "phone_change", user->id, "phone_change");
  // Read back from the database so that the answer shows what was stored.
  sendJson(res, 200, userJson(ctx.db(), *findUserById(ctx.db(), user->id)));
}

void handleLogout(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  Caller caller;
  auto user = sessionUser(ctx, req, res, &caller);
  if (!user) return;
  const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
  // The ids are gathered first and the statement ends with its block, so no query is still
  // stepping through the sessions table while rows are deleted from it.
  std::vector<std::string> sessions;
  {
    Statement st(ctx.db().handle(), "SELECT id FROM sessions WHERE user_id = ?");
    st.bind(1, user->id);
    while (st.step()) {
      const std::string id = st.getText(0);
      const bool current = id == caller.sessionId;
      // With sessions A (current), B and C, "local" ends A, "others" ends B and C, and "global",
      // the default, ends all three.
      if ((scope == "local" && current) || (scope == "others" && !current) || scope == "global") sessions.push_back(id);
    }
  }
  for (const auto& id : sessions) {
    // The refresh tokens go before the session they refer to; a session ended here must not be
    // renewable.
    ctx.db().run("DELETE FROM refresh_tokens WHERE session_id = ?", {id});
    ctx.db().run("DELETE FROM sessions WHERE id = ?", {id});
  }
  res.status = 204;
}

// The oldest version of the auth API that answers errors as {"code", "message"}.
constexpr const char* kErrorShapeVersion = "2024-01-01";

// Auth answers in the shape of the API version the client names in X-Supabase-Api-Version.
void answerInRequestedVersion(const httplib::Request& req, httplib::Response& res) {
  static const std::regex kDate(R"(\d{4}-\d{2}-\d{2})");
  const std::string asked = req.get_header_value("X-Supabase-Api-Version");
  // Dates in this zero-padded form sort as text in time order: "2023-12-31" is below the bound and
  // keeps the old shape, "2024-06-01" gets the new one. A missing header fails the pattern.
  if (!std::regex_match(asked, kDate) || asked < kErrorShapeVersion) return;
  // Names the version served, not the one asked for, and is set on successful answers too.
  res.set_header("X-Supabase-Api-Version", kErrorShapeVersion);
  if (res.status < 400) return;
  // Parsing without exceptions gives a discarded value for a body that is not JSON, which the
  // is_object() test then leaves untouched.
  Json body = Json::parse(res.body, nullptr, false);
  if (!body.is_object() || !body.contains("error_code") || !body.contains("msg")) return;
  Json shaped;
  shaped["code"] = body["error_code"];
  shaped["message"] = body["msg"];
  // Other fields are carried over. The old "code" is skipped, or it would overwrite the one just
  // taken from error_code.
  for (const auto& [key, value] : body.items())
    if (key != "code" && key != "error_code" && key != "msg") shaped[key] = value;
  res.set_content(shaped.dump(), "application/json");
}

// The base of the route wrappers here: it optionally locks, turns a thrown std::exception into a
// logged 500, and then adapts the answer to the requested API version. The context is captured by
// reference and must outlive the server's routes.
httplib::Server::Handler wrap(Context& ctx, RouteFn fn, bool lockAll) {
  return [&ctx, fn = std::move(fn), lockAll](const httplib::Request& req, httplib::Response& res) {
    {
      // Holds no mutex unless lockAll is set. A handler run with lockAll must not call ctx.lock()
      // itself, since a std::mutex cannot be locked twice by one thread.
      std::unique_lock<std::mutex> lock;
      if (lockAll) lock = ctx.lock();
      try {
        fn(req, res);
      } catch (const std::exception& e) {
        logLine(std::cerr, "[hz_backend] " + req.method + " " + req.path + " failed: " + e.what());
        sendAuthError(res, 500, "unexpected_failure", "Unexpected failure");
      }
    }
    // Runs after the lock is released and also covers the 500 written above. The test means
    // "starts with", so routes outside /auth/v1/ keep their answers as they are.
    if (req.path.rfind("/auth/v1/", 0) == 0) answerInRequestedVersion(req, res);
  };
}

}  // namespace

// A missing key and a value that is not text both read as an empty string, so {"email": 5} is
// treated like no email. Callers that must tell "absent" from "empty" check contains() as well.
std::string textField(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// On nullopt the error is already in the response, so callers simply return. It reads the database
// without locking, so the lock or a reading scope must be held by the caller. `out` may be null
// and is filled only on success.
std::optional<User> sessionUser(Context& ctx, const httplib::Request& req, httplib::Response& res, Caller* out) {
  auto caller = resolveCaller(ctx, req, res);
  if (!caller) return std::nullopt;
  if (!caller->isUser()) {
    sendAuthError(res, 401, "no_authorization", "This endpoint requires a valid Bearer token");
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

httplib::Server::Handler guarded(Context& ctx, RouteFn fn) { return wrap(ctx, std::move(fn), true); }

// For handlers that manage the lock themselves; `fn` starts without it.
httplib::Server::Handler unlocked(Context& ctx, RouteFn fn) { return wrap(ctx, std::move(fn), false); }

// The token is verified before the reading scope begins, while the session check shares the scope
// with `fn`.
httplib::Server::Handler asReader(Context& ctx, CallerFn fn) {
  return unlocked(ctx, [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    auto caller = verifyCaller(ctx, req, res);
    if (!caller) return;
    Context::ReadingScope scope(ctx);
    if (!sessionLive(ctx, *caller)) return sendSessionGone(req, res);
    fn(*caller, req, res);
  });
}

// Checks no caller: a route registered this way has to do so itself if it needs one.
httplib::Server::Handler reading(Context& ctx, RouteFn fn) {
  return unlocked(ctx, [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    Context::ReadingScope scope(ctx);
    fn(req, res);
  });
}

// Like asReader, but with the lock for handlers that write. sessionLive and `fn` run under one
// lock, so a sign-out, which also needs it, cannot slip in between them.
httplib::Server::Handler asCaller(Context& ctx, CallerFn fn) {
  return unlocked(ctx, [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    auto caller = verifyCaller(ctx, req, res);
    if (!caller) return;
    auto lock = ctx.lock();
    if (!sessionLive(ctx, *caller)) return sendSessionGone(req, res);
    fn(*caller, req, res);
  });
}

void registerAuthRoutes(httplib::Server& server, Context& ctx) {
  using Fn = void (*)(Context&, const httplib::Request&, httplib::Response&);
  auto locked = [&ctx](Fn fn) {
    return guarded(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); });
  };
  auto open = [&ctx](Fn fn) {
    return unlocked(ctx, [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); });
  };
  // Needs neither the context nor its lock, so it answers even while another request holds the
  // lock.
  server.Get("/auth/v1/health", [](const httplib::Request&, httplib::Response& res) {
    sendJson(res, 200, Json{{"name", "GoTrue"}, {"version", "hz-stand-in"}, {"description", "衡知册 backend stand-in"}});
  });
  server.Get("/auth/v1/settings", [](const httplib::Request&, httplib::Response& res) {
    Json external = {{"apple", true}, {"email", true}, {"phone", true}};
    sendJson(res, 200, Json{{"external", external}, {"disable_signup", false}, {"mailer_autoconfirm", false},
                            {"phone_autoconfirm", false}});
  });
  // Routes that derive passwords take the lock only around their database work.
  server.Post("/auth/v1/signup", open(handleSignup));
  server.Put("/auth/v1/user", open(handleUpdateUser));
  server.Post("/auth/v1/token", open(handleToken));
  server.Post("/auth/v1/otp", locked(handleOtp));
  server.Post("/auth/v1/verify", locked(handleVerify));
  server.Post("/auth/v1/recover", locked(handleRecover));
  // Only reads, so it runs in a reading scope, which sessionUser needs around its lookups, instead
  // of under the lock.
  server.Get("/auth/v1/user", unlocked(ctx, [&ctx](const httplib::Request& req, httplib::Response& res) {
               Context::ReadingScope scope(ctx);
               handleGetUser(ctx, req, res);
             }));
  server.Post("/auth/v1/logout", locked(handleLogout));
  registerProviderRoutes(server, ctx);
}

}  // namespace hzb
