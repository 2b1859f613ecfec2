#pragma once

#include "base/task.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace hz::net {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HeaderList headers;
  QByteArray body;
  int timeoutMs = 20000;
  // A larger answer is cut off and reported as a network error; 0: no limit.
  qint64 maxBodyBytes = 0;
  // The same for an answer with an error status (400 and above); 0: as maxBodyBytes.
  qint64 maxErrorBodyBytes = 0;
};

struct HttpResponse {
  int status = 0;  // 0 when no answer came (see networkError)
  HeaderList headers;
  QByteArray body;
  bool networkError = false;  // the request did not reach the server or timed out
  bool timedOut = false;      // no answer within the request's time limit
  bool tooLarge = false;      // cut off at the request's limit (`status` kept when it came)
  QString errorText;
  // The first header of that name, compared case-insensitively.
  QByteArray header(const QByteArray& name) const;
};

// What an error answer says, in one short line for a message: the error text of a JSON body
// ("error.message", "error", "message", "msg" or "detail"), else the body's text with any
// markup taken out; white space joined, cut to `maxChars` characters; empty for an empty body.
QString readableErrorText(const QByteArray& body, int maxChars = 120);

// A multipart/form-data POST of one file, streamed from disk.
struct UploadRequest {
  QUrl url;
  HeaderList headers;
  QByteArray fieldName = "file";
  // The name the server sees; the file itself is read from `filePath`.
  QString fileName;
  QString filePath;
  // Until the status line and headers arrive; reading the body has no limit. 0: none.
  int headTimeoutMs = 0;
  // Bytes of the body handed to the connection so far, of the whole body.
  std::function<void(qint64 sent, qint64 total)> progress;
};

// Sends one HTTP request; swapped for a fake in tests.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual base::Task<HttpResponse> send(HttpRequest request) = 0;
  // Throws when the file cannot be read; the default answers a network error.
  virtual base::Task<HttpResponse> upload(UploadRequest request);
  // The client that streamed replies are read through (see HttpStream); none when this
  // transport cannot stream.
  virtual QNetworkAccessManager* streamManager() { return nullptr; }
};

// The engine's HTTP client: one QNetworkAccessManager, a time limit per request, no
// automatic redirects, and plain http only to loopback hosts.
class QtHttpTransport : public HttpTransport {
 public:
  QtHttpTransport();
  base::Task<HttpResponse> send(HttpRequest request) override;
  base::Task<HttpResponse> upload(UploadRequest request) override;
  QNetworkAccessManager* streamManager() override { return &nam_; }
  QNetworkAccessManager& manager() { return nam_; }
  // Requests sent and neither answered nor dropped yet: a caller that went drops its own,
  // and no answer can reach it after that.
  int callsInFlight() const { return *inFlight_; }

 private:
  QNetworkAccessManager nam_;
  std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

}  // namespace hz::net
