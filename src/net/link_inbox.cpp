/*
 * Takes links from the host channel and passes each one along the consumers, queueing it if none
 * of them returns true. The channel handler captures this object, so the destructor replaces it
 * with an empty one.
 */
#include "net/link_inbox.h"

#include "channel/method_channel.h"

namespace hz::net {

LinkInbox::LinkInbox(channel::BinaryMessenger& messenger) : messenger_(messenger) {
  channel::MethodChannel(messenger_, channelName())
      .setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
        if (call.method != QLatin1String("onLinkReceived") || !call.arguments.isString()) {
          reply(channel::MethodResult::notImplemented());
          return;
        }
        deliver(call.arguments.toString());
        // Success means the link was received, even when it was only queued because no consumer
        // took it.
        reply(channel::MethodResult::success());
      });
}

LinkInbox::~LinkInbox() { channel::MethodChannel(messenger_, channelName()).setMethodCallHandler({}); }

int LinkInbox::subscribe(Consumer consumer) {
  const int id = nextId_++;
  consumers_.emplace_back(id, consumer);
  QStringList left;
  for (const QString& link : std::as_const(pending_))
    if (!consumer(link)) left << link;
  pending_ = left;
  return id;
}

void LinkInbox::unsubscribe(int id) {
  std::erase_if(consumers_, [id](const auto& entry) { return entry.first == id; });
}

void LinkInbox::deliver(const QString& link) {
  // A copy: a consumer may subscribe or unsubscribe while it runs.
  const auto consumers = consumers_;
  for (const auto& [id, consumer] : consumers)
    if (consumer(link)) return;
  // The oldest links go first: with eight waiting, a ninth pushes out the first.
  pending_ << link;
  while (pending_.size() > kPendingLimit) pending_.removeFirst();
}

}  // namespace hz::net
