// The catalog pages in a composed window, light and dark: every text reads against what is
// painted under it, and starting without a player says so. With HZ_SHOTS_DIR set the shots
// are kept.
#include "app/composition.h"
#include "banks/core/bank_library.h"
#include "banks/samples/sample_catalogs.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/catalog_topic_list.h"
#include "banks/ui/bank_player_page.h"
#include "banks/ui/banks_ui.h"
#include "banks/ui/media_pack_ui.h"
#include "banks/ui/image_archiver_dialog.h"
#include "channel/messenger.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/glass_dialog.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/pixel_contrast.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using hz::test::waitUntil;

namespace {

// Members are destroyed in reverse order, so the messenger pair and the process outlive the engine
// built on them, and the temporary folder with the preferences goes last. Each test gets a fresh
// fixture and so a fresh store.
class BankCatalogWindow : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> e;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;
  QStringList toasts;

  void SetUp() override {
    QTcpServer probe;  // a closed port: every backend call fails at once
    // Listening without a port number lets the system pick a free one. Once the probe is closed
    // nobody answers there, so connections are refused instead of running into a timeout.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
    probe.close();
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    e = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                             std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    ui = std::make_unique<hz::engine::ui::WindowUi>(*e);
    hz::app::composeEngine(*e, *ui);
    // Toast texts are collected rather than drawn, so a test can check that none came.
    ui->setToastPresenter([this](const QString& t, hz::kit::ToastKind) { toasts << t; });
  }
  void TearDown() override {
    // The ui was built on the engine, so it has to go first. The address is then unset, because
    // the environment belongs to the whole test process and would reach later tests.
    ui.reset();
    e.reset();
    qunsetenv("HZ_BACKEND_URL");
  }
};

// A label scrolled out of its viewport still counts as visible to Qt. The last check catches it,
// since its visible region is empty then.
bool onScreen(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (!p->isVisible()) return false;
  return !w->visibleRegion().isEmpty();
}

}  // namespace

TEST_F(BankCatalogWindow, EveryBanksCatalogReadsInBothThemes) {
  auto root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(520, 960);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  // The packs were offered before: no offer stands over the pages looked at here.
  for (hz::banks::BankKind kind : hz::banks::kAllBanks) e->get<hz::banks::MediaPackService>().markPrompted(kind);
  const QString shots = qEnvironmentVariable("HZ_SHOTS_DIR");
  for (bool dark : {false, true}) {
    e->get<hz::kit::ThemeProvider>().setThemeMode(dark ? hz::kit::ThemeMode::Dark : hz::kit::ThemeMode::Light);
    // While the fade widget exists, a grab could show pixels that belong to neither theme.
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }, 3000));
    for (hz::banks::BankKind kind : hz::banks::kAllBanks) {
      SCOPED_TRACE(QString(hz::banks::traitsOf(kind).word + QLatin1String(dark ? " dark" : " light")).toStdString());
      // release() gives up the unique pointer's ownership, and the raw page goes to the navigator
      // right after the check. Every bank and theme gets a newly built page, so no tick or open
      // card carries over.
      auto* page = qobject_cast<hz::banks::BankCatalogPage*>(ui->createPage(hz::banks::catalogPageName(kind)).release());
      ASSERT_NE(page, nullptr);
      root->navigator()->resetTo(page);
      ASSERT_TRUE(waitUntil([&] { return page->isVisible() && !page->isLoading(); }));
      // Open the first card and tick its first topic, so rows, chips and the start button show.
      const auto& first = page->selection().systems().front();
      QTest::mouseClick(page->cardSubtitle(first.systemDisplayName), Qt::LeftButton);
      {
        hz::banks::CatalogTopicList* list = page->topicList(first.topics.front().topicId);
        ASSERT_NE(list, nullptr);
        // The list may still be growing after the card opens. Its full height is awaited so that
        // the click lands on a row laid out in its final place.
        ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->height() == list->sizeHint().height(); }));
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
        ASSERT_TRUE(page->selection().isTicked(first.topics.front().topicId));
      }
      page->setFocus();  // no blinking caret in the shot
      QImage shot = root->grab().toImage();
      QImage previous;
      // The window counts as settled once two grabs in a row are equal. Each poll moves the last
      // image to previous and stores the new one in shot, so on success shot is the current
      // picture and on a timeout the two hold the last frames that differed.
      const bool settled = waitUntil([&] {
        const QImage again = root->grab().toImage();
        const bool same = again == shot;
        previous = shot;
        shot = again;
        return same;
      }, 5000);
      // Saved ahead of the assertion, which leaves the test at once.
      if (!settled && !shots.isEmpty()) {
        previous.save(shots + "/unsettled_a.png");
        shot.save(shots + "/unsettled_b.png");
      }
      ASSERT_TRUE(settled);
      if (!shots.isEmpty()) shot.save(QStringLiteral("%1/%2_%3.png").arg(shots, hz::banks::traitsOf(kind).word, dark ? "dark" : "light"));
      int texts = 0;
      for (const QLabel* l : page->findChildren<QLabel*>()) {
        if (l->text().trimmed().isEmpty() || !onScreen(l, page)) continue;
        // The image is of the whole root window, so the label's rectangle is moved to window
        // coordinates first. Only its visible part is taken, and slivers under 4 pixels are
        // skipped because they hold too little text to measure.
        const QRect r = hz::test::inWindow(l, l->visibleRegion().boundingRect());
        if (r.width() < 4 || r.height() < 4) continue;
        ++texts;
        EXPECT_GE(hz::test::textContrast(shot, r), 4.5) << l->text().left(20).toStdString();
      }
      // Guards the loop above: if the labels were all skipped, it would pass without measuring
      // anything.
      EXPECT_GT(texts, 10);

      // Starting opens the bank's player on the ticked topic, and the catalog comes back after.
      toasts.clear();
      page->startButton()->click();
      auto* player = qobject_cast<hz::banks::BankPlayerPage*>(root->navigator()->top());
      ASSERT_NE(player, nullptr);
      // One topic is ticked, so the player must hold exactly as many ids as that topic has
      // questions.
      EXPECT_EQ(player->request().questionIds.size(), first.topics.front().questions.size());
      EXPECT_TRUE(toasts.isEmpty());
      // Back has to uncover the same page object, not a rebuilt one.
      player->commands().run(hz::banks::BankPlayerPage::kBack);
      ASSERT_TRUE(waitUntil([&] { return root->navigator()->top() == page; }));
    }
  }
}

