/*
 * Turns typed method calls and results into channel messages and back. An outgoing call is encoded
 * and sent, and its answer is decoded before the callback sees it; an incoming message is decoded,
 * handled and its result encoded as the reply. The coroutine form wraps the callback form in a
 * signal it can wait for.
 */
#include "channel/method_channel.h"

#include "base/await.h"

#include <QObject>

namespace hz::channel {

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodHandler handler) {
  if (!handler) {
    messenger_.setHandler(name_, {});
    return;
  }
  messenger_.setHandler(name_, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
    const auto call = decodeMethodCall(message);
    if (!call) {
      reply(QByteArray());
      return;
    }
    handler(*call, [reply](const MethodResult& result) { reply(encodeMethodResult(result)); });
  });
}

void MethodChannel::invokeMethod(const QString& method, const QCborValue& arguments,
                                 std::function<void(const MethodResult&)> onResult) {
  BinaryReply reply;
  if (onResult) {
    reply = [onResult = std::move(onResult)](const QByteArray& answer) { onResult(decodeMethodResult(answer)); };
  }
  messenger_.send(name_, encodeMethodCall(MethodCall{method, arguments}), std::move(reply));
}

namespace {

class ResultSignal : public QObject {
  Q_OBJECT
 public:
  MethodResult result;
  bool answered = false;
 Q_SIGNALS:
  void done();
};

}  // namespace

base::Task<MethodResult> MethodChannel::call(QString method, QCborValue arguments) {
  auto waiter = std::make_shared<ResultSignal>();
  // The coroutine frame owns the waiter and the callback holds it weakly, so an answer that
  // arrives after the frame is gone is dropped.
  std::weak_ptr<ResultSignal> weak = waiter;
  invokeMethod(method, arguments, [weak](const MethodResult& r) {
    if (auto w = weak.lock()) {
      w->result = r;
      // Result and flag are in place before the signal, so whoever it wakes can read both.
      w->answered = true;
      Q_EMIT w->done();
    }
  });
  ResultSignal* w = waiter.get();
  co_await base::nextSignal(w, &ResultSignal::done, [w]() { return w->answered; });
  co_return waiter->result;
}

}  // namespace hz::channel

#include "base/await.h"
#include "method_channel.moc"
