#include "net/http_transport.h"

#include "base/await.h"
#include "net/backend_config.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace hz::net {

QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

QtHttpTransport::QtHttpTransport() { nam_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

base::Task<HttpResponse> QtHttpTransport::send(HttpRequest request) {
  QNetworkRequest req(ensureHttps(request.url));
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setTransferTimeout(request.timeoutMs);
  for (const auto& [k, v] : request.headers) req.setRawHeader(k, v);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE")
          ? nam_.sendCustomRequest(req, request.method)
          : nam_.sendCustomRequest(req, request.method, request.body),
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
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    out.networkError = true;
    out.errorText = reply->errorString();
    co_return out;
  }
  out.status = status.toInt();
  for (const auto& pair : reply->rawHeaderPairs()) out.headers.append(pair);
  out.body = reply->readAll();
  co_return out;
}

}  // namespace hz::net