// The mistake book's ECG folder opens the player in quiz mode over the wrong answers; the
// player with its picture reads in both themes.
TEST_F(BankCatalogWindow, TheMistakeBooksFolderOpensThePlayerThatReadsInBothThemes) {
  auto& banks = e->get<hz::banks::BankLibrary>();
  hz::banks::BankService& ecg = banks.service(hz::banks::BankKind::Ecg);
  // The lookups by id below read the loaded catalog, so loading comes first.
  ecg.loadCatalog();
  for (const QString& id : {QStringLiteral("ecg_005"), QStringLiteral("ecg_007")}) {
    // A wrong answer is what puts a question into the folder's groups.
    ecg.recordAnswer(id, false);
    const hz::banks::BankQuestion* q = ecg.catalog()->find(id);
    ASSERT_NE(q, nullptr);
    // With the backend out of reach the player can only show a picture that is already on disk.
    // Sample pictures are therefore written to the place in the media folder that each question's
    // imagePath names.
    const QString path = QDir(banks.mediaFolder(hz::banks::BankKind::Ecg)).filePath(q->imagePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*hz::banks::samples::renderSampleMedia(QStringLiteral("ecg"), q->imagePath));
  }
  // Progress may already exist at this point, so the later check compares with this state instead
  // of expecting none.
  const std::optional<hz::banks::BankProgress> before = ecg.lastProgress();

  auto root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(520, 960);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  const auto* folder = ui->registries().trainerFolders.find(hz::banks::moduleId(hz::banks::BankKind::Ecg));
  ASSERT_NE(folder, nullptr);
  const auto groups = hz::test::awaitTask(folder->wrongGroups());
  // The two wrong answers fall into two groups, which is why one right answer later leaves exactly
  // one.
  ASSERT_EQ(groups.size(), 2u);
  auto* player = qobject_cast<hz::banks::BankPlayerPage*>(
      folder->openPractice(root->navigator()->top(), QStringLiteral("错题本 · 心电图谱"), {QStringLiteral("ecg_005"), QStringLiteral("ecg_007")}));
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->mode(), hz::banks::StudyMode::Quiz);
  EXPECT_EQ(player->titleLabel()->text(), QStringLiteral("错题本 · 心电图谱"));
  // The file name is set only after the page has found its picture, so this waits for the lookup
  // and not just for the page.
  ASSERT_TRUE(waitUntil([&] { return player->isVisible() && !player->imageFile().isEmpty(); }));
  // Answered right now: out of the folder; the mistake book's list is no resume point.
  QAbstractButton* right =
      player->findChild<QAbstractButton*>(QStringLiteral("playerOption_") + ecg.catalog()->find(QStringLiteral("ecg_005"))->correctOptionLabel());
  ASSERT_NE(right, nullptr);
  right->click();
  ASSERT_TRUE(waitUntil([&] { return ecg.wrongGroups().size() == 1; }));
  EXPECT_EQ(ecg.lastProgress().has_value(), before.has_value());

  const QString shots = qEnvironmentVariable("HZ_SHOTS_DIR");
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    e->get<hz::kit::ThemeProvider>().setThemeMode(dark ? hz::kit::ThemeMode::Dark : hz::kit::ThemeMode::Light);
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }, 3000));
    player->setFocus();
    QImage shot;
    // A poll succeeds only when the picture is shown and two grabs agree. shot then keeps the
    // image from that poll, and the contrast below is measured on it.
    ASSERT_TRUE(waitUntil([&] {
      shot = root->grab().toImage();
      return player->showsPicture() && root->grab().toImage() == shot;
    }, 5000));
    if (!shots.isEmpty()) shot.save(QStringLiteral("%1/ecg_player_%2.png").arg(shots, dark ? "dark" : "light"));
    int texts = 0;
    for (const QLabel* l : player->findChildren<QLabel*>()) {
      if (l->text().trimmed().isEmpty() || !onScreen(l, player)) continue;
      const QRect r = hz::test::inWindow(l, l->visibleRegion().boundingRect());
      if (r.width() < 4 || r.height() < 4) continue;
      ++texts;
      EXPECT_GE(hz::test::textContrast(shot, r), 4.5) << l->text().left(20).toStdString();
    }
    EXPECT_GE(texts, 3);
  }
}

