#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace hz::test {

// A small HTTP/1.1 server on 127.0.0.1 that answers each path as scripted: any status,
// headers and body, with or without a length, and bodies that stop half-way (the
// connection held open, or closed).
class ScriptedHttpServer : public QObject {
  Q_OBJECT
 public:
  struct Response {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool sendLength = true;
    // Body bytes sent before the server goes silent and keeps the connection open (-1: all).
    qint64 stallAfter = -1;
    // Body bytes sent before the server closes the connection (-1: all).
    qint64 closeAfter = -1;
  };

  ScriptedHttpServer();
  bool start();
  QString base() const;

  void route(const QString& path, Response response) { routes_.insert(path, std::move(response)); }
  void redirect(const QString& from, const QByteArray& location, int status = 302);
  // The paths requested so far, in order.
  const QStringList& requests() const { return requests_; }

 private:
  void serve(QTcpSocket* socket);

  QTcpServer server_;
  QHash<QString, Response> routes_;
  QStringList requests_;
};

}  // namespace hz::test
