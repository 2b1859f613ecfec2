/*
 * Picks this platform's package out of the release manifest and returns it only when version,
 * digest, address and format all pass. A body that is no manifest leaves as std::runtime_error,
 * while a manifest without a usable package leaves as AppUpdateException. The checks run in a
 * fixed order, so the first one that fails chooses the message.
 */
#include "update/core/release_manifest.h"

#include "base/json.h"
#include "update/core/update_config.h"
#include "update/core/update_versions.h"

#include <QRegularExpression>

namespace hz::update {

namespace {

// Missing and null members read as empty, which for a digest then fails the pattern in
// readReleaseManifest.
QString textOf(const base::Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  return base::jsonValueText(*it);
}

// Both callers pass a value already known to be an object.
bool isTrue(const base::Json& obj, const char* key) {
  const auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

QString packageExtension(const QUrl& url) {
  // Only the path counts, so a query does not matter: /a/App.TAR.GZ?x=1 gives "tar.gz", while
  // /a/app.tgz gives nothing.
  const QString path = url.path().toLower();
  if (path.endsWith(QLatin1String(".zip"))) return QStringLiteral("zip");
  if (path.endsWith(QLatin1String(".tar.gz"))) return QStringLiteral("tar.gz");
  return {};
}

ReleasePackage readReleaseManifest(const QByteArray& body, const QUrl& manifestUrl, const QString& targetVersion,
                                   const UpdateConfig& config) {
  const auto json = base::parseJson(body);
  if (!json || !json->is_object()) throw std::runtime_error("release manifest is not a JSON object");
  const auto platforms = json->find("platforms");
  if (platforms != json->end() && !platforms->is_object()) throw std::runtime_error("platforms is not an object");

  const base::Json* mine = nullptr;
  if (platforms != json->end()) {
    const auto it = platforms->find(kManifestPlatformKey);
    if (it != platforms->end() && it->is_object()) mine = &*it;
  }
  if (!mine || !isTrue(*mine, "available")) throw AppUpdateException(QStringLiteral("官网暂未提供当前平台的安装包"));

  const base::Json* entry = mine;
  const auto pkg = mine->find("updatePackage");
  // The nested package takes over only when it is marked available itself; otherwise the
  // platform's own entry is read.
  if (pkg != mine->end() && pkg->is_object() && isTrue(*pkg, "available")) entry = &*pkg;

  ReleasePackage out;
  out.version = textOf(*entry, "version");
  // Only the version may be borrowed from the platform entry. Digest and address are read from the
  // same entry, so they describe one file.
  if (out.version.isEmpty() && (!entry->contains("version") || (*entry)["version"].is_null()))
    out.version = textOf(*mine, "version");
  out.sha256 = textOf(*entry, "sha256").toLower();
  // With a manifest at /releases/latest.json, "v2/app.zip" becomes /releases/v2/app.zip. Resolving
  // comes before the host check, which needs a host to compare.
  out.url = manifestUrl.resolved(QUrl(textOf(*entry, "url")));

  // A newer package is accepted: for target 1.4.0, 1.5.0 passes and 1.3.9 is refused.
  if (compareVersions(out.version, targetVersion) == -1)
    throw AppUpdateException(QStringLiteral("官网安装包尚未发布到提示的版本，请稍后重试"));
  static const QRegularExpression digest(QStringLiteral("^[a-f0-9]{64}$"));
  if (!digest.match(out.sha256).hasMatch())
    throw AppUpdateException(QStringLiteral("官网安装包缺少有效校验信息，暂不能安装"));
  if (!config.isAllowedPackageUrl(out.url)) throw AppUpdateException(QStringLiteral("官网安装包地址无效"));
  out.extension = packageExtension(out.url);
  if (out.extension.isEmpty()) throw AppUpdateException(QStringLiteral("官网安装包格式不适用于当前平台"));
  return out;
}

}  // namespace hz::update
