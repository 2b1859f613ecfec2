// The picture banks' and the flashcards' report buttons in a composed window against the
// stand-in: each opens the window's content issue report with its module and item, and a
// report sent from it reaches the feedback route with them.
#include "app/composition.h"
#include "banks/core/bank_catalog_view.h"
#include "banks/core/bank_library.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/bank_player_page.h"
#include "banks/ui/banks_ui.h"
#include "banks/ui/media_pack_ui.h"
#include "base/json.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "flashcards/ui/review_page.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "materials/ui/issue_report_dialog.h"
#include "net/backend_harness.h"
#include "review/core/recall_item.h"
#include "seams/core/shell_pages.h"
#include "support/forward_messenger.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using hz::test::waitUntil;

namespace {

class ContentReports : public ::testing::Test {
 protected:
  // Static, so its request log outlives a single test; SetUp empties the log for that reason.
  static inline std::unique_ptr<hz::test::StandInBackend> server;
  static void SetUpTestSuite() {
    server = std::make_unique<hz::test::StandInBackend>();
    ASSERT_TRUE(server->start());
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    // The addresses are in the environment before the process and engine are built, and TearDown
    // unsets them so later tests in the same binary don't inherit them.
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
    // Toasts are collected so that a failed press can print them and the tests can check at the
    // end that no "暂未" message came up.
    ui->setToastPresenter([this](const QString& t, hz::kit::ToastKind) { toasts << t; });
    root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
    root->resize(560, 960);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
    // Done for each bank before any page is opened, so no test starts with a bank still unmarked.
    for (hz::banks::BankKind kind : hz::banks::kAllBanks) e->get<hz::banks::MediaPackService>().markPrompted(kind);
    server->request("DELETE", QStringLiteral("/test/ai_requests"), {});
  }
  void TearDown() override {
    // Torn down in reverse order of construction: the root was given references to the engine and
    // the window UI, and the UI one to the engine. The process, which the engine refers to, goes
    // later with the fixture's members.
    root.reset();
    ui.reset();
    e.reset();
    qunsetenv("HZ_BACKEND_URL");
    qunsetenv("HZ_BACKEND_ANON_KEY");
  }

  // Presses the button and returns the report dialog it opened.
  hz::materials::IssueReportDialog* press(QAbstractButton* button) {
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value;
    // the callers assert on the returned pointer.
    EXPECT_NE(button, nullptr);
    if (!button) return nullptr;
    button->click();
    hz::materials::IssueReportDialog* dialog = nullptr;
    // The condition assigns the pointer as it polls, so the last search result is what gets
    // returned. It is null if no dialog ever appeared.
    waitUntil([&] { return (dialog = root->findChild<hz::materials::IssueReportDialog*>()) && dialog->isVisible(); });
    return dialog;
  }
  // Sends the dialog's report; the body the feedback route received.
  hz::base::Json send(hz::materials::IssueReportDialog* dialog, const QString& text) {
    dialog->descriptionField()->setText(text);
    // The spy has to exist before the click, or a signal emitted during the click would be missed.
    QSignalSpy sent(dialog, &hz::materials::IssueReportDialog::submitted);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // The count is looked at first because wait() reacts only to a new emission; a signal that had
    // already arrived would otherwise cost the full 15 seconds and then fail.
    EXPECT_TRUE(sent.count() == 1 || sent.wait(15000));
    EXPECT_TRUE(!sent.isEmpty() && sent.first().first().toBool()) << "delivered";
    const auto log = server->get(QStringLiteral("/test/ai_requests")).json();
    if (log && log->is_array())
      for (const auto& entry : *log)
        if (entry.value("path", std::string()) == "/api/feedback") {
          // The log keeps each request body as a string, so the JSON inside it needs a parse of
          // its own.
          const auto body = hz::base::parseJson(QByteArray::fromStdString(entry["body"].get<std::string>()));
          // The log isn't emptied between two sends of one test, so the report is recognised by
          // its text. Each send in a test therefore needs a different description.
          if (body && (*body)["content"] == text.toStdString()) return *body;
        }
    ADD_FAILURE() << "no report with " << text.toStdString();
    return {};
  }
  void closeDialogs() {
    for (auto* route : root->findChildren<hz::kit::GlassDialogRoute*>()) route->close();
    // Waits until the old dialog is really gone, as the next press() could otherwise return it
    // instead of the new one.
    waitUntil([&] { return root->findChild<hz::materials::IssueReportDialog*>() == nullptr; });
  }

  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> e;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;
  std::unique_ptr<hz::engine::ui::RootApplication> root;
  QStringList toasts;
};

}  // namespace

