#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>

namespace hz::test {

// An OpenAI-compatible chat-completions endpoint on 127.0.0.1 that records every request
// (path, headers, body) and answers with the scripted status and body.
class FakeOpenAiServer : public QObject {
  Q_OBJECT
 public:
  struct Request {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
  };
  FakeOpenAiServer();
  bool start();
  QString base() const;  // "http://127.0.0.1:<port>"
  int status = 200;
  QByteArray reply;
  // A reply of this many bytes instead, made up as it is sent (`reply` repeated), with its
  // length in the head or (`withLength` false) ended by closing the connection.
  qint64 hugeReply = 0;
  bool withLength = true;
  // Bytes of the huge reply the client took before it hung up.
  qint64 hugeSent() const { return hugeSent_; }
  // Sets a reply whose first choice carries `content`.
  void answerWith(const QString& content);
  const QList<Request>& requests() const { return requests_; }

 private:
  void serve(class QTcpSocket* socket);
  void feed(class QTcpSocket* socket);
  QTcpServer server_;
  qint64 hugeSent_ = 0;
  QList<Request> requests_;
};

}  // namespace hz::test
