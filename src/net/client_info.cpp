/*
 * Prepares the headers that describe this client and joins them with the session's token for API
 * requests. ClientInfo is filled once by init() and then read; ApiAuth keeps references to it and
 * to the client, so both must outlive it. Each header list is built anew, so it follows sign-ins
 * and sign-outs.
 */
#include "net/client_info.h"

#include "net/backend_client.h"
#include "platform/package_info.h"

#include <QSysInfo>

#include <stdexcept>

namespace hz::net {

void ClientInfo::init() {
  const platform::PackageInfo package = platform::PackageInfo::current();
  init(package.version, package.build, QSysInfo::prettyProductName());
}

void ClientInfo::init(const QString& appVersion, const QString& buildNumber, const QString& osVersion) {
  // Replaces the whole list, so a repeated init() adds no duplicates. Version "1.4" and build "52"
  // give "1.4+52".
  headers_ = {{"X-App-Platform", "linux"},
              {"X-App-Version", (appVersion + QLatin1Char('+') + buildNumber).toUtf8()},
              {"X-OS-Version", ascii(osVersion).toLatin1()}};
}

QString ClientInfo::ascii(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) out += (c.unicode() >= 0x20 && c.unicode() <= 0x7E) ? c : QLatin1Char('?');
  qsizetype start = 0, end = out.size();
  while (start < end && out.at(start) == QLatin1Char(' ')) ++start;
  while (end > start && out.at(end - 1) == QLatin1Char(' ')) --end;
  out = out.mid(start, end - start);
  if (out.size() > 120) out.truncate(120);
  return out;
}

// Takes the token as held, without refreshing an expired one. An empty token is passed on;
// jsonHeaders() is what treats it as signed out.
std::optional<QString> ApiAuth::accessToken() const {
  const auto& session = client_.currentSession();
  if (!session) return std::nullopt;
  return session->accessToken;
}

std::optional<HeaderList> ApiAuth::jsonHeaders() const {
  const auto token = accessToken();
  if (!token || token->isEmpty()) return std::nullopt;
  HeaderList headers{{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
  headers += info_.headers();
  return headers;
}

HeaderList ApiAuth::requireJsonHeaders() const {
  auto headers = jsonHeaders();
  if (!headers) throw std::logic_error("未登录：请先登录后再使用 AI 功能");
  return *headers;
}

}  // namespace hz::net
