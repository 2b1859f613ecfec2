// The update dialog, the download badge and the checks, driven in a themed window with a
// scripted server for the package and the host's install channel answered by the test.
#include "channel/method_channel.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "net/backend_config.h"
#include "net/fake_transport.h"
#include "platform/preference_store.h"
#include "seams/core/core_seams.h"
#include "seams/ui/ui_seams.h"
#include "support/forward_messenger.h"
#include "support/unwired_kit.h"
#include "update/core/app_update_service.h"
#include "update/core/update_area.h"
#include "update/scripted_http_server.h"
#include "update/ui/app_update_badge.h"
#include "update/ui/app_update_dialog.h"
#include "update/ui/app_update_ui.h"
#include "update/ui/update_widgets.h"

#include <QLabel>
#include <QScrollArea>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::update;
using hz::kit::GlassDialogRoute;
using hz::kit::GlassRoute;
using hz::kit::test::routeOpen;
using hz::test::ScriptedHttpServer;
using hz::test::waitUntil;

namespace {

constexpr qint64 kMb = 1048576;

// SetUp() prepares the server and the window, but the engine is built in start(), which each test
// calls itself. That gap lets a test change the record, the installed flag or a package route
// before any update code runs. After start(), a test drives checks through updates(), follows the
// visible result through dialog() and badge(), and reads side effects from toasts, opened,
// installs and the stored preferences.
class UpdateUiFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  ScriptedHttpServer server;
  // SetUp() hashes these bytes into the manifest, so a test that wants the download to pass
  // verification has to serve this same array.
  QByteArray package = QByteArray(4 * kMb, 'p');
  std::unique_ptr<hz::kit::test::Host> host;
  std::unique_ptr<hz::engine::Process> process;
  // The two ends of the platform channel: second() feeds the engine's messenger, first() is where
  // the test answers as the host.
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Engine> engine;
  // Borrowed from the engine and set in start(); it dangles once TearDown() resets the engine.
  hz::engine::ui::WindowUi* ui = nullptr;
  // Shared with the wrapper inside the engine, so a test can count requests and set a delay while
  // checks are running.
  std::shared_ptr<hz::test::FakeTransport> transport;
  // The transport handler reads this at each request, so assigning a new value between two checks
  // changes the next answer. The notes hold a blank line, a padded line and an address followed
  // directly by a full stop, which the first test checks one by one. In the raw string, \n reaches
  // the JSON parser as an escape.
  QByteArray record = R"({"latestVersion": "2.0.0", "latestBuild": 5, "publishDate": "2025-03-01",
      "releaseNotes": "全新导图编辑器\n\n  详见 https://example.org/notes。更多内容  \n云同步更稳定"})";
  QStringList toasts;
  QList<QUrl> opened;
  QStringList installs;
  // Copied into the package info by start(), so a change after that call has no effect.
  bool installed = true;  // the running copy is an installed one

  void SetUp() override {
    ASSERT_TRUE(server.start());
    // The version 2.0.0+5 matches latestVersion 2.0.0 and latestBuild 5 in the default record. The
    // hash is computed from the package rather than written out, so the two can't drift apart.
    const std::string manifest = R"({"platforms": {"linux": {"available": true, "version": "2.0.0+5", "sha256": ")" +
                                 QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()).toStdString() +
                                 R"(", "url": "p.tar.gz"}}})";
    server.route(QStringLiteral("/product/solvane/releases/latest.json"), {200, {}, QByteArray::fromStdString(manifest)});
    server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), {200, {}, package});
    server.route(QStringLiteral("/product/solvane/releases/p.tar.gz.sig"), {200, {}, QByteArray(64, 's')});
    host = std::make_unique<hz::kit::test::Host>(false, QSize(900, 700));
  }

  // Builds the process, then the engine on top of it, then the service providers, and last the
  // update module with its overrides. It reads the installed flag, so that must be set before the
  // call.
  void start() {
    process = std::make_unique<hz::engine::Process>(
        hz::engine::Process::Options{dir.filePath(QStringLiteral("prefs.sqlite")), dir.filePath(QStringLiteral("crash.txt"))});
    engine = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                  std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    auto& services = engine->services();
    hz::seams::declareCoreSeams(services);
    hz::seams::declareUiSeams(services);
    hz::test::declareKitUnwired(services);
    // Plays the backend for version records. Any path but /api/app_version gets a 404, so the
    // fallback source yields nothing and a check depends on the record alone.
    transport = std::make_shared<hz::test::FakeTransport>([this](const hz::net::HttpRequest& r) {
      if (r.url.path() == QLatin1String("/api/app_version")) return hz::test::FakeTransport::json(200, record);
      return hz::test::FakeTransport::json(404, "{}");
    });
    std::shared_ptr<hz::test::FakeTransport> t = transport;
    services.provide<hz::net::HttpTransport>([t](hz::engine::Engine&) {
      // The provider has to hand over a unique_ptr, while the test needs to keep its own hold on
      // the fake. This thin wrapper is what the engine owns; it passes each request to the shared
      // one.
      struct Shared : hz::net::HttpTransport {
        std::shared_ptr<hz::test::FakeTransport> inner;
        hz::base::Task<hz::net::HttpResponse> send(hz::net::HttpRequest r) override { return inner->send(std::move(r)); }
      };
      auto s = std::make_unique<Shared>();
      s->inner = t;
      return s;
    });
    services.provide<hz::engine::ui::WindowUi>([](hz::engine::Engine& e) { return std::make_unique<hz::engine::ui::WindowUi>(e); });
    ui = &engine->get<hz::engine::ui::WindowUi>();
    ui->setToastPresenter([this](const QString& text, hz::kit::ToastKind) { toasts << text; });
    ui->setRootWidget(host.get());

    UpdateOverrides o;
    // The manifest and the package come from the scripted server, while version records go through
    // the fake transport. That is why tests count checks on the transport and downloads on the
    // server.
    o.config = UpdateConfig::fromBackend(hz::net::BackendConfig{server.base(), {}});
    o.downloadDir = dir.filePath(QStringLiteral("app_updates"));
    hz::platform::PackageInfo running;
    running.id = QStringLiteral("hengzhice");
    // Version 1.0.0 build 1 is older than the default record (2.0.0, build 5) and equal to the one
    // ManualCheckToasts uses for its up-to-date case.
    running.version = QStringLiteral("1.0.0");
    running.build = QStringLiteral("1");
    running.installed = installed;
    o.package = running;
    // Tests wait for an exact received byte count on a download that then falls silent, so
    // progress must not be held back by a reporting interval.
    o.tuneDownload = [](AppUpdateDownloadService::Options& d) { d.progressIntervalMs = 0; };
    registerCore(*engine, o);
    registerUi(*engine, *ui, [this](const QUrl& u) { opened << u; });
    // Stands in for the host's installer: it notes the method name and reports success, after
    // which the controller moves on to WaitingForSystem.
    hz::channel::MethodChannel(pair.first(), QStringLiteral("com.dravemo.qelt/app_update"))
        .setMethodCallHandler([this](const hz::channel::MethodCall& call, hz::channel::MethodReply reply) {
          installs << call.method;
          reply(hz::channel::MethodResult::success());
        });
  }

  void TearDown() override {
    // Widgets that hold the engine's services go first.
    for (GlassRoute* r : GlassRoute::routesOf(host.get())) delete r;
    // The badge is a child of the host widget but owned by this pointer. Releasing it here, while
    // the host is alive, takes it off the host's child list so it is deleted once.
    badgeWidget.reset();
    // The engine was constructed on a reference to the process, so it has to go first.
    engine.reset();
    process.reset();
  }

  AppUpdateUi& updates() { return engine->get<AppUpdateUi>(); }
  AppUpdateService& service() { return engine->get<AppUpdateService>(); }
  // Gives null when there is no route, when the top route holds no update dialog, or when it is
  // already closing. A wait for a new dialog therefore can't be satisfied by the old one on its
  // way out.
  AppUpdateDialog* dialog() {
    GlassRoute* r = GlassRoute::topRoute(host.get());
    auto* d = r ? r->findChild<AppUpdateDialog*>() : nullptr;
    return d && !r->isClosing() ? d : nullptr;
  }
  // Stricter than dialog() being null, which is already so when closing begins: this waits up to 3
  // seconds until no route is left on the host.
  bool dialogGone() {
    return waitUntil([this] { return GlassRoute::routesOf(host.get()).isEmpty(); }, 3000);
  }
  // Builds the badge through the registered overlay factory on the first call and returns the same
  // widget afterwards. Call it after start(), which registers the update UI. The cast relies on
  // that slot producing this badge type.
  AppUpdateDownloadBadge* badge() {
    if (!badgeWidget) {
      const auto& factory = ui->overlay(hz::engine::ui::OverlaySlot::UpdateBadge);
      badgeWidget.reset(static_cast<AppUpdateDownloadBadge*>(factory(*engine, host.get())));
    }
    return badgeWidget.get();
  }
  // Dereferences the widget, so it can't be used on a button that may be null, such as
  // laterButton() in a mandatory dialog.
  static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

  std::unique_ptr<AppUpdateDownloadBadge> badgeWidget;
};

}  // namespace

