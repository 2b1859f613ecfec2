// A content issue report: its body, where it is delivered (with the session's token when
// signed in), and the copy kept on this computer.
#include "materials/core/issue_report.h"
#include "net/fake_transport.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <gtest/gtest.h>

using namespace hz::materials;
using hz::test::FakeTransport;
using hz::test::awaitTask;

namespace {

// A sample report is turned into a body, delivered through a fake transport that records its
// requests, and stored in a local list, with each stage tested by itself. The contact and the
// description are padded with spaces on purpose, so the body test can see them trimmed. The
// screenshot is left unset, and tests that need one add it.
IssueReportFields fields() {
  IssueReportFields f;
  f.userId = QStringLiteral("u-1");
  f.displayUid = QStringLiteral("10000001");
  f.contact = QStringLiteral("  me@example.com ");
  f.module = QStringLiteral("总结大表");
  f.issueType = issueTypes()[1];
  f.description = QStringLiteral("  第三行错字  ");
  f.clientVersion = QStringLiteral("1.0.0+1");
  f.createdAt = QStringLiteral("2026-12-19T21:00:00.000000");
  return f;
}

// Names are compared without regard to case, and a missing header gives an empty array, which is
// what the signed-out case below compares with.
QByteArray header(const hz::net::HttpRequest& r, const QByteArray& name) {
  for (const auto& [k, v] : r.headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

}  // namespace

TEST(IssueReport, BodyKeysInOrderTrimmedAndScreenshotOnlyWhenGiven) {
  IssueReportFields f = fields();
  hz::base::Json body = issueReportBody(f);
  // Collected in iteration order, so the comparison fixes the order of the keys as well as their
  // presence.
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"user_id", "user_uid", "user_email", "module", "item_title", "issue_type", "content",
                                            "platform", "client_version", "created_at"}));
  EXPECT_EQ(body["content"], "第三行错字");
  EXPECT_EQ(body["platform"], "Linux");
  EXPECT_EQ(body["user_email"], "me@example.com");
  EXPECT_EQ(body["item_title"], "");
  f.screenshotBase64 = QStringLiteral("AAAA");
  body = issueReportBody(f);
  EXPECT_EQ(body["screenshot_b64"], "AAAA");
  EXPECT_FALSE(withoutScreenshot(body).contains("screenshot_b64"));
}

TEST(IssueReport, DeliveryCarriesTheTokenAndFallsBackToTheTable) {
  // The request count tells which route was used: 1 means the feedback route took the report, 2
  // that the table was tried as well. A 200 reply with "ok" false counts as a refusal and goes on
  // to the table.
  const struct {
    const char* name;
    std::optional<QString> token;
    int feedbackStatus;
    QByteArray feedbackBody;
    int tableStatus;
    bool delivered;
    int requests;
  } cases[] = {
      {"signed in, taken", QStringLiteral("tok"), 200, R"({"ok":true})", 201, true, 1},
      {"signed out, taken", std::nullopt, 200, R"({"ok":true})", 201, true, 1},
      {"ok is not true", QStringLiteral("tok"), 200, R"({"ok":false})", 201, true, 2},
      {"server error, table takes it", QStringLiteral("tok"), 500, R"({})", 201, true, 2},
      {"both fail", std::nullopt, 500, R"({})", 401, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport http([&c](const hz::net::HttpRequest& r) {
      if (r.url.path() == "/api/feedback") return FakeTransport::json(c.feedbackStatus, c.feedbackBody);
      return FakeTransport::json(c.tableStatus, "[]");
    });
    IssueReportFields f = fields();
    f.screenshotBase64 = QStringLiteral("SHOT");
    IssueReportEndpoint e{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("anon"), c.token};
    EXPECT_EQ(awaitTask(deliverIssueReport(http, e, issueReportBody(f))), c.delivered);
    ASSERT_EQ(http.requests.size(), c.requests);
    const auto& direct = http.requests[0];
    EXPECT_EQ(direct.timeoutMs, 8000);
    // Signed out, the direct request has no Authorization header at all, whereas the table request
    // below uses the anon key as its bearer.
    EXPECT_EQ(header(direct, "Authorization"), c.token ? QByteArray("Bearer tok") : QByteArray());
    EXPECT_TRUE(hz::base::parseJson(direct.body)->contains("screenshot_b64"));
    if (c.requests == 2) {
      const auto& row = http.requests[1];
      EXPECT_EQ(row.url.path(), QStringLiteral("/rest/v1/feedback_reports"));
      EXPECT_EQ(row.timeoutMs, 4000);
      // The screenshot goes only to the feedback route; the table row is sent without it.
      EXPECT_FALSE(hz::base::parseJson(row.body)->contains("screenshot_b64"));
      EXPECT_EQ(header(row, "Authorization"), c.token ? QByteArray("Bearer tok") : QByteArray("Bearer anon"));
    }
  }
}

class LocalReports : public hz::test::PrefsFixture {};

TEST_F(LocalReports, TheListDropsItsOldestEntryOnlyWhenFull) {
  const struct {
    int before;
    // From 100 entries on, one goes out for each one that comes in. A list of 99 grows to 100, and
    // one of 150 stays at 150 and is not cut down to 100.
    int after;
  } sizes[] = {{0, 1}, {99, 100}, {100, 100}, {150, 150}};
  for (const auto& s : sizes) {
    QStringList list;
    for (int i = 0; i < s.before; ++i) list << QString::number(i);
    prefs->setStringList(kLocalIssueReportsKey, list);
    keepLocalIssueReport(*prefs, hz::base::Json{{"content", "new"}});
    const QStringList stored = *prefs->getStringList(kLocalIssueReportsKey);
    EXPECT_EQ(stored.size(), s.after) << s.before;
    EXPECT_EQ(stored.last(), QStringLiteral(R"({"content":"new"})"));
    // The entries are numbered from 0, so "1" in front shows that just the oldest was dropped.
    if (s.before >= 100) EXPECT_EQ(stored.first(), QStringLiteral("1"));
  }
}
