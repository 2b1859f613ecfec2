// A server that closes the connection of the first request without answering: a request
// that is not idempotent reaches it once and its caller hears of the failure; Qt's own
// retry stays for the idempotent ones.
#include "net/http_stream.h"
#include "net/http_transport.h"
#include "support/await_task.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::net;
using test::awaitTask;

namespace {

// Reads whole requests; drops the connection of the first one, answers "ok" to the others.
class DroppingServer : public QObject {
 public:
  DroppingServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  bool start() { return server_.listen(QHostAddress::LocalHost); }
  QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path)); }

  int requests = 0;
  QByteArrayList bodies;

 private:
  // Collects the bytes of one socket until a whole request is there, since TCP may deliver it in
  // pieces; an incomplete one returns and waits for the next readyRead. Counting whole requests
  // proves that the dropped one really reached the server.
  void read(QTcpSocket* s) {
    QByteArray& got = pending_[s];
    got += s->readAll();
    const qsizetype end = got.indexOf("\r\n\r\n");
    if (end < 0) return;
    // Stays 0 without a Content-Length header, so a GET is complete at its blank line and adds an
    // empty entry to `bodies`.
    qint64 length = 0;
    for (const QByteArray& line : got.left(end).split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    // The 4 is the blank line's "\r\n\r\n". With a head of 100 bytes and the 15-byte body
    // {"messages":[]}, nothing is done until 119 bytes have come.
    if (got.size() < end + 4 + length) return;
    bodies << got.mid(end + 4, length);
    // `got` refers into this hash and is invalid from here on, so the body has to be copied out
    // first.
    pending_.remove(s);
    if (++requests == 1) {
      s->disconnectFromHost();
      return;
    }
    s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    s->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
};

enum class Via { send, stream, upload };

struct Outcome {
  int status = 0;
  bool failed = false;
};

// Sends one request by the chosen path and brings the ways of failing to one form: send and upload
// report a flag, the stream throws. The strings and the URL are taken by value because the
// coroutine keeps them across its suspensions; the transport is a reference and must outlive the
// task.
base::Task<Outcome> call(QtHttpTransport& transport, Via via, QByteArray method, QUrl url, QString file) {
  Outcome out;
  if (via == Via::send) {
    HttpRequest r;
    r.method = method;
    r.url = url;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = method == "GET" ? QByteArray() : QByteArray(R"({"messages":[]})");
    const HttpResponse res = co_await transport.send(r);
    out.failed = res.networkError;
    out.status = res.status;
  } else if (via == Via::stream) {
    HttpStream stream(transport.manager(), url, {{"Content-Type", "application/json"}}, {}, method, R"({"tree":1})");
    try {
      co_await stream.waitForHead();
      out.status = stream.status();
    } catch (const HttpStreamError&) {
      out.failed = true;
    }
  } else {
    UploadRequest r;
    r.url = url;
    r.fileName = QStringLiteral("讲义.pdf");
    r.filePath = file;
    const HttpResponse res = co_await transport.upload(r);
    out.failed = res.networkError;
    out.status = res.status;
  }
  co_return out;
}

}  // namespace

TEST(DroppedConnection, OnlyIdempotentRequestsAreSentAgain) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("doc.pdf"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200 * 1024, 'p'));
  }
  struct Case {
    const char* name;
    Via via;
    const char* method;
    int requests;  // that reached the server
    bool failed;   // the caller was told of the dropped connection
  };
  // A count of 1 with a failure means the request was not repeated. The GET reaches the server
  // twice: the first is dropped, the second gets the 200, and its caller notices nothing.
  const Case cases[] = {
      {"model call", Via::send, "POST", 1, true},
      {"patch", Via::send, "PATCH", 1, true},
      {"streamed build submission", Via::stream, "POST", 1, true},
      {"document upload", Via::upload, "POST", 1, true},
      {"read", Via::send, "GET", 2, false},
  };
  for (const Case& c : cases) {
    // A new server per case starts the count at 0, so the first request of each case is the one
    // dropped; the new transport brings no open connection along.
    DroppingServer server;
    ASSERT_TRUE(server.start());
    QtHttpTransport transport;
    const Outcome out = awaitTask(call(transport, c.via, c.method, server.url(QStringLiteral("/api/x")), file));
    EXPECT_EQ(server.requests, c.requests) << c.name;
    EXPECT_EQ(out.failed, c.failed) << c.name;
    if (!c.failed) EXPECT_EQ(out.status, 200) << c.name;
    // Stops the test before first() is called on an empty list.
    ASSERT_FALSE(server.bodies.isEmpty()) << c.name;
    if (c.via == Via::upload) {
      // The whole form went: the file's bytes between the part's head and the closing boundary.
      const QByteArray& form = server.bodies.first();
      // Spells out the part as bytes, so a changed file name, a missing blank line or a cut file
      // would all break the match.
      const QByteArray part = QByteArray("filename=\"讲义.pdf\"\r\nContent-Type: application/octet-stream\r\n\r\n") +
                              QByteArray(200 * 1024, 'p') + QByteArray("\r\n--");
      EXPECT_TRUE(form.contains(part))
          << c.name;
      EXPECT_TRUE(form.endsWith("--\r\n")) << c.name;
    } else if (c.method != QByteArray("GET")) {
      EXPECT_FALSE(server.bodies.first().isEmpty()) << c.name;
    }
  }
}
