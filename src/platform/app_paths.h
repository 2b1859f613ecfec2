#pragma once

#include <QString>

#include <utility>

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

// The folders of one computer's profile: the standard ones, or every one under a folder of
// its own (a second computer beside the first, as tests run two).
class ProfileFolders {
 public:
  ProfileFolders() = default;
  explicit ProfileFolders(QString root) : root_(std::move(root)) {}

  QString dataDir() const;
  QString documentsDir() const;
  QString cacheDir() const;
  QString tempDir() const;
  QString updatesDir() const;
  bool isStandard() const { return root_.isEmpty(); }

 private:
  QString root_;
};

}  // namespace hz::platform
