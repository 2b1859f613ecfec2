/*
 * Lists, loads, saves and deletes conversations through the backend's /api/chat_session endpoints.
 * Each public request goes through send(), which adds the session headers and turns a missing
 * token, a missing transport or a network error into an exception. The callers catch it, log it
 * and return their empty result. Replies that carry data pass through decodeBody() before they are
 * parsed. HTTP status codes are judged by each caller, not by send().
 */
#include "ai/core/chat_history_service.h"

#include "base/json.h"
#include "base/log.h"

#include <QStringDecoder>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace hz::ai {

namespace {

// For example, the id "a&b" becomes session_id=a%26b. StrictMode takes the query as already
// encoded.
QUrl withSession(const QString& base, const QString& path, const QString& sessionId) {
  QUrl url(base + path);
  // Percent-encoded as a whole: an id holding "&" or "#" stays one value.
  url.setQuery(QStringLiteral("session_id=") + QString::fromLatin1(QUrl::toPercentEncoding(sessionId)), QUrl::StrictMode);
  return url;
}

// Separates absent from wrong: a missing or null member gives none, while a member of another type
// throws and so fails the whole list being parsed.
std::optional<QString> optionalText(const base::Json& entry, const char* key) {
  if (!entry.contains(key) || entry[key].is_null()) return std::nullopt;
  if (!entry[key].is_string()) throw std::runtime_error(std::string(key) + " 类型错误");
  return base::toQt(entry[key].get<std::string>());
}

}  // namespace

// Seconds and fraction come from one clock reading, so they cannot disagree when a second rolls
// over.
QString ChatHistoryService::localTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  const int us = static_cast<int>(micros % 1000000);
  // Zero padding keeps the places right: 12345 microseconds give ".012" and then "345", while
  // 12000 give just ".012".
  QString out = QString::fromLatin1(buf) + QStringLiteral(".%1").arg(us / 1000, 3, 10, QLatin1Char('0'));
  if (us % 1000) out += QStringLiteral("%1").arg(us % 1000, 3, 10, QLatin1Char('0'));
  return out;
}

// Works on the lower-cased header, so "text/plain; charset=\"GBK\"" yields gbk. A charset the
// decoder does not know throws, which the callers treat as a failed request.
QString ChatHistoryService::decodeBody(const net::HttpResponse& response) {
  const QByteArray type = response.header("Content-Type").toLower();
  QByteArray charset;
  const qsizetype at = type.indexOf("charset=");
  if (at >= 0) {
    charset = type.mid(at + 8).trimmed();
    const qsizetype end = charset.indexOf(';');
    if (end >= 0) charset.truncate(end);
    charset.replace("\"", "");
  } else {
    // ISO-8859-1 maps every byte to a character, so a reply of unstated encoding still gives text
    // that can be logged.
    charset = type.startsWith("application/json") ? QByteArray("utf-8") : QByteArray("iso-8859-1");
  }
  QStringDecoder decoder(charset.constData());
  if (!decoder.isValid()) throw std::runtime_error("未知的字符集 " + charset.toStdString());
  return decoder.decode(response.body);
}

// All or nothing: one malformed entry throws and no partial list is returned. Missing or null
// members get defaults, except that subject and isAllSubjects stay unset, which keeps "not stated"
// apart from false.
std::vector<ChatSession> ChatHistoryService::parseList(const QString& body) {
  const auto json = base::parseJson(body);
  if (!json || !json->is_array()) throw std::runtime_error("会话列表不是 JSON 数组");
  std::vector<ChatSession> out;
  for (const base::Json& e : *json) {
    if (!e.is_object()) throw std::runtime_error("会话列表的条目不是对象");
    ChatSession s;
    s.sessionId = optionalText(e, "session_id").value_or(QString());
    s.title = optionalText(e, "title").value_or(QStringLiteral("对话"));
    s.timestamp = optionalText(e, "timestamp").value_or(QString());
    s.subject = optionalText(e, "subject");
    if (e.contains("is_all_subjects") && !e["is_all_subjects"].is_null()) {
      if (!e["is_all_subjects"].is_boolean()) throw std::runtime_error("is_all_subjects 类型错误");
      s.isAllSubjects = e["is_all_subjects"].get<bool>();
    }
    out.push_back(s);
  }
  return out;
}

