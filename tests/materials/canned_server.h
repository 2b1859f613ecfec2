#pragma once

// A loopback HTTP server that answers every request with fixed bytes and then closes the
// connection: a body shorter than its announced length, a page that is not a PDF.
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace hz::test {

class CannedServer : public QTcpServer {
 public:
  explicit CannedServer(QByteArray answer) : answer_(std::move(answer)) {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
          request->append(s->readAll());
          if (!request->contains("\r\n\r\n")) return;
          ++requests_;
          s->write(answer_);
          s->flush();
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    listen(QHostAddress::LocalHost, 0);
  }
  QString url(const QString& path = QStringLiteral("/file.pdf")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
  }
  void setAnswer(QByteArray answer) { answer_ = std::move(answer); }
  int requests() const { return requests_; }

  // A 200 answer announcing `announced` bytes and carrying `body`.
  static QByteArray answer(const QByteArray& body, qint64 announced = -1) {
    if (announced < 0) announced = body.size();
    return "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " + QByteArray::number(announced) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  QByteArray answer_;
  int requests_ = 0;
};

}  // namespace hz::test
