/*
 * Routes messages to handlers by channel name and joins two in-process ends through the Qt event
 * loop. A send queues a dispatch into the peer's handler table, and the answer is queued back the
 * same way, so neither side runs inside the other's call. The reply wrapper ignores a second
 * answer and turns a dropped reply into an empty one.
 */
#include "channel/messenger.h"

#include <QMetaObject>
#include <QCoreApplication>
#include <QPointer>

namespace hz::channel {

void HandlerTable::set(const QString& channel, BinaryHandler handler) {
  if (handler) handlers_.insert(channel, std::move(handler));
  else handlers_.remove(channel);
}

void HandlerTable::dispatch(const QString& channel, const QByteArray& message, BinaryReply reply) const {
  auto it = handlers_.constFind(channel);
  if (it == handlers_.constEnd()) {
    if (reply) reply(QByteArray());
    return;
  }
  // Copy: the handler may replace itself while it runs.
  BinaryHandler handler = it.value();
  handler(message, onceReply(std::move(reply)));
}

namespace {

struct OnceState {
  BinaryReply reply;
  bool done = false;
  // Runs when the last copy of the reply function is gone, so a handler that forgets to answer
  // still releases the sender.
  ~OnceState() {
    if (!done && reply) reply(QByteArray());
  }
};

}  // namespace

BinaryReply onceReply(BinaryReply reply) {
  auto state = std::make_shared<OnceState>();
  state->reply = std::move(reply);
  return [state](const QByteArray& answer) {
    if (state->done) return;
    // Set before the call, so a second answer made from inside the reply is ignored too.
    state->done = true;
    if (state->reply) state->reply(answer);
  };
}

class MessengerPair::End : public BinaryMessenger {
 public:
  End* peer = nullptr;
  HandlerTable table;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  ~End() override { *alive = false; }

  void send(const QString& channel, const QByteArray& message, BinaryReply reply) override {
    // Either end may be destroyed while the call is queued. The raw target pointer is used only
    // after its weak flag proves it alive.
    std::weak_ptr<bool> peerAlive = peer->alive;
    std::weak_ptr<bool> selfAlive = alive;
    End* target = peer;
    // Delivered from the event loop, like a message that crossed a boundary.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [=]() {
      auto deliverAnswer = [selfAlive, reply](const QByteArray& answer) {
        if (!reply) return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [selfAlive, reply, answer]() {
          if (!selfAlive.expired()) reply(answer);
        }, Qt::QueuedConnection);
      };
      if (peerAlive.expired()) {
        deliverAnswer(QByteArray());
        return;
      }
      target->table.dispatch(channel, message, deliverAnswer);
    }, Qt::QueuedConnection);
  }

  void setHandler(const QString& channel, BinaryHandler handler) override {
    table.set(channel, std::move(handler));
  }
};

MessengerPair::MessengerPair() : a_(std::make_unique<End>()), b_(std::make_unique<End>()) {
  a_->peer = b_.get();
  b_->peer = a_.get();
}

MessengerPair::~MessengerPair() = default;
BinaryMessenger& MessengerPair::first() { return *a_; }
BinaryMessenger& MessengerPair::second() { return *b_; }

}  // namespace hz::channel
