#pragma once

#include "base/task.h"
#include "net/http_transport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace hz::net {

// A streamed request that failed: no answer in time, a broken connection, or abort().
class HttpStreamError : public std::runtime_error {
 public:
  enum class Kind { Timeout, Network, Aborted };
  HttpStreamError(Kind kind, const QString& text) : std::runtime_error(text.toStdString()), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// One request (a GET unless told otherwise) whose body is read piece by piece as it arrives,
// without automatic redirects.
// Its limits: until the response head, between two pieces of the body, and for the whole
// request (0: none).
class HttpStream : public QObject {
  Q_OBJECT
 public:
  struct Limits {
    int headMs = 0;
    int idleMs = 0;
    int totalMs = 0;
  };

  HttpStream(QNetworkAccessManager& nam, const QUrl& url, const HeaderList& headers, Limits limits,
             const QByteArray& method = QByteArrayLiteral("GET"), const QByteArray& body = {});
  ~HttpStream() override;

  const QUrl& url() const { return url_; }
  // Waits for the status line and headers. Throws HttpStreamError.
  base::Task<> waitForHead();
  int status() const;
  QByteArray header(const QByteArray& name) const;
  // The announced body length, or -1.
  qint64 contentLength() const;

  // The next piece of the body, empty once it has ended. Throws HttpStreamError.
  base::Task<QByteArray> nextChunk();
  // Reads the rest of the body; more than `maxBytes` fails as a network error.
  base::Task<QByteArray> readAll(qint64 maxBytes);

  // Ends the request; waits in progress and later ones throw Aborted.
  void abort();

 Q_SIGNALS:
  void changed();

 private:
  void fail(HttpStreamError::Kind kind, const QString& text);
  bool headKnown() const;
  void throwIfFailed() const;

  QUrl url_;
  Limits limits_;
  QPointer<QNetworkReply> reply_;
  QTimer headTimer_;
  QTimer idleTimer_;
  QTimer totalTimer_;
  bool failed_ = false;
  HttpStreamError::Kind failKind_ = HttpStreamError::Kind::Network;
  QString failText_;
};

// Streams a GET of `url` into `file`; reports the bytes received (and the whole length, or -1).
// Answers the status; throws on a transport error or a time-out (15 s to the answer, 30 s
// between two pieces).
base::Task<int> streamUrlToFile(QNetworkAccessManager& nam, QString url, QString file,
                                std::function<void(qint64 received, qint64 total)> progress);

}  // namespace hz::net
