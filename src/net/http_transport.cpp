#include "net/http_transport.h"

#include "base/await.h"
#include "net/backend_config.h"
#include "net/one_shot_body.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <stdexcept>

namespace hz::net {

QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

namespace {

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

QtHttpTransport::QtHttpTransport() { nam_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

base::Task<HttpResponse> QtHttpTransport::send(HttpRequest request) {
  QNetworkRequest req(ensureHttps(request.url));
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setTransferTimeout(request.timeoutMs);
  for (const auto& [k, v] : request.headers) req.setRawHeader(k, v);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(sendRequest(nam_, req, request.method, request.body),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  QNetworkReply* r = reply.get();
  auto tooLarge = std::make_shared<bool>(false);
  if (request.maxBodyBytes > 0) {
    const qint64 limit = request.maxBodyBytes;
    auto cut = [r, limit, tooLarge](qint64 size) {
      if (size > limit && !*tooLarge) {
        *tooLarge = true;
        r->abort();
      }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r,
                     [r, cut] { cut(r->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [cut](qint64 received, qint64) { cut(received); });
  }
  co_await base::nextSignal(r, &QNetworkReply::finished, [r]() { return r->isFinished(); });

  HttpResponse out;
  if (*tooLarge) {
    out.networkError = true;
    out.errorText = QStringLiteral("the answer is larger than %1 bytes").arg(request.maxBodyBytes);
    co_return out;
  }
  co_return answerOf(r);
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
