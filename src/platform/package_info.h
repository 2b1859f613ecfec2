#pragma once

#include <QString>

#include <optional>

namespace hz::platform {

// The identifier every package of this application carries in its bundle.json.
inline const QString kBundleId = QStringLiteral("hengzhice");

// The running application's package. An installed copy lives in a version folder
// (<prefix>/versions/<version>+<build>/) holding bin/Runner, lib/libApp.so and bundle.json
// {id, version, build}; a development build has no bundle.json and reports the version it
// was built with.
struct PackageInfo {
  QString id;
  QString version;
  QString build;
  bool installed = false;
  QString versionDir;  // the version folder of an installed copy

  QString versionAndBuild() const { return version + QLatin1Char('+') + build; }

  // The package of this process: the bundle.json above the program's folder, else the build's.
  static PackageInfo current();
  // Reads <versionDir>/bundle.json; nothing when it is missing or lacks a text id or version.
  static std::optional<PackageInfo> readBundle(const QString& versionDir);
};

}  // namespace hz::platform
