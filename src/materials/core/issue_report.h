#pragma once

// A report of a problem with study content: its body, the delivery to the feedback route
// (with the session's token when signed in) or else the backend's report table, and the copy
// kept on this computer without the screenshot.
#include "base/json.h"
#include "base/task.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hz::net { class HttpTransport; }
namespace hz::platform { class PreferenceStore; }

namespace hz::materials {

inline const QString kLocalIssueReportsKey = QStringLiteral("local_issue_reports");
inline constexpr int kFeedbackTimeoutMs = 8000;
inline constexpr int kTableInsertTimeoutMs = 4000;

const QStringList& issueTypes();

struct IssueReportFields {
  QString userId;
  QString displayUid;
  QString contact;
  QString module;
  QString itemTitle;
  QString issueType;
  QString description;
  QString clientVersion;
  QString createdAt;
  std::optional<QString> screenshotBase64;
};

// Keys in the backend's order; every value a text; "screenshot_b64" only with a screenshot.
base::Json issueReportBody(const IssueReportFields& fields);
base::Json withoutScreenshot(base::Json report);

struct IssueReportEndpoint {
  QString baseUrl;  // the backend's address (the API under /api, tables under /rest/v1)
  QString anonKey;
  std::optional<QString> accessToken;  // none when signed out
};

// True when the feedback route took it (status 200 and "ok" true) or, failing that, the
// report table did.
base::Task<bool> deliverIssueReport(net::HttpTransport& http, IssueReportEndpoint endpoint, base::Json report);

// Appends the copy to the local list, dropping the oldest entry when the list held 100 or
// more; failures are ignored.
void keepLocalIssueReport(platform::PreferenceStore& prefs, const base::Json& copy);

}  // namespace hz::materials
