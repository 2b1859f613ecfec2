#include "net/http_transport.h"

#include "base/await.h"
#include "base/json.h"
#include "base/json_members.h"
#include "net/backend_config.h"
#include "net/one_shot_body.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace hz::net {

QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

namespace {

// What a reply with a body limit buffers before it is read.
constexpr qint64 kLimitedReadBuffer = 256 * 1024;

// The status, headers and body of a finished reply, or the network error it ended with.
HttpResponse answerOf(QNetworkReply* reply) {
  HttpResponse out;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    out.networkError = true;
    // The time limit aborts the transfer; nothing else here cancels a request.
    out.timedOut = reply->error() == QNetworkReply::TimeoutError || reply->error() == QNetworkReply::OperationCanceledError;
    out.errorText = reply->errorString();
    return out;
  }
  out.status = status.toInt();
  for (const auto& pair : reply->rawHeaderPairs()) out.headers.append(pair);
  out.body = reply->readAll();
  return out;
}

// A file name inside the quoted form-data parameter: quotes and line breaks would end it early.
QByteArray quotedParameter(const QString& value) {
  QByteArray out = value.toUtf8();
  out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
  return out;
}

}  // namespace

base::Task<HttpResponse> HttpTransport::upload(UploadRequest) {
  HttpResponse out;
  out.networkError = true;
  out.errorText = QStringLiteral("this transport cannot upload files");
  co_return out;
}

QString readableErrorText(const QByteArray& body, int maxChars) {
  // A readable error is short: what lies beyond the first 64 kB says nothing more.
  const QByteArray head = body.left(64 * 1024);
  QString text;
  if (const std::optional<base::Json> json = base::parseJson(head); json && json->is_object()) {
    const auto textOf = [](const base::Json& v) { return v.is_string() ? base::toQt(v.get<std::string>()) : QString(); };
    if (const base::Json* error = base::jsonMember(*json, "error")) {
      if (const base::Json* message = base::jsonMember(*error, "message")) text = textOf(*message);
      if (text.isEmpty()) text = textOf(*error);
    }
    for (const char* key : {"message", "msg", "detail"})
      if (text.isEmpty())
        if (const base::Json* v = base::jsonMember(*json, key)) text = textOf(*v);
  }
  if (text.isEmpty()) {
    text = QString::fromUtf8(head);
    static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b[^>]*>.*?(</\\1\\s*>|$)"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>?"));
    text.remove(hidden).replace(tag, QStringLiteral(" "));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" ")).replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'")).replace(QLatin1String("&amp;"), QLatin1String("&"));
  }
  // Control characters and runs of white space become single blanks.
  QString line;
  line.reserve(std::min<qsizetype>(text.size(), maxChars + 1));
  bool blank = false;
  for (const QChar c : text) {
    if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
      blank = !line.isEmpty();
      continue;
    }
    if (blank) line += QLatin1Char(' ');
    blank = false;
    line += c;
    if (line.size() > maxChars) break;
  }
  if (line.size() > maxChars) {
    line.truncate(maxChars);
    if (line.size() > 0 && line.back().isHighSurrogate()) line.chop(1);
    line += QChar(0x2026);
  }
  return line;
}

