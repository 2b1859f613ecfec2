#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace hz::net { struct BackendConfig; }

namespace hz::update {

// Where updates come from: the REST host (version record), the object-storage host (its
// copy) and the maker's web host (release manifest). Package addresses must lie on one of
// four hosts: the web host, the web host with "www.", the second web domain and the
// object-storage host.
struct UpdateConfig {
  QUrl apiBase;
  QUrl storageBase;
  QUrl webBase;
  QString secondWebDomain;

  // Every host is the backend's address here (the stand-in serves all three documents).
  static UpdateConfig fromBackend(const net::BackendConfig& backend);

  QUrl versionRecordUrl() const;         // <api>/api/app_version
  QUrl storageVersionRecordUrl() const;  // <storage>/public/app_config/version.json
  QUrl manifestUrl() const;              // <web>/product/solvane/releases/latest.json
  // The page a development build sends the user to, since it cannot install updates.
  QUrl downloadPageUrl() const;

  QStringList allowedHosts() const;
  // An address a package may come from: an allowed host over https (plain http only on
  // loopback, as for every request of this client).
  bool isAllowedPackageUrl(const QUrl& url) const;
};

}  // namespace hz::update
