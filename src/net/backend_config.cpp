/*
 * Settles the base address and the anonymous key, with environment values taking precedence over
 * built-in ones. An address goes through normalizeBaseUrl(), which upgrades it with ensureHttps()
 * and so depends on isLoopbackHost(); HttpStream applies the same upgrade to its own requests. No
 * state is kept between calls.
 */
#include "net/backend_config.h"

#include <QHostAddress>

namespace hz::net {

QString BackendConfig::defaultBaseUrl() { return QStringLiteral("http://127.0.0.1:54321"); }

QString BackendConfig::defaultAnonKey() {
  return QStringLiteral(
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
      "eyJpc3MiOiJoZW5nemhpY2Utc3RhbmQtaW4iLCJyZWYiOiJsb2NhbGhvc3QiLCJyb2xlIjoiYW5vbiIsImlhdCI6MTczNTY2MDgwMCwiZXhwIjo0MTAyNDQ0ODAwfQ."
      "-PcSqyPAoqwba4ImHKjAZmlkWFV_5KQvgwjmwz2Eopk");
}

BackendConfig BackendConfig::fromEnvironment() {
  BackendConfig c;
  // Both values are trimmed before the test, so a variable holding only spaces counts as unset.
  const QString url = qEnvironmentVariable("HZ_BACKEND_URL").trimmed();
  const QString key = qEnvironmentVariable("HZ_BACKEND_ANON_KEY").trimmed();
  c.baseUrl = normalizeBaseUrl(url.isEmpty() ? defaultBaseUrl() : url);
  c.anonKey = key.isEmpty() ? defaultAnonKey() : key;
  return c;
}

QString BackendConfig::normalizeBaseUrl(const QString& url) {
  QString s = ensureHttps(QUrl(url.trimmed())).toString();
  while (s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}

bool isLoopbackHost(const QString& host) {
  QString h = host.toLower();
  // QHostAddress parses a bare "::1" but not "[::1]".
  if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
  if (h == QLatin1String("localhost")) return true;
  QHostAddress address;
  return address.setAddress(h) && address.isLoopback();
}

QUrl ensureHttps(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || isLoopbackHost(url.host())) return url;
  QUrl upgraded = url;
  upgraded.setScheme(QStringLiteral("https"));
  // An explicit port 80 would aim TLS at the plain http port, so it gives way to the https
  // default; a port such as 8080 stays.
  if (upgraded.port() == 80) upgraded.setPort(-1);
  return upgraded;
}

}  // namespace hz::net
