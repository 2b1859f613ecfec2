/*
 * Accepts loopback connections and answers requests from a table of scripted replies, with 404 for
 * a path that has none. The constructor connects new sockets to serve(), which cuts complete
 * request heads from the incoming bytes, notes the path and writes the reply. An unfinished head
 * waits in a socket property for the next read. Replies are looked up per request, so a route
 * replaced between two requests takes effect at once. start() must succeed before base() has a
 * usable port.
 */
#include "update/scripted_http_server.h"

#include <QTcpSocket>

namespace hz::test {

ScriptedHttpServer::ScriptedHttpServer() {
  connect(&server_, &QTcpServer::newConnection, this, [this]() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
    }
  });
}

bool ScriptedHttpServer::start() { return server_.listen(QHostAddress::LocalHost, 0); }

QString ScriptedHttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

void ScriptedHttpServer::redirect(const QString& from, const QByteArray& location, int status) {
  Response r;
  r.status = status;
  // A null location leaves the header out, while an empty one is still sent, so both kinds of
  // broken redirect can be scripted.
  if (!location.isNull()) r.headers.append({"Location", location});
  r.body = "moved";
  route(from, r);
}

void ScriptedHttpServer::serve(QTcpSocket* socket) {
  QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
  for (;;) {
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) break;
    const QByteArray head = pending.left(end);
    pending.remove(0, end + 4);
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
    requests_ << path;
    const auto it = routes_.constFind(path);
    Response r = it == routes_.constEnd() ? Response{404, {}, "not found"} : it.value();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
    for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
    if (r.sendLength) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    else out += "Connection: close\r\n";
    out += "\r\n";
    // Content-Length above keeps the full size, so a body cut here reaches the client as
    // incomplete.
    qint64 bodyBytes = r.body.size();
    if (r.stallAfter >= 0) bodyBytes = std::min(bodyBytes, r.stallAfter);
    if (r.closeAfter >= 0) bodyBytes = std::min(bodyBytes, r.closeAfter);
    out += r.body.left(bodyBytes);
    socket->write(out);
    if (r.stallAfter >= 0) return;  // silent from here on
    // Without a length the client knows the end of the body just by the connection closing.
    if (r.closeAfter >= 0 || !r.sendLength) {
      socket->disconnectFromHost();
      return;
    }
  }
  socket->setProperty("pending", pending);
}

}  // namespace hz::test
