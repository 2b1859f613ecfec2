#pragma once

#include "backend_context.h"

#include <optional>
#include <string>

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

std::optional<User> findUserById(Database& db, const std::string& id);
std::optional<User> findUserByEmail(Database& db, const std::string& email);
std::optional<User> findUserByPhone(Database& db, const std::string& phone);
User createUser(Database& db, const std::string& email, const std::string& phone, const Json& metadata);
void saveUser(Database& db, const User& user);
void deleteUserEverywhere(Database& db, const std::string& userId);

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
// "email_change".
void sendCode(Context& ctx, const std::string& destination, const std::string& purpose, const std::string& userId,
              const std::string& deliveredType);
// True when the code matches and has not expired; the code is used up either way on a match.
bool consumeCode(Context& ctx, const std::string& destination, const std::string& purpose, const std::string& code,
                 std::string* userId);

}  // namespace hzb
