#include "shell/core/multi_window_service.h"

#include "base/log.h"
#include "base/stack_trace.h"
#include "engine/engine.h"

namespace hz::shell {

MultiWindowService::MultiWindowService(engine::Engine& engine)
    : engine_(engine),
      windowActions_(engine.messenger(), kWindowActionsChannel),
      multiWindow_(engine.messenger(), kMultiWindowChannel) {
  // The host's menu command for a read-only second main window arrives here.
  windowActions_.setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
    if (call.method == QLatin1String("newReadOnlyMainWindow")) {
      engine_.spawn([](MultiWindowService* self) -> QCoro::Task<> { co_await self->openNewMainWindow(); }(this));
      reply(channel::MethodResult::success());
      return;
    }
    reply(channel::MethodResult::notImplemented());
  });
}

QCoro::Task<bool> MultiWindowService::openWindow(base::Json arguments) {
  try {
    const QString text = base::dumpJsonText(arguments);
    const auto created = co_await multiWindow_.call(QStringLiteral("createWindow"), QCborValue(text));
    if (!created.isSuccess() || !created.value.isInteger()) {
      base::logLine(QStringLiteral("[MultiWindowService] 创建窗口失败: ") + created.errorMessage);
      co_return false;
    }
    const auto shown = co_await multiWindow_.call(QStringLiteral("show"), created.value);
    co_return shown.isSuccess();
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[MultiWindowService] 创建窗口失败: ") + QString::fromUtf8(e.what()) +
                  QLatin1Char('\n') + base::lastThrowStackTrace().join(QLatin1Char('\n')));
    co_return false;
  }
}

QCoro::Task<bool> MultiWindowService::openNewMainWindow() {
  base::Json args = base::Json::object();
  args["type"] = "main";
  args["readOnly"] = true;
  co_return co_await openWindow(std::move(args));
}

QCoro::Task<bool> MultiWindowService::windowAction(QString method) {
  const auto result = co_await windowActions_.call(method);
  co_return result.isSuccess() && result.value.toBool(false);
}

QCoro::Task<bool> MultiWindowService::closeCurrentWindow() { return windowAction(QStringLiteral("closeCurrentWindow")); }
QCoro::Task<bool> MultiWindowService::minimizeCurrentWindow() { return windowAction(QStringLiteral("minimizeCurrentWindow")); }
QCoro::Task<bool> MultiWindowService::zoomCurrentWindow() { return windowAction(QStringLiteral("zoomCurrentWindow")); }
QCoro::Task<bool> MultiWindowService::toggleFullScreenCurrentWindow() {
  return windowAction(QStringLiteral("toggleFullScreenCurrentWindow"));
}

}  // namespace hz::shell
