#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace hz::platform {

namespace {

QString ensure(const QString& dir) {
  QDir().mkpath(dir);
  return dir;
}

QString base(QStandardPaths::StandardLocation loc, const char* fallback) {
  QString p = QStandardPaths::writableLocation(loc);
  if (p.isEmpty()) p = QDir::homePath() + QLatin1String(fallback);
  return p;
}

}  // namespace

QString AppPaths::dataDir() {
  return ensure(base(QStandardPaths::GenericDataLocation, "/.local/share") + QStringLiteral("/hengzhice"));
}

QString AppPaths::documentsDir() { return ensure(base(QStandardPaths::DocumentsLocation, "/Documents")); }

QString AppPaths::cacheDir() {
  return ensure(base(QStandardPaths::GenericCacheLocation, "/.cache") + QStringLiteral("/hengzhice"));
}

QString AppPaths::tempDir() { return ensure(cacheDir() + QStringLiteral("/tmp")); }

QString AppPaths::preferenceStorePath() { return dataDir() + QStringLiteral("/preferences.sqlite"); }

QString AppPaths::crashLogPath() { return dataDir() + QStringLiteral("/crash_log.txt"); }

QString AppPaths::updatesDir() {
  const QString dir = dataDir() + QStringLiteral("/app_updates");
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return dir;
}

}  // namespace hz::platform
