#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "engine/engine_fwd.h"
#include "seams/ui/update_check_seam.h"
#include "update/core/app_version_info.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWidget;

namespace hz::kit { class GlassDialogRoute; }

namespace hz::update {

class AppUpdateDialog;
class AppUpdateService;

// The update checks of one window and the dialog they open.
class AppUpdateUi : public QObject, public seams::UpdateCheckSeam {
  Q_OBJECT
 public:
  using UrlOpener = std::function<void(const QUrl&)>;
  AppUpdateUi(engine::Engine& engine, engine::ui::WindowUi& ui, AppUpdateService& service, UrlOpener openUrl = {});
  ~AppUpdateUi() override;

  // seams::UpdateCheckSeam: each runs while `context` exists.
  void checkUpdateSilently(QWidget* context) override;
  void checkUpdateManually(QWidget* context) override;
  base::Task<> runSilentCheck(QPointer<QWidget> context);
  base::Task<> runManualCheck(QPointer<QWidget> context);

  // Opens the update dialog in the context's window; answers its route (nullptr without a
  // context). A dialog that is not mandatory drives the window's background controller, and
  // closing it hands that controller to the badge.
  kit::GlassDialogRoute* showUpdateDialog(QWidget* context, AppVersionInfo info, bool isForce);

  AppUpdateService& service() { return service_; }

 private:
  base::Task<> watchClose(QPointer<kit::GlassDialogRoute> route, QPointer<QObject> controller);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  AppUpdateService& service_;
  UrlOpener openUrl_;
  // Last: the watch of an open dialog ends before the rest goes.
  base::AsyncScope scope_;
};

// Registers AppUpdateUi (as the update-check seam) and the download badge in the root
// application's update-badge overlay slot. Needs registerCore first.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui, AppUpdateUi::UrlOpener openUrl = {});

}  // namespace hz::update