TEST_F(BankCatalogWindow, TheFirstLoadOffersThePackOnceAndTheBannerFollowsItsRun) {
  auto root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(520, 960);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  auto* banner = root->findChild<hz::banks::MediaPackBanner*>();
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->isVisible());

  // Each call builds a new page, so the catalog load runs again. The lambda returns a value, which
  // rules out ASSERT macros inside it, hence the EXPECT.
  auto openCatalog = [&] {
    auto* page = qobject_cast<hz::banks::BankCatalogPage*>(ui->createPage(hz::banks::catalogPageName(hz::banks::BankKind::Ecg)).release());
    root->navigator()->resetTo(page);
    EXPECT_TRUE(waitUntil([&] { return page->isVisible() && !page->isLoading(); }));
    return page;
  };
  hz::banks::BankCatalogPage* page = openCatalog();
  ASSERT_NE(page->packButton(), nullptr);
  EXPECT_EQ(page->packButton()->toolTip(), QStringLiteral("下载管理"));
  hz::kit::GlassDialogRoute* offer = nullptr;
  // The predicate stores what it finds, so offer is set as soon as the wait succeeds.
  ASSERT_TRUE(waitUntil([&] { return (offer = root->findChild<hz::kit::GlassDialogRoute*>()) != nullptr; }));
  EXPECT_EQ(offer->findChild<QLabel*>(QStringLiteral("packDialogTitle"))->text(), QStringLiteral("预下载心电图图谱"));
  // Starting: every backend call fails here, so the run ends failed and the banner says so.
  auto& packs = e->get<hz::banks::MediaPackService>();
  // Read before the run starts, because the banner must name the pictures still missing. With 10
  // in total and 2 on disk it would say 8. With none missing there would be nothing to fail, so
  // the count has to be above zero.
  const hz::banks::MediaPackStats before = hz::test::awaitTask(packs.stats(hz::banks::BankKind::Ecg));
  const qint64 missing = before.totalCount - before.downloadedCount;  // earlier tests may have left pictures
  ASSERT_GT(missing, 0);
  offer->findChild<hz::kit::AppGlassDialogAction*>(QStringLiteral("packOfferStart"))->click();
  // The service's status is awaited first, and the banner is checked against that finished run.
  ASSERT_TRUE(waitUntil([&] { return packs.progressOf(hz::banks::BankKind::Ecg).status == hz::banks::MediaPackStatus::Failed; }));
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->titleLabel()->text(), QStringLiteral("心电图图谱有 %1 张没下载成功").arg(missing));
  banner->closeButton()->click();
  EXPECT_FALSE(banner->isVisible());

  // A second load makes no offer.
  ASSERT_TRUE(waitUntil([&] { return root->findChild<hz::kit::GlassDialogRoute*>() == nullptr; }, 3000));
  openCatalog();
  // Gives an offer queued on the event loop the chance to appear before its absence is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(root->findChild<hz::kit::GlassDialogRoute*>(), nullptr);
}


TEST_F(BankCatalogWindow, TheArchiverCommandOpensTheArchiverOverTheWindow) {
  auto root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(760, 900);
  root->show();
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  const hz::engine::Command* command =
      e->get<hz::engine::CommandRegistry>().findIn(hz::engine::CommandRegistry::kWindowScope, hz::banks::kImageArchiverCommand);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->label, QStringLiteral("医学识图与切片智能归档"));
  command->run();
  hz::banks::ImageArchiverDialog* archiver = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (archiver = root->findChild<hz::banks::ImageArchiverDialog*>()) != nullptr; }));
  // The tab label carries a count, so the lists must have finished loading before it is read.
  ASSERT_TRUE(waitUntil([&] { return !archiver->isLoadingLists(); }));
  EXPECT_EQ(archiver->channelLine()->text(), QStringLiteral("官方通道：官方高级模型识图"));
  EXPECT_EQ(archiver->tabButton(1)->text(), QStringLiteral("已归档切片库 (0)"));
}
