/*
 * Builds the update addresses by adding fixed paths to the configured hosts and decides which
 * addresses a package may come from.
 */
#include "update/core/update_config.h"

#include "net/backend_config.h"

namespace hz::update {

namespace {

// `path` must begin with a slash, since the base's trailing ones are removed: /hz/ and
// /api/app_version give /hz/api/app_version.
QUrl withPath(const QUrl& base, const QString& path) {
  QUrl u = base;
  QString p = u.path();
  while (p.endsWith(QLatin1Char('/'))) p.chop(1);
  u.setPath(p + path);
  return u;
}

}  // namespace

UpdateConfig UpdateConfig::fromBackend(const net::BackendConfig& backend) {
  UpdateConfig c;
  c.apiBase = QUrl(backend.baseUrl);
  c.storageBase = c.apiBase;
  c.webBase = c.apiBase;
  c.secondWebDomain = QStringLiteral("localhost");
  return c;
}

QUrl UpdateConfig::versionRecordUrl() const { return withPath(apiBase, QStringLiteral("/api/app_version")); }

QUrl UpdateConfig::storageVersionRecordUrl() const {
  return withPath(storageBase, QStringLiteral("/public/app_config/version.json"));
}

QUrl UpdateConfig::manifestUrl() const { return withPath(webBase, QStringLiteral("/product/solvane/releases/latest.json")); }

QUrl UpdateConfig::downloadPageUrl() const { return withPath(webBase, QStringLiteral("/product/solvane/download")); }

QStringList UpdateConfig::allowedHosts() const {
  const QString web = webBase.host().toLower();
  return {web, QStringLiteral("www.") + web, secondWebDomain.toLower(), storageBase.host().toLower()};
}

bool UpdateConfig::isAllowedPackageUrl(const QUrl& url) const {
  // The list holds an empty entry when a base is unset, so an address without a host has to be
  // refused before the lookup.
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  const bool secure = scheme == QLatin1String("https") ||
                      (scheme == QLatin1String("http") && net::isLoopbackHost(url.host()));
  // Both conditions must hold: plain http to a loopback host outside the list is refused too.
  return secure && allowedHosts().contains(url.host().toLower());
}

}  // namespace hz::update
