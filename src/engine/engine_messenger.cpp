#include "engine/engine_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace hz::engine {

namespace {

struct PendingReply {
  channel::BinaryReply reply;
};

void onHostReply(void* ctx, const unsigned char* data, size_t len, int notImplemented) {
  auto* pending = static_cast<PendingReply*>(ctx);
  QByteArray answer = notImplemented ? QByteArray()
                                     : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
  // Answers always reach the caller from the event loop, never inside send().
  QMetaObject::invokeMethod(QCoreApplication::instance(), [pending, answer]() {
    if (pending->reply) pending->reply(answer);
    delete pending;
  }, Qt::QueuedConnection);
}

}  // namespace

void EngineMessenger::send(const QString& channel, const QByteArray& message, channel::BinaryReply reply) {
  auto* pending = new PendingReply{std::move(reply)};
  if (!host_.send) {
    onHostReply(pending, nullptr, 0, 1);
    return;
  }
  const QByteArray name = channel.toUtf8();
  host_.send(host_.host_ctx, name.constData(), reinterpret_cast<const unsigned char*>(message.constData()),
             static_cast<size_t>(message.size()), onHostReply, pending);
}

void EngineMessenger::setHandler(const QString& channel, channel::BinaryHandler handler) {
  handlers_.set(channel, std::move(handler));
}

void EngineMessenger::deliver(const QString& channel, const QByteArray& message, HzReplyFn reply, void* replyCtx) {
  handlers_.dispatch(channel, message, [reply, replyCtx](const QByteArray& answer) {
    if (!reply) return;
    reply(replyCtx, reinterpret_cast<const unsigned char*>(answer.constData()), static_cast<size_t>(answer.size()),
          answer.isEmpty() ? 1 : 0);
  });
}

}  // namespace hz::engine
