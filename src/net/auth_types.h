#pragma once

#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace hz::net {

// The signed-in user as the auth service reports it.
struct AuthUser {
  QString id;
  QString email;  // empty when the account has none
  QString phone;  // digits only, as the service stores it
  QString newEmail;
  QString newPhone;
  base::Json userMetadata = base::Json::object();
  base::Json appMetadata = base::Json::object();
  QStringList providers;  // providers of the linked identities ("email", "phone", "apple")
  base::Json raw = base::Json::object();

  static AuthUser fromJson(const base::Json& json);
  // A metadata value as text; empty when missing or not text.
  QString metadataText(const char* key) const;
};

// An access token with its refresh token and user.
struct Session {
  QString accessToken;
  QString refreshToken;
  QString tokenType = QStringLiteral("bearer");
  qint64 expiresIn = 0;
  qint64 expiresAt = 0;  // seconds since the epoch
  AuthUser user;

  // True when the access token is expired, or expires within `marginSeconds`.
  bool isExpired(qint64 nowSeconds, qint64 marginSeconds = 0) const;
  base::Json toJson() const;
  // A session object of the auth API (or one stored by toJson); nullopt when incomplete.
  static std::optional<Session> fromJson(const base::Json& json);
};

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, PasswordRecovery, UserUpdated };

// One auth-state change: the event and the session after it (none after a sign-out).
struct AuthChange {
  AuthEvent event = AuthEvent::InitialSession;
  std::optional<Session> session;
};

// What a sign-in or verification answers.
struct AuthResponse {
  std::optional<Session> session;
  std::optional<AuthUser> user;
};

// An error answered by one of the backend's services: its HTTP status, error code and message.
class ServiceError : public std::runtime_error {
 public:
  ServiceError(int status, QString code, QString message);
  int status() const { return status_; }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  int status_;
  QString code_;
  QString message_;
};

// An error answered by the auth service.
class AuthError : public ServiceError {
 public:
  using ServiceError::ServiceError;
};

// A request that never reached the server: no connection, name lookup failed, time-out.
class NetworkError : public std::runtime_error {
 public:
  explicit NetworkError(QString message);
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// An error answered by the tables, procedures or storage.
class ApiError : public ServiceError {
 public:
  using ServiceError::ServiceError;
};

}  // namespace hz::net
