/*
 * Runs the update checks as engine tasks and opens the update dialog for what they find. Both
 * checks fetch the remote version; the silent one shows nothing unless there is an update to
 * offer, while the manual one reports its outcome in toasts. An optional dialog borrows the
 * controller of the service's shared background, and watchClose marks it as backgrounded once the
 * dialog has closed, so that the badge can take over. registerUi provides the object to the engine
 * and registers the badge on the same background.
 */
#include "update/ui/app_update_ui.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "base/time.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "update/core/app_update_service.h"
#include "update/ui/app_update_badge.h"
#include "update/ui/app_update_dialog.h"

#include <QKeyEvent>

namespace hz::update {

namespace {

// Escape closes a dialog only when it may be closed that way (never a mandatory one, nor
// one whose download or install is running).
class EscapeGuard : public QObject {
 public:
  // The route is the parent and deletes the guard. Both objects are filtered because the key press
  // may arrive at either.
  EscapeGuard(kit::GlassDialogRoute* route, AppUpdateDialog* dialog) : QObject(route), route_(route), dialog_(dialog) {
    route->installEventFilter(this);
    dialog->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
    if (route_ && dialog_ && dialog_->mayCloseByGesture()) route_->close();
    // Escape is swallowed even when the dialog stays open, so that no default handling of the key
    // can close it.
    return true;
  }

 private:
  QPointer<kit::GlassDialogRoute> route_;
  QPointer<AppUpdateDialog> dialog_;
};

}  // namespace

AppUpdateUi::AppUpdateUi(engine::Engine& engine, engine::ui::WindowUi& ui, AppUpdateService& service, UrlOpener openUrl)
    : engine_(engine), ui_(ui), service_(service), openUrl_(std::move(openUrl)) {}

// The watchClose tasks in scope_ use this object's members, so the scope is closed before they go.
AppUpdateUi::~AppUpdateUi() { scope_.close(); }

void AppUpdateUi::checkUpdateSilently(QWidget* context) { engine_.spawn(runSilentCheck(context), context); }

void AppUpdateUi::checkUpdateManually(QWidget* context) { engine_.spawn(runManualCheck(context), context); }

// The widget may be destroyed while the fetch is suspended. The QPointer then turns null, and it
// is tested after the wait, before the dialog is opened.
base::Task<> AppUpdateUi::runSilentCheck(QPointer<QWidget> context) {
  try {
    const auto info = co_await service_.fetchDesktopRemoteVersion();
    if (!info || !service_.hasNewVersion(*info)) co_return;
    const bool force = service_.isForceUpdate(*info);
    // A recent dismissal silences optional updates; a mandatory one is shown regardless.
    if (!force && service_.isDismissedRecently(*info, base::Timestamp::now().millis())) co_return;
    if (!context) co_return;
    showUpdateDialog(context, *info, force);
  } catch (...) {
    base::logLine(QStringLiteral("[AppUpdateService-Desktop] 静默检查更新异常: ") + base::describeException(std::current_exception()));
  }
}

base::Task<> AppUpdateUi::runManualCheck(QPointer<QWidget> context) {
  try {
    ui_.showToast(QStringLiteral("正在连接云端检查更新..."), kit::ToastKind::Normal);
    const auto info = co_await service_.fetchDesktopRemoteVersion();
    if (!info) {
      if (context) ui_.showToast(QStringLiteral("暂未检测到新版本或网络超时"), kit::ToastKind::Warning);
      co_return;
    }
    const bool hasNew = service_.hasNewVersion(*info);
    if (!context) co_return;
    if (hasNew) {
      showUpdateDialog(context, *info, service_.isForceUpdate(*info));
      co_return;
    }
    ui_.showToast(QStringLiteral("当前已是最新版本 (V") + service_.getCurrentDisplayVersion() + QStringLiteral(")"),
                  kit::ToastKind::Success);
  } catch (...) {
    if (context) ui_.showToast(QStringLiteral("检查更新失败: ") + base::describeException(std::current_exception()), kit::ToastKind::Error);
  }
}

kit::GlassDialogRoute* AppUpdateUi::showUpdateDialog(QWidget* context, AppVersionInfo info, bool isForce) {
  if (!context) return nullptr;
  AppUpdateBackground& background = service_.background();
  AppUpdateController* controller = nullptr;
  // For a mandatory update the controller stays null, so the dialog makes its own and the shared
  // background is left untouched.
  if (!isForce) {
    controller = background.controllerFor(info);
    // The badge may be clicked long after the context widget has gone, so the root widget is
    // preferred. If the chosen widget has been destroyed too, the callback does nothing.
    QPointer<QWidget> root = ui_.rootWidget() ? ui_.rootWidget() : context;
    background.setOnReopen([this, root, info]() {
      if (root) showUpdateDialog(root, info, false);
    });
    // The dialog shows the download from here on; watchClose sets this back to true.
    background.setBackgrounded(false);
  }
  AppUpdateService* service = &service_;
  AppUpdateDialog::Params params;
  params.info = info;
  params.isForce = isForce;
  params.controller = controller;
  // The callbacks hold the service by pointer and their own copy of info, so the service must
  // outlive the dialog.
  params.makeController = [service, info]() { return service->makeController(info.latestVersion); };
  params.onLater = [service, info]() { service->recordDismissal(info, base::Timestamp::now().millis()); };
  params.cancelBackground = [&background]() { background.cancel(); };
  params.openUrl = openUrl_;
  if (!service_.canInstall()) params.downloadPage = service_.downloadPageUrl();

  kit::GlassDialogRoute* route = kit::openAppGlassDialog(
      context,
      [&params](kit::GlassDialogRoute& r) {
        QPointer<kit::GlassDialogRoute> weak(&r);
        params.close = [weak]() {
          if (weak) weak->close();
        };
        // Going to the background is simply closing the route. Both callbacks need the route, and
        // they must be set before params is moved into the dialog below.
        if (!params.isForce) params.onBackground = params.close;
        return new AppUpdateDialog(std::move(params));
      },
      /*barrierDismissible=*/false);
  if (!route) return nullptr;
  if (auto* dialog = qobject_cast<AppUpdateDialog*>(route->content())) new EscapeGuard(route, dialog);
  scope_.spawn(watchClose(route, controller));
  return route;
}

base::Task<> AppUpdateUi::watchClose(QPointer<kit::GlassDialogRoute> route, QPointer<QObject> controller) {
  if (route) co_await route->result();
  // A dialog that was not mandatory leaves its controller to the badge.
  AppUpdateBackground& background = service_.background();
  // The comparison leaves out a controller that was cancelled or replaced while the dialog was
  // open. For a mandatory dialog the pointer is null and nothing happens.
  if (controller && background.controller() == controller.data()) background.setBackgrounded(true);
}

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui, AppUpdateUi::UrlOpener openUrl) {
  // The factory keeps this pointer, so the window UI must still exist when the object is created
  // and used.
  engine::ui::WindowUi* windowUi = &ui;
  engine.services().provide<AppUpdateUi>([windowUi, openUrl](engine::Engine& e) {
    return std::make_unique<AppUpdateUi>(e, *windowUi, e.get<AppUpdateService>(), openUrl);
  });
  engine.services().provideAs<seams::UpdateCheckSeam, AppUpdateUi>();
  ui.registerOverlay(engine::ui::OverlaySlot::UpdateBadge, [](engine::Engine& e, QWidget* parent) -> QWidget* {
    return new AppUpdateDownloadBadge(e.get<AppUpdateService>().background(), parent);
  });
}

}  // namespace hz::update

#include "moc_app_update_ui.cpp"
