#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hz::channel { class BinaryMessenger; }

namespace hz::net {

// The one owner of the host's link channel ("com.qelt.app/links", method
// "onLinkReceived"): hands each link to the subscribed consumers in order until one takes
// it. Links nobody took yet are kept (the latest few) and offered to later subscribers.
class LinkInbox {
 public:
  static QString channelName() { return QStringLiteral("com.qelt.app/links"); }
  static constexpr int kPendingLimit = 8;

  // A consumer answers true when it took the link.
  using Consumer = std::function<bool(const QString& link)>;

  explicit LinkInbox(channel::BinaryMessenger& messenger);
  ~LinkInbox();
  LinkInbox(const LinkInbox&) = delete;
  LinkInbox& operator=(const LinkInbox&) = delete;

  // Adds a consumer after the earlier ones and offers it the pending links; answers its id.
  int subscribe(Consumer consumer);
  void unsubscribe(int id);
  // Offers a link to the consumers (the channel handler calls this).
  void deliver(const QString& link);
  const QStringList& pending() const { return pending_; }

 private:
  channel::BinaryMessenger& messenger_;
  std::vector<std::pair<int, Consumer>> consumers_;
  QStringList pending_;
  int nextId_ = 1;
};

}  // namespace hz::net
