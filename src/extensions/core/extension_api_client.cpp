/*
 * Builds one JSON request from an extension item and a remark, posts it to the feedback route and
 * reduces the outcome to true or false.
 */
#include "extensions/core/extension_api_client.h"

#include "base/log.h"
#include "net/http_transport.h"

namespace hz::extensions {

// The transport is held by reference and must outlive the client and its running requests. The
// clock and the token source may be empty.
ExtensionApiClient::ExtensionApiClient(net::HttpTransport& transport, QString baseUrl,
                                       std::function<std::optional<QString>()> accessToken, std::function<QDateTime()> now)
    : transport_(transport), baseUrl_(std::move(baseUrl)), accessToken_(std::move(accessToken)), now_(std::move(now)) {}

base::Task<bool> ExtensionApiClient::submitFeedbackForReview(QString userEmail, ExtensionItem item, QString remark) {
  const QDateTime at = now_ ? now_() : QDateTime::currentDateTime();
  const base::Json content{{"remark", base::toStd(remark)}, {"contentPayload", item.toJson()}};
  base::Json body = base::Json::object();
  body["user_email"] = base::toStd(userEmail);
  body["module"] = "扩展收编";
  body["item_title"] = base::toStd(item.name + QStringLiteral(" (") + item.id + QStringLiteral(")"));
  body["issue_type"] = base::toStd(categoryName(item.category));
  // The remark and the item are serialised first and sent as a string, so the receiver parses
  // "content" a second time to reach them.
  body["content"] = base::dumpJson(content).toStdString();
  body["created_at"] = base::toStd(at.toString(Qt::ISODateWithMs));
  net::HttpRequest r;
  r.method = "POST";
  r.url = QUrl(baseUrl_ + QStringLiteral("/api/feedback"));
  r.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  // The token is asked for at each call, so a sign-in or sign-out counts from the next request. An
  // empty token is treated as none, and no header is sent.
  if (const std::optional<QString> token = accessToken_ ? accessToken_() : std::nullopt; token && !token->isEmpty())
    r.headers.append({"Authorization", "Bearer " + token->toUtf8()});
  r.body = base::dumpJson(body);
  r.timeoutMs = kTimeoutMs;
  net::HttpResponse res;  // in the frame's scope, as GCC 12 needs
  try {
    auto sending = transport_.send(std::move(r));
    res = co_await sending;
    if (res.networkError) {
      base::logLine(QStringLiteral("[ExtensionApiClient] 提交收编失败: ") + res.errorText);
      co_return false;
    }
    // Another status gives false without a log line; only transport errors and exceptions are
    // logged.
    co_return res.status == 200 || res.status == 201;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[ExtensionApiClient] 提交收编失败: ") + QString::fromUtf8(e.what()));
    co_return false;
  }
}

}  // namespace hz::extensions
