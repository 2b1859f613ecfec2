/*
 * Turns an install call from an engine into a background job and a restart. The call is checked on
 * the thread that delivers it, installPackage runs on a pool thread, and the watcher brings the
 * outcome back to this object's thread, which starts the new runner, replies and quits. One flag
 * shared by every attached engine keeps installs from overlapping.
 */
#include "app_updater.h"

#include "package_signature.h"
#include "platform/app_paths.h"
#include "platform/package_info.h"

#include <QCborMap>
#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace hz::runner {

AppUpdater::AppUpdater(Options options) : options_(std::move(options)) {}

InstallSite AppUpdater::defaultSite() {
  InstallSite site;
  site.updatesDir = platform::AppPaths::updatesDir();
  const platform::PackageInfo package = platform::PackageInfo::current();
  if (package.installed) site.runningVersionDir = package.versionDir;
  site.publicKey = builtInUpdateKey();
  return site;
}

// The handler keeps a bare pointer to this object, so the updater must outlive the calls of every
// messenger it is attached to.
void AppUpdater::attach(channel::BinaryMessenger& messenger) {
  channel::MethodChannel(messenger, kAppUpdateChannel)
      .setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) { handle(call, std::move(reply)); });
}

void AppUpdater::handle(const channel::MethodCall& call, channel::MethodReply reply) {
  if (call.method != QLatin1String("installUpdate")) {
    reply(channel::MethodResult::notImplemented());
    return;
  }
  // Tested before the arguments, so even a malformed call gets BUSY while an install runs.
  if (installing_) {
    reply(channel::MethodResult::error(QStringLiteral("BUSY"), QStringLiteral("系统安装正在进行中")));
    return;
  }
  const QCborMap args = call.arguments.isMap() ? call.arguments.toMap() : QCborMap();
  const QCborValue path = args.value(QStringLiteral("path"));
  const QCborValue sha256 = args.value(QStringLiteral("sha256"));
  const QCborValue version = args.value(QStringLiteral("version"));
  if (!call.arguments.isMap() || !path.isString() || !sha256.isString() || !version.isString()) {
    reply(channel::MethodResult::error(QStringLiteral("INVALID"), QStringLiteral("安装包信息不完整")));
    return;
  }
  installing_ = true;
  const InstallRequest request{path.toString(), version.toString(), sha256.toString()};
  // The worker gets copies of the request and the site and so touches no member from its thread.
  const InstallSite site = options_.site;
  qInfo().noquote() << "[QeltUpdater] 开始安装" << request.path << request.version;
  auto* watcher = new QFutureWatcher<InstallOutcome>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reply]() {
    watcher->deleteLater();
    const InstallOutcome outcome = watcher->result();
    if (!outcome.ok) {
      qWarning().noquote() << "[QeltUpdater] 安装失败:" << outcome.message << outcome.detail;
      // Cleared on failure only, which allows a retry; after a success later calls get BUSY until
      // the process ends.
      installing_ = false;
      reply(channel::MethodResult::error(QStringLiteral("INSTALL_FAILED"), outcome.message));
      Q_EMIT failed(outcome.message);
      return;
    }
    qInfo().noquote() << "[QeltUpdater] 已切换到" << outcome.newVersionDir;
    // The new version is in place whether or not it starts now; the launcher starts it next time.
    if (!options_.relaunch || !options_.relaunch(outcome.newRunner))
      qWarning().noquote() << "[QeltUpdater] 无法启动新版应用:" << outcome.newRunner;
    // Replies before quitting, because quitting closes the windows whose engines wait for the
    // answer.
    reply(channel::MethodResult::success());
    if (options_.quit) options_.quit();
  });
  watcher->setFuture(QtConcurrent::run([request, site]() { return installPackage(request, site); }));
}

}  // namespace hz::runner
