// The content issue report dialog against the stand-in: signed in, the report carries the
// session's token and the stand-in takes the sender from it, not from the body; when the
// feedback route fails, the table row is the token's user's; a copy stays on this computer.
#include "backend/standin_fixture.h"
#include "base/async_scope.h"
#include "kit/ui/glass_text_field.h"
#include "materials/sample_pdfs.h"
#include "materials/ui/issue_report_dialog.h"
#include "net/http_transport.h"
#include "platform/preference_store.h"
#include "support/test_env.h"
#include "support/widget_input.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace hz::materials;
using hz::test::click;
using hz::test::waitUntil;

namespace {

class IssueReportStandIn : public hz::test::StandInTest {
 protected:
  QTemporaryDir dir;
  hz::net::QtHttpTransport http;
  std::unique_ptr<hz::platform::PreferenceStore> prefs;
  // Declared after the transport and the preference store, so it is destroyed before them; the
  // tasks it is given work with both.
  hz::base::AsyncScope scope;
  std::vector<QString> toasts;
  // Empty means signed out. The context's lambdas read it when they are called, so it has to be
  // set before a dialog is built that should show the account's address.
  std::optional<hz::test::Account> signedIn;
  QString picture;

  void SetUp() override {
    StandInTest::SetUp();
    prefs = std::make_unique<hz::platform::PreferenceStore>(dir.filePath("p.sqlite"));
  }
  IssueReportContext context() {
    IssueReportContext c;
    c.http = &http;
    c.prefs = prefs.get();
    c.endpoint = [this] {
      // Built anew on each call, with no access token unless an account is signed in.
      IssueReportEndpoint e{server.baseUrl(), server.anonKey(), std::nullopt};
      if (signedIn) e.accessToken = QString::fromUtf8(signedIn->token);
      return e;
    };
    // The body claims someone else: only the token may say who sends.
    c.userId = [this] { return signedIn ? QStringLiteral("someone-else") : QString(); };
    c.displayUid = [] { return QStringLiteral("10000001"); };
    c.email = [this] { return signedIn ? signedIn->email : QString(); };
    c.clientVersion = QStringLiteral("1.0.0+1");
    c.now = [] { return QStringLiteral("2026-12-19T21:00:00.000000"); };
    c.pickPicture = [this](QWidget*) -> hz::base::Task<std::optional<QString>> {
      // An empty path stands for a picker that was closed without a choice.
      if (picture.isEmpty()) co_return std::nullopt;
      co_return picture;
    };
    c.spawn = [this](hz::base::Task<> t) { scope.spawn(std::move(t)); };
    c.toast = [this](const QString& t, hz::kit::ToastKind) { toasts.push_back(t); };
    return c;
  }
  hz::base::Json logged(const char* path) {
    const auto reply = call("GET", path, hz::base::Json(), anon());
    // A reply that isn't JSON becomes an empty array, so the checks on it fail instead of reading
    // a missing value.
    return reply.json().value_or(hz::base::Json::array());
  }
};

}  // namespace

TEST_F(IssueReportStandIn, ASignedInReportIsSentWithTheSessionAndAScreenshot) {
  signedIn = signUp(QStringLiteral("reporter@example.com"));
  // Emptied after the sign-up, so that the log holds only what follows.
  call("DELETE", "/test/ai_requests", hz::base::Json(), anon());
  QImage shot(2400, 1200, QImage::Format_RGB32);
  shot.fill(Qt::darkCyan);
  picture = dir.filePath("shot.png");
  ASSERT_TRUE(shot.save(picture));

  QWidget window;
  window.resize(800, 900);
  window.show();
  IssueReportDialog dialog(context(), QStringLiteral("总结大表 · 中医学"), QStringLiteral("中药大表速记"), &window);
  dialog.show();
  EXPECT_EQ(dialog.headerLine()->text(), QStringLiteral("总结大表 · 中医学 · 中药大表速记"));
  EXPECT_EQ(dialog.contactField()->text(), QStringLiteral("reporter@example.com"));
  EXPECT_EQ(dialog.selectedType(), QStringLiteral("内容错漏"));

  // A blank description is refused.
  dialog.descriptionField()->setText(QStringLiteral("   "));
  click(dialog.submitButton());
  // Exactly one toast directly after the click shows that the refusal happens at once, with no
  // wait for a reply.
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], QStringLiteral("请填写具体的问题描述"));

  click(dialog.typeChip(QStringLiteral("排版乱码")));
  click(dialog.pickButton());
  ASSERT_TRUE(waitUntil([&] { return dialog.hasScreenshot(); }));
  EXPECT_TRUE(dialog.screenshotCaption()->text().startsWith(QStringLiteral("shot.png\n")));
  dialog.descriptionField()->setText(QStringLiteral("  第二栏排版错位  "));
  QSignalSpy sent(&dialog, &IssueReportDialog::submitted);
  click(dialog.submitButton());
  // The button is off as soon as the report is under way, so a second click can't send it twice.
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return sent.count() == 1; }));
  EXPECT_TRUE(sent.at(0).at(0).toBool());
  EXPECT_EQ(toasts.back(), QStringLiteral("问题报告与截图已成功提交至后台，感谢反馈！"));

  const hz::base::Json requests = logged("/test/ai_requests");
  // Points into the requests array, which therefore has to stay alive and unchanged while it is
  // used.
  const hz::base::Json* feedback = nullptr;
  for (const auto& r : requests)
    if (r["path"] == "/api/feedback") feedback = &r;
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ((*feedback)["headers"].value("Authorization", ""), "Bearer " + signedIn->token.toStdString());
  const hz::base::Json body = hz::base::Json::parse((*feedback)["body"].get<std::string>());
  EXPECT_EQ(body["issue_type"], "排版乱码");
  // The spaces around the typed text are gone, and the type is the chip that was clicked, not the
  // one selected at the start.
  EXPECT_EQ(body["content"], "第二栏排版错位");
  // The picture went over 1600 px and was made to fit before it was sent.
  const QImage sentShot = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(body["screenshot_b64"].get<std::string>())));
  // The longer side sets the scale: 2400 becomes 1600, a factor of two thirds, so 1200 becomes
  // 800.
  EXPECT_EQ(sentShot.size(), QSize(1600, 800));
  const QStringList kept = *prefs->getStringList(kLocalIssueReportsKey);
  ASSERT_EQ(kept.size(), 1);
  // The picture is left out of the local copy, even though it was delivered.
  EXPECT_FALSE(kept[0].contains(QStringLiteral("screenshot_b64")));
}

