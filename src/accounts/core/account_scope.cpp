/*
 * Turns a user id into an account scope and uses it as the file-name prefix that keeps the
 * accounts' databases apart in one folder. The scope is read from the backend client at each call,
 * so file names and the legacy migration follow whoever is signed in at that moment, while
 * deletion takes its scope as an argument and so still works after a sign-out. Migration logs its
 * failures; deletion collects them and throws once at the end.
 */
#include "accounts/core/account_scope.h"

#include "base/log.h"
#include "net/backend_client.h"
#include "platform/app_paths.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

namespace hz::accounts {

FileSystemError::FileSystemError(QString message, QString path, QString osError)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), path_(std::move(path)),
      osError_(std::move(osError)) {}

AccountScopedDb::AccountScopedDb(const net::BackendClient* client, QString databasesDir)
    : client_(client), dir_(std::move(databasesDir)) {}

// Filtering a scope again leaves it unchanged, so callers may pass an id or a scope: "u-1.x" gives
// "u-1x", and "u-1x" gives itself. An id such as "@." gives "guest".
QString AccountScopedDb::scopeFromUserId(const QString& userId) {
  QString out;
  out.reserve(userId.size());
  for (const QChar c : userId) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-') out += c;
  }
  return out.isEmpty() ? QStringLiteral("guest") : out;
}

QString AccountScopedDb::defaultDatabasesDir(const QString& dataDir) {
  return (dataDir.isEmpty() ? platform::AppPaths::dataDir() : dataDir) + QStringLiteral("/databases");
}

QString AccountScopedDb::currentScope() const {
  if (!client_) return QStringLiteral("guest");
  return scopeFromUserId(client_->currentUserId());
}

QString AccountScopedDb::fileNameFor(const QString& baseName) const { return currentScope() + QLatin1Char('_') + baseName; }

QString AccountScopedDb::getSafeDatabasesPath() const { return platform::ensurePrivateDir(dir_); }

void AccountScopedDb::migrateLegacyIfNeeded(const QString& legacyName, const QString& baseName) const {
  const QDir dir(getSafeDatabasesPath());
  const QString legacy = dir.filePath(legacyName);
  if (!QFileInfo::exists(legacy)) return;
  const QString scoped = dir.filePath(fileNameFor(baseName));
  if (QFileInfo::exists(scoped)) {
    QFile f(legacy);
    if (!f.remove()) {
      base::logLine(QStringLiteral("遗留数据库迁移失败（") + legacyName + QStringLiteral("）: ") + f.errorString());
      return;
    }
    base::logLine(QStringLiteral("已删除遗留的共享数据库 ") + legacyName + QStringLiteral("（当前账号已有独立库）"));
    return;
  }
  QFile f(legacy);
  if (!f.rename(scoped)) {
    base::logLine(QStringLiteral("遗留数据库迁移失败（") + legacyName + QStringLiteral("）: ") + f.errorString());
    return;
  }
  base::logLine(QStringLiteral("已把遗留数据库 ") + legacyName + QStringLiteral(" 迁移给当前账号"));
}

void AccountScopedDb::deleteDatabasesForScope(const QString& scope) const {
  if (scope.isEmpty()) return;
  // Uses dir_ directly, because getSafeDatabasesPath would create a missing folder just to find it
  // empty.
  const QDir dir(dir_);
  if (!dir.exists()) return;
  const QString prefix = scope + QLatin1Char('_');
  QStringList failed;
  QString firstError;
  const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& info : entries) {
    // The prefix also catches SQLite's side files, such as "u1_notes.db-wal"; the connection check
    // below concerns the ".db" file itself.
    if (!info.fileName().startsWith(prefix)) continue;
    const QString path = info.absoluteFilePath();
    if (info.fileName().endsWith(QLatin1String(".db"))) {
      // Forget connections this process still holds for the file.
      for (const QString& name : QSqlDatabase::connectionNames()) {
        bool same = false;
        {
          // The false keeps the lookup from opening the connection. The inner block ends this
          // handle's life before removeDatabase, which Qt wants called with no copy of the
          // connection left.
          QSqlDatabase db = QSqlDatabase::database(name, false);
          same = QFileInfo(db.databaseName()).absoluteFilePath() == path;
          if (same) db.close();
        }
        if (same) QSqlDatabase::removeDatabase(name);
      }
    }
    QFile f(path);
    // SQLite may remove its side files when the last connection closes, so a listed file can be
    // gone by now; that is not a failure.
    if (f.exists() && !f.remove()) {
      base::logLine(QStringLiteral("[AccountScopedDb] ⚠️ 删除数据库文件失败 (") + path + QStringLiteral("): ") + f.errorString());
      if (failed.isEmpty()) firstError = f.errorString();
      failed << path;
      continue;
    }
    base::logLine(QStringLiteral("[AccountScopedDb] ✅ 物理删除注销账号数据库文件: ") + path);
  }
  if (!failed.isEmpty())
    throw FileSystemError(QStringLiteral("删除账号数据库文件失败: ") + failed.join(QStringLiteral(", ")), failed.first(),
                          firstError);
}

}  // namespace hz::accounts
