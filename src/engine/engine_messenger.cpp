/*
 * Carries a window's messages over a C function table: outgoing ones leave through the host's send
 * pointer with their reply boxed as an opaque context, and incoming ones go to the handler table,
 * whose answer returns through the host's reply pointer.
 */
#include "engine/engine_messenger.h"

#include "channel/c_reply.h"

namespace hz::engine {

void EngineMessenger::send(const QString& channel, const QByteArray& message, channel::BinaryReply reply) {
  void* box = channel::boxReply(std::move(reply));
  // With no host function to send through, the reply is completed at once with a null answer,
  // length 0 and flag 1, the flag deliver also passes for an empty answer.
  if (!host_.send) {
    channel::replyTrampoline(box, nullptr, 0, 1);
    return;
  }
  const QByteArray name = channel.toUtf8();
  host_.send(host_.host_ctx, name.constData(), reinterpret_cast<const unsigned char*>(message.constData()),
             static_cast<size_t>(message.size()), channel::replyTrampoline, box);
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
