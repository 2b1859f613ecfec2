#pragma once

#include <QString>
#include <QUrl>

namespace hz::net {

// Where the hosted backend lives and the anonymous key the client presents.
struct BackendConfig {
  QString baseUrl;  // without a trailing "/"
  QString anonKey;

  // The built-in address: the stand-in on this computer.
  static QString defaultBaseUrl();
  // The built-in anonymous key: the stand-in's key for its default secret.
  static QString defaultAnonKey();
  // The built-in values, overridden by HZ_BACKEND_URL and HZ_BACKEND_ANON_KEY when set.
  static BackendConfig fromEnvironment();
  // Cleans a base address: trims, drops trailing "/", upgrades plain http off loopback.
  static QString normalizeBaseUrl(const QString& url);
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString& host);

// Plain http is kept only for loopback hosts; every other http:// address becomes https://.
QUrl ensureHttps(const QUrl& url);

}  // namespace hz::net
