// The media pack screens offscreen: the byte format, the offer's text and its once-only
// marker, the manager following a held run, pausing and clearing, and the banner's entries,
// retry, geometry and drag.
#include "base/await.h"
#include "banks/ui/media_pack_ui.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz::banks;
using hz::kit::AppGlassDialogAction;
using hz::kit::GlassDialogRoute;
using hz::test::waitUntil;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

std::vector<BankCategory> catalogOf(const QStringList& paths) {
  BankTopic topic;
  topic.topicId = QStringLiteral("t");
  for (const QString& p : paths) {
    BankQuestion q;
    q.id = p;
    q.imagePath = p;
    topic.questions.push_back(q);
  }
  BankCategory system;
  system.topics.push_back(std::move(topic));
  return {std::move(system)};
}

class MediaPackScreens : public hz::test::PrefsFixture {
 protected:
  QWidget host;
  // Indexed by the numeric value of BankKind, so the kinds used as an index must lie between 0 and
  // 2.
  std::array<std::vector<BankCategory>, 3> catalogs;
  bool signingHeld = false;
  QObject gate;  // its name changes when the held signing may answer
  std::unique_ptr<MediaPackService> service;
  std::vector<std::function<void()>> timers;

  // Each pack has its own folder, so filling or clearing one leaves the pictures of the others
  // alone.
  QString folder(BankKind kind) const { return dir.filePath("media/" + packName(kind)); }

  void SetUp() override {
    PrefsFixture::SetUp();
    host.resize(760, 640);
    host.show();
    MediaPackService::Deps d;
    // Looked up at each call, so a test can swap a catalog between runs of the same service.
    d.catalog = [this](BankKind k) { return catalogs[size_t(k)]; };
    d.folder = [this](BankKind k) { return folder(k); };
    d.sign = [this](QString, QStringList) -> hz::base::Task<QMap<QString, QString>> {
      if (signingHeld) {
        while (signingHeld) co_await hz::base::nextSignal(&gate, &QObject::objectNameChanged);
      }
      co_return QMap<QString, QString>{};  // nothing signed: every picture fails
    };
    d.prefs = prefs.get();
    d.sizeTable = dir.filePath("sizes.json");
    d.later = [this](int, std::function<void()> fn) { timers.push_back(std::move(fn)); };
    service = std::make_unique<MediaPackService>(std::move(d));
  }
  void release() {
    // The flag has to fall before the name changes. In the other order a woken coroutine could
    // find signing still held and wait for another signal. Appending a character makes the name
    // differ each time, which matters because Qt emits objectNameChanged only on a real change.
    signingHeld = false;
    gate.setObjectName(gate.objectName() + "x");
  }
  // Waits for a dialog to appear and takes the last one among the host's children. If none turns
  // up the result is null, so callers check it before use.
  GlassDialogRoute* route() {
    GlassDialogRoute* r = nullptr;
    waitUntil([&] {
      const auto all = host.findChildren<GlassDialogRoute*>();
      r = all.isEmpty() ? nullptr : all.last();
      return r && r->isVisible();
    });
    return r;
  }
  static AppGlassDialogAction* action(QWidget* in, const char* name) {
    return in->findChild<AppGlassDialogAction*>(QString::fromLatin1(name));
  }
  // Sets the pack's catalog to "p/0.png", "p/1.png" and so on, and writes the first present of
  // them to disk, so present must not exceed items. 600 bytes is enough for a file to count as
  // downloaded. Files from an earlier call stay.
  void pack(BankKind kind, int items, int present) {
    QStringList paths;
    for (int i = 0; i < items; ++i) paths << QStringLiteral("p/%1.png").arg(i);
    catalogs[size_t(kind)] = catalogOf(paths);
    for (int i = 0; i < present; ++i) writeFile(folder(kind) + "/" + paths[i], QByteArray(600, 'x'));
  }
};

}  // namespace

TEST(MediaPackText, BytesAreFormattedInBase1024) {
  const std::vector<std::pair<qint64, QString>> cases = {
      {0, "0 KB"},           {1048575, "1024 KB"},        {1048576, "1.0 MB"},
      {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"}, {52428800, "50.0 MB"},
      {1536, "2 KB"},        {1610612736, "1.50 GB"},
  };
  // The unit is chosen from the raw byte count before rounding: 1048575 is one byte short of a
  // megabyte and so prints as "1024 KB", not "1.0 MB". KB has no decimals, so 1536 bytes, or 1.5
  // KB, becomes "2 KB".
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatPackBytes(bytes), text) << bytes;
}

