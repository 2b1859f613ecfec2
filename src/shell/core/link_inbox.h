#pragma once

#include "channel/method_channel.h"

#include <QString>

#include <functional>
#include <vector>

namespace hz::engine { class Engine; }

namespace hz::shell {

// Links the host hands over with "onLinkReceived" (qeltapp:// links, sign-in callbacks).
inline const QString kLinksChannel = QStringLiteral("com.qelt.app/links");

// The single owner of the links channel's handler. Each link goes to the consumers in the
// order they subscribed until one takes it.
class LinkInbox {
 public:
  using Consumer = std::function<bool(const QString& url)>;

  explicit LinkInbox(engine::Engine& engine);

  // A consumer answers true when it took the link.
  void subscribe(Consumer consumer);
  // Hands a link to the consumers; true when one took it.
  bool deliver(const QString& url);

 private:
  channel::MethodChannel channel_;
  std::vector<Consumer> consumers_;
};

}  // namespace hz::shell
