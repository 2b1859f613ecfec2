/*
 * Builds and sends request bodies that can be read a single time, so that Qt does not repeat a
 * request the server may already have acted on. sendRequest picks the path by method: a
 * non-idempotent one has its bytes wrapped in a OneShotBody and goes through sendOnce, the others
 * use Qt's ordinary, repeatable upload.
 */
#include "net/one_shot_body.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstring>

namespace hz::net {

OneShotBody::OneShotBody(QByteArray head, QIODevice* middle, QByteArray tail, QObject* parent)
    : QIODevice(parent), head_(std::move(head)), middle_(middle), tail_(std::move(tail)) {
  // The middle device counts from its current position: a head of 10 bytes, a 100-byte file at
  // position 40 and a tail of 5 give 75. The device is not owned and has to stay open while the
  // body is read.
  length_ = head_.size() + tail_.size() + (middle_ ? middle_->size() - middle_->pos() : 0);
  remaining_ = length_;
  open(QIODevice::ReadOnly);
}

qint64 OneShotBody::readData(char* data, qint64 maxSize) {
  qint64 n = 0;
  const auto take = [&](const QByteArray& from, qint64& at) {
    const qint64 k = std::min(maxSize - n, from.size() - at);
    if (k <= 0) return;
    std::memcpy(data + n, from.constData() + at, static_cast<size_t>(k));
    at += k;
    n += k;
  };
  take(head_, headAt_);
  if (middle_ && n < maxSize && headAt_ == head_.size()) {
    const qint64 r = middle_->read(data + n, maxSize - n);
    if (r < 0) {
      setErrorString(middle_->errorString());
      return -1;
    }
    n += r;
    // Dropping the pointer is what lets the tail follow. With parts of 3, 4 and 2 bytes and room
    // for 5, the calls return 5, then 4, then -1.
    if (middle_->atEnd()) middle_ = nullptr;
  }
  if (!middle_ && headAt_ == head_.size()) take(tail_, tailAt_);
  remaining_ -= n;
  // A sequential device tells its end by -1.
  return n == 0 && remaining_ <= 0 ? -1 : n;
}

bool isIdempotentMethod(const QByteArray& method) {
  static const QByteArray kIdempotent[] = {"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"};
  const QByteArray m = method.toUpper();
  return std::find(std::begin(kIdempotent), std::end(kIdempotent), m) != std::end(kIdempotent);
}

QNetworkReply* sendOnce(QNetworkAccessManager& nam, QNetworkRequest request, const QByteArray& method, OneShotBody* body) {
  // Buffered, the body could be rewound and sent again.
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  // Qt needs the length up front for an unbuffered sequential body.
  request.setHeader(QNetworkRequest::ContentLengthHeader, body->length());
  QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
  // The reply reads from the body while sending, so the body must live as long as the reply.
  body->setParent(reply);
  return reply;
}

QNetworkReply* sendRequest(QNetworkAccessManager& nam, const QNetworkRequest& request, const QByteArray& method,
                           const QByteArray& body) {
  if (!isIdempotentMethod(method)) return sendOnce(nam, request, method, new OneShotBody(body, nullptr, {}));
  if (body.isEmpty() && (method == "GET" || method == "DELETE")) return nam.sendCustomRequest(request, method);
  return nam.sendCustomRequest(request, method, body);
}

}  // namespace hz::net