// Follows one optional update through its whole life: offered, downloading behind the badge,
// reopened, cancelled, downloaded again in full, and installed from the badge.
TEST_F(UpdateUiFixture, SilentCheckDownloadsInTheBackgroundAndInstallsFromTheBadge) {
  ScriptedHttpServer::Response stalled{200, {}, package};
  stalled.stallAfter = kMb;  // a quarter, then silence
  server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), stalled);
  start();
  AppUpdateDownloadBadge* b = badge();
  EXPECT_FALSE(b->isVisible());

  updates().checkUpdateSilently(host.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
  AppUpdateDialog* d = dialog();
  EXPECT_EQ(d->findChild<VersionChip*>()->text(), QStringLiteral("V2.0.0"));
  EXPECT_EQ(d->subtitleLabel()->text(), QStringLiteral("发布日期: 2025-03-01"));
  ASSERT_EQ(d->noteLabels().size(), 3);  // the blank line is dropped, the lines trimmed
  // The notes take the room their items need (at most 180).
  auto* notes = d->findChild<QScrollArea*>();
  // The lower bound catches a collapsed scroll area, which the comparison below would accept if
  // the content reported the same tiny height.
  EXPECT_GT(notes->height(), 40);
  EXPECT_EQ(notes->height(), std::min(180, notes->widget()->heightForWidth(notes->width())));
  // The link covers the address only, in the theme colour.
  const QString note = d->noteLabels()[1]->text();
  EXPECT_TRUE(note.startsWith(QStringLiteral("详见 <a href=\"https://example.org/notes\"><font color=\"") +
                              hz::kit::colorsFor(d).primary().name()))
      << note.toStdString();
  // No space separates the address from the Chinese full stop, so the link has to end at that
  // character by itself.
  EXPECT_TRUE(note.endsWith(QStringLiteral("https://example.org/notes</font></a>。更多内容"))) << note.toStdString();
  EXPECT_FALSE(d->progressSection()->isVisible());
  EXPECT_EQ(d->laterButton()->text(), QStringLiteral("稍后再说"));
  EXPECT_EQ(d->mainButton()->text(), QStringLiteral("立即更新"));

  // "立即更新": the dialog closes at once and the download goes on behind the badge.
  click(d->mainButton());
  ASSERT_TRUE(dialogGone());
  ASSERT_TRUE(waitUntil([b] { return b->isVisible(); }));
  // Kept to compare with the controller of the dialog that is opened later.
  AppUpdateController* c = service().background().controller();
  // Both figures are needed: 1048576 of 4194304 bytes is what makes the 25% expected below.
  ASSERT_TRUE(waitUntil([c] { return c->receivedBytes() == kMb && c->totalBytes() == 4 * kMb; }, 10000));
  EXPECT_TRUE(b->bubbleText().isEmpty());  // the bubble only while hovered
  QTest::mouseMove(b, b->buttonRect().center());
  ASSERT_TRUE(waitUntil([b] { return b->hovered(); }));
  EXPECT_EQ(b->bubbleText(), QStringLiteral("正在后台下载新版 25%"));

  // A silent check meanwhile for the same version and build shows the running download.
  updates().checkUpdateSilently(host.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  d = dialog();
  // The dialog attaches to the controller already at work, rather than starting a second download.
  EXPECT_EQ(d->controller(), c);
  EXPECT_FALSE(b->isVisible());  // hidden while its dialog is open
  EXPECT_EQ(d->statusLabel()->text(), QStringLiteral("已下载 1.0 / 4.0 MB（25%）"));
  // An exact comparison is fine here, since 1/4 has an exact binary representation.
  EXPECT_EQ(d->progressBar()->progress(), 0.25);
  EXPECT_EQ(d->mainButton()->text(), QStringLiteral("下载中…"));
  EXPECT_FALSE(d->mainButton()->isEnabled());
  EXPECT_EQ(d->laterButton()->text(), QStringLiteral("取消下载"));
  // Escape leaves a dialog with a running download open.
  QTest::keyClick(GlassRoute::topRoute(host.get()), Qt::Key_Escape);
  EXPECT_FALSE(GlassRoute::topRoute(host.get())->isClosing());
  EXPECT_EQ(dialog(), d);
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));

  // "取消下载": the dialog closes, the download stops, no badge, the dismissal is kept.
  click(d->laterButton());
  ASSERT_TRUE(dialogGone());
  EXPECT_FALSE(b->isVisible());
  // Cancelling drops the background controller, so c is not read again until it is assigned anew
  // below.
  EXPECT_EQ(service().background().controller(), nullptr);
  EXPECT_EQ(process->preferences().getString(kDismissVersionKey), QStringLiteral("2.0.0"));

  // The whole package this time: ready, then installed from the badge.
  server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), {200, {}, package});
  // Opens the dialog directly, because the dismissal just stored would quiet a silent check. After
  // a cancel the service may hold no info, in which case the record is parsed instead.
  updates().showUpdateDialog(host.get(), service().background().info().value_or(AppVersionInfo::fromJson(hz::base::Json::parse(record.toStdString()))), false);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
  click(dialog()->mainButton());
  ASSERT_TRUE(dialogGone());
  c = service().background().controller();
  ASSERT_TRUE(waitUntil([c] { return c->stage() == AppUpdateStage::Ready; }, 10000));
  ASSERT_TRUE(waitUntil([b] { return b->isVisible(); }));
  EXPECT_EQ(b->bubbleText(), QStringLiteral("新版已下载，点击安装"));  // shown without hovering
  click(b);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
  d = dialog();
  EXPECT_EQ(d->statusLabel()->text(), QStringLiteral("安装包已下载并通过校验"));
  EXPECT_EQ(d->mainButton()->text(), QStringLiteral("安装并重启应用"));
  click(d->mainButton());
  ASSERT_TRUE(waitUntil([c] { return c->stage() == AppUpdateStage::WaitingForSystem; }));
  // Comparing the whole list also proves that the install was requested exactly once.
  EXPECT_EQ(installs, QStringList{QStringLiteral("installUpdate")});
  EXPECT_EQ(dialog(), d);  // the dialog stays and shows the install stages
  EXPECT_EQ(d->mainButton()->text(), QStringLiteral("等待系统完成"));
  EXPECT_FALSE(d->mainButton()->isEnabled());
}