TEST_F(IssueReportStandIn, WhenTheFeedbackRouteFailsTheTableRowIsTheTokensUser) {
  signedIn = signUp(QStringLiteral("fallback@example.com"));
  QWidget window;
  window.resize(800, 900);
  window.show();
  IssueReportDialog dialog(context(), QStringLiteral("手写笔记专区"), QString(), &window);
  dialog.show();
  EXPECT_EQ(dialog.headerLine()->text(), QStringLiteral("手写笔记专区"));
  // The marker in the description is what makes the feedback route fail; nothing else in this test
  // arranges it.
  dialog.descriptionField()->setText(QStringLiteral("页码缺失 #STANDIN:500"));
  QSignalSpy sent(&dialog, &IssueReportDialog::submitted);
  click(dialog.submitButton());
  ASSERT_TRUE(waitUntil([&] { return sent.count() == 1; }));
  // A row in the table counts as delivered, so the signal still carries true after the first route
  // has failed.
  EXPECT_TRUE(sent.at(0).at(0).toBool());
  EXPECT_EQ(toasts.back(), QStringLiteral("问题报告已成功提交至后台，感谢您的反馈！"));
  const hz::base::Json rows = logged("/test/feedback_reports");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["user_id"], signedIn->id.toStdString());
  // The claimed id survives inside the stored report, while the row's own user_id above comes from
  // the token.
  EXPECT_EQ(rows[0]["report"]["user_id"], "someone-else");
  EXPECT_FALSE(rows[0]["report"].contains("screenshot_b64"));
}

TEST_F(IssueReportStandIn, SignedOutAndOfflineTheReportIsKeptForLater) {
  QWidget window;
  window.resize(800, 900);
  window.show();
  auto ctx = context();
  // The endpoint is swapped before the dialog is built, and points at a loopback port where no
  // answer is expected.
  ctx.endpoint = [] { return IssueReportEndpoint{QStringLiteral("http://127.0.0.1:9"), QString(), std::nullopt}; };
  IssueReportDialog dialog(ctx, QStringLiteral("精选笔记专栏"), QString(), &window);
  dialog.show();
  EXPECT_EQ(dialog.contactField()->text(), QString());
  dialog.descriptionField()->setText(QStringLiteral("图片模糊"));
  QSignalSpy sent(&dialog, &IssueReportDialog::submitted);
  click(dialog.submitButton());
  // Delivery may try the direct route for up to 8000 ms and then the table for up to 4000 ms, so
  // 15000 ms covers both.
  ASSERT_TRUE(waitUntil([&] { return sent.count() == 1; }, 15000));
  EXPECT_FALSE(sent.at(0).at(0).toBool());
  EXPECT_EQ(toasts.back(), QStringLiteral("反馈已记录并将在连网后同步，感谢支持！"));
  const QStringList kept = *prefs->getStringList(kLocalIssueReportsKey);
  ASSERT_EQ(kept.size(), 1);
  // Signed out, the user id is kept as an empty string and the key is not dropped.
  EXPECT_TRUE(kept[0].contains(QStringLiteral("\"user_id\":\"\"")));
}