TEST_F(MediaPackScreens, TheOfferNamesTheFiguresIsMadeOnceAndStartsTheRun) {
  // 120 pictures, 20 on disk: 50.0 MB in all, 10.0 MB missing.
  QStringList paths;
  QString sizes = "{\"atlas\": {";
  for (int i = 0; i < 120; ++i) {
    const QString p = QStringLiteral("a/%1.png").arg(i);
    paths << p;
    // The sizes add up exactly. 20 × 2097152 is 40 MB on disk; 99 × 104857 + 104917 = 10485760 is
    // the missing 10 MB; together they make 52428800 bytes, or 50.0 MB.
    const qint64 size = i < 20 ? 2097152 : (i < 119 ? 104857 : 104917);
    sizes += QStringLiteral("%1\"%2\": %3").arg(i ? "," : "", p).arg(size);
  }
  sizes += "}}";
  writeFile(dir.filePath("sizes.json"), sizes.toUtf8());
  catalogs[size_t(BankKind::Atlas)] = catalogOf(paths);
  // The files hold only 600 bytes each, yet the offer speaks of 50.0 MB and 10.0 MB, so its
  // figures come from the size table and not from the disk.
  for (int i = 0; i < 20; ++i) writeFile(folder(BankKind::Atlas) + "/" + paths[i], QByteArray(600, 'x'));

  hz::base::AsyncScope scope;
  bool finished = false;
  // The pointers are passed as arguments instead of captured, since the closure is gone after this
  // statement while the coroutine still waits for the answer.
  scope.spawn([](QWidget* h, MediaPackService* s, bool* f) -> hz::base::Task<> {
    auto offering = maybePromptMediaPackDownload(h, s, BankKind::Atlas);
    co_await std::move(offering);
    *f = true;
  }(&host, service.get(), &finished));
  GlassDialogRoute* r = route();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->findChild<QLabel*>("packDialogTitle")->text(), QStringLiteral("预下载影像学图谱"));
  const QString body = r->findChild<QLabel*>("packOfferBody")->text();
  EXPECT_TRUE(body.startsWith(QStringLiteral("可以把能查看的 120 张影像一次下载到本机，共约 50.0 MB（已下载 20 张，还需约 10.0 MB），"
                                             "学习时看图不用再等加载。建议连接 Wi-Fi 下载。\n\n下载在后台进行")))
      << body.toStdString();
  EXPECT_TRUE(body.endsWith(QStringLiteral("\n\n之后可随时在右上角「下载管理」里全量下载或清除。")));
  // The marker is stored before the user answers.
  EXPECT_EQ(prefs->getString(MediaPackService::promptedKey(BankKind::Atlas)), MediaPackService::kPromptedMarker);
  // Set before the click, so that the run cannot get past signing and is certain to be going when
  // the offer ends.
  signingHeld = true;
  action(r, "packOfferStart")->click();
  // The offer finishes while signing is still held, which shows that it starts the download
  // without waiting for it.
  ASSERT_TRUE(waitUntil([&] { return finished; }));
  EXPECT_TRUE(service->isRunning(BankKind::Atlas));
  release();
  ASSERT_TRUE(waitUntil([&] { return !service->isRunning(BankKind::Atlas); }));

  // Offered once only: a second call ends without a dialog to answer.
  finished = false;
  scope.spawn([](QWidget* h, MediaPackService* s, bool* f) -> hz::base::Task<> {
    auto offering = maybePromptMediaPackDownload(h, s, BankKind::Atlas);
    co_await std::move(offering);
    *f = true;
  }(&host, service.get(), &finished));
  ASSERT_TRUE(waitUntil([&] { return finished; }));

  // Without any picture on disk the bracketed part is absent.
  MediaPackStats none;
  none.totalCount = 3;
  // downloadedCount keeps its default, and that selects the text without the bracket.
  none.totalBytes = 1048576;
  EXPECT_TRUE(packOfferText(BankKind::Ecg, none).startsWith(QStringLiteral("可以把能查看的 3 张心电图一次下载到本机，共约 1.0 MB，学习时")));
}

