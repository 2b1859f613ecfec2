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
  co_await base::nextSignal(r, &QNetworkReply::finished, [r]() { return r->isFinished(); });

  HttpResponse out;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    out.networkError = true;
    // The time limit aborts the transfer; nothing else here cancels a request.
    out.timedOut = reply->error() == QNetworkReply::TimeoutError || reply->error() == QNetworkReply::OperationCanceledError;
    out.errorText = reply->errorString();
    co_return out;
  }
  out.status = status.toInt();
  for (const auto& pair : reply->rawHeaderPairs()) out.headers.append(pair);
  out.body = reply->readAll();
  co_return out;
}

}  // namespace hz::net
