#pragma once

#include "channel/messenger.h"
#include "engine/app_abi.h"

namespace hz::engine {

// The application's side of a window's messenger, carried over the C boundary.
class EngineMessenger : public channel::BinaryMessenger {
 public:
  explicit EngineMessenger(const HzHostInterface& host) : host_(host) {}

  void send(const QString& channel, const QByteArray& message, channel::BinaryReply reply) override;
  void setHandler(const QString& channel, channel::BinaryHandler handler) override;

  // A message from the host.
  void deliver(const QString& channel, const QByteArray& message, HzReplyFn reply, void* replyCtx);

 private:
  HzHostInterface host_;
  channel::HandlerTable handlers_;
};

}  // namespace hz::engine
