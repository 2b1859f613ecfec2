/*
 * Builds an issue report as JSON, sends it and can keep a copy in the preferences.
 * deliverIssueReport tries the feedback address first, with any screenshot, and falls back to a
 * table insert without it; its answer is true once either accepts the report. It does not call
 * keepLocalIssueReport, so keeping a copy is up to the caller.
 */
#include "materials/core/issue_report.h"

#include "base/log.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"

#include <QUrl>

namespace hz::materials {

namespace {

void logReport(const QString& text) { base::logLine(QStringLiteral("[IssueReport] ") + text); }

// A session token takes precedence as the bearer; the anonymous key takes that place only for the
// table and only when there is no token. A direct request without a token carries no Authorization
// header at all.
net::HeaderList headersFor(const IssueReportEndpoint& e, bool table) {
  net::HeaderList h{{"Content-Type", "application/json"}};
  if (table && !e.anonKey.isEmpty()) h.append({"apikey", e.anonKey.toUtf8()});
  // The sender is told by the session's token; the ids in the body are only what it claims.
  if (e.accessToken && !e.accessToken->isEmpty()) h.append({"Authorization", "Bearer " + e.accessToken->toUtf8()});
  else if (table && !e.anonKey.isEmpty()) h.append({"Authorization", "Bearer " + e.anonKey.toUtf8()});
  return h;
}

}  // namespace

const QStringList& issueTypes() {
  static const QStringList types = {QStringLiteral("内容错漏"), QStringLiteral("排版乱码"), QStringLiteral("图像模糊"),
                                    QStringLiteral("功能异常"), QStringLiteral("其他建议")};
  return types;
}

base::Json issueReportBody(const IssueReportFields& f) {
  base::Json j = base::Json::object();
  j["user_id"] = base::toStd(f.userId);
  j["user_uid"] = base::toStd(f.displayUid);
  j["user_email"] = base::toStd(f.contact.trimmed());
  j["module"] = base::toStd(f.module);
  j["item_title"] = base::toStd(f.itemTitle);
  j["issue_type"] = base::toStd(f.issueType);
  j["content"] = base::toStd(f.description.trimmed());
  j["platform"] = "Linux";  // the platform the report comes from
  j["client_version"] = base::toStd(f.clientVersion);
  j["created_at"] = base::toStd(f.createdAt);
  if (f.screenshotBase64) j["screenshot_b64"] = base::toStd(*f.screenshotBase64);
  return j;
}

base::Json withoutScreenshot(base::Json report) {
  report.erase("screenshot_b64");
  return report;
}

base::Task<bool> deliverIssueReport(net::HttpTransport& http, IssueReportEndpoint endpoint, base::Json report) {
  net::HttpRequest direct;
  direct.method = "POST";
  direct.url = QUrl(endpoint.baseUrl + QStringLiteral("/api/feedback"));
  direct.headers = headersFor(endpoint, false);
  // Serialised without moving, because the fallback below still needs the report.
  direct.body = base::dumpJson(report);
  direct.timeoutMs = kFeedbackTimeoutMs;
  const net::HttpResponse answer = co_await http.send(std::move(direct));
  if (answer.networkError) {
    logReport(QStringLiteral("直报后台异常: ") + answer.errorText);
  } else if (answer.status == 200) {
    // Status 200 is not enough: the body must be an object whose "ok" is true. A reply of {"ok":
    // false}, or another status such as 204, goes on to the insert without a log line.
    const auto body = base::parseJson(answer.body);
    if (!body || !body->is_object()) logReport(QStringLiteral("直报后台异常: 回复不是 JSON 对象"));
    else if (body->contains("ok") && (*body)["ok"] == true) co_return true;
  }
  net::HttpRequest insert;
  insert.method = "POST";
  insert.url = QUrl(endpoint.baseUrl + QStringLiteral("/rest/v1/feedback_reports"));
  insert.headers = headersFor(endpoint, true);
  insert.body = base::dumpJson(withoutScreenshot(std::move(report)));
  insert.timeoutMs = kTableInsertTimeoutMs;
  const net::HttpResponse row = co_await http.send(std::move(insert));
  if (!row.networkError && row.status >= 200 && row.status < 300) co_return true;
  logReport(QStringLiteral("写入反馈表失败: ") + (row.networkError ? row.errorText : QString::number(row.status)));
  co_return false;
}

void keepLocalIssueReport(platform::PreferenceStore& prefs, const base::Json& copy) {
  QStringList list = prefs.getStringList(kLocalIssueReportsKey).value_or(QStringList());
  // Measured before the append: with 99 entries the new one makes 100 and nothing is dropped; with
  // 100 the list reaches 101 and the oldest, at the front, goes.
  const bool full = list.size() > 99;
  list.append(base::dumpJsonText(copy));
  if (full) list.removeFirst();
  prefs.setStringList(kLocalIssueReportsKey, list);
}

}  // namespace hz::materials
