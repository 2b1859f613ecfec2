/*
 * Asks the host for new windows over one channel and acts on the current window over the other. A
 * failed reply becomes an exception through describe(); the opening methods and closeCurrentWindow
 * catch it and answer false, while the rest let it reach the caller. The host can also start the
 * flow itself: its menu command runs openNewMainWindow through the handler installed at
 * construction.
 */
#include "shell/core/multi_window_service.h"

#include "base/json.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "engine/engine.h"

#include <stdexcept>

namespace hz::shell {

namespace {

// Only an absent value becomes null; an empty text is sent as "".
base::Json optionalText(const std::optional<QString>& v) { return v ? base::Json(v->toStdString()) : base::Json(); }

// The text of the exceptions thrown here: code "gone" with message "no window" reads "gone: no
// window".
std::string describe(const channel::MethodResult& r) {
  if (r.isNotImplemented()) return "not implemented";
  return QString(r.errorCode + QStringLiteral(": ") + r.errorMessage).toStdString();
}

// The message takes the first line and the trace entries follow, one per line.
QString failureLine(const QString& prefix, const std::exception& e) {
  return prefix + QString::fromUtf8(e.what()) + QLatin1Char('\n') + base::lastThrowStackTrace().join(QLatin1Char('\n'));
}

}  // namespace

base::Json MindMapWindowArgs::toJson() const {
  base::Json j = base::Json::object();
  // Tells this window apart from the one openNewMainWindow asks for, whose type is "main".
  j["type"] = "mind_map";
  j["title"] = title.toStdString();
  j["filePath"] = optionalText(filePath);
  j["bookTitle"] = optionalText(bookTitle);
  j["chapterTitle"] = optionalText(chapterTitle);
  j["nodeTitle"] = optionalText(nodeTitle);
  j["contentJson"] = optionalText(contentJson);
  j["isLocal"] = isLocal;
  return j;
}

MultiWindowService::MultiWindowService(engine::Engine& engine)
    : engine_(engine),
      windowActions_(engine.messenger(), kWindowActionsChannel),
      multiWindow_(engine.messenger(), kMultiWindowChannel) {
  // The host may send its menu command as soon as the window exists.
  initializeNativeMenu();
}

void MultiWindowService::initializeNativeMenu() {
  windowActions_.setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
    if (call.method == QLatin1String("newReadOnlyMainWindow")) {
      // The lambda takes self as a parameter instead of capturing this. Parameters are copied into
      // the coroutine's frame, while captures stay in the closure, a temporary that is gone after
      // this statement although the task may still be suspended.
      engine_.spawn([](MultiWindowService* self) -> base::Task<> { co_await self->openNewMainWindow(); }(this));
    }
    // Every method gets success, even one not handled above, and the reply says nothing about
    // whether a window opened.
    reply(channel::MethodResult::success());
  });
}

base::Task<> MultiWindowService::openWindow(base::Json arguments) {
  // The map travels as one string of JSON text inside the CBOR value, not as a CBOR map.
  const QString text = base::dumpJsonText(arguments);
  const auto created = co_await multiWindow_.call(QStringLiteral("createWindow"), QCborValue(text));
  // The reply must be an integer because it is the window's id, handed on as it is: a reply of 7
  // leads to "show" with 7.
  if (!created.isSuccess() || !created.value.isInteger()) throw std::runtime_error(describe(created));
  const auto shown = co_await multiWindow_.call(QStringLiteral("show"), created.value);
  if (!shown.isSuccess()) throw std::runtime_error(describe(shown));
}

base::Task<bool> MultiWindowService::openMindMapInNewWindow(MindMapWindowArgs args) {
  try {
    co_await openWindow(args.toJson());
    co_return true;
  } catch (const std::exception& e) {
    base::logLine(failureLine(QStringLiteral("[MultiWindowService] 打开独立窗口异常: "), e));
    co_return false;
  }
}

base::Task<bool> MultiWindowService::openMindMapInNewWindow(QString title, std::optional<QString> bookTitle,
                                                            std::optional<QString> chapterTitle,
                                                            std::optional<QString> nodeTitle,
                                                            std::optional<QString> contentJson,
                                                            std::optional<QString> filePath, bool isLocal) {
  // Fields are set by name because the orders differ: filePath is the sixth parameter here but the
  // second member of the struct, and neighbours of the same type could be swapped unnoticed.
  MindMapWindowArgs args;
  args.title = std::move(title);
  args.bookTitle = std::move(bookTitle);
  args.chapterTitle = std::move(chapterTitle);
  args.nodeTitle = std::move(nodeTitle);
  args.contentJson = std::move(contentJson);
  args.filePath = std::move(filePath);
  args.isLocal = isLocal;
  co_return co_await openMindMapInNewWindow(std::move(args));
}

base::Task<bool> MultiWindowService::openNewMainWindow() {
  try {
    base::Json args = base::Json::object();
    args["type"] = "main";
    args["readOnly"] = true;
    co_await openWindow(std::move(args));
    co_return true;
  } catch (const std::exception& e) {
    // The menu handler ignores the returned bool, so for a menu command this line is the only sign
    // of a failure.
    base::logLine(failureLine(QStringLiteral("[MultiWindowService] 新建主窗口异常: "), e));
    co_return false;
  }
}

base::Task<bool> MultiWindowService::windowAction(QString method) {
  const auto result = co_await windowActions_.call(method);
  if (!result.isSuccess()) throw std::runtime_error(describe(result));
  // A successful reply that holds no boolean counts as false.
  co_return result.value.toBool(false);
}

base::Task<bool> MultiWindowService::closeCurrentWindow() {
  try {
    // The co_await must stay inside the try. Returning the task directly, as the three methods
    // below do, would let the exception surface in the caller, past this catch.
    co_return co_await windowAction(QStringLiteral("closeCurrentWindow"));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[MultiWindowService] 关闭当前窗口失败: ") + QString::fromUtf8(e.what()));
    co_return false;
  }
}

// These are plain functions that hand on the task, so a failure is thrown where the caller awaits
// it.
base::Task<bool> MultiWindowService::minimizeCurrentWindow() { return windowAction(QStringLiteral("minimizeCurrentWindow")); }
base::Task<bool> MultiWindowService::zoomCurrentWindow() { return windowAction(QStringLiteral("zoomCurrentWindow")); }
base::Task<bool> MultiWindowService::toggleFullScreenCurrentWindow() {
  return windowAction(QStringLiteral("toggleFullScreenCurrentWindow"));
}

// Goes over the multi-window channel, unlike the actions above. The answer is true or an
// exception, never false.
base::Task<bool> MultiWindowService::quitApplication() {
  const auto result = co_await multiWindow_.call(QStringLiteral("quit"));
  if (!result.isSuccess()) throw std::runtime_error(describe(result));
  co_return true;
}

}  // namespace hz::shell

#include "moc_multi_window_service.cpp"
