// POST /auth/v1/token: password, refresh, PKCE and Apple ID-token grants.
#include "backend_auth.h"

namespace hzb {

namespace {

// From this many failed sign-ins on, each further one doubles the wait.
constexpr int kAccountFailures = 5;
// An address may fail more often than an account before it has to wait, as several people can sign
// in from one address. grantPassword adds each failure to both counts.
constexpr int kAddressFailures = 20;

// The suffix keeps this key apart from the bare secret that signs the service's own tokens, so an
// access token does not verify as an Apple ID token, nor the other way round.
std::string appleKey(Context& ctx) { return ctx.config().jwtSecret + ":stand-in-apple"; }

// The password is checked without the lock held; the wait after failures applies to the
// account and to the address the attempts come from.
void grantPassword(Context& ctx, const httplib::Request& req, const Json& body, httplib::Response& res) {
  // With both members in the body the e-mail address wins: the lookups, the limiter key and the
  // confirmation check below all ignore the phone number then.
  const std::string email = normalizeEmail(textField(body, "email"));
  const std::string phone = normalizePhone(textField(body, "phone"));
  const std::string password = textField(body, "password");
  if (email.empty() && phone.empty()) return sendAuthError(res, 400, "invalid_credentials", "Invalid login credentials");
  // Built from the normalized forms, so that spellings which normalize alike share one count. The
  // "phone:" part keeps numbers and addresses from meeting under the same key.
  const std::string accountKey = "password:" + (email.empty() ? "phone:" + phone : email);
  const std::string addressKey = "password-from:" + req.remote_addr;
  Limiter& limiter = ctx.limiter();
  // The longer wait holds: 0 seconds for the account and 8 for the address make 8. Asking before
  // the derivation means that a refused attempt costs no hashing and adds no further failure.
  if (const auto wait = std::max(limiter.waitFor(accountKey), limiter.waitFor(addressKey)); wait > 0) {
    return sendTooMany(res, "over_request_rate_limit",
                       "Too many failed sign-in attempts. Try again in " + std::to_string(wait) + " seconds.", wait);
  }
  // Stays empty for an unknown account as well as for one without a password; both then take the
  // same path below.
  std::string stored;
  {
    Context::ReadingScope reading(ctx);
    auto user = !email.empty() ? findUserByEmail(ctx.db(), email) : findUserByPhone(ctx.db(), phone);
    if (user) stored = user->passwordHash;
  }
  // An unknown account, or one without a password, costs the same derivation as a wrong
  // password: the answer's time does not tell which accounts exist.
  const bool matches = ctx.passwordMatches(password, stored.empty() ? ctx.decoyPasswordHash() : stored);
  // The test for an empty hash is needed beside the comparison: a password that happened to match
  // the decoy must not sign anyone in.
  if (stored.empty() || !matches) {
    // Unknown accounts are counted too, so the waits do not tell which accounts exist either.
    limiter.fail(accountKey, kAccountFailures);
    limiter.fail(addressKey, kAddressFailures);
    return sendAuthError(res, 400, "invalid_credentials", "Invalid login credentials");
  }
  // Only the account's count is cleared. The address keeps its failures, so one good sign-in does
  // not wipe out those made on other accounts.
  limiter.succeed(accountKey);
  Context::AuthWriting writing(ctx);
  // The user is read again because the first read ended before the derivation: an account removed
  // or a password changed in between must not yield a session.
  auto user = !email.empty() ? findUserByEmail(ctx.db(), email) : findUserByPhone(ctx.db(), phone);
  if (!user || user->passwordHash != stored)  // changed meanwhile
    return sendAuthError(res, 400, "invalid_credentials", "Invalid login credentials");
  // Asked only after the password has matched, so a caller without it does not learn whether the
  // address is confirmed.
  if (!email.empty() && user->emailConfirmedAt.empty())
    return sendAuthError(res, 400, "email_not_confirmed", "Email not confirmed");
  if (email.empty() && user->phoneConfirmedAt.empty())
    return sendAuthError(res, 400, "phone_not_confirmed", "Phone not confirmed");
  const Json session = issueSession(ctx, *user, "password");
  writing.commit();
  sendJson(res, 200, session);
}

// On the sign-in connection: a refresh never waits for the requests queued for the lock, and
// its token is used once however many refreshes race with it.
void grantRefresh(Context& ctx, const Json& body, httplib::Response& res) {
  Context::AuthWriting writing(ctx);
  const std::string token = textField(body, "refresh_token");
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
  // Used tokens stay in the table as revoked, which lets a second use be told apart from a token
  // that was never issued.
  if (revoked) return sendAuthError(res, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
  auto user = findUserById(ctx.db(), userId);
  // The token row alone is not enough: once the session's row is gone, its refresh tokens stop
  // working.
  if (!user || !ctx.db().scalar("SELECT 1 FROM sessions WHERE id = ?", {sessionId}))
    return sendAuthError(res, 400, "session_not_found", "Invalid Refresh Token: Session Expired");
  ctx.db().run("UPDATE refresh_tokens SET revoked = 1 WHERE token_hash = ?", {sha256Hex(token)});
  // The new token belongs to the same session id, so a refresh prolongs the session instead of
  // opening another.
  const Json session = sessionJson(ctx, *user, sessionId, newRefreshToken(ctx, sessionId, userId), "token_refresh");
  writing.commit();
  sendJson(res, 200, session);
}

// Trades a one-time code for a session. handleToken holds the lock around the whole exchange, so
// two requests with the same code cannot both find its row.
void grantPkce(Context& ctx, const Json& body, httplib::Response& res) {
  const std::string code = textField(body, "auth_code");
  const std::string verifier = textField(body, "code_verifier");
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
  // The row goes before the checks, so a code gets one attempt: after a wrong verifier, the right
  // one is answered with 404.
  ctx.db().run("DELETE FROM flow_states WHERE code_hash = ?", {sha256Hex(code)});
  // The end is exclusive: a code that expires at 1000 is already refused when the clock reads
  // 1000.
  if (expires <= nowSeconds())
    return sendAuthError(res, 403, "flow_state_expired", "invalid flow state, flow state has expired");
  if (verifier.empty() || !pkceMatches(verifier, challenge, "s256"))
    return sendAuthError(res, 403, "bad_code_verifier", "code challenge does not match previously saved code verifier");
  auto user = findUserById(ctx.db(), userId);
  if (!user) return sendAuthError(res, 404, "user_not_found", "User not found");
  sendJson(res, 200, issueSession(ctx, *user, "oauth"));
}

// Runs with the lock held and after handleToken has found the caller's session live, which the
// linking branch relies on.
void grantIdToken(Context& ctx, const Caller& caller, const Json& body, httplib::Response& res) {
  if (textField(body, "provider") != "apple")
    return sendAuthError(res, 400, "validation_failed",
                         "Custom OIDC provider \"" + textField(body, "provider") + "\" not allowed");
  auto claims = verifyJwt(textField(body, "id_token"), appleKey(ctx));
  if (!claims || claims->value("iss", "") != kAppleIssuer || claims->value("sub", "").empty())
    return sendAuthError(res, 400, "bad_oauth_callback", "Bad ID token");
  const std::string nonce = textField(body, "nonce");
  // The client sends the raw nonce while the token carries its SHA-256 in hex, as appleIdToken
  // writes it, so the raw value is hashed before comparing.
  if (claims->contains("nonce") && (nonce.empty() || sha256Hex(nonce) != claims->value("nonce", "")))
    return sendAuthError(res, 400, "bad_oauth_callback", "Nonces mismatch");
  std::optional<User> linkTo;
  if (body.value("link_identity", false)) {
    if (!caller.isUser()) return sendAuthError(res, 401, "no_authorization", "Linking requires a valid Bearer token");
    linkTo = findUserById(ctx.db(), caller.userId);
    if (!linkTo) return sendAuthError(res, 403, "user_not_found", "User from sub claim in JWT does not exist");
  }
  auto user = userForApple(ctx, claims->value("sub", ""), claims->value("email", ""), linkTo, res);
  // userForApple has already sent its error answer.
  if (!user) return;
  sendJson(res, 200, issueSession(ctx, *user, "oauth"));
}

}  // namespace

// Password sign-ins and refreshes read beside every writer and write on the sign-in
// connection: note saves that hold or wait for the lock do not hold them up.
void handleToken(Context& ctx, const httplib::Request& req, httplib::Response& res) {
  std::optional<Caller> caller;
  {
    Context::ReadingScope reading(ctx);
    caller = resolveCaller(ctx, req, res);
  }
  if (!caller) return;
  auto body = jsonBody(req);
  if (!body || !body->is_object()) return sendAuthError(res, 400, "bad_json", "Could not parse request body as JSON");
  const std::string grant = req.get_param_value("grant_type");
  if (grant == "password") return grantPassword(ctx, req, *body, res);
  if (grant == "refresh_token") return grantRefresh(ctx, *body, res);
  // The two grants above must return before this line: they write through AuthWriting and are
  // meant not to queue for this lock.
  auto lock = ctx.lock();
  if (grant == "pkce") return grantPkce(ctx, *body, res);
  if (grant == "id_token") {
    // The session may have ended while the lock was free.
    if (!sessionLive(ctx, *caller))
      return sendAuthError(res, 403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return grantIdToken(ctx, *caller, *body, res);
  }
  sendAuthError(res, 400, "unsupported_grant_type", "unsupported_grant_type");
}

// Call with the lock held. An identity that already belongs to `linkTo` simply signs in again,
// without a second row.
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
  // Account and identity are stored together, so a failed insert leaves no new account that nobody
  // could sign in to.
  Transaction tx(db);
  std::optional<User> user = linkTo;
  if (!user) {
    // A new account takes the provider's address only when no account uses it yet.
    const std::string own = normalizeEmail(email);
    User created = createUser(db, own.empty() || findUserByEmail(db, own) ? std::string() : own, "", Json::object());
    // The provider's word counts as confirmation; without it grantPassword would later refuse the
    // address as unconfirmed.
    if (!created.email.empty()) created.emailConfirmedAt = isoNow();
    saveUser(db, created);
    user = created;
  }
  // Keeps the address as the provider gave it, even when the account was created without it
  // because another one uses it.
  Json data;
  data["sub"] = sub;
  data["email"] = email;
  data["iss"] = kAppleIssuer;
  db.run("INSERT INTO identities(id, user_id, provider, provider_id, identity_data, created_at, updated_at) "
         "VALUES(?,?,?,?,?,?,?)",
         {newUuid(), user->id, std::string("apple"), sub, data.dump(), isoNow(), isoNow()});
  tx.commit();
  return findUserById(db, user->id);
}

// Makes tokens that grantIdToken accepts for ten minutes' use: same key, same issuer, and the
// nonce in hashed form.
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

}  // namespace hzb
