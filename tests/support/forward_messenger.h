#pragma once

#include "channel/messenger.h"

namespace hz::test {

// Hands an engine a messenger of its own that forwards to one end of a MessengerPair the
// test keeps (the engine owns its messenger; the pair outlives it).
struct ForwardMessenger : channel::BinaryMessenger {
  channel::BinaryMessenger& to;
  explicit ForwardMessenger(channel::BinaryMessenger& t) : to(t) {}
  void send(const QString& c, const QByteArray& m, channel::BinaryReply r) override { to.send(c, m, r); }
  void setHandler(const QString& c, channel::BinaryHandler h) override { to.setHandler(c, h); }
};

}  // namespace hz::test
