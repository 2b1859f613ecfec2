#include "channel/c_reply.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace hz::channel {

namespace {
struct ReplyBox {
  BinaryReply reply;
};
}  // namespace

void* boxReply(BinaryReply reply) { return new ReplyBox{std::move(reply)}; }

void replyTrampoline(void* box, const unsigned char* data, size_t len, int notImplemented) {
  auto* b = static_cast<ReplyBox*>(box);
  QByteArray answer = notImplemented ? QByteArray()
                                     : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
  QMetaObject::invokeMethod(QCoreApplication::instance(), [b, answer]() {
    if (b->reply) b->reply(answer);
    delete b;
  }, Qt::QueuedConnection);
}

}  // namespace hz::channel
