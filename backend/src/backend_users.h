#pragma once

#include "backend_context.h"

#include <optional>
#include <string>
#include <vector>

namespace hzb {

struct User {
  std::string id;
  std::string email;
  std::string phone;
  std::string passwordHash;
  std::string emailConfirmedAt;
  std::string phoneConfirmedAt;
  Json userMetadata = Json::object();
  std::string newEmail;
  std::string newPhone;
  std::string createdAt;
  std::string updatedAt;
  std::string lastSignInAt;
};

// Addresses as stored: e-mails trimmed and lower-cased, phone numbers as digits only.
std::string normalizeEmail(const std::string& email);
std::string normalizePhone(const std::string& phone);

// Size limits of what a client may store in an account. Each check answers a 422 in the auth
// error shape and returns false when the value is too large.
bool contactFits(const std::string& email, const std::string& phone, httplib::Response& res);
bool metadataFits(const Json& metadata, httplib::Response& res);
bool passwordFits(const std::string& password, httplib::Response& res);

std::optional<User> findUserById(Database& db, const std::string& id);
std::optional<User> findUserByEmail(Database& db, const std::string& email);
std::optional<User> findUserByPhone(Database& db, const std::string& phone);
User createUser(Database& db, const std::string& email, const std::string& phone, const Json& metadata);
void saveUser(Database& db, const User& user);
// Every row of the user in every table, and the files of the user's stored objects.
void deleteUserEverywhere(Context& ctx, const std::string& userId);
// Removes the rows of the user's stored objects (inside the caller's transaction) and
// answers their blobs, for the caller to remove once the transaction is committed.
std::vector<std::string> deleteUserObjects(Database& db, const std::string& userId);

// The ways into an account ("email", "phone", "apple"), one row each. An e-mail or phone
// identity exists once a code sent there was verified.
void addIdentity(Database& db, const std::string& userId, const std::string& provider, const std::string& providerId,
                 const Json& data);
void removeIdentity(Database& db, const std::string& userId, const std::string& provider);
bool hasIdentity(Database& db, const std::string& userId, const std::string& provider);

// The user as the auth API shows it.
Json userJson(Database& db, const User& user);

// Opens a new session for the user and answers the session object.
Json issueSession(Context& ctx, User& user, const std::string& method);
// The session object of an existing session with a fresh access token and refresh token.
Json sessionJson(Context& ctx, const User& user, const std::string& sessionId, const std::string& refreshToken,
                 const std::string& method);
std::string newRefreshToken(Context& ctx, const std::string& sessionId, const std::string& userId);

// One-time codes: one outstanding code per address and purpose; a new one replaces it.
// Purposes: "email" (sign-in and sign-up by e-mail), "recovery", "sms", "phone_change",
// "email_change". A few codes per address and purpose in a quarter of an hour: allowSend()
// counts one and answers 429 when the address has had its share.
// Lookups that tell whether an address has an account (the registration check, code requests
// that create no account, address changes): a few a minute from each client address, some
// more from all addresses together, and a few from each signed-in caller. 0 when this one may go ahead, else the seconds until one may.
std::int64_t lookupWait(Context& ctx, const httplib::Request& req, const std::string& userId);

bool allowSend(Context& ctx, const std::string& destination, const std::string& purpose, httplib::Response& res);
void sendCode(Context& ctx, const std::string& destination, const std::string& purpose, const std::string& userId,
              const std::string& deliveredType);
// True when the code matches and has not expired; the code is used up either way on a match,
// and after five misses it is void.
bool consumeCode(Context& ctx, const std::string& destination, const std::string& purpose, const std::string& code,
                 std::string* userId);

}  // namespace hzb
