/*
 * Works out where the application keeps its data, documents, cache, temporary files and updates,
 * and creates each folder when it is asked for. AppPaths uses the user's standard locations;
 * ProfileFolders puts the same layout under its root, or hands over to AppPaths when the root is
 * empty.
 */
#include "platform/app_paths.h"

#include "platform/private_files.h"

#include <QDir>
#include <QStandardPaths>

namespace hz::platform {

namespace {

// Missing parents are created too. The path is returned whether or not that worked, so a failure
// shows only when the folder is used.
QString ensure(const QString& dir) {
  QDir().mkpath(dir);
  return dir;
}

// The application's own folders: the user's alone.
QString ensureOwn(const QString& dir) { return ensurePrivateDir(dir); }

QString base(QStandardPaths::StandardLocation loc, const char* fallback) {
  QString p = QStandardPaths::writableLocation(loc);
  // The fallback begins with a slash because it is appended straight to the home folder: /home/u
  // and /.cache give /home/u/.cache.
  if (p.isEmpty()) p = QDir::homePath() + QLatin1String(fallback);
  return p;
}

}  // namespace

QString AppPaths::dataDir() {
  return ensureOwn(base(QStandardPaths::GenericDataLocation, "/.local/share") + QStringLiteral("/hengzhice"));
}

// This folder belongs to the user and not to the application, hence ensure and not ensureOwn.
QString AppPaths::documentsDir() { return ensure(base(QStandardPaths::DocumentsLocation, "/Documents")); }

QString AppPaths::cacheDir() {
  return ensureOwn(base(QStandardPaths::GenericCacheLocation, "/.cache") + QStringLiteral("/hengzhice"));
}

QString AppPaths::tempDir() { return ensureOwn(cacheDir() + QStringLiteral("/tmp")); }

// Only the folder is created on the way; the file itself may not exist yet.
QString AppPaths::preferenceStorePath() { return dataDir() + QStringLiteral("/preferences.sqlite"); }

QString AppPaths::crashLogPath() { return dataDir() + QStringLiteral("/crash_log.txt"); }

QString AppPaths::updatesDir() { return ensureOwn(dataDir() + QStringLiteral("/app_updates")); }

QString ProfileFolders::dataDir() const {
  return root_.isEmpty() ? AppPaths::dataDir() : ensureOwn(root_ + QStringLiteral("/data/hengzhice"));
}

QString ProfileFolders::documentsDir() const {
  // A root of /r gives /r/Documents.
  return root_.isEmpty() ? AppPaths::documentsDir() : ensure(root_ + QStringLiteral("/Documents"));
}

QString ProfileFolders::cacheDir() const {
  return root_.isEmpty() ? AppPaths::cacheDir() : ensureOwn(root_ + QStringLiteral("/cache/hengzhice"));
}

QString ProfileFolders::tempDir() const { return root_.isEmpty() ? AppPaths::tempDir() : ensureOwn(cacheDir() + QStringLiteral("/tmp")); }

QString ProfileFolders::updatesDir() const {
  return root_.isEmpty() ? AppPaths::updatesDir() : ensureOwn(dataDir() + QStringLiteral("/app_updates"));
}

}  // namespace hz::platform
