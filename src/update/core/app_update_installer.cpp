/*
 * Runs the last gate before the application is replaced: the package must exist, drafts and then
 * backups must be saved, and the digest must still match before the host gets the install request.
 * Each step waits for the one before it, and the first failure leaves as an exception, so a failed
 * check means no request. Failures of the package itself set the discard flag; failures to save
 * leave it unset, so the same download can be tried again.
 */
#include "update/core/app_update_installer.h"

#include "base/await.h"
#include "base/hash.h"
#include "base/lanes.h"
#include "base/log.h"
#include "channel/method_channel.h"
#include "engine/engine.h"
#include "seams/core/document_recovery_seam.h"
#include "seams/core/mind_map_backup_seam.h"

#include <QCborMap>
#include <QFileInfo>

namespace hz::update {

base::Task<> installAppUpdate(engine::Engine& engine, DownloadedAppUpdate update) {
  // 1. The package is still there.
  if (!QFileInfo(update.file).isFile())
    throw AppUpdateException(QStringLiteral("安装包已被移除，请重新下载"), true);

  // 2, 3. Drafts and backups reach disk before the application goes.
  if (auto* drafts = engine.find<seams::DocumentRecoverySeam>()) {
    // Whatever the seam throws is replaced by a message made for the user.
    try {
      co_await drafts->prepareForAppUpdate();
    } catch (...) {
      throw AppUpdateException(QStringLiteral("本地草稿尚未保存完成，请先保存文档后再安装"));
    }
  } else {
    base::logLine(QStringLiteral("[AppUpdate] 草稿恢复服务不可用，没有需要保存的草稿"));
  }
  if (auto* backups = engine.find<seams::MindMapBackupSeam>()) {
    try {
      co_await backups->flushPending();
    } catch (...) {
      throw AppUpdateException(QStringLiteral("本地备份尚未写入完成，请稍后重试安装"));
    }
  } else {
    base::logLine(QStringLiteral("[AppUpdate] 导图备份服务不可用，没有待写入的备份"));
  }

  // 4. The bytes are still the ones that were verified.
  const QString path = update.file;
  // The file is hashed on the io lane while this coroutine is suspended, and the lambda holds its
  // own copy of the path.
  QFuture<QString> hashing = engine.executor().io().run([path]() { return base::sha256FileHex(path); });
  const QString digest = co_await base::waitFor(std::move(hashing));
  if (digest != update.sha256) throw AppUpdateException(QStringLiteral("安装包已变化，请重新下载"), true);

  // 5. The host replaces the application, starts the new one and quits.
  QCborMap args;
  args.insert(QStringLiteral("path"), QFileInfo(update.file).absoluteFilePath());
  args.insert(QStringLiteral("version"), update.version);
  args.insert(QStringLiteral("sha256"), update.sha256);
  channel::MethodChannel channel(engine.messenger(), kAppUpdateChannel);
  const channel::MethodResult result = co_await channel.call(kInstallUpdateMethod, args);
  // Neither branch taken means the host accepted the request, and the coroutine ends normally.
  if (result.isNotImplemented()) throw InstallNotImplemented();
  if (result.isError()) throw InstallHostError(result.errorCode, result.errorMessage);
}

}  // namespace hz::update
