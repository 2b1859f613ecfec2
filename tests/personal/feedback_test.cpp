// Help and feedback: the attachment limits and the report body as data, then the page sending a
// report with a picture to the stand-in with the session, and keeping the local copy.
#include "app/composition.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_text_field.h"
#include "net/backend_client.h"
#include "net/backend_harness.h"
#include "personal/core/feedback_report.h"
#include "personal/ui/help_feedback_page.h"
#include "personal/ui/personal_ui.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::personal;
using hz::test::waitUntil;

namespace {

QByteArray png() {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out;
}

// The bytes are really allocated, so a file at the limit costs 15 MiB of memory while the case
// table lives.
PickedFile bytesFile(const char* name, qint64 size) { return {QString::fromUtf8(name), QByteArray(size, 'x'), {}}; }

}  // namespace

TEST(FeedbackAttachments, TakeAtMostThreeFilesOfAtMost15MiB) {
  constexpr qint64 kLimit = 15 * 1024 * 1024;
  struct Case {
    const char* name;
    std::vector<PickedFile> picked;
    size_t kept;
    bool overCount;
    bool tooLarge;
  };
  // The case "both" fixes the order of the two checks. Dropping big.pdf first leaves a, b, c and
  // d, of which three are kept and the count flag is set. Cutting to three files first would leave
  // big.pdf, a and b, and keep 2. Empty and unreadable files are dropped without setting either
  // flag.
  const std::vector<Case> cases = {
      {"five files", {bytesFile("1.png", 1), bytesFile("2.png", 1), bytesFile("3.png", 1), bytesFile("4.png", 1), bytesFile("5.png", 1)}, 3, true, false},
      {"one too large", {bytesFile("big.pdf", kLimit + 1), bytesFile("small.txt", 3)}, 1, false, true},
      {"exactly 15 MiB", {bytesFile("edge.zip", kLimit)}, 1, false, false},
      {"both", {bytesFile("big.pdf", kLimit + 1), bytesFile("a", 1), bytesFile("b", 1), bytesFile("c", 1), bytesFile("d", 1)}, 3, true, true},
      {"empty or unreadable", {bytesFile("empty.txt", 0), {QStringLiteral("gone.txt"), std::nullopt, QStringLiteral("/nonexistent/gone.txt")}}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttachmentIntake in = takeAttachments({}, c.picked);
    EXPECT_EQ(in.list.size(), c.kept);
    EXPECT_EQ(in.overCount, c.overCount);
    EXPECT_EQ(in.tooLarge, c.tooLarge);
  }
  // The number limit's warning wins over the size's.
  AttachmentIntake both;
  both.overCount = both.tooLarge = true;
  EXPECT_TRUE(intakeWarning(both).startsWith(QStringLiteral("最多只能上传 3 个文件")));
  // The suffix is compared without regard to letter case, and the stored name is the last part of
  // the path.
  EXPECT_TRUE(FeedbackAttachment::of(QStringLiteral("/home/u/shot.PNG"), "x").isImage());
  EXPECT_EQ(FeedbackAttachment::of(QStringLiteral("/home/u/shot.PNG"), "x").filename, QStringLiteral("shot.PNG"));
  EXPECT_FALSE(FeedbackAttachment::of(QStringLiteral("photo.heic"), "x").isImage());
}

TEST(FeedbackReport, TheBodyAndTheLocalCopy) {
  const std::vector<FeedbackAttachment> two = {FeedbackAttachment::of(QStringLiteral("a.png"), "AB"),
                                               FeedbackAttachment::of(QStringLiteral("b.txt"), "CD")};
  const hz::base::Json body = feedbackBody({QStringLiteral("u1"), QStringLiteral("12345678"), QStringLiteral("a@b.c"), QString()},
                                           QStringLiteral("  "), QStringLiteral("内容意见"), QStringLiteral("  心电图看不清 "), two,
                                           QStringLiteral("1.0.0+1"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  // This order is not alphabetical, so the comparison holds only while the Json type keeps keys in
  // the order they were inserted.
  const std::vector<std::string> order = {"user_id", "user_uid", "user_email", "user_phone", "module", "item_title", "issue_type",
                                          "content", "screenshot_base64", "screenshot_filename", "attachments", "platform",
                                          "client_version"};
  EXPECT_EQ(keys, order);
  EXPECT_EQ(body["user_email"], "a@b.c") << "a blank contact falls back to the account";
  EXPECT_EQ(body["content"], "心电图看不清");
  // "QUI=" is the base64 form of the two bytes "AB". The screenshot fields repeat a.png, which is
  // in the attachments list as well.
  EXPECT_EQ(body["screenshot_base64"], "QUI=");
  EXPECT_EQ(body["screenshot_filename"], "a.png");
  EXPECT_EQ(body["attachments"].size(), 2u);
  EXPECT_EQ(body["platform"], "Linux");
  // The local copy drops the encoded file contents, which could be many megabytes in a preference
  // store, and keeps the file name.
  const hz::base::Json copy = localCopy(body);
  EXPECT_FALSE(copy.contains("screenshot_base64"));
  EXPECT_FALSE(copy.contains("attachments"));
  EXPECT_EQ(copy["screenshot_filename"], "a.png");
  // Without an account the id is an empty string rather than null, and without files the
  // attachments are an empty array rather than an absent key.
  const hz::base::Json none = feedbackBody({}, QStringLiteral(" me@x.y "), QStringLiteral("其他建议"), QStringLiteral("x"), {}, {});
  EXPECT_EQ(none["user_id"], "");
  EXPECT_EQ(none["user_email"], "me@x.y");
  EXPECT_EQ(none["screenshot_base64"], "");
  EXPECT_TRUE(none["attachments"].is_array() && none["attachments"].empty());

  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  // Reports 0 to 50 make 51, one more than is kept, so {"n":0} falls out at the front and the
  // newest stands last.
  for (int i = 0; i < 51; ++i) keepLocalReport(prefs, hz::base::Json{{"n", i}});
  const QStringList kept = prefs.getStringList(kLocalReportsKey).value_or(QStringList());
  ASSERT_EQ(kept.size(), 50);
  EXPECT_EQ(kept.first(), QStringLiteral("{\"n\":1}"));
  EXPECT_EQ(kept.last(), QStringLiteral("{\"n\":50}"));
}

namespace {

// One server serves the suite, and each test builds its own engine against it. The engine refers
// to the process and the window UI to the engine, so they are built in that order and released in
// reverse.
class FeedbackAgainstStandIn : public ::testing::Test {
 protected:
  static inline std::unique_ptr<hz::test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<hz::test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    qputenv("HZ_BACKEND_URL", server->baseUrl().toUtf8());
    qputenv("HZ_BACKEND_ANON_KEY", server->anonKey().toUtf8());
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    e = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                             std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    ui = std::make_unique<hz::engine::ui::WindowUi>(*e);
    hz::app::composeEngine(*e, *ui);
    // Toasts are collected in a list instead of being shown. The callback writes to this fixture,
    // so the window UI has to be gone before the list is; TearDown sees to that.
    ui->setToastPresenter([this](const QString& t, hz::kit::ToastKind) { toasts << t; });
    nav = std::make_unique<hz::engine::ui::Navigator>();
    nav->resize(480, 900);
    // An empty page lies underneath, so that a feedback page which closes itself leaves something
    // else on top.
    nav->push(new QWidget);
    nav->show();
    // The server outlives the single test. Without this the log would still hold the previous
    // test's report, and the checks for exactly one request would fail.
    server->request("DELETE", QStringLiteral("/test/ai_requests"), {});
  }
  void TearDown() override {
    nav.reset();
    ui.reset();
    e.reset();
    qunsetenv("HZ_BACKEND_URL");
    qunsetenv("HZ_BACKEND_ANON_KEY");
  }
  QString signIn() {
    static int n = 0;
    // The time and a counter make the address new on each call, since the server keeps running
    // between tests.
    const QString email = QStringLiteral("fb-%1-%2@example.com").arg(QDateTime::currentMSecsSinceEpoch()).arg(++n);
    hz::net::OtpRequest request;
    request.email = email;
    auto& client = e->get<hz::net::BackendClient>();
    hz::test::awaitTask(client.signInWithOtp(request));
    hz::test::awaitTask(client.verifyOtp(hz::net::OtpType::Email, email, server->lastCode(email)));
    return client.currentUserId();
  }
  // The page is released from its owning pointer because the navigator takes it over. A page of
  // another type gives null, which callers have to check.
  HelpFeedbackPage* open() {
    auto* page = qobject_cast<HelpFeedbackPage*>(ui->createPage(pages::kHelpFeedback).release());
    EXPECT_NE(page, nullptr);
    if (page) nav->push(page);
    return page;
  }
  // The feedback requests the stand-in saw.
  std::vector<hz::base::Json> seen() {
    std::vector<hz::base::Json> out;
    const auto log = server->get(QStringLiteral("/test/ai_requests")).json();
    if (log && log->is_array())
      for (const auto& entry : *log)
        if (entry.value("path", std::string()) == "/api/feedback") out.push_back(entry);
    return out;
  }
  QStringList localReports() { return e->preferences().getStringList(kLocalReportsKey).value_or(QStringList()); }

  // Members are destroyed in reverse order, so the directory outlives the process whose preference
  // file lies in it.
  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> e;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;
  std::unique_ptr<hz::engine::ui::Navigator> nav;
  QStringList toasts;
};

}  // namespace

TEST_F(FeedbackAgainstStandIn, AReportWithAPictureGoesWithTheSessionAndStaysOnTheDevice) {
  const QString userId = signIn();
  ASSERT_FALSE(userId.isEmpty());
  HelpFeedbackPage* page = open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->contactField()->text().isEmpty()) << "the account's e-mail is the contact";

  // Nothing typed: refused, nothing sent or kept.
  QTest::mouseClick(page->submitButton(), Qt::LeftButton);
  EXPECT_EQ(toasts.last(), QStringLiteral("请输入反馈或建议内容"));
  EXPECT_TRUE(localReports().isEmpty());

  page->selectType(QStringLiteral("界面与操作体验"));
  page->descriptionField()->setText(QStringLiteral("听诊页面的按钮太小"));
  page->addFiles({{QStringLiteral("screen.png"), png(), {}}});
  ASSERT_EQ(page->attachments().size(), 1u);
  // The spy is in place before the click, so a signal sent at once is not lost.
  QSignalSpy sent(page, &HelpFeedbackPage::sent);
  QTest::mouseClick(page->submitButton(), Qt::LeftButton);
  ASSERT_TRUE(sent.wait(15000));
  EXPECT_TRUE(sent.first().first().toBool());
  EXPECT_TRUE(toasts.contains(QStringLiteral("感谢您的宝贵建议，反馈已成功提交至后台！"))) << toasts.join('|').toStdString();
  // After a successful send the page may already be deleted, so from here on its pointer is
  // compared but not followed.
  EXPECT_TRUE(waitUntil([&] { return nav->top() != page; })) << "a sent report closes the page";

  const auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["headers"].value("Authorization", std::string()).rfind("Bearer ", 0), 0u) << "the session goes along";
  // The log keeps the request body as text, so it has to be parsed again before its fields can be
  // read.
  const auto body = hz::base::parseJson(QByteArray::fromStdString(requests[0]["body"].get<std::string>()));
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["user_id"], userId.toStdString());
  EXPECT_EQ((*body)["issue_type"], "界面与操作体验");
  EXPECT_EQ((*body)["platform"], "Linux");
  EXPECT_EQ((*body)["attachments"][0]["filename"], "screen.png");
  // Encoding the same small image again gives the same bytes, which makes this a check of the
  // complete upload.
  EXPECT_EQ((*body)["attachments"][0]["base64"], png().toBase64().toStdString());

  const QStringList kept = localReports();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_FALSE(kept[0].contains(QStringLiteral("attachments")));
  EXPECT_TRUE(kept[0].contains(QStringLiteral("screen.png")));
}

TEST_F(FeedbackAgainstStandIn, AFailedSendKeepsTheInputAndTheLocalCopy) {
  HelpFeedbackPage* page = open();  // signed out
  ASSERT_NE(page, nullptr);
  page->descriptionField()->setText(QStringLiteral("#STANDIN:500 出错了"));
  QSignalSpy sent(page, &HelpFeedbackPage::sent);
  QTest::mouseClick(page->submitButton(), Qt::LeftButton);
  ASSERT_TRUE(sent.wait(15000));
  EXPECT_FALSE(sent.first().first().toBool());
  EXPECT_EQ(toasts.last(), QStringLiteral("网络连接受阻，反馈已暂存本地，请稍后重试"));
  EXPECT_EQ(nav->top(), page);
  EXPECT_EQ(page->descriptionField()->text(), QStringLiteral("#STANDIN:500 出错了"));
  // The report is kept on the device although the send failed, and the page stays open with its
  // text for another attempt.
  EXPECT_EQ(localReports().size(), 1);
  const auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0]["headers"].contains("Authorization")) << "signed out, no session is claimed";
}