TEST_F(MediaPackScreens, TheManagerFollowsARunPausesItAndClearsThePack) {
  pack(BankKind::Ecg, 3, 1);
  MediaPackManager manager(*service, BankKind::Ecg);
  // The figures are loaded asynchronously, and stats() has no value until they arrive. The labels
  // are checked only after that.
  ASSERT_TRUE(waitUntil([&] { return manager.stats().has_value(); }));
  EXPECT_EQ(manager.statusLabel()->text(), QStringLiteral("已下载 1 / 3 张心电图"));
  // No size table was written in this test, so the pack and the missing part both show 0 KB. Disk
  // use is measured: one file of 600 bytes rounds to 1 KB.
  EXPECT_EQ(manager.sizeLabel()->text(), QStringLiteral("共 0 KB，还需下载约 0 KB · 本机占用 1 KB"));
  EXPECT_DOUBLE_EQ(*manager.bar()->value(), 1.0 / 3.0);
  EXPECT_TRUE(manager.clearAction()->isEnabled());
  EXPECT_EQ(manager.downloadAction()->text(), QStringLiteral("全量下载"));
  EXPECT_TRUE(manager.downloadAction()->isEnabled());
  // The manager is never shown here, so isVisible() would be false for all its children.
  // isVisibleTo() tells whether the button would appear along with the manager.
  EXPECT_FALSE(manager.pauseAction()->isVisibleTo(&manager));

  // A held run: the live figures, then the pause.
  signingHeld = true;
  manager.downloadAction()->click();
  ASSERT_TRUE(service->isRunning(BankKind::Ecg));
  // The live line counts the run's own work, the 2 missing pictures, whereas the idle line above
  // counts the whole pack as 1 of 3.
  EXPECT_EQ(manager.statusLabel()->text(), QStringLiteral("正在下载 0 / 2 张"));
  EXPECT_TRUE(manager.pauseAction()->isVisibleTo(&manager));
  EXPECT_FALSE(manager.downloadAction()->isVisibleTo(&manager));
  manager.pauseAction()->click();
  // The pause comes while signing is held and the release after it. The run therefore ends as
  // cancelled and goes Idle, although the empty signing answer would otherwise have made it
  // Failed.
  release();
  ASSERT_TRUE(waitUntil([&] { return !service->isRunning(BankKind::Ecg); }));
  EXPECT_EQ(service->progressOf(BankKind::Ecg).status, MediaPackStatus::Idle);
  EXPECT_FALSE(manager.failedNote()->isVisibleTo(&manager));

  // A failed run: the red note, and the download offered again.
  manager.downloadAction()->click();
  // Signing is no longer held and answers at once with nothing, so both missing pictures fail.
  ASSERT_TRUE(waitUntil([&] { return service->progressOf(BankKind::Ecg).status == MediaPackStatus::Failed; }));
  EXPECT_TRUE(manager.failedNote()->isVisibleTo(&manager));
  EXPECT_EQ(manager.failedNote()->text(),
            QStringLiteral("上次有 2 张没下载成功（网络中断或 App 切到后台），可以再点一次全量下载补上。"));
  EXPECT_TRUE(manager.downloadAction()->isEnabled());
}

TEST_F(MediaPackScreens, ClearingAsksFirstAndEmptiesTheFolder) {
  pack(BankKind::Pathology, 2, 2);
  GlassDialogRoute* r = showMediaPackManager(&host, service.get(), BankKind::Pathology);
  ASSERT_NE(r, nullptr);
  auto* manager = r->findChild<MediaPackManager*>();
  ASSERT_TRUE(waitUntil([&] { return manager->stats().has_value(); }));
  EXPECT_EQ(r->findChild<QLabel*>("packDialogTitle")->text(), QStringLiteral("病理学图谱 · 下载管理"));
  EXPECT_EQ(manager->downloadAction()->text(), QStringLiteral("已全部下载"));
  EXPECT_FALSE(manager->downloadAction()->isEnabled());
  // Two files of 600 bytes make 1200, which is 1.17 KB and prints as 1 KB. With nothing missing,
  // the part about what is left to download is absent.
  EXPECT_EQ(manager->sizeLabel()->text(), QStringLiteral("共 0 KB · 本机占用 1 KB"));

  manager->clearAction()->click();
  GlassDialogRoute* ask = nullptr;
  // The confirmation opens as a second route above the manager. Asking for the top route earlier
  // could return the manager's own dialog.
  ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::routesOf(&host).size() == 2; }));
  ask = qobject_cast<GlassDialogRoute*>(hz::kit::GlassRoute::topRoute(&host));
  ASSERT_NE(ask, nullptr);
  ASSERT_NE(action(ask, "packClearCancel"), nullptr);
  action(ask, "packClearConfirm")->click();
  // An empty folder alone is not enough to go on: the manager must also have reloaded its figures
  // and stopped being busy before its buttons show their final state.
  ASSERT_TRUE(waitUntil([&] { return manager->stats() && manager->stats()->diskBytes == 0 && !manager->isBusy(); }));
  EXPECT_TRUE(QDir(folder(BankKind::Pathology)).isEmpty());
  EXPECT_FALSE(manager->clearAction()->isEnabled());
  EXPECT_EQ(manager->downloadAction()->text(), QStringLiteral("全量下载"));
  EXPECT_TRUE(manager->downloadAction()->isEnabled());
  auto* toast = hz::kit::ToastHost::of(&host)->current();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("已清除病理学图谱的本地图片"));
}