TEST_F(ContentReports, ThePictureBanksReportTheirBankAndTheSliceOnScreen) {
  // The catalog: the bank's title, no item.
  auto* catalog = qobject_cast<hz::banks::BankCatalogPage*>(ui->createPage(hz::banks::catalogPageName(hz::banks::BankKind::Ecg)).release());
  ASSERT_NE(catalog, nullptr);
  root->navigator()->resetTo(catalog);
  ASSERT_TRUE(waitUntil([&] { return catalog->isVisible() && !catalog->isLoading(); }));
  hz::materials::IssueReportDialog* dialog = press(catalog->findChild<QAbstractButton*>(QStringLiteral("catalogReport")));
  ASSERT_NE(dialog, nullptr) << toasts.join('|').toStdString();
  // With no item the header is the module alone, without a trailing separator.
  EXPECT_EQ(dialog->headerLine()->text(), QStringLiteral("心电图谱"));
  const hz::base::Json fromCatalog = send(dialog, QStringLiteral("目录里缺少一个专题"));
  EXPECT_EQ(fromCatalog["module"], "心电图谱");
  EXPECT_EQ(fromCatalog["item_title"], "");
  closeDialogs();

  // The player: the bank's prefix and the list's title, the slice's feature (or its number).
  hz::banks::BankService& ecg = e->get<hz::banks::BankLibrary>().service(hz::banks::BankKind::Ecg);
  ecg.loadCatalog();
  const hz::banks::BankQuestion* q = ecg.catalog()->find(QStringLiteral("ecg_005"));
  ASSERT_NE(q, nullptr);
  // With an empty feature name the comparisons below would no longer show that the feature is what
  // gets reported.
  ASSERT_FALSE(q->featureName.isEmpty());
  hz::banks::PlayerRequest request;
  request.kind = hz::banks::BankKind::Ecg;
  request.title = QStringLiteral("窦性心律");
  // A single question leaves no doubt about which slice is on screen when the button is pressed.
  request.questionIds = {QStringLiteral("ecg_005")};
  auto* player = qobject_cast<hz::banks::BankPlayerPage*>(ui->createPage(hz::banks::kPlayerPage, request.toJson()).release());
  ASSERT_NE(player, nullptr);
  root->navigator()->push(player);
  ASSERT_TRUE(waitUntil([&] { return player->isVisible(); }));
  dialog = press(player->findChild<QAbstractButton*>(QStringLiteral("playerReport")));
  ASSERT_NE(dialog, nullptr) << toasts.join('|').toStdString();
  EXPECT_EQ(dialog->headerLine()->text(), QStringLiteral("心电图谱 · 窦性心律 · ") + q->featureName);
  const hz::base::Json fromPlayer = send(dialog, QStringLiteral("这张切片的诊断写错了"));
  // The header's three parts are split in the body: "心电图谱 · 窦性心律" is the module and the slice's
  // feature is the item.
  EXPECT_EQ(fromPlayer["module"], "心电图谱 · 窦性心律");
  EXPECT_EQ(fromPlayer["item_title"], q->featureName.toStdString());
  EXPECT_FALSE(toasts.join('|').contains(QStringLiteral("暂未"))) << toasts.join('|').toStdString();
}

TEST_F(ContentReports, TheFlashcardsReportTheCardOnScreenAndTheHubItsModule) {
  hz::review::RecallItem card;
  card.id = QStringLiteral("card-1");
  card.question = QStringLiteral("心输出量的定义");
  card.answer = QStringLiteral("每分钟一侧心室射出的血量");
  hz::base::Json args = hz::base::Json::object();
  args["chapterTitle"] = "循环生理";
  // The card travels inside the page arguments, so its question is known here and can be compared
  // with the reported item.
  args["cards"] = hz::base::Json::array({card.toJson()});
  auto* review = qobject_cast<hz::flashcards::ReviewPage*>(ui->createPage(hz::seams::pages::kFlashcardReview, args).release());
  ASSERT_NE(review, nullptr);
  root->navigator()->resetTo(review);
  // Waiting for visibility alone isn't enough: the reported item is the current card's question,
  // so a card must be in place before the button is pressed.
  ASSERT_TRUE(waitUntil([&] { return review->isVisible() && !review->isLoading() && review->currentCard(); }));
  hz::materials::IssueReportDialog* dialog = press(review->findChild<QAbstractButton*>(QStringLiteral("reviewReport")));
  ASSERT_NE(dialog, nullptr) << toasts.join('|').toStdString();
  EXPECT_EQ(dialog->headerLine()->text(), QStringLiteral("闪卡复习 · 心输出量的定义"));
  const hz::base::Json fromReview = send(dialog, QStringLiteral("答案不完整"));
  EXPECT_EQ(fromReview["module"], "闪卡复习");
  EXPECT_EQ(fromReview["item_title"], "心输出量的定义");
  closeDialogs();

  // A plain QWidget is enough here, as the test only needs visibility and a child search by object
  // name.
  QWidget* hub = ui->createPage(hz::seams::pages::kFlashcardHub).release();
  ASSERT_NE(hub, nullptr);
  root->navigator()->resetTo(hub);
  ASSERT_TRUE(waitUntil([&] { return hub->isVisible(); }));
  dialog = press(hub->findChild<QAbstractButton*>(QStringLiteral("hubReport")));
  ASSERT_NE(dialog, nullptr) << toasts.join('|').toStdString();
  EXPECT_EQ(dialog->headerLine()->text(), QStringLiteral("专业英语闪卡中心"));
  const hz::base::Json fromHub = send(dialog, QStringLiteral("词条分类不对"));
  EXPECT_EQ(fromHub["module"], "专业英语闪卡中心");
  // The hub has no current item, so the key is still sent but with an empty string.
  EXPECT_EQ(fromHub["item_title"], "");
  EXPECT_FALSE(toasts.join('|').contains(QStringLiteral("暂未"))) << toasts.join('|').toStdString();
}