base::Json ChatHistoryService::saveBody(const QString& sessionId, const QString& title, const base::Json& messages,
                                        const QString& timestamp, const std::optional<QString>& subject,
                                        bool isAllSubjects) {
  base::Json body = base::Json::object();
  body["session_id"] = base::toStd(sessionId);
  body["title"] = base::toStd(title);
  body["messages"] = messages;
  body["timestamp"] = base::toStd(timestamp);
  // A blank subject is left out of the body altogether; any other is sent trimmed.
  if (subject && !subject->trimmed().isEmpty()) body["subject"] = base::toStd(subject->trimmed());
  body["is_all_subjects"] = isAllSubjects;
  return body;
}

// Throws when there is no token or an empty one, so no request leaves without an Authorization
// value.
net::HeaderList ChatHistoryService::headers() const {
  const std::optional<QString> token = deps_.accessToken ? deps_.accessToken() : std::nullopt;
  if (!token || token->isEmpty()) throw std::runtime_error("用户未登录");
  return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
}

// The parameters are taken by value because a coroutine can outlive its caller's temporaries;
// references could dangle once it suspends.
base::Task<net::HttpResponse> ChatHistoryService::send(QByteArray method, QUrl url, QByteArray body) {
  net::HttpRequest request;
  request.method = method;
  request.headers = headers();
  request.url = std::move(url);
  request.body = std::move(body);
  request.timeoutMs = 0;
  if (!deps_.transport) throw std::runtime_error("没有可用的网络连接");
  net::HttpResponse response = co_await deps_.transport->send(request);
  // Only transport failures throw here. A reply such as 404 or 500 is returned for the caller to
  // judge.
  if (response.networkError) throw std::runtime_error(response.errorText.toStdString());
  co_return response;
}

base::Task<std::vector<ChatSession>> ChatHistoryService::listSessions() {
  QString error;
  try {
    const net::HttpResponse r = co_await send("GET", QUrl(deps_.baseUrl + QStringLiteral("/api/chat_session/list")));
    // Decoded before the status check because the log line for a refused request includes the body
    // text.
    const QString body = decodeBody(r);
    if (r.status != 200) {
      base::logLine(QStringLiteral("获取会话列表失败: %1 %2").arg(r.status).arg(body));
      co_return std::vector<ChatSession>{};
    }
    co_return parseList(body);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  base::logLine(QStringLiteral("获取会话列表异常: ") + error);
  co_return std::vector<ChatSession>{};
}

base::Task<std::optional<base::Json>> ChatHistoryService::loadSession(QString sessionId) {
  QString error;
  try {
    const net::HttpResponse r =
        co_await send("GET", withSession(deps_.baseUrl, QStringLiteral("/api/chat_session/load"), sessionId));
    const QString body = decodeBody(r);
    if (r.status != 200) {
      base::logLine(QStringLiteral("加载会话失败: %1 %2").arg(r.status).arg(body));
      // A refused load gives none, the same answer as an exception, so callers cannot tell the two
      // apart.
      co_return std::nullopt;
    }
    const auto json = base::parseJson(body);
    // The session is handed on as parsed; apart from being an object, its content is not checked
    // here.
    if (!json || !json->is_object()) throw std::runtime_error("会话不是 JSON 对象");
    co_return *json;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  base::logLine(QStringLiteral("加载会话异常: ") + error);
  co_return std::nullopt;
}

// The time is taken at the moment of saving, from the injected clock when there is one and from
// localTimestamp() otherwise.
base::Task<bool> ChatHistoryService::saveSession(QString sessionId, QString title, base::Json messages,
                                                 std::optional<QString> subject, bool isAllSubjects) {
  QString error;
  try {
    const QString now = deps_.timestamp ? deps_.timestamp() : localTimestamp();
    const net::HttpResponse r =
        co_await send("POST", QUrl(deps_.baseUrl + QStringLiteral("/api/chat_session/save")),
                      base::dumpJson(saveBody(sessionId, title, messages, now, subject, isAllSubjects)));
    // Success rests on the status alone; the reply body is not read, so its encoding cannot fail a
    // save.
    co_return r.status == 200;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  base::logLine(QStringLiteral("保存会话异常: ") + error);
  co_return false;
}

// As with saving, only status 200 counts as done.
base::Task<bool> ChatHistoryService::deleteSession(QString sessionId) {
  QString error;
  try {
    const net::HttpResponse r = co_await send(
        "DELETE", withSession(deps_.baseUrl, QStringLiteral("/api/chat_session/delete"), sessionId));
    co_return r.status == 200;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  base::logLine(QStringLiteral("删除会话异常: ") + error);
  co_return false;
}

}  // namespace hz::ai
