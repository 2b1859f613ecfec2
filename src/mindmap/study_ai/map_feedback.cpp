/*
 * Turns a user's verdict on a generated map into a JSON body, posts it and words the result for
 * the user. mapFeedbackBody() is separate from sendMapFeedback(), which sends whatever body it is
 * given. The outcome comes back as a bool that discardedPreviewMessage() can take directly.
 */
#include "mindmap/study_ai/map_feedback.h"

#include "base/json.h"
#include "base/log.h"
#include "net/http_transport.h"

#include <QUrl>

namespace hz::mindmap {

// The feedback sheet finds a chip's reason by its index here, so the list must stay the same while
// the program runs.
const QStringList& mapFeedbackReasons() {
  static const QStringList reasons{
      QStringLiteral("医学事实或定义不准确"),       QStringLiteral("层级逻辑混乱，分支归属错误"),
      QStringLiteral("核心考点遗漏，关键内容不全"), QStringLiteral("内容过于冗长，缺乏精炼概括"),
      QStringLiteral("内容过于简略，缺少关键细节"), QStringLiteral("格式排版不佳，结构不够美观"),
  };
  return reasons;
}

base::Json mapFeedbackBody(const MapFeedback& f) {
  base::Json reasons = base::Json::array();
  for (const QString& r : f.reasons) reasons.push_back(base::toStd(r));
  base::Json content = base::Json::object();
  content["reasons"] = std::move(reasons);
  content["comment"] = base::toStd(f.comment.trimmed());
  base::Json body = base::Json::object();
  body["user_id"] = base::toStd(f.userId);
  body["user_uid"] = base::toStd(f.userId);
  body["user_email"] = base::toStd(f.userEmail);
  body["module"] = "思维导图 · AI 生成导图";
  body["item_title"] = base::toStd(f.mapTitle);
  body["issue_type"] = "ai_map_quality";
  // Dumped to text, so the reasons and comment arrive as a JSON string inside the body and need a
  // second parse.
  body["content"] = content.dump();
  body["platform"] = "linux";
  body["client_version"] = base::toStd(f.clientVersion);
  body["created_at"] = base::toStd(f.createdAt);
  return body;
}

// The URL and body are taken by value because the coroutine outlives the call expression; the
// transport is a reference and must live until the task ends.
base::Task<bool> sendMapFeedback(net::HttpTransport& transport, QString baseUrl, base::Json body) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = QUrl(baseUrl + QStringLiteral("/api/feedback"));
  request.headers = {{"Content-Type", "application/json"}};
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = 8000;
  const net::HttpResponse response = co_await transport.send(std::move(request));
  // Any status but 200 leaves the reply empty, and a 200 whose body is not a JSON object with "ok"
  // true also counts as undelivered.
  const std::optional<base::Json> reply = response.status == 200 ? base::parseJson(response.body) : std::nullopt;
  const bool ok = reply && reply->is_object() && reply->value("ok", false) == true;
  if (!ok) base::logLine(QStringLiteral("[MapFeedback] 反馈未送达: status=%1").arg(response.status));
  co_return ok;
}

QString discardedPreviewMessage(bool feedbackSent) {
  return (feedbackSent ? QStringLiteral("已收到您的反馈。") : QStringLiteral("反馈未能送达，请稍后在帮助与反馈中重试。")) +
         QStringLiteral("本次修改未保存，AI 生成的导图仍保留在笔记中");
}

}  // namespace hz::mindmap
