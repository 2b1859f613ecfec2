/*
 * Converts users and sessions between the auth service's JSON and typed values, and builds the
 * error types. A stored session reads back through the same path as a server answer, because
 * toJson writes the field names that fromJson reads.
 */
#include "net/auth_types.h"

namespace hz::net {

using base::Json;
using base::jsonString;

// Anything but an object gives a default user, whose empty id makes Session::fromJson reject the
// session.
AuthUser AuthUser::fromJson(const Json& json) {
  AuthUser u;
  if (!json.is_object()) return u;
  u.raw = json;
  u.id = jsonString(json, "id");
  u.email = jsonString(json, "email");
  u.phone = jsonString(json, "phone");
  u.newEmail = jsonString(json, "new_email");
  u.newPhone = jsonString(json, "new_phone");
  if (json.contains("user_metadata") && json["user_metadata"].is_object()) u.userMetadata = json["user_metadata"];
  if (json.contains("app_metadata") && json["app_metadata"].is_object()) u.appMetadata = json["app_metadata"];
  if (json.contains("identities") && json["identities"].is_array()) {
    for (const auto& identity : json["identities"]) {
      const QString p = jsonString(identity, "provider");
      // Keeps the first occurrence of a provider: "email", "apple", "email" becomes "email",
      // "apple".
      if (!p.isEmpty() && !u.providers.contains(p)) u.providers << p;
    }
  }
  return u;
}

QString AuthUser::metadataText(const char* key) const { return jsonString(userMetadata, key); }

// With expiresAt 1000 and a margin of 60, the session counts as expired from second 940 on.
bool Session::isExpired(qint64 nowSeconds, qint64 marginSeconds) const { return expiresAt - marginSeconds <= nowSeconds; }

Json Session::toJson() const {
  Json j;
  j["access_token"] = base::toStd(accessToken);
  j["token_type"] = base::toStd(tokenType);
  j["expires_in"] = expiresIn;
  j["expires_at"] = expiresAt;
  j["refresh_token"] = base::toStd(refreshToken);
  // The raw object is stored, not the parsed fields, so a change made only to a field such as
  // `email` is lost on storing.
  j["user"] = user.raw;
  return j;
}

std::optional<Session> Session::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  Session s;
  s.accessToken = jsonString(json, "access_token");
  s.refreshToken = jsonString(json, "refresh_token");
  s.tokenType = jsonString(json, "token_type", QStringLiteral("bearer"));
  s.expiresIn = base::jsonInt(json, "expires_in");
  s.expiresAt = base::jsonInt(json, "expires_at");
  if (json.contains("user")) s.user = AuthUser::fromJson(json["user"]);
  // Both tokens and a user id are required; the expiry times are not checked here.
  if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.user.id.isEmpty()) return std::nullopt;
  return s;
}

// The base class is initialised before the members, so `message` is read for what() before it is
// moved.
ServiceError::ServiceError(int status, QString code, QString message)
    : std::runtime_error(message.toStdString()), status_(status), code_(std::move(code)), message_(std::move(message)) {}

NetworkError::NetworkError(QString message) : std::runtime_error(message.toStdString()), message_(std::move(message)) {}

}  // namespace hz::net
