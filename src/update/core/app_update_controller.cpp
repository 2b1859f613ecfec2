/*
 * Drives an app update from download to install request and keeps it running while its dialog is
 * closed. AppUpdateController moves through its stages in two coroutines, runStart and runInstall,
 * and emits changed after each step; the stage doubles as the lock that keeps them from
 * overlapping. AppUpdateBackground owns the current controller, repeats its signal and retires a
 * replaced one after a delay. After a suspension the coroutines check disposed_ before they
 * publish a result.
 */
#include "update/core/app_update_controller.h"

#include "base/log.h"
#include "update/core/app_update_installer.h"

#include <QFile>
#include <QTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace hz::update {

namespace {

const QString kGeneralDownloadFailure = QStringLiteral("下载更新失败，请检查网络后重试");

// Falls back to the raw name when demangling fails. The buffer comes from malloc and is freed
// here; freeing null is fine.
QString typeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const QString out = QString::fromUtf8(status == 0 && name ? name : type.name());
  std::free(name);
  return out;
}

}  // namespace

AppUpdateController::AppUpdateController(QString targetVersion, ServiceFactory makeService, Installer installer)
    : targetVersion_(std::move(targetVersion)), makeService_(std::move(makeService)), installer_(std::move(installer)) {}

// Covers a controller destroyed without dispose: pending coroutines use its members through this.
AppUpdateController::~AppUpdateController() {
  scope_.close();
  if (service_) service_->cancel();
}

// A total of -1 or 0 gives nothing, which also rules out a division by zero. 30 of 120 bytes give
// 0.25, and more bytes than announced stay at 1.0.
std::optional<double> AppUpdateController::progress() const {
  if (total_ < 1) return std::nullopt;
  return std::clamp(static_cast<double>(received_) / static_cast<double>(total_), 0.0, 1.0);
}

// WaitingForSystem is not busy, so the user can send the install request again or download anew.
bool AppUpdateController::busy() const {
  return stage_ == AppUpdateStage::Resolving || stage_ == AppUpdateStage::Downloading ||
         stage_ == AppUpdateStage::Verifying || stage_ == AppUpdateStage::Installing;
}

void AppUpdateController::notify() {
  if (!disposed_) Q_EMIT changed();
}

void AppUpdateController::start() {
  if (busy() || disposed_) return;
  scope_.spawn(runStart());
}

void AppUpdateController::install() {
  if (!downloaded_ || busy() || disposed_) return;
  scope_.spawn(runInstall());
}

void AppUpdateController::dispose() {
  // Set before the cancel, so anything the cancel triggers finds the notifications already silent.
  disposed_ = true;
  if (service_) service_->cancel();
  // The attempt in flight ends here; its .part file goes with it.
  scope_.close();
}

base::Task<> AppUpdateController::runStart() {
  errorMessage_.reset();
  stage_ = AppUpdateStage::Resolving;
  notify();
  if (service_) service_->cancel();
  // Each attempt gets a new service, since a cancelled one stays cancelled. The raw pointer below
  // identifies this attempt after the wait.
  service_ = makeService_();
  AppUpdateDownloadService* service = service_.get();
  received_ = 0;
  total_ = -1;
  try {
    DownloadedAppUpdate result = co_await service->download(
        targetVersion_,
        [this](qint64 r, qint64 t) {
          received_ = r;
          total_ = t;
          // Set with each report, so the service must send its last progress before it announces
          // verifying; a later report would take the stage back. A reused package goes from here
          // to Ready without Verifying.
          stage_ = AppUpdateStage::Downloading;
          notify();
        },
        [this]() {
          stage_ = AppUpdateStage::Verifying;
          notify();
        });
    if (disposed_ || service_.get() != service) co_return;
    downloaded_ = std::move(result);
    stage_ = AppUpdateStage::Ready;
  } catch (const AppUpdateException& e) {
    if (disposed_) co_return;
    errorMessage_ = e.message();
    stage_ = AppUpdateStage::Failed;
  } catch (const std::exception& e) {
    if (disposed_) co_return;
    // The detail goes to the log only; the user sees a general text.
    base::logLine(QStringLiteral("[AppUpdate] 下载更新失败: ") + QString::fromUtf8(e.what()));
    errorMessage_ = kGeneralDownloadFailure;
    stage_ = AppUpdateStage::Failed;
  }
  notify();
}

// Clearing downloaded_ also makes install() do nothing until another download succeeds.
void AppUpdateController::discardPackage() {
  // A package that failed its checks is removed, so the next attempt downloads it again
  // instead of finding the same bytes and reusing them.
  if (downloaded_) {
    QFile::remove(downloaded_->file);
    QFile::remove(downloaded_->file + kSignatureSuffix);
  }
  downloaded_.reset();
}