TEST_F(MediaPackScreens, TheBannerShowsTheFirstPackRetriesAFailedOneAndStaysInsideTheWindow) {
  // Captured by reference, so changing it later changes what the banner is told the next time it
  // asks.
  bool aiShowing = false;
  MediaPackBanner banner(*service, [&] { return aiShowing; }, &host);
  EXPECT_FALSE(banner.isVisible());

  pack(BankKind::Atlas, 3, 0);
  pack(BankKind::Ecg, 2, 0);
  signingHeld = true;
  service->start(BankKind::Ecg);
  service->start(BankKind::Atlas);
  ASSERT_TRUE(banner.isVisible());
  // The electrocardiogram pack was started first, yet the atlas is shown, so the banner follows a
  // fixed pack order and not the order of starting.
  EXPECT_EQ(banner.shownPack(), BankKind::Atlas);
  EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("后台下载影像学图谱0 / 3（另有 1 个）"));
  EXPECT_EQ(banner.percentLabel()->text(), QStringLiteral("0%"));
  EXPECT_EQ(banner.closeButton()->toolTip(), QStringLiteral("收起（下载继续）"));

  // Closing the first entry brings up the other; the run goes on unseen.
  banner.closeButton()->click();
  // Closing only hides the entry of a running pack; it does not cancel the download.
  EXPECT_TRUE(service->isRunning(BankKind::Atlas));
  EXPECT_EQ(banner.shownPack(), BankKind::Ecg);
  EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("后台下载心电图图谱0 / 2"));

  // One release wakes both runs, since each of their signings waits on the same gate.
  release();
  ASSERT_TRUE(waitUntil([&] { return !service->isRunning(BankKind::Ecg) && !service->isRunning(BankKind::Atlas); }));
  // Both packs end up failed, but the atlas entry was closed by hand and does not return when its
  // run fails.
  EXPECT_EQ(banner.shownPack(), BankKind::Ecg);
  EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("心电图图谱有 2 张没下载成功"));
  EXPECT_EQ(banner.subtitleLabel()->text(), QStringLiteral("点这里重试"));
  EXPECT_EQ(banner.closeButton()->toolTip(), QStringLiteral("关闭"));

  // A tap retries; with the pictures there the run ends done and the entry goes after its timer.
  pack(BankKind::Ecg, 2, 2);
  banner.tapCard();
  // The files are on disk by now, so the retry finds nothing missing and is done without needing a
  // signed URL.
  ASSERT_TRUE(waitUntil([&] { return service->progressOf(BankKind::Ecg).status == MediaPackStatus::Done; }));
  EXPECT_EQ(banner.titleLabel()->text(), QStringLiteral("心电图图谱已全部在本机"));
  ASSERT_FALSE(timers.empty());
  timers.back()();
  EXPECT_FALSE(banner.isVisible());

  // Geometry: centred, below the AI import banner while it shows; dragged off-screen it is
  // pulled back; a double click returns it.
  service->start(BankKind::Ecg);
  ASSERT_TRUE(waitUntil([&] { return banner.isVisible(); }));
  EXPECT_EQ(banner.width(), 520);
  // The figures rest on the host size of 760 × 640 set in SetUp: (760 - 520) / 2 = 120.
  EXPECT_EQ(banner.x(), (760 - 520) / 2);
  EXPECT_EQ(banner.y(), 10);
  aiShowing = true;
  // aiShowing is a plain variable that announces no change, so the banner has to be told to lay
  // itself out again.
  banner.refresh();
  EXPECT_EQ(banner.y(), 10 + MediaPackBanner::kAiBannerShift);
  // The press takes hold at (5, 5), so the move below is a drag of 2000 pixels both ways, far past
  // the window's edges.
  QTest::mousePress(banner.handle(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(banner.isDragging());
  QTest::mouseMove(banner.handle(), QPoint(5 + 2000, 5 + 2000));
  QTest::mouseRelease(banner.handle(), Qt::LeftButton, {}, QPoint(5 + 2000, 5 + 2000));
  EXPECT_FALSE(banner.isDragging());
  // The position is clamped, not rejected: x stops at 760 - 520 - 8 = 232 and y at 640 - 80 = 560.
  EXPECT_EQ(banner.x(), 760 - 520 - 8);
  EXPECT_EQ(banner.y(), 640 - 80);
  QTest::mouseDClick(banner.handle(), Qt::LeftButton, {}, QPoint(5, 5));
  // Without a stored offset the position is computed afresh, which brings x back to 120.
  EXPECT_FALSE(banner.dragOffset().has_value());
  EXPECT_EQ(banner.x(), (760 - 520) / 2);
}