TEST_F(UpdateUiFixture, AMandatoryDialogCannotBeDismissedAndDownloadsInPlace) {
  // Nothing here says "force": the update is mandatory because the running 1.0.0 is below the
  // minimum of 1.5.
  record = R"({"latestVersion": "2.0.0", "latestBuild": 5, "minSupportedVersion": "1.5", "releaseNotes": "\n  \n"})";
  start();
  updates().checkUpdateSilently(host.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  GlassRoute* route = GlassRoute::topRoute(host.get());
  ASSERT_TRUE(routeOpen(route));
  AppUpdateDialog* d = dialog();
  EXPECT_TRUE(d->isForce());
  // The button is absent, not merely hidden or disabled.
  EXPECT_EQ(d->laterButton(), nullptr);
  EXPECT_EQ(d->subtitleLabel()->text(), QStringLiteral("重要版本更新，请升级后继续使用"));
  EXPECT_TRUE(d->noteLabels().isEmpty());  // notes of blank lines: only the heading
  QTest::keyClick(route, Qt::Key_Escape);
  // A point near the corner of the 900 by 700 window, well away from the dialog.
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));  // the barrier does not close it either
  EXPECT_FALSE(route->isClosing());
  EXPECT_EQ(dialog(), d);
  click(d->mainButton());
  // Unlike an optional update, the download runs with the dialog still open, so d stays valid
  // through the wait.
  ASSERT_TRUE(waitUntil([d] { return d->controller()->stage() == AppUpdateStage::Ready; }, 10000));
  EXPECT_EQ(dialog(), d);
  EXPECT_EQ(service().background().controller(), nullptr);  // the dialog's own controller
  EXPECT_EQ(d->statusLabel()->text(), QStringLiteral("安装包已下载并通过校验"));
  // A mandatory update ignores an earlier dismissal.
  process->preferences().setString(kDismissVersionKey, QStringLiteral("2.0.0"));
  // A dismissal made this very moment is the strongest case: for an optional update it would keep
  // the silent check quiet.
  process->preferences().setInt(kDismissTimeKey, hz::base::Timestamp::now().millis());
  // The routes are deleted outright, since this dialog offers no way to close it. From here on d
  // and route are dangling.
  for (GlassRoute* r : GlassRoute::routesOf(host.get())) delete r;
  updates().checkUpdateSilently(host.get());
  EXPECT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
}

