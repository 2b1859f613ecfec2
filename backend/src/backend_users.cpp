/*
 * Keeps accounts, linked identities, sessions and one-time codes in the database and builds the
 * JSON that describes them to clients. A User is a copy of its row, with empty strings standing
 * for NULL, so a change lasts only once saveUser has written it. A sign-in goes through
 * issueSession, which stores the session, the sign-in time and a refresh token before sessionJson
 * signs the access token. Codes are stored by sendCode and used up by consumeCode. Refresh tokens
 * and codes are kept in the database as hashes, while the plain text leaves through the return
 * value or the delivery.
 */
#include "backend_users.h"

#include "backend_content.h"
#include "backend_llm.h"
#include "backend_rag.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace hzb {

namespace {

constexpr std::int64_t kCodeLifetimeSeconds = 3600;
constexpr int kCodeMisses = 5;
// Counted per destination and purpose together, so a sign-in code and a phone change to the same
// number have separate allowances.
constexpr int kCodesPerWindow = 5;
constexpr int kCodeWindowSeconds = 15 * 60;
constexpr size_t kLongestEmail = 254;
constexpr size_t kLongestPhone = 15;  // digits of an international number
constexpr size_t kLargestMetadata = 16 * 1024;
constexpr size_t kLongestPassword = 72;

std::string textOrEmpty(const Statement& st, int i) { return st.isNull(i) ? std::string() : st.getText(i); }

// Stores a missing value as NULL. In SQL NULL equals nothing, so "phone = ?" does not match
// accounts without a phone.
DbValue nullIfEmpty(const std::string& s) { return s.empty() ? DbValue(nullptr) : DbValue(s); }

// findOne reads these by position, so a new column belongs at the end, with a matching read there.
const char* const kUserColumns =
    "id, email, phone, password_hash, email_confirmed_at, phone_confirmed_at, user_metadata, new_email, "
    "new_phone, created_at, updated_at, last_sign_in_at";

// The where text becomes part of the SQL, so it must be a fixed condition with exactly one
// placeholder; outside input goes in value, which is bound.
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
  // NULL or unreadable metadata becomes {}, so code that holds a User can count on an object.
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
  // For a blank string the search finds nothing and the erase clears it all; the next line then
  // computes npos + 1, which is 0, and erases nothing more.
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Keeps digits only: "+1 (555) 010-0199" becomes "15550100199". The country code is neither added
// nor removed, so a number written without it counts as a different one.
std::string normalizePhone(const std::string& phone) {
  std::string out;
  for (char c : phone)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// Checks length only, not form. Pass normalized values, since separators in a phone would count
// against the limit. When this or one of the two checks below gives false, the answer is already
// written and the caller just returns.
bool contactFits(const std::string& email, const std::string& phone, httplib::Response& res) {
  if (email.size() > kLongestEmail) {
    sendAuthError(res, 422, "validation_failed", "Unable to validate email address: invalid format");
    return false;
  }
  if (phone.size() > kLongestPhone) {
    sendAuthError(res, 422, "validation_failed", "Invalid phone number format (E.164 required)");
    return false;
  }
  return true;
}

bool metadataFits(const Json& metadata, httplib::Response& res) {
  // Measures the serialized text, the same form that createUser and saveUser store.
  if (metadata.dump().size() <= kLargestMetadata) return true;
  sendAuthError(res, 422, "validation_failed",
                "user_metadata is too large: at most " + std::to_string(kLargestMetadata) + " bytes");
  return false;
}

bool passwordFits(const std::string& password, httplib::Response& res) {
  // The size is in bytes, not characters: 24 characters of three UTF-8 bytes each already reach
  // 72.
  if (password.size() <= kLongestPassword) return true;
  sendAuthError(res, 422, "validation_failed",
                "Password cannot be longer than " + std::to_string(kLongestPassword) + " characters");
  return false;
}

std::optional<User> findUserById(Database& db, const std::string& id) { return findOne(db, "id = ?", id); }

std::optional<User> findUserByEmail(Database& db, const std::string& email) {
  const std::string e = normalizeEmail(email);
  // An address that is blank after normalizing finds nobody and costs no query.
  if (e.empty()) return std::nullopt;
  return findOne(db, "lower(email) = ?", e);
}

std::optional<User> findUserByPhone(Database& db, const std::string& phone) {
  const std::string p = normalizePhone(phone);
  if (p.empty()) return std::nullopt;
  return findOne(db, "phone = ?", p);
}

// Normalizes the addresses itself but does not check their length or whether they are taken. The
// new account has no password and no confirmed address; set those on the result and call saveUser.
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

// Writes every column except id and created_at, so an old copy would undo changes stored since it
// was loaded: load, change and save without other writers in between. The updated_at time is taken
// afresh here, and u.updatedAt keeps its earlier value.
void saveUser(Database& db, const User& u) {
  db.run("UPDATE users SET email=?, phone=?, password_hash=?, email_confirmed_at=?, phone_confirmed_at=?, "
         "user_metadata=?, new_email=?, new_phone=?, updated_at=?, last_sign_in_at=? WHERE id=?",
         {nullIfEmpty(u.email), nullIfEmpty(u.phone), nullIfEmpty(u.passwordHash), nullIfEmpty(u.emailConfirmedAt),
          nullIfEmpty(u.phoneConfirmedAt), u.userMetadata.dump(), nullIfEmpty(u.newEmail), nullIfEmpty(u.newPhone),
          isoNow(), nullIfEmpty(u.lastSignInAt), u.id});
}

std::vector<std::string> deleteUserObjects(Database& db, const std::string& userId) {
  // Objects count as the user's when the user stored them or when they lie in the user's folder.
  const std::string folder = userId + "/";
  // The slash at the end of the folder keeps ids apart: "ab/" matches "ab/x.png" but not
  // "abc/x.png". Comparing with substr instead of LIKE means no character acts as a wildcard.
  std::vector<std::string> blobs;
  {
    // The blob ids must be collected before the rows go, as nothing else here links the files to
    // the user. Both statements need the same condition; otherwise rows would vanish without their
    // files being reported.
    Statement st(db.handle(), "SELECT blob_id FROM objects WHERE owner = ? OR substr(name, 1, ?) = ?");
    st.bind(1, userId).bind(2, static_cast<std::int64_t>(folder.size())).bind(3, folder);
    while (st.step()) blobs.push_back(st.getText(0));
  }
  db.run("DELETE FROM objects WHERE owner = ? OR substr(name, 1, ?) = ?",
         {userId, static_cast<std::int64_t>(folder.size()), folder});
  return blobs;
}

// The rows go in one transaction, with the users row after those that refer to it. A new table
// that holds user data needs its own delete here.
void deleteUserEverywhere(Context& ctx, const std::string& userId) {
  Database& db = ctx.db();
  Transaction tx(db);
  const std::vector<std::string> blobs = deleteUserObjects(db, userId);
  db.run("DELETE FROM refresh_tokens WHERE user_id = ?", {userId});
  db.run("DELETE FROM sessions WHERE user_id = ?", {userId});
  db.run("DELETE FROM identities WHERE user_id = ?", {userId});
  db.run("DELETE FROM one_time_codes WHERE user_id = ?", {userId});
  db.run("DELETE FROM flow_states WHERE user_id = ?", {userId});
  db.run("DELETE FROM push_tokens WHERE user_id = ?", {userId});
  db.run("DELETE FROM profiles WHERE id = ?", {userId});
  deleteUserContent(db, userId);
  deleteUserPassages(db, userId);
  deleteUserChatSessions(db, userId);
  db.run("DELETE FROM users WHERE id = ?", {userId});
  tx.commit();
  // Files go only after the commit, because removing them cannot be rolled back: a failed commit
  // would otherwise leave object rows without their blobs. A file that cannot be removed is merely
  // left over.
  for (const auto& blob : blobs) std::remove(ctx.blobPath(blob).c_str());
}

void addIdentity(Database& db, const std::string& userId, const std::string& provider, const std::string& providerId,
                 const Json& data) {
  // Tries the update first and inserts only when no row changed, so linking a provider again
  // refreshes the data but keeps the identity's id and creation time. A second account at the same
  // provider replaces the first.
  const std::string now = isoNow();
  if (db.run("UPDATE identities SET provider_id = ?, identity_data = ?, updated_at = ? WHERE user_id = ? AND provider = ?",
             {providerId, data.dump(), now, userId, provider}) > 0)
    return;
  db.run("INSERT INTO identities(id, user_id, provider, provider_id, identity_data, created_at, updated_at) "
         "VALUES(?,?,?,?,?,?,?)",
         {newUuid(), userId, provider, providerId, data.dump(), now, now});
}

void removeIdentity(Database& db, const std::string& userId, const std::string& provider) {
  db.run("DELETE FROM identities WHERE user_id = ? AND provider = ?", {userId, provider});
}

bool hasIdentity(Database& db, const std::string& userId, const std::string& provider) {
  return db.scalar("SELECT 1 FROM identities WHERE user_id = ? AND provider = ?", {userId, provider}).has_value();
}

Json userJson(Database& db, const User& u) {
  Json identities = Json::array();
  Json providers = Json::array();
  // The oldest identity comes first, with rowid settling equal times, because providers[0] below
  // is reported as the main provider. If that identity is removed, the next oldest takes its
  // place.
  Statement st(db.handle(), "SELECT id, provider, provider_id, identity_data, created_at, updated_at FROM identities "
                            "WHERE user_id = ? ORDER BY created_at, rowid");
  st.bind(1, u.id);
  while (st.step()) {
    Json data = Json::parse(st.getText(3), nullptr, false);
    Json id;
    id["identity_id"] = st.getText(0);
    // Here "id" is the user's id at the provider, while "identity_id" is the key of our own row.
    id["id"] = st.getText(2);
    id["user_id"] = u.id;
    id["identity_data"] = data.is_object() ? data : Json::object();
    id["provider"] = st.getText(1);
    id["created_at"] = st.getText(4);
    id["updated_at"] = st.getText(5);
    identities.push_back(id);
    if (std::find(providers.begin(), providers.end(), id["provider"]) == providers.end())
      providers.push_back(id["provider"]);
  }
  Json app;
  // The provider the account was made with; before any identity, the address it was made with.
  app["provider"] = !providers.empty() ? providers[0] : Json(u.email.empty() && !u.phone.empty() ? "phone" : "email");
  app["providers"] = providers;

  Json j;
  j["id"] = u.id;
  j["aud"] = "authenticated";
  j["role"] = "authenticated";
  j["email"] = u.email;
  if (!u.emailConfirmedAt.empty()) j["email_confirmed_at"] = u.emailConfirmedAt;
  j["phone"] = u.phone;
  if (!u.phoneConfirmedAt.empty()) j["phone_confirmed_at"] = u.phoneConfirmedAt;
  // A confirmed email wins over a confirmed phone, even when the phone was confirmed earlier.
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
  // The plain token exists only in the return value. If it does not reach the client it cannot be
  // recovered from the stored hash, and a new one has to be made.
  const std::string token = randomHex(24);
  ctx.db().run("INSERT INTO refresh_tokens(token_hash, session_id, user_id, revoked, created_at) VALUES(?,?,?,0,?)",
               {sha256Hex(token), sessionId, userId, isoNow()});
  return token;
}

// Writes nothing to the database; the session and the refresh token must exist already. The claims
// are a snapshot: a later change of email or metadata shows only in tokens signed after it.
Json sessionJson(Context& ctx, const User& user, const std::string& sessionId, const std::string& refreshToken,
                 const std::string& method) {
  const std::int64_t now = nowSeconds();
  const int lifetime = ctx.tokenLifetime();
  Json claims;
  claims["aud"] = "authenticated";
  // The same sum is sent as expires_at below, so client and token agree: with now at 1000 and a
  // lifetime of 600, both say 1600.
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
  // Set before the answer is built, so that the returned user shows this sign-in. saveUser writes
  // the whole record, including other changes the caller has made to user and not yet saved.
  user.lastSignInAt = isoNow();
  saveUser(ctx.db(), user);
  return sessionJson(ctx, user, sessionId, newRefreshToken(ctx, sessionId, user.id), method);
}

// Returns 0 when the lookup may go ahead, otherwise the limiter's wait in seconds. The allowance
// per user is tried only after those per address and for everyone have passed, and not at all when
// userId is empty.
std::int64_t lookupWait(Context& ctx, const httplib::Request& req, const std::string& userId) {
  constexpr int kLookupsPerAddress = 30;
  constexpr int kLookupsPerUser = 10;
  constexpr int kLookupWindowSeconds = 60;
  std::int64_t retryAfter = 0;
  if (!ctx.limiter().allowAll({{"lookup-from:" + req.remote_addr, kLookupsPerAddress, kLookupWindowSeconds},
                               {"lookup", ctx.config().lookupsAllPerMinute, kLookupWindowSeconds}},
                              &retryAfter))
    return retryAfter;
  if (!userId.empty() && !ctx.limiter().allow("lookup-by:" + userId, kLookupsPerUser, kLookupWindowSeconds, &retryAfter))
    return retryAfter;
  return 0;
}

// The destination is part of the limiter key as given, so it must be normalized first; two
// spellings of one address would be counted apart. On false the answer is already written.
bool allowSend(Context& ctx, const std::string& destination, const std::string& purpose, httplib::Response& res) {
  std::int64_t retryAfter = 0;
  if (ctx.limiter().allow("send:" + purpose + ":" + destination, kCodesPerWindow, kCodeWindowSeconds, &retryAfter))
    return true;
  // The purpose chooses only the error code here; the limits are the same for SMS and email.
  const bool sms = purpose == "sms" || purpose == "phone_change";
  sendTooMany(res, sms ? "over_sms_send_rate_limit" : "over_email_send_rate_limit",
              "For security purposes, you can only request this after " + std::to_string(retryAfter) + " seconds.",
              retryAfter);
  return false;
}

void sendCode(Context& ctx, const std::string& destination, const std::string& purpose, const std::string& userId,
              const std::string& deliveredType) {
  const std::string code = randomDigits(6);
  // Replacing needs a unique key over destination and purpose. A new code then takes the place of
  // the earlier one, which stops working, and the count of misses starts again at 0.
  ctx.db().run("INSERT OR REPLACE INTO one_time_codes(destination, purpose, code_hash, user_id, expires_at, attempts) "
               "VALUES(?,?,?,?,?,0)",
               {destination, purpose, sha256Hex(code), nullIfEmpty(userId), nowSeconds() + kCodeLifetimeSeconds});
  ctx.deliver(destination, deliveredType, code);
}

// Gives the same false for a missing, wrong or expired code. *userId is written only on success,
// and is empty when the code was stored without a user; pass null if it is not needed.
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
  if (!equalBytes(hash, sha256Hex(code))) {
    // Misses are counted per address and purpose; the fifth one voids the code.
    ctx.db().run("UPDATE one_time_codes SET attempts = attempts + 1 WHERE destination = ? AND purpose = ?",
                 {destination, purpose});
    // Runs after the increment, so the miss that raises attempts from 4 to 5 removes the row at
    // once; from then on even the right code finds nothing.
    ctx.db().run("DELETE FROM one_time_codes WHERE destination = ? AND purpose = ? AND attempts >= ?",
                 {destination, purpose, static_cast<std::int64_t>(kCodeMisses)});
    return false;
  }
  // Deleted before the expiry is looked at, so a matching code is used up whatever the outcome and
  // cannot succeed twice.
  ctx.db().run("DELETE FROM one_time_codes WHERE destination = ? AND purpose = ?", {destination, purpose});
  // The limit itself counts as expired: a code stored at second 1000 has expires 4600, works at
  // 4599 and fails at 4600.
  if (expires <= nowSeconds()) return false;
  if (userId) *userId = owner;
  return true;
}

}  // namespace hzb