base::Task<> AppUpdateController::runInstall() {
  errorMessage_.reset();
  stage_ = AppUpdateStage::Installing;
  notify();
  // install() has checked that a package exists, so the dereference holds. The copy stays valid
  // whatever happens to the member during the wait.
  const DownloadedAppUpdate update = *downloaded_;
  bool discard = false;
  std::optional<QString> message;
  try {
    co_await installer_(update);
    stage_ = AppUpdateStage::WaitingForSystem;
    notify();
    co_return;
  } catch (const AppUpdateException& e) {
    // The specific types are caught ahead of std::exception, since each decides differently
    // whether the package is kept.
    base::logLine(QStringLiteral("[AppUpdate] 安装失败: ") + e.message());
    discard = e.discardPackage();
    message = e.message();
  } catch (const InstallHostError& e) {
    base::logLine(QStringLiteral("[AppUpdate] 安装失败: ") + QString::fromUtf8(e.what()));
    // This error is judged by its text: a message containing 校验 discards the package, another one
    // keeps it for a further try.
    discard = e.message().contains(QStringLiteral("校验"));
    message = e.message().isEmpty() ? QStringLiteral("系统安装未完成，请重试") : e.message();
  } catch (const InstallNotImplemented& e) {
    base::logLine(QStringLiteral("[AppUpdate] 安装失败: ") + QString::fromUtf8(e.what()));
    message = QStringLiteral("当前窗口无法调用系统安装，请在最先打开的主窗口中重试");
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[AppUpdate] 安装失败: ") + QString::fromUtf8(e.what()));
    message = QStringLiteral("安装未完成，请重试（") + typeName(typeid(e)) + QStringLiteral("）");
  }
  if (disposed_) co_return;
  errorMessage_ = message;
  // A discarded package leads to Failed, where only a new download helps. A kept one returns to
  // Ready with the error still set, so install can be repeated at once.
  if (discard) {
    discardPackage();
    stage_ = AppUpdateStage::Failed;
  } else {
    stage_ = AppUpdateStage::Ready;
  }
  notify();
}

AppUpdateBackground::AppUpdateBackground(ControllerFactory makeController, int disposeDelayMs)
    : makeController_(std::move(makeController)), disposeDelayMs_(disposeDelayMs) {}

AppUpdateBackground::~AppUpdateBackground() {
  // The delayed disposals are tied to this object and no longer fire, so the retiring controllers
  // are ended here.
  for (auto& c : retiring_) c->dispose();
  if (controller_) controller_->dispose();
}

bool AppUpdateBackground::showBadge() const {
  if (!backgrounded_ || !controller_) return false;
  return controller_->busy() || controller_->stage() == AppUpdateStage::Ready ||
         controller_->stage() == AppUpdateStage::Failed;
}

// Both version and build must match for the controller to be reused. The pointer stays owned here
// and is valid until the controller is replaced or cancelled, plus the delay in discard.
AppUpdateController* AppUpdateBackground::controllerFor(const AppVersionInfo& info) {
  if (controller_ && info_ && info_->latestVersion == info.latestVersion && info_->latestBuild == info.latestBuild)
    return controller_.get();
  discard();
  info_ = info;
  controller_ = makeController_(info.latestVersion);
  connect(controller_.get(), &AppUpdateController::changed, this, &AppUpdateBackground::changed);
  Q_EMIT changed();
  return controller_.get();
}

void AppUpdateBackground::discard() {
  if (!controller_) return;
  // Disconnected first, so a retired controller's late changes are not repeated as the current
  // one's.
  controller_->disconnect(this);
  AppUpdateController* old = controller_.get();
  retiring_.push_back(std::move(controller_));
  // The delay, 2000 ms by default, lets holders of the old pointer let go of it. The controller is
  // found by address because positions in retiring_ shift as others leave.
  QTimer::singleShot(disposeDelayMs_, this, [this, old]() {
    for (auto it = retiring_.begin(); it != retiring_.end(); ++it) {
      if (it->get() != old) continue;
      std::unique_ptr<AppUpdateController> c = std::move(*it);
      retiring_.erase(it);
      c->dispose();
      // Deletion is left to the event loop, so the object is not destroyed inside a call that may
      // still involve it.
      c.release()->deleteLater();
      return;
    }
  });
}

void AppUpdateBackground::setBackgrounded(bool value) {
  if (backgrounded_ == value) return;
  backgrounded_ = value;
  Q_EMIT changed();
}

void AppUpdateBackground::cancel() {
  backgrounded_ = false;
  discard();
  info_.reset();
  Q_EMIT changed();
}

void AppUpdateBackground::reopen() {
  // A copy: reopening sets a new callback while this one runs.
  const std::function<void()> fn = onReopen_;
  if (fn) fn();
}

}  // namespace hz::update

#include "moc_app_update_controller.cpp"