// Uses one dismissal to compare the two kinds of check: the silent one respects it, the manual one
// does not.
TEST_F(UpdateUiFixture, LaterQuietsTheSilentCheckButNotTheManualOne) {
  start();
  updates().checkUpdateSilently(host.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
  EXPECT_EQ(dialog()->subtitleLabel()->text(), QStringLiteral("发布日期: 2025-03-01"));
  click(dialog()->laterButton());
  ASSERT_TRUE(dialogGone());
  EXPECT_FALSE(badge()->isVisible());  // an idle controller: no badge
  // If the time was never stored, the fallback of 0 makes the difference span the whole epoch, and
  // the check below fails.
  const qint64 at = process->preferences().getInt(kDismissTimeKey).value_or(0);
  EXPECT_LE(hz::base::Timestamp::now().millis() - at, 5000);

  updates().checkUpdateSilently(host.get());
  // Waits for the second answer to arrive; testing for a missing dialog any earlier would prove
  // nothing.
  ASSERT_TRUE(waitUntil([this] { return transport->ended == 2; }));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(transport->requests.size(), 2);  // it did check, and stayed quiet

  // The manual check shows the dialog regardless; escape closes an idle one.
  updates().checkUpdateManually(host.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(toasts.first(), QStringLiteral("正在连接云端检查更新..."));
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
  QTest::keyClick(GlassRoute::topRoute(host.get()), Qt::Key_Escape);
  EXPECT_TRUE(dialogGone());
}

TEST_F(UpdateUiFixture, ManualCheckToasts) {
  // Same version and build as the running copy, so there is nothing to offer.
  record = R"({"latestVersion": "1.0.0", "latestBuild": 1})";
  start();
  updates().checkUpdateManually(host.get());
  // A manual check that finds no update shows two toasts: one when it starts and one with the
  // outcome.
  ASSERT_TRUE(waitUntil([this] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts, (QStringList{QStringLiteral("正在连接云端检查更新..."), QStringLiteral("当前已是最新版本 (V1.0.0)")}));

  // Neither source answers with a record.
  transport->delayMs = 0;
  // Valid JSON but not an object, so the check moves on to the second source, which the fake
  // answers with 404.
  record = "[]";
  toasts.clear();
  updates().checkUpdateManually(host.get());
  ASSERT_TRUE(waitUntil([this] { return toasts.size() == 2; }));
  EXPECT_EQ(toasts.last(), QStringLiteral("暂未检测到新版本或网络超时"));
  // The last request shows that the fallback was really tried before giving up.
  EXPECT_EQ(transport->requests.last().url.path(), QStringLiteral("/public/app_config/version.json"));

  // A screen that goes while the check runs gets nothing.
  record = R"({"latestVersion": "3.0.0"})";
  // The delay keeps the answer pending while the page is deleted. Version 3.0.0 would otherwise
  // bring up a dialog, so its absence below means something.
  transport->delayMs = 200;
  toasts.clear();
  auto* page = new QWidget(host.get());
  updates().checkUpdateManually(page);
  delete page;
  const qsizetype sent = transport->requests.size();
  // Once the ended count catches up with the number sent, no answer is still on its way that could
  // add a toast later.
  ASSERT_TRUE(waitUntil([&] { return transport->ended == sent; }));
  EXPECT_EQ(toasts, QStringList{QStringLiteral("正在连接云端检查更新...")});
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(UpdateUiFixture, ADevelopmentBuildOffersTheDownloadPageOnly) {
  // Has to come before start(), which copies the flag into the package info.
  installed = false;
  start();
  updates().checkUpdateSilently(host.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
  AppUpdateDialog* d = dialog();
  bool noted = false;
  for (QLabel* l : d->findChildren<QLabel*>()) noted = noted || l->text().contains(QStringLiteral("开发构建"));
  EXPECT_TRUE(noted);
  EXPECT_EQ(d->mainButton()->text(), QStringLiteral("前往官网下载"));
  // A link in the notes opens in the browser.
  Q_EMIT d->noteLabels()[1]->linkActivated(QStringLiteral("https://example.org/notes"));
  click(d->mainButton());
  ASSERT_TRUE(dialogGone());
  // Order matters in this comparison: the link from the notes comes first, then the download page
  // that the main button opens.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/notes")),
                                 QUrl(server.base() + QStringLiteral("/product/solvane/download"))}));
  // Not even the manifest was requested, as the list covers all paths on the scripted server.
  EXPECT_TRUE(server.requests().isEmpty());  // nothing was downloaded
}

// Screenshots for a look (only with HZ_SHOT_DIR set).
TEST_F(UpdateUiFixture, Screenshots) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  ScriptedHttpServer::Response stalled{200, {}, package};
  // Stops at 1572864 of 4194304 bytes, which is 37.5%.
  stalled.stallAfter = kMb + kMb / 2;
  server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), stalled);
  start();
  AppUpdateDownloadBadge* b = badge();
  // Both passes share one engine, so the end of the loop body has to restore the starting state
  // for the dark one.
  for (bool dark : {false, true}) {
    host->setDark(dark);
    const QString suffix = dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png");
    const AppVersionInfo info = AppVersionInfo::fromJson(hz::base::Json::parse(record.toStdString()));
    // Shown directly instead of through a silent check, which the dismissal left by cancelling in
    // this loop would suppress.
    updates().showUpdateDialog(host.get(), info, false);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
    host->grab().save(out + QStringLiteral("/update_dialog") + suffix);
    click(dialog()->mainButton());
    ASSERT_TRUE(dialogGone());
    AppUpdateController* c = service().background().controller();
    ASSERT_TRUE(waitUntil([c] { return c->receivedBytes() == kMb + kMb / 2; }, 10000));
    // While a download runs, the bubble text appears only on hover, so the pointer has to be on
    // the button for the shot.
    QTest::mouseMove(b, b->buttonRect().center());
    QTest::qWait(100);
    host->grab().save(out + QStringLiteral("/update_badge_downloading") + suffix);
    click(b);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
    host->grab().save(out + QStringLiteral("/update_dialog_downloading") + suffix);
    click(dialog()->laterButton());
    ASSERT_TRUE(dialogGone());
    // A failed download: the red badge, and the error in the dialog.
    server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), {404, {}, "gone"});
    updates().showUpdateDialog(host.get(), info, false);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
    click(dialog()->mainButton());
    ASSERT_TRUE(dialogGone());
    // The cancel above discarded the earlier controller, so the pointer must be fetched again.
    c = service().background().controller();
    ASSERT_TRUE(waitUntil([c] { return c->stage() == AppUpdateStage::Failed; }, 10000));
    QTest::qWait(100);
    host->grab().save(out + QStringLiteral("/update_badge_failed") + suffix);
    click(b);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
    host->grab().save(out + QStringLiteral("/update_dialog_failed") + suffix);
    // The whole package: ready.
    server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), {200, {}, package});
    // In the failed state the main button retries. The dialog closes as on a first start, and c is
    // the controller that goes from Failed to Ready.
    click(dialog()->mainButton());
    ASSERT_TRUE(dialogGone());
    ASSERT_TRUE(waitUntil([c] { return c->stage() == AppUpdateStage::Ready; }, 10000));
    QTest::qWait(100);
    host->grab().save(out + QStringLiteral("/update_badge_ready") + suffix);
    click(b);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
    host->grab().save(out + QStringLiteral("/update_dialog_ready") + suffix);
    for (GlassRoute* r : GlassRoute::routesOf(host.get())) delete r;
    service().background().cancel();
    // Puts the stalling response back, so the dark pass can again be caught in the middle of a
    // download.
    server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), stalled);
    QFile::remove(c->downloadedUpdate() ? c->downloadedUpdate()->file : QString());
    // Clears the finished package from disk, so the dark pass begins with an empty download
    // folder.
    QDir(dir.filePath(QStringLiteral("app_updates"))).removeRecursively();
  }
  // A mandatory update.
  record = R"({"latestVersion": "2.0.0", "isForce": true, "releaseNotes": "修复数据同步问题"})";
  // A silent check is enough here, because a mandatory update ignores the dismissals stored in the
  // loop.
  updates().checkUpdateSilently(host.get());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(host.get())));
  // The loop ended on its dark pass, so the window is still dark, as the file name says.
  host->grab().save(out + QStringLiteral("/update_dialog_mandatory_dark.png"));
}
