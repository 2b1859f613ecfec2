#pragma once

#include "net/http_transport.h"

#include <QString>

#include <optional>

namespace hz::net {

class BackendClient;

// The three client headers of the primary window (platform, application version,
// operating-system version); empty until init() has run.
class ClientInfo {
 public:
  // Fills the headers from this build and this system.
  void init();
  // Fills the headers from given values ("<version>+<build>" and the OS text).
  void init(const QString& appVersion, const QString& buildNumber, const QString& osVersion);
  const HeaderList& headers() const { return headers_; }

  // Printable ASCII only: other UTF-16 units become "?", then trimmed of spaces, then cut to 120.
  static QString ascii(const QString& text);

 private:
  HeaderList headers_;
};

// The header set of every request to the REST API: JSON content type, the bearer token of
// the current session, and the client headers (present only where ClientInfo was filled).
class ApiAuth {
 public:
  ApiAuth(BackendClient& client, const ClientInfo& info) : client_(client), info_(info) {}

  // The access token of the current session; none when signed out or empty.
  std::optional<QString> accessToken() const;
  // A fresh header list, or none without a token.
  std::optional<HeaderList> jsonHeaders() const;
  // The header list; throws std::logic_error "未登录：请先登录后再使用 AI 功能" without a token.
  HeaderList requireJsonHeaders() const;

 private:
  BackendClient& client_;
  const ClientInfo& info_;
};

}  // namespace hz::net
