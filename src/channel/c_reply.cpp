#include "channel/c_reply.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace hz::channel {

namespace {
struct ReplyBox {
  BinaryReply reply;
};
}  // namespace

void* boxReply(BinaryReply reply) { return new ReplyBox{std::move(reply)}; }

void replyTrampoline(void* box, const unsigned char* data, size_t len, int notImplemented) {
  // Owned by the queued call: freed with it also when the loop ends before delivering it.
  std::shared_ptr<ReplyBox> b(static_cast<ReplyBox*>(box));
  QByteArray answer = notImplemented ? QByteArray()
                                     : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QCoreApplication::closingDown()) return;  // nobody is left to hear it
  QMetaObject::invokeMethod(app, [b, answer]() {
    if (b->reply) b->reply(answer);
  }, Qt::QueuedConnection);
}

}  // namespace hz::channel
