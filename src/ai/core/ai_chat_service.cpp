/*
 * Runs one question to the assistant from consent check to answer object. sendMessage settles
 * consent first, then the access token, then posts the body built by requestBody and reshapes the
 * reply into a fixed set of keys. Either check can end the turn early with a notice in `content`,
 * before any request is built. Problems in the exchange also become `content`, so the caller shows
 * one kind of result.
 */
#include "ai/core/ai_chat_service.h"

#include "base/json.h"
#include "base/json_depth.h"

#include <exception>

namespace hz::ai {

base::Json AiService::requestBody(const base::Json& messages, const QString& modelId, bool useKnowledgeBase,
                                  const QString& userId, const Options& options) {
  base::Json body = base::Json::object();
  body["messages"] = messages;
  body["modelId"] = base::toStd(modelId);
  body["searchMode"] = useKnowledgeBase ? "knowledge_base" : "web_search";
  body["user_id"] = base::toStd(userId);
  // A subject and the all-subjects flag exclude each other: with isAllSubjects set, a given
  // subject is dropped and only is_all_subjects is sent.
  if (options.subject && !options.subject->isEmpty() && !options.isAllSubjects)
    body["subject"] = base::toStd(*options.subject);
  if (options.isAllSubjects) body["is_all_subjects"] = true;
  if (options.notebookId) body["notebook_id"] = base::toStd(*options.notebookId);
  // An absent list leaves the key out, while a present but empty list is sent as an empty array.
  if (options.selectedSourceTitles) {
    base::Json titles = base::Json::array();
    for (const QString& t : *options.selectedSourceTitles) titles.push_back(base::toStd(t));
    body["selected_source_titles"] = titles;
  }
  return body;
}

base::Task<base::Json> AiService::sendMessage(ConsentAsker askConsent, base::Json messages, QString modelId,
                                              bool useKnowledgeBase, Options options) {
  // Starts at false, so a missing callback or one that throws counts as no consent and leads to
  // the question below.
  bool allowed = false;
  try {
    allowed = deps_.consentAllowed && deps_.consentAllowed();
  } catch (...) {
  }
  if (!allowed) {
    if (!askConsent)
      co_return base::Json{{"content", base::toStd(goneConsentText())}, {"error", "ai_not_authorized"}};
    if (!co_await askConsent(QStringLiteral("使用芮可 AI 智能问答")))
      co_return base::Json{{"content", base::toStd(refusedConsentText())}, {"error", "ai_not_authorized"}};
  }
  QString failure;
  try {
    const std::optional<QString> token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
    if (!token || token->isEmpty()) co_return base::Json{{"content", base::toStd(notSignedInText())}};
    if (!deps_.transport) throw std::runtime_error("没有可用的网络连接");
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(deps_.baseUrl + QStringLiteral("/api/ai_chat"));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
    request.body = base::dumpJson(requestBody(messages, modelId, useKnowledgeBase, deps_.userId ? deps_.userId() : QString(), options));
    // The answer may take minutes; the request has no time limit of its own.
    request.timeoutMs = 0;
    const net::HttpResponse response = co_await deps_.transport->send(request);
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
    // Carries no `error` key; only the two consent answers have one.
    if (response.status != 200)
      co_return base::Json{{"content", base::toStd(QStringLiteral("服务器通信失败: 状态码 %1").arg(response.status))}};
    base::JsonFault fault;
    std::optional<base::Json> read =
        base::parseJsonReporting(std::string_view(response.body.constData(), static_cast<size_t>(response.body.size())), &fault);
    if (!read) throw std::runtime_error(fault.what);
    const base::Json json = std::move(*read);
    // Valid JSON that is not an object, such as a bare array, is shown as the raw body text.
    if (!json.is_object()) co_return base::Json{{"content", response.body.toStdString()}};
    // Missing or null gives the fallback, text is taken as it is, and other values become their
    // JSON text: 42 gives "42". The contains() test has to come first because json is const and []
    // cannot add the key.
    auto textOf = [&json](const char* key, const std::string& fallback) -> std::string {
      if (!json.contains(key) || json[key].is_null()) return fallback;
      return json[key].is_string() ? json[key].get<std::string>() : json[key].dump();
    };
    base::Json out = base::Json::object();
    out["content"] = textOf("content", "");
    out["reasoning_content"] = textOf("reasoning_content", "");
    out["subject"] = textOf("subject", "智能问答");
    out["sources"] = json.contains("sources") && !json["sources"].is_null() ? json["sources"] : base::Json::array();
    out["model_id"] = json.contains("model_id") && !json["model_id"].is_null() ? json["model_id"] : base::Json(base::toStd(modelId));
    co_return out;
  } catch (const std::exception& e) {
    // A missing transport, a network error and a body that does not parse all arrive here and
    // share the final answer's prefix.
    failure = QString::fromUtf8(e.what());
  }
  co_return base::Json{{"content", base::toStd(QStringLiteral("网络链接异常: ") + failure)}};
}

}  // namespace hz::ai