QtHttpTransport::QtHttpTransport() { nam_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

base::Task<HttpResponse> QtHttpTransport::send(HttpRequest request) {
  QNetworkRequest req(ensureHttps(request.url));
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setTransferTimeout(request.timeoutMs);
  for (const auto& [k, v] : request.headers) req.setRawHeader(k, v);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(sendRequest(nam_, req, request.method, request.body),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  QNetworkReply* r = reply.get();
  // Counted until the call ends or its caller's frame goes (which drops the reply).
  struct Counted {
    std::shared_ptr<int> n;
    explicit Counted(std::shared_ptr<int> count) : n(std::move(count)) { ++*n; }
    ~Counted() { --*n; }
  } counted(inFlight_);
  auto tooLarge = std::make_shared<bool>(false);
  auto status = std::make_shared<int>(0);
  // With a limit, the body is taken as it comes, and the reply buffers only a little more:
  // the connection stops reading at the limit instead of filling memory first.
  auto taken = std::make_shared<QByteArray>();
  if (request.maxBodyBytes > 0 || request.maxErrorBodyBytes > 0) {
    const qint64 answers = request.maxBodyBytes;
    const qint64 errors = request.maxErrorBodyBytes > 0 ? request.maxErrorBodyBytes : request.maxBodyBytes;
    // The limit of this answer: the error one once an error status has come.
    auto cut = [r, answers, errors, tooLarge, status](qint64 size) {
      const qint64 limit = *status >= 400 ? errors : answers;
      if (limit > 0 && size > limit && !*tooLarge) {
        *tooLarge = true;
        r->abort();
      }
    };
    r->setReadBufferSize(kLimitedReadBuffer);
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, cut, status] {
      *status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      cut(r->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [r, cut, taken, tooLarge] {
      if (*tooLarge) return;
      taken->append(r->readAll());
      cut(taken->size());
      if (*tooLarge) taken->clear();
    });
  }
  co_await base::nextSignal(r, &QNetworkReply::finished, [r]() { return r->isFinished(); });

  HttpResponse out;
  if (*tooLarge) {
    out.networkError = true;
    out.tooLarge = true;
    out.status = *status;
    out.errorText = QStringLiteral("the answer is larger than %1 bytes")
                        .arg(*status >= 400 && request.maxErrorBodyBytes > 0 ? request.maxErrorBodyBytes : request.maxBodyBytes);
    co_return out;
  }
  HttpResponse answer = answerOf(r);
  if (!taken->isEmpty()) answer.body.prepend(*taken);
  co_return answer;
}

base::Task<HttpResponse> QtHttpTransport::upload(UploadRequest request) {
  auto file = std::make_unique<QFile>(request.filePath);
  if (!file->open(QIODevice::ReadOnly)) {
    throw std::runtime_error(
        QStringLiteral("无法读取文件 %1: %2").arg(request.filePath, file->errorString()).toStdString());
  }
  // The form is streamed from the file once: a document never reaches the server twice.
  const QByteArray boundary = "hz_" + QUuid::createUuid().toByteArray(QUuid::Id128);
  const QByteArray head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                          quotedParameter(QString::fromUtf8(request.fieldName)) + "\"; filename=\"" +
                          quotedParameter(request.fileName) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  auto* body = new OneShotBody(head, file.get(), "\r\n--" + boundary + "--\r\n");
  file.release()->setParent(body);

  QNetworkRequest req(ensureHttps(request.url));
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setRawHeader("Content-Type", "multipart/form-data; boundary=\"" + boundary + "\"");
  for (const auto& [k, v] : request.headers) req.setRawHeader(k, v);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(sendOnce(nam_, req, "POST", body),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  QNetworkReply* r = reply.get();

  auto headMissed = std::make_shared<bool>(false);
  if (request.headTimeoutMs > 0) {
    // Only the wait for the head is limited: a slow body after it is the server working.
    auto* headTimer = new QTimer(r);
    headTimer->setSingleShot(true);
    QObject::connect(headTimer, &QTimer::timeout, r, [r, headMissed] {
      *headMissed = true;
      r->abort();
    });
    QObject::connect(r, &QNetworkReply::metaDataChanged, headTimer, [r, headTimer] {
      if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) headTimer->stop();
    });
    QObject::connect(r, &QNetworkReply::finished, headTimer, &QTimer::stop);
    headTimer->start(request.headTimeoutMs);
  }
  if (request.progress) {
    QObject::connect(r, &QNetworkReply::uploadProgress, r, [progress = request.progress](qint64 sent, qint64 total) {
      if (total > 0) progress(sent, total);
    });
  }
  co_await base::nextSignal(r, &QNetworkReply::finished, [r]() { return r->isFinished(); });

  HttpResponse out = answerOf(r);
  if (*headMissed) {
    out = HttpResponse();
    out.networkError = true;
    out.timedOut = true;
    out.errorText = QStringLiteral("no answer within %1 ms").arg(request.headTimeoutMs);
  }
  co_return out;
}

}  // namespace hz::net
