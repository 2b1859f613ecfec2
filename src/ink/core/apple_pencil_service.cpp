/*
 * Turns pencil gestures into Qt signals from two sources. Calls on the method channel go through
 * handleCall, which checks the arguments and emits doubleTap or squeeze; a stylus side-button
 * press in the watched window reaches eventFilter and emits the same squeeze signal. The channel
 * source needs initialize() first, the window source needs watchTabletSideButton().
 */
#include "ink/core/apple_pencil_service.h"

#include "base/log.h"
#include "channel/method_channel.h"

#include <QCborMap>
#include <QTabletEvent>
#include <QWindow>

#include <stdexcept>

namespace hz::ink {

namespace {
const QString kTag = QStringLiteral("ApplePencilService");
const QString kApple = QString::fromUtf8("\xF0\x9F\x8D\x8F");
}  // namespace

ApplePencilService::ApplePencilService(QObject* parent) : QObject(parent) {}

ApplePencilService::~ApplePencilService() { delete channel_; }

void ApplePencilService::initialize(channel::BinaryMessenger& messenger) {
  if (channel_) return;
  channel_ = new channel::MethodChannel(messenger, kChannel);
  QPointer<ApplePencilService> self(this);
  channel_->setMethodCallHandler([self](const channel::MethodCall& call, channel::MethodReply reply) {
    // Success is answered even for an unknown method or bad arguments: handleCall logs its own
    // exceptions and reports nothing back.
    if (self) self->handleCall(call);
    reply(channel::MethodResult::success());
  });
}

void ApplePencilService::handleCall(const channel::MethodCall& call) {
  try {
    const QCborValue& args = call.arguments;
    // Null or undefined arguments pass as an empty map, so a bare "onDoubleTap" still emits action
    // 1.
    if (!args.isNull() && !args.isUndefined() && !args.isMap())
      throw std::invalid_argument("the arguments are not a map");
    const QCborMap map = args.toMap();
    if (call.method == QLatin1String("onDoubleTap")) {
      int action = 1;
      const QCborValue value = map.value(QStringLiteral("preferredAction"));
      if (!value.isUndefined() && !value.isNull()) {
        if (!value.isInteger()) throw std::invalid_argument("preferredAction is not an integer");
        action = static_cast<int>(value.toInteger());
      }
      base::logLine(kTag, kApple + QStringLiteral(" 收到 Apple Pencil 双击事件"));
      Q_EMIT doubleTap(action);
    } else if (call.method == QLatin1String("onSqueeze")) {
      const QVariantMap data = map.toVariantMap();
      QStringList parts;
      for (auto it = data.constBegin(); it != data.constEnd(); ++it)
        parts << it.key() + QStringLiteral(": ") + it.value().toString();
      base::logLine(kTag, kApple + QStringLiteral(" 收到 Apple Pencil Pro 捏合事件: {") + parts.join(QStringLiteral(", ")) +
                              QLatin1Char('}'));
      Q_EMIT squeeze(data);
    }
  } catch (const std::exception& e) {
    base::logLine(kTag, QStringLiteral("处理原生回调异常: ") + QString::fromUtf8(e.what()));
  }
}

void ApplePencilService::watchTabletSideButton(QWindow* window) {
  // One window is watched at a time. The old filter goes first, or side-button presses there would
  // still arrive here; a null window just ends the watching.
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window) window->installEventFilter(this);
}

bool ApplePencilService::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::TabletPress) {
    auto* tablet = static_cast<QTabletEvent*>(event);
    if (tablet->button() == Qt::MiddleButton || tablet->button() == Qt::RightButton) {
      const QPointF g = tablet->globalPosition();
      Q_EMIT squeeze(QVariantMap{{QStringLiteral("phase"), 0}, {QStringLiteral("x"), g.x()}, {QStringLiteral("y"), g.y()}});
    }
  }
  // The press is not consumed: the window still receives it after the squeeze is emitted.
  return QObject::eventFilter(watched, event);
}

}  // namespace hz::ink
