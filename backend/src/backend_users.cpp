#include "backend_users.h"

#include <algorithm>
#include <cctype>

namespace hzb {

namespace {

constexpr std::int64_t kCodeLifetimeSeconds = 3600;

std::string textOrEmpty(const Statement& st, int i) { return st.isNull(i) ? std::string() : st.getText(i); }

DbValue nullIfEmpty(const std::string& s) { return s.empty() ? DbValue(nullptr) : DbValue(s); }

const char* const kUserColumns =
    "id, email, phone, password_hash, email_confirmed_at, phone_confirmed_at, user_metadata, new_email, "
    "new_phone, created_at, updated_at, last_sign_in_at";

std::optional<User> findOne(Database& db, const std::string& where, const std::string& value) {
  Statement st(db.handle(), std::string("SELECT ") + kUserColumns + " FROM users WHERE " + where);
  st.bind(1, value);
  if (!st.step()) return std::nullopt;
  User u;
  u.id = st.getText(0);
  u.email = textOrEmpty(st, 1);
  u.phone = textOrEmpty(st, 2);
  u.passwordHash = textOrEmpty(st, 3);
  u.emailConfirmedAt = textOrEmpty(st, 4);
  u.phoneConfirmedAt = textOrEmpty(st, 5);
  u.userMetadata = Json::parse(textOrEmpty(st, 6), nullptr, false);
  if (!u.userMetadata.is_object()) u.userMetadata = Json::object();
  u.newEmail = textOrEmpty(st, 7);
  u.newPhone = textOrEmpty(st, 8);
  u.createdAt = textOrEmpty(st, 9);
  u.updatedAt = textOrEmpty(st, 10);
  u.lastSignInAt = textOrEmpty(st, 11);
  return u;
}

Json nullableText(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

}  // namespace

std::string normalizeEmail(const std::string& email) {
  std::string s = email;
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string normalizePhone(const std::string& phone) {
  std::string out;
  for (char c : phone)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::optional<User> findUserById(Database& db, const std::string& id) { return findOne(db, "id = ?", id); }

std::optional<User> findUserByEmail(Database& db, const std::string& email) {
  const std::string e = normalizeEmail(email);
  if (e.empty()) return std::nullopt;
  return findOne(db, "lower(email) = ?", e);
}

std::optional<User> findUserByPhone(Database& db, const std::string& phone) {
  const std::string p = normalizePhone(phone);
  if (p.empty()) return std::nullopt;
  return findOne(db, "phone = ?", p);
}

User createUser(Database& db, const std::string& email, const std::string& phone, const Json& metadata) {
  User u;
  u.id = newUuid();
  u.email = normalizeEmail(email);
  u.phone = normalizePhone(phone);
  u.userMetadata = metadata.is_object() ? metadata : Json::object();
  u.createdAt = u.updatedAt = isoNow();
  db.run("INSERT INTO users(id, email, phone, user_metadata, created_at, updated_at) VALUES(?,?,?,?,?,?)",
         {u.id, nullIfEmpty(u.email), nullIfEmpty(u.phone), u.userMetadata.dump(), u.createdAt, u.updatedAt});
  return u;
}

void saveUser(Database& db, const User& u) {
  db.run("UPDATE users SET email=?, phone=?, password_hash=?, email_confirmed_at=?, phone_confirmed_at=?, "
         "user_metadata=?, new_email=?, new_phone=?, updated_at=?, last_sign_in_at=? WHERE id=?",
         {nullIfEmpty(u.email), nullIfEmpty(u.phone), nullIfEmpty(u.passwordHash), nullIfEmpty(u.emailConfirmedAt),
          nullIfEmpty(u.phoneConfirmedAt), u.userMetadata.dump(), nullIfEmpty(u.newEmail), nullIfEmpty(u.newPhone),
          isoNow(), nullIfEmpty(u.lastSignInAt), u.id});
}

void deleteUserEverywhere(Database& db, const std::string& userId) {
  db.run("DELETE FROM refresh_tokens WHERE user_id = ?", {userId});
  db.run("DELETE FROM sessions WHERE user_id = ?", {userId});
  db.run("DELETE FROM identities WHERE user_id = ?", {userId});
  db.run("DELETE FROM one_time_codes WHERE user_id = ?", {userId});
  db.run("DELETE FROM flow_states WHERE user_id = ?", {userId});
  db.run("DELETE FROM profiles WHERE id = ?", {userId});
  db.run("DELETE FROM users WHERE id = ?", {userId});
}

Json userJson(Database& db, const User& u) {
  Json identities = Json::array();
  Json providers = Json::array();
  auto addIdentity = [&](const std::string& provider, const std::string& providerId, const Json& data,
                         const std::string& created) {
    Json id;
    id["identity_id"] = provider + ":" + providerId;
    id["id"] = providerId;
    id["user_id"] = u.id;
    id["identity_data"] = data;
    id["provider"] = provider;
    id["created_at"] = created;
    id["updated_at"] = created;
    identities.push_back(id);
    providers.push_back(provider);
  };
  if (!u.email.empty() && !u.emailConfirmedAt.empty())
    addIdentity("email", u.id, Json{{"email", u.email}, {"sub", u.id}}, u.emailConfirmedAt);
  if (!u.phone.empty() && !u.phoneConfirmedAt.empty())
    addIdentity("phone", u.id, Json{{"phone", u.phone}, {"sub", u.id}}, u.phoneConfirmedAt);
  Statement st(db.handle(), "SELECT provider, provider_id, identity_data, created_at FROM identities WHERE user_id = ? "
                            "ORDER BY created_at");
  st.bind(1, u.id);
  while (st.step()) {
    Json data = Json::parse(st.getText(2), nullptr, false);
    addIdentity(st.getText(0), st.getText(1), data.is_object() ? data : Json::object(), st.getText(3));
  }
  Json app;
  app["provider"] = providers.empty() ? Json("email") : providers[0];
  app["providers"] = providers;

  Json j;
  j["id"] = u.id;
  j["aud"] = "authenticated";
  j["role"] = "authenticated";
  j["email"] = u.email;
  if (!u.emailConfirmedAt.empty()) j["email_confirmed_at"] = u.emailConfirmedAt;
  j["phone"] = u.phone;
  if (!u.phoneConfirmedAt.empty()) j["phone_confirmed_at"] = u.phoneConfirmedAt;
  const std::string confirmed = !u.emailConfirmedAt.empty() ? u.emailConfirmedAt : u.phoneConfirmedAt;
  if (!confirmed.empty()) j["confirmed_at"] = confirmed;
  if (!u.newEmail.empty()) j["new_email"] = u.newEmail;
  if (!u.newPhone.empty()) j["new_phone"] = u.newPhone;
  j["last_sign_in_at"] = nullableText(u.lastSignInAt);
  j["app_metadata"] = app;
  j["user_metadata"] = u.userMetadata;
  j["identities"] = identities;
  j["created_at"] = u.createdAt;
  j["updated_at"] = u.updatedAt;
  j["is_anonymous"] = false;
  return j;
}

std::string newRefreshToken(Context& ctx, const std::string& sessionId, const std::string& userId) {
  const std::string token = randomHex(24);
  ctx.db().run("INSERT INTO refresh_tokens(token_hash, session_id, user_id, revoked, created_at) VALUES(?,?,?,0,?)",
               {sha256Hex(token), sessionId, userId, isoNow()});
  return token;
}

Json sessionJson(Context& ctx, const User& user, const std::string& sessionId, const std::string& refreshToken,
                 const std::string& method) {
  const std::int64_t now = nowSeconds();
  const int lifetime = ctx.tokenLifetime();
  Json claims;
  claims["aud"] = "authenticated";
  claims["exp"] = now + lifetime;
  claims["iat"] = now;
  claims["iss"] = ctx.siteUrl() + "/auth/v1";
  claims["sub"] = user.id;
  claims["email"] = user.email;
  claims["phone"] = user.phone;
  claims["user_metadata"] = user.userMetadata;
  claims["role"] = "authenticated";
  claims["aal"] = "aal1";
  claims["amr"] = Json::array({Json{{"method", method}, {"timestamp", now}}});
  claims["session_id"] = sessionId;
  claims["is_anonymous"] = false;

  Json s;
  s["access_token"] = signJwt(claims, ctx.config().jwtSecret);
  s["token_type"] = "bearer";
  s["expires_in"] = lifetime;
  s["expires_at"] = now + lifetime;
  s["refresh_token"] = refreshToken;
  s["user"] = userJson(ctx.db(), user);
  return s;
}

Json issueSession(Context& ctx, User& user, const std::string& method) {
  const std::string sessionId = newUuid();
  ctx.db().run("INSERT INTO sessions(id, user_id, created_at) VALUES(?,?,?)", {sessionId, user.id, isoNow()});
  user.lastSignInAt = isoNow();
  saveUser(ctx.db(), user);
  return sessionJson(ctx, user, sessionId, newRefreshToken(ctx, sessionId, user.id), method);
}

void sendCode(Context& ctx, const std::string& destination, const std::string& purpose, const std::string& userId,
              const std::string& deliveredType) {
  const std::string code = randomDigits(6);
  ctx.db().run("INSERT OR REPLACE INTO one_time_codes(destination, purpose, code_hash, user_id, expires_at) "
               "VALUES(?,?,?,?,?)",
               {destination, purpose, sha256Hex(code), nullIfEmpty(userId), nowSeconds() + kCodeLifetimeSeconds});
  ctx.deliver(destination, deliveredType, code);
}

bool consumeCode(Context& ctx, const std::string& destination, const std::string& purpose, const std::string& code,
                 std::string* userId) {
  std::string hash, owner;
  std::int64_t expires = 0;
  {
    Statement st(ctx.db().handle(),
                 "SELECT code_hash, user_id, expires_at FROM one_time_codes WHERE destination = ? AND purpose = ?");
    st.bind(1, destination).bind(2, purpose);
    if (!st.step()) return false;
    hash = st.getText(0);
    owner = st.isNull(1) ? std::string() : st.getText(1);
    expires = st.getInt(2);
  }
  if (!equalBytes(hash, sha256Hex(code))) return false;
  ctx.db().run("DELETE FROM one_time_codes WHERE destination = ? AND purpose = ?", {destination, purpose});
  if (expires <= nowSeconds()) return false;
  if (userId) *userId = owner;
  return true;
}

}  // namespace hzb
