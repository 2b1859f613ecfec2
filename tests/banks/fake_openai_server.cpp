/*
 * Reads HTTP requests off each accepted socket, records them in order and writes back the scripted
 * status with either `reply` or a generated body of `hugeReply` bytes. Bytes that don't yet form a
 * whole request wait in a property on their socket, so connections don't mix, while the huge-reply
 * counter is shared by the whole server. The work hangs on Qt signals, so the event loop must run,
 * and status and reply have to be set before the client's request arrives.
 */
#include "fake_openai_server.h"

#include "base/json.h"

#include <QTcpSocket>

namespace hz::test {

QByteArray FakeOpenAiServer::Request::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

FakeOpenAiServer::FakeOpenAiServer() {
  connect(&server_, &QTcpServer::newConnection, this, [this]() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
    }
  });
}

// Port 0 lets the system choose a free port, so base() gives a usable address once this has
// returned true.
bool FakeOpenAiServer::start() { return server_.listen(QHostAddress::LocalHost, 0); }

QString FakeOpenAiServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

void FakeOpenAiServer::answerWith(const QString& content) {
  reply = base::dumpJson(base::Json{
      {"choices", base::Json::array({base::Json{{"message", base::Json{{"role", "assistant"}, {"content", content.toStdString()}}}}})}});
}

void FakeOpenAiServer::serve(QTcpSocket* socket) {
  QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
  for (;;) {
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) break;
    const QList<QByteArray> lines = pending.left(end).split('\n');
    Request r;
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    r.method = words.value(0);
    r.path = words.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = lines[i].left(colon).trimmed();
      const QByteArray value = lines[i].mid(colon + 1).trimmed();
      r.headers.append({name, value});
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    // With the head ending at 100 and a length of 20, 124 bytes are needed. Nothing has been
    // recorded or removed yet, so the head is simply parsed again when more arrives.
    if (pending.size() < end + 4 + length) break;  // the body is still coming
    r.body = pending.mid(end + 4, length);
    pending.remove(0, end + 4 + length);
    requests_ << r;
    if (hugeReply > 0) {
      hugeSent_ = 0;
      QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/html\r\n";
      head += withLength ? "Content-Length: " + QByteArray::number(hugeReply) + "\r\n\r\n" : QByteArray("Connection: close\r\n\r\n");
      socket->write(head);
      // More of the body each time the last piece has gone out, until the client hangs up.
      connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
      feed(socket);
      break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(reply.size()) + "\r\n\r\n" + reply;
    socket->write(out);
  }
  socket->setProperty("pending", pending);
}

void FakeOpenAiServer::feed(QTcpSocket* socket) {
  // The 1 MiB cap on unsent bytes keeps a slow client from making the socket buffer the whole
  // reply.
  if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > (1 << 20)) return;
  if (hugeSent_ >= hugeReply) {
    if (!withLength) socket->disconnectFromHost();
    return;
  }
  QByteArray piece;
  while (piece.size() < (256 << 10)) piece += reply.isEmpty() ? QByteArray("x") : reply;
  // The last piece is cut to end exactly on hugeReply: with an empty `reply`, 300000 bytes go out
  // as 262144 and then 37856.
  piece.truncate(static_cast<qsizetype>(std::min<qint64>(piece.size(), hugeReply - hugeSent_)));
  hugeSent_ += socket->write(piece);
}

}  // namespace hz::test

#include "moc_fake_openai_server.cpp"
