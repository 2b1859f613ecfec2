/*
 * Runs one HTTP request and hands its body out piece by piece to coroutines. Network signals and
 * three timers all end in changed(), and the waiting methods check the state again after each such
 * signal. A failure is recorded once by fail() and thrown by whichever method looks next. Callers
 * wait for the head, read the status, then take chunks until an empty one. streamUrlToFile()
 * follows this order to save a body to disk.
 */
#include "net/http_stream.h"

#include "base/await.h"
#include "net/backend_config.h"
#include "net/one_shot_body.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace hz::net {

HttpStream::HttpStream(QNetworkAccessManager& nam, const QUrl& url, const HeaderList& headers, Limits limits,
                       const QByteArray& method, const QByteArray& body)
    : url_(url), limits_(limits) {
  QNetworkRequest req(ensureHttps(url));
  // Redirects are not followed, so a 302 reaches the caller as its status.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [k, v] : headers) req.setRawHeader(k, v);
  // The body argument is not used for GET.
  reply_ = method == "GET" ? nam.get(req) : sendRequest(nam, req, method, body);
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
    headTimer_.stop();
    if (limits_.idleMs > 0) idleTimer_.start();
    Q_EMIT changed();
  });
  // Each arrival restarts the idle timer, so it limits the gap between pieces and not the whole
  // transfer.
  connect(reply_, &QNetworkReply::readyRead, this, [this] {
    headTimer_.stop();
    if (limits_.idleMs > 0) idleTimer_.start();
    Q_EMIT changed();
  });
  connect(reply_, &QNetworkReply::finished, this, [this] {
    headTimer_.stop();
    idleTimer_.stop();
    totalTimer_.stop();
    Q_EMIT changed();
  });
  for (QTimer* t : {&headTimer_, &idleTimer_, &totalTimer_}) t->setSingleShot(true);
  const auto timeout = [this] { fail(HttpStreamError::Kind::Timeout, QStringLiteral("request timed out: ") + url_.toString()); };
  connect(&headTimer_, &QTimer::timeout, this, timeout);
  connect(&idleTimer_, &QTimer::timeout, this, timeout);
  connect(&totalTimer_, &QTimer::timeout, this, timeout);
  // Only the interval is set here; the timer starts once the head or data arrives, and until then
  // the head and total limits apply.
  idleTimer_.setInterval(limits_.idleMs);
  if (limits_.headMs > 0) headTimer_.start(limits_.headMs);
  if (limits_.totalMs > 0) totalTimer_.start(limits_.totalMs);
}

HttpStream::~HttpStream() {
  if (reply_) {
    // abort() emits finished at once, so the reply is disconnected first to keep its handlers from
    // running on an object being destroyed.
    reply_->disconnect(this);
    if (!failed_ && !reply_->isFinished()) reply_->abort();
    reply_->deleteLater();
  }
}

// The first failure wins; later ones are ignored. State is stored before changed() is emitted,
// because a resumed waiter checks it right away. The reply is disconnected before the abort so
// that its own finished signal does not wake waiters early.
void HttpStream::fail(HttpStreamError::Kind kind, const QString& text) {
  if (failed_) return;
  failed_ = true;
  failKind_ = kind;
  failText_ = text;
  headTimer_.stop();
  idleTimer_.stop();
  totalTimer_.stop();
  if (reply_) {
    reply_->disconnect(this);
    if (!reply_->isFinished()) reply_->abort();
  }
  Q_EMIT changed();
}

void HttpStream::abort() { fail(HttpStreamError::Kind::Aborted, QStringLiteral("request aborted")); }

void HttpStream::throwIfFailed() const {
  if (failed_) throw HttpStreamError(failKind_, failText_);
}

// A finished reply counts as known even without a status, so waitForHead() cannot wait forever on
// a connection that failed early.
bool HttpStream::headKnown() const {
  return !reply_ || reply_->isFinished() || reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

base::Task<> HttpStream::waitForHead() {
  while (!failed_ && !headKnown()) co_await base::nextSignal(this, &HttpStream::changed);
  throwIfFailed();
  // Status 0 means no HTTP answer came at all. An answer such as 404 is not a failure here; the
  // caller judges it.
  if (status() == 0) {
    throw HttpStreamError(HttpStreamError::Kind::Network,
                          reply_ ? reply_->errorString() : QStringLiteral("request ended without an answer"));
  }
}

int HttpStream::status() const {
  return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QByteArray HttpStream::header(const QByteArray& name) const { return reply_ ? reply_->rawHeader(name) : QByteArray(); }

// Answers -1 for a missing, malformed or negative length.
qint64 HttpStream::contentLength() const {
  if (!reply_ || !reply_->hasRawHeader("Content-Length")) return -1;
  bool ok = false;
  const qint64 n = reply_->rawHeader("Content-Length").trimmed().toLongLong(&ok);
  return ok && n >= 0 ? n : -1;
}

base::Task<QByteArray> HttpStream::nextChunk() {
  for (;;) {
    throwIfFailed();
    if (!reply_) co_return QByteArray();
    // Buffered bytes are checked before the end of the reply, so the tail is not lost: 300000
    // bytes left in a finished reply come out over several calls of at most 262144, and only then
    // does the empty chunk follow. After a recorded failure, buffered bytes are no longer handed
    // out.
    if (reply_->bytesAvailable() > 0) co_return reply_->read(256 * 1024);
    // A connection that broke off ends the body here; its length tells whether it is whole.
    if (reply_->isFinished()) co_return QByteArray();
    co_await base::nextSignal(this, &HttpStream::changed);
  }
}

base::Task<QByteArray> HttpStream::readAll(qint64 maxBytes) {
  QByteArray out;
  for (;;) {
    QByteArray piece = co_await nextChunk();
    if (piece.isEmpty()) co_return out;
    // Checked before appending, so a body of exactly maxBytes passes: with a limit of 10, 8 bytes
    // held and 3 new ones throw. abort() marks the stream as Aborted for later reads, while this
    // caller gets the Network error.
    if (out.size() + piece.size() > maxBytes) {
      abort();
      throw HttpStreamError(HttpStreamError::Kind::Network, QStringLiteral("response too large: ") + url_.toString());
    }
    out += piece;
  }
}

base::Task<int> streamUrlToFile(QNetworkAccessManager& nam, QString url, QString file,
                                std::function<void(qint64 received, qint64 total)> progress) {
  auto stream = std::make_unique<HttpStream>(nam, QUrl(url), HeaderList{}, HttpStream::Limits{15000, 30000, 0});
  co_await stream->waitForHead();
  const int status = stream->status();
  // Leaves before the file is opened, so an existing file survives an error answer. Destroying the
  // stream then cancels the rest of the body.
  if (status < 200 || status >= 300) co_return status;
  const qint64 total = stream->contentLength();
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error(out.errorString().toStdString());
  qint64 received = 0;
  for (;;) {
    const QByteArray chunk = co_await stream->nextChunk();
    if (chunk.isEmpty()) break;
    if (out.write(chunk) != chunk.size()) throw std::runtime_error(out.errorString().toStdString());
    received += chunk.size();
    // The total is -1 when the length is unknown. A broken connection also ends the loop, so the
    // returned status alone does not prove the file whole; the last received count has to be
    // compared with the total.
    if (progress) progress(received, total);
  }
  // QFile buffers writes, so a full disk may show only at this point.
  if (!out.flush()) throw std::runtime_error(out.errorString().toStdString());
  co_return status;
}

}  // namespace hz::net


#include "moc_http_stream.cpp"
