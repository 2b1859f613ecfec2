/*
 * Receives links from the host, trims them and offers them to the subscribed consumers. Nothing is
 * queued, so a link that comes before its consumer has subscribed is logged and dropped.
 */
#include "shell/core/link_inbox.h"

#include "base/log.h"
#include "engine/engine.h"

namespace hz::shell {

LinkInbox::LinkInbox(engine::Engine& engine) : channel_(engine.messenger(), kLinksChannel) {
  // The handler captures this, so the inbox must stay at its address while the handler is
  // installed.
  channel_.setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
    if (call.method != QLatin1String("onLinkReceived")) {
      reply(channel::MethodResult::notImplemented());
      return;
    }
    // Answered before delivery, so the reply does not tell the host whether a consumer took the
    // link.
    reply(channel::MethodResult::success());
    const QString url = call.arguments.toString().trimmed();
    if (!url.isEmpty()) deliver(url);
  });
}

void LinkInbox::subscribe(Consumer consumer) {
  if (consumer) consumers_.push_back(std::move(consumer));
}

bool LinkInbox::deliver(const QString& url) {
  // A copy: a consumer may subscribe another one while it runs.
  const auto consumers = consumers_;
  for (const auto& consumer : consumers) {
    if (consumer(url)) return true;
  }
  // Logs only the part before "?", which keeps query values such as a sign-in code out of the log.
  base::logLine(QStringLiteral("[LinkInbox] 没有处理方的链接: ") + url.section(QLatin1Char('?'), 0, 0));
  return false;
}

}  // namespace hz::shell
