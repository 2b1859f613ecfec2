/*
 * Tells which package is running: current() tries the bundle.json one folder above the program
 * through readBundle and otherwise reports the values compiled in. A bundle without a usable id
 * and version is dropped whole, never mixed with the compiled values.
 */
#include "platform/package_info.h"

#include "base/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace hz::platform {

std::optional<PackageInfo> PackageInfo::readBundle(const QString& versionDir) {
  QFile file(QDir(versionDir).filePath(QStringLiteral("bundle.json")));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // A bundle.json is a few lines; anything larger is not one.
  const QByteArray bytes = file.read(64 * 1024);
  const auto json = base::parseJson(bytes);
  if (!json || !json->is_object()) return std::nullopt;
  // Strings and integers both count, so a build given as 12 or as "12" reads the same; other types
  // count as missing.
  const auto text = [&](const char* key) -> std::optional<QString> {
    if (!json->contains(key)) return std::nullopt;
    const auto& v = (*json)[key];
    if (!v.is_string() && !v.is_number_integer()) return std::nullopt;
    return base::jsonValueText(v);
  };
  const auto id = text("id");
  const auto version = text("version");
  if (!id || !version || id->isEmpty() || version->isEmpty()) return std::nullopt;
  PackageInfo info;
  info.id = *id;
  info.version = *version;
  // The build is optional: version 1.2 without one shows as "1.2+0".
  info.build = text("build").value_or(QStringLiteral("0"));
  info.installed = true;
  info.versionDir = QDir(versionDir).absolutePath();
  return info;
}

PackageInfo PackageInfo::current() {
  // applicationDirPath needs the application object; before it exists, the compiled values are
  // reported.
  if (QCoreApplication::instance()) {
    if (auto bundle = readBundle(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))) return *bundle;
  }
  PackageInfo info;
  info.id = kBundleId;
  info.version = QStringLiteral(HZ_VERSION);
  info.build = QStringLiteral(HZ_BUILD_NUMBER);
  return info;
}

}  // namespace hz::platform
