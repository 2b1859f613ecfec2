#pragma once

#include <QString>

namespace hz::platform {

// Standard folders of the application (XDG), created on first use.
struct AppPaths {
  static QString dataDir();          // application data (preference store, crash log, databases)
  static QString documentsDir();
  static QString cacheDir();
  static QString tempDir();          // the application's own temporary folder, under the cache
  static QString preferenceStorePath();
  static QString crashLogPath();
  // Downloaded application updates (owner-only); the host installs packages only from here.
  static QString updatesDir();
};

}  // namespace hz::platform
