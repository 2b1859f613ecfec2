#pragma once

#include "base/task.h"
#include "update/core/app_update_download.h"

#include <QString>

#include <stdexcept>

namespace hz::engine { class Engine; }

namespace hz::update {

// The host's channel of application updates and its one method.
inline const QString kAppUpdateChannel = QStringLiteral("com.dravemo.qelt/app_update");
inline const QString kInstallUpdateMethod = QStringLiteral("installUpdate");

// An error reply of the host to the install request.
class InstallHostError : public std::runtime_error {
 public:
  InstallHostError(const QString& code, const QString& message)
      : std::runtime_error(QString(code + QStringLiteral(": ") + message).toStdString()), code_(code), message_(message) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  QString code_;
  QString message_;
};

// The host of this window has no installer.
class InstallNotImplemented : public std::runtime_error {
 public:
  InstallNotImplemented() : std::runtime_error("installUpdate is not implemented by the host") {}
};

// The last checks before the application is replaced (the package is still there and
// unchanged, drafts and backups are on disk), then the install request to the host.
// Throws AppUpdateException, InstallHostError or InstallNotImplemented.
base::Task<> installAppUpdate(engine::Engine& engine, DownloadedAppUpdate update);

}  // namespace hz::update
