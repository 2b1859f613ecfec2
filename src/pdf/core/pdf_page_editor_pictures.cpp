/*
 * An upload reads the whole picture into memory, posts it base64-encoded inside a JSON body and
 * returns the address from the reply. Each way it can fail ends in an empty result, exceptions
 * included, so callers have one case to handle and need no try block around the awaited task.
 */
#include "pdf/core/pdf_page_editor_pictures.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "net/backend_client.h"
#include "net/http_transport.h"

#include <QFile>
#include <QUrl>

namespace hz::pdf {

namespace {
const QString kPictureLog = QStringLiteral("[ValuablePdfEditor] ");
}

PdfPageEditorPictures::PdfPageEditorPictures(net::BackendClient& client, net::HttpTransport& http, QString apiBase)
    : client_(client), http_(http), apiBase_(std::move(apiBase)) {}

base::Task<std::optional<QString>> PdfPageEditorPictures::upload(QString path) {
  try {
    const auto& session = client_.currentSession();
    const QString userId = client_.currentUserId();
    // These checks come before the file is opened, so nothing is read when there is no session,
    // token, user id or server address.
    if (!session || session->accessToken.isEmpty() || userId.isEmpty() || apiBase_.isEmpty()) co_return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) co_return std::nullopt;
    base::Json body = base::Json::object();
    body["pdfKey"] = QString(QStringLiteral("users/") + userId + QStringLiteral("/valuable_pdf_images")).toStdString();
    // JSON cannot carry raw bytes, and base64 makes them a third larger: a 3 MB picture is sent as
    // about 4 MB.
    body["imageBase64"] = bytes.toBase64().toStdString();
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(apiBase_ + QStringLiteral("/api/pdf_annotation/upload_image"));
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    // The token is copied into the request before the coroutine suspends, so the session reference
    // isn't used after the wait.
    request.headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + session->accessToken.toUtf8()});
    request.body = base::dumpJson(body);
    request.timeoutMs = kUploadTimeoutMs;
    base::Task<net::HttpResponse> sending = http_.send(std::move(request));
    const net::HttpResponse response = co_await std::move(sending);
    if (response.networkError || response.status != 200) {
      base::logLine(kPictureLog + QStringLiteral("上传图片未完成，图片保留在本地 (%1)").arg(response.status));
      co_return std::nullopt;
    }
    const auto reply = base::parseJson(response.body);
    if (!reply || !reply->is_object()) co_return std::nullopt;
    QString url = base::jsonString(*reply, "url");
    if (url.isEmpty()) co_return std::nullopt;
    if (url.startsWith(QStringLiteral("http://"))) url = QStringLiteral("https://") + url.mid(7);
    co_return url;
  } catch (...) {
    base::logLine(kPictureLog + QStringLiteral("上传图片流程异常: ") + base::describeException(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace hz::pdf
