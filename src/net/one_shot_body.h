#pragma once

// Request bodies that reach the server at most once. When a connection closes before the
// answer, Qt sends the request again on a new connection whenever it can rewind the body, and
// the caller never learns of it; a body that cannot be rewound makes that close an error
// of the reply instead.
#include <QByteArray>
#include <QIODevice>
#include <QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;

namespace hz::net {

// Bytes, then the rest of a device (may be null), then more bytes: read once, in order.
class OneShotBody : public QIODevice {
  Q_OBJECT
 public:
  OneShotBody(QByteArray head, QIODevice* middle, QByteArray tail, QObject* parent = nullptr);

  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  qint64 bytesAvailable() const override { return remaining_ + QIODevice::bytesAvailable(); }
  // The whole length, for the request's Content-Length.
  qint64 length() const { return length_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray head_;
  QIODevice* middle_;
  QByteArray tail_;
  qint64 headAt_ = 0;
  qint64 tailAt_ = 0;
  qint64 length_ = 0;
  qint64 remaining_ = 0;
};

// Whether HTTP lets a client repeat the method on its own (GET, HEAD, PUT, DELETE, OPTIONS, TRACE).
bool isIdempotentMethod(const QByteArray& method);

// Sends `body` (owned by the reply from now on) unbuffered with its length, so it is sent once.
QNetworkReply* sendOnce(QNetworkAccessManager& nam, QNetworkRequest request, const QByteArray& method, OneShotBody* body);

// Sends the request; the body of a method that is not idempotent goes once (see above).
QNetworkReply* sendRequest(QNetworkAccessManager& nam, const QNetworkRequest& request, const QByteArray& method,
                           const QByteArray& body);

}  // namespace hz::net
