/*
 * Carries prompts and JSON bodies to the backend and turns its replies into text or exceptions.
 * callAi builds a chat request and hands it to postWithRetry, which checks consent again, sends
 * and repeats on network errors; postSignedJson takes the same path with a single attempt.
 * fixJsonFormat sends its own request to the repair route and falls back to callAi. The methods
 * share only deps_, which they read and do not change; consent and session are asked through its
 * callbacks during a call, so a change between calls takes effect.
 */
#include "ai/core/ai_gateway.h"

#include "ai/core/ai_models.h"
#include "ai/core/json_repair.h"
#include "base/await.h"
#include "base/json.h"
#include "base/log.h"

namespace hz::ai {

namespace {

// Replaces the value of the first header with this name, ignoring case, and appends only when
// there is none, so "connection" from the caller does not end up beside a second "Connection".
void setHeader(net::HeaderList& headers, const QByteArray& name, const QByteArray& value) {
  for (auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
      h.second = value;
      return;
    }
  headers.append({name, value});
}

bool hasHeader(const net::HeaderList& headers, const QByteArray& name) {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

QString MedicalAiParserService::mindmapModel() const {
  return deps_.models ? deps_.models->mindmapModel() : QStringLiteral("qwen-plus");
}

base::Task<QString> MedicalAiParserService::callAi(QString prompt, std::optional<QString> systemPrompt,
                                                   AiCallOptions options) {
  // Starts at true, unlike the other gates: a callback that throws here is let through, and
  // postWithRetry asks again without catching, so a second failure still stops the call before
  // sending. A missing callback counts as no consent.
  bool allowed = true;
  try {
    allowed = deps_.consentAllowed ? deps_.consentAllowed() : false;
  } catch (...) {
    // The second gate decides.
  }
  if (!allowed) throw std::runtime_error(consentMissingText().toStdString());
  // An empty model name is treated like none, so the request does not go out with an empty
  // `model`.
  const QString model = options.model && !options.model->isEmpty() ? *options.model : mindmapModel();
  const QString logModel = options.model ? *options.model : mindmapModel();
  QString error;
  try {
    base::Json body = base::Json::object();
    body["model"] = base::toStd(model);
    body["messages"] = base::Json::array(
        {base::Json{{"role", "system"}, {"content", base::toStd(systemPrompt.value_or(defaultSystemPrompt()))}},
         base::Json{{"role", "user"}, {"content", base::toStd(prompt)}}});
    body["temperature"] = options.temperature;
    // The limit and the JSON mode are added only on request; otherwise the keys are absent and the
    // choice stays with the backend.
    if (options.maxTokens) body["max_tokens"] = *options.maxTokens;
    if (options.jsonMode) body["response_format"] = base::Json{{"type", "json_object"}};
    const std::optional<net::HeaderList> headers = deps_.jsonHeaders ? deps_.jsonHeaders() : std::nullopt;
    // Thrown inside the try, so a missing session is logged like a failed call before it reaches
    // the caller.
    if (!headers) throw std::logic_error(notSignedInText().toStdString());
    const net::HttpResponse response = co_await postWithRetry(QStringLiteral("/api/llm/chat"), base::dumpJson(body),
                                                              *headers, deps_.limits.llmAttempts,
                                                              deps_.limits.llmTimeoutMs);
    if (response.status == 200) {
      const auto json = base::parseJson(response.body);
      if (!json) throw std::runtime_error("模型回复不是 JSON");
      const base::Json& content = json->at("choices").at(0).at("message").at("content");
      // A null content is an empty reply, not an error; content of another non-text type throws.
      if (content.is_null()) co_return QString();
      if (!content.is_string()) throw std::runtime_error("模型回复的 content 不是文本");
      co_return base::toQt(content.get<std::string>());
    }
    base::logLine(QStringLiteral("模型调用失败 model=%1 status=%2 - %3")
                      .arg(model)
                      .arg(response.status)
                      .arg(QString::fromUtf8(response.body)));
    // Gets its own exception type so callers can tell an exhausted quota from other failures. The
    // fixed notice stays when the body is not a JSON object or its `error` is missing or null.
    if (response.status == 429) {
      QString notice = AiQuotaException::fixedNotice();
      const auto json = base::parseJson(response.body);
      if (json && json->is_object() && json->contains("error") && !(*json)["error"].is_null())
        notice = base::jsonValueText((*json)["error"]);
      throw AiQuotaException(notice);
    }
    // Other statuses end here after one request: postWithRetry returns a 500 as an answer and does
    // not repeat it.
    throw std::runtime_error("AI 解析失败");
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error in callDeepSeek (model=%1): %2").arg(logModel, describe(e)));
    // A bare throw keeps the original type, so an AiQuotaException is still one for the caller.
    throw;
  }
}

base::Task<net::HttpResponse> MedicalAiParserService::postWithRetry(QString path, QByteArray body,
                                                                    net::HeaderList headers, int attempts,
                                                                    int timeoutMs, bool retryTimeouts) {
  // Read outside a try on purpose of control flow: an exception from the callback leaves this
  // method and nothing is sent.
  const bool allowed = deps_.consentAllowed ? deps_.consentAllowed() : false;
  if (!allowed) throw AiPrivacyNotAllowedException();
  if (!deps_.transport) throw std::runtime_error("没有可用的网络连接");
  for (int n = 1;; ++n) {
    // The request is rebuilt for each attempt. When the caller gave no Authorization header, the
    // token is read again too, so a retry uses the one valid at that moment.
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url(path));
    request.headers = headers;
    setHeader(request.headers, "Connection", "close");
    if (!hasHeader(request.headers, "Authorization")) {
      const std::optional<QString> token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
      if (token && !token->isEmpty()) request.headers.append({"Authorization", "Bearer " + token->toUtf8()});
    }
    request.body = body;
    request.timeoutMs = timeoutMs;
    const net::HttpResponse response = co_await deps_.transport->send(request);
    if (!response.networkError) co_return response;
    const QString error = response.timedOut ? QStringLiteral("请求超时 (%1 ms)").arg(timeoutMs) : response.errorText;
    // The first attempt is made whatever `attempts` says. With 2 attempts and a pause of 2000 ms,
    // the first failure waits 2 s and the second throws; with 3, the waits are 2 s and 4 s.
    if (n >= attempts || (response.timedOut && !retryTimeouts)) throw std::runtime_error(error.toStdString());
    base::logLine(QStringLiteral("网络请求失败 (%1)，正在进行第 %2 次重试...").arg(error).arg(n));
    // Widened before multiplying so that a long pause times the attempt number is not computed in
    // int.
    co_await base::sleepFor(std::chrono::milliseconds(static_cast<qint64>(n) * deps_.limits.retryPauseMs));
  }
}

// A consent read that throws becomes false here, so a caller can ask without handling an
// exception; the posting methods let it through.
bool MedicalAiParserService::aiUploadAllowed() const {
  try {
    return deps_.consentAllowed ? deps_.consentAllowed() : false;
  } catch (...) {
    return false;
  }
}

// The session is checked before consent, so a signed-out user without consent gets the sign-in
// text.
base::Task<net::HttpResponse> MedicalAiParserService::postSignedJson(QString path, QByteArray body, int timeoutMs) {
  const std::optional<net::HeaderList> headers = deps_.jsonHeaders ? deps_.jsonHeaders() : std::nullopt;
  if (!headers) throw std::logic_error(notSignedInText().toStdString());
  co_return co_await postWithRetry(std::move(path), std::move(body), *headers, 1, timeoutMs, false);
}

base::Task<QString> MedicalAiParserService::fixJsonFormat(QString broken) {
  // The broken text is model output about the user's content: it leaves only with consent.
  const bool allowed = deps_.consentAllowed ? deps_.consentAllowed() : false;
  // Stands before the try, so a refusal reaches the caller and does not fall through to the model
  // prompt below.
  if (!allowed) throw AiPrivacyNotAllowedException();
  base::logLine(QStringLiteral("→ JSON 损坏，调用 /api/fix_json_cloud_patch 修复"));
  try {
    net::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url(QStringLiteral("/api/fix_json_cloud_patch")));
    const std::optional<net::HeaderList> headers = deps_.jsonHeaders ? deps_.jsonHeaders() : std::nullopt;
    request.headers = headers ? *headers : net::HeaderList{{"Content-Type", "application/json"}};
    request.body = base::dumpJson(base::Json{{"brokenJson", base::toStd(broken)}});
    // Sent directly and once, without postWithRetry: a failure moves on to the model instead of
    // repeating this route.
    request.timeoutMs = deps_.limits.repairTimeoutMs;
    if (!deps_.transport) throw std::runtime_error("没有可用的网络连接");
    const net::HttpResponse response = co_await deps_.transport->send(request);
    if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
    const auto json = response.status == 200 ? base::parseJson(response.body) : std::nullopt;
    const bool hasResult = json && json->is_object() && json->contains("result") && !(*json)["result"].is_null();
    // Three outcomes follow. A result that parses is returned; a text result that does not parse
    // gives back the input and skips the model; no result, or one that is not text, goes on to the
    // model.
    if (hasResult) {
      const base::Json& result = (*json)["result"];
      if (!result.is_string()) throw std::runtime_error("result 不是文本");
      const QString repaired = base::toQt(result.get<std::string>());
      if (base::parseJson(repaired)) {
        base::logLine(QStringLiteral("✓ 云端 JSON 修复成功"));
        co_return repaired;
      }
      base::logLine(QStringLiteral("✗ 云端返回的 JSON 仍然无法解析，放弃这条修复路径"));
      co_return broken;
    }
    base::logLine(QStringLiteral("Cloud JSON fix returned non-200 or no result: %1 - %2")
                      .arg(response.status)
                      .arg(QString::fromUtf8(response.body)));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("❌ 云端 JSON 修复失败: ") + describe(e));
  }
  // Placed after the handler because a coroutine cannot co_await inside a catch block.
  const QString prompt =
      QStringLiteral("请修复以下损坏的JSON字符串。它可能被截断，或者存在未闭合的括号、缺少引号、或者包含非法的字符。\n"
                     "请仔细检查并修复它，使其成为一个完全合法的JSON对象。\n【重要限制】：\n"
                     "1. 你的返回内容必须且仅仅是一个合法的JSON字符串。\n2. 不要包含任何多余的解释、前言、后记。\n"
                     "3. 请不要使用Markdown代码块(```json ... ```)，直接输出JSON本身。\n\n【损坏的JSON】：\n") +
      broken + QStringLiteral("\n");
  AiCallOptions options;
  // Low temperature, since the text is to be restored and not rewritten. The model's answer is
  // returned unparsed; parseWithRepair does the checking.
  options.temperature = 0.1;
  co_return co_await callAi(prompt, QStringLiteral("你是一个专业的JSON修复助手。你只输出合法的JSON格式文本。"), options);
}

}  // namespace hz::ai
