// The controller behind the dialog and the badge, the background that keeps it, the texts
// they show, and the install request to the host.
#include "base/hash.h"
#include "channel/method_channel.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/backend_config.h"
#include "seams/core/core_seams.h"
#include "seams/core/document_recovery_seam.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "update/core/app_update_controller.h"
#include "update/core/app_update_installer.h"
#include "update/core/update_texts.h"
#include "update/scripted_http_server.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::update;
using hz::test::ScriptedHttpServer;
using hz::test::waitUntil;

namespace {

// Serves a manifest, a package and its signature from a local server, and builds controllers that
// download them into a temporary folder. Tests replace a route to bring about a failure.
class ControllerFixture : public ::testing::Test {
 protected:
  ScriptedHttpServer server;
  QTemporaryDir dir;
  QByteArray package = QByteArray(200 * 1024, 'p');
  // Computed from package, so it has to be declared after it: members are initialized in the order
  // of declaration.
  QString digest = hz::base::sha256Hex(package);

  void SetUp() override {
    ASSERT_TRUE(server.start());
    // The digest of the real package goes into the manifest, so the check after the download
    // succeeds. The package address is relative and leads to the route below, beside the manifest.
    const std::string manifest = R"({"platforms": {"linux": {"available": true, "version": "2.0.0+5", "sha256": ")" +
                                 digest.toStdString() + R"(", "url": "p.tar.gz"}}})";
    server.route(QStringLiteral("/product/solvane/releases/latest.json"), {200, {}, QByteArray::fromStdString(manifest)});
    server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), {200, {}, package});
    // Filler of the length kSignatureBytes. The tests that install replace the installer as well,
    // so nothing here depends on its content.
    server.route(QStringLiteral("/product/solvane/releases/p.tar.gz.sig"), {200, {}, QByteArray(kSignatureBytes, 's')});
  }

  // Controllers get a factory and not a service, so each can make its own. The services share one
  // folder, which is how a later controller finds the package an earlier one downloaded.
  AppUpdateController::ServiceFactory services() {
    return [this]() {
      AppUpdateDownloadService::Options o;
      o.config = UpdateConfig::fromBackend(hz::net::BackendConfig{server.base(), {}});
      o.directory = dir.filePath(QStringLiteral("app_updates"));
      // No pause between progress reports, so the stages a test sees do not depend on speed.
      o.progressIntervalMs = 0;
      return std::make_unique<AppUpdateDownloadService>(o);
    };
  }

  // The installer stays empty for tests that stop at the download.
  std::unique_ptr<AppUpdateController> controller(AppUpdateController::Installer installer = {}) {
    return std::make_unique<AppUpdateController>(QStringLiteral("2.0.0"), services(), std::move(installer));
  }

  // Has to follow start(), which makes the controller busy before it returns. False means that it
  // was still busy after ten seconds.
  static bool settle(AppUpdateController& c) {
    return waitUntil([&c]() { return !c.busy(); }, 10000);
  }
};

}  // namespace

TEST_F(ControllerFixture, StartWalksTheStagesToReady) {
  auto c = controller();
  QList<AppUpdateStage> stages;
  QObject::connect(c.get(), &AppUpdateController::changed, [&]() {
    // changed is also sent for progress within a stage, so repeats are skipped and the list holds
    // the transitions.
    if (stages.isEmpty() || stages.last() != c->stage()) stages << c->stage();
  });
  c->start();
  EXPECT_TRUE(c->busy());
  c->start();  // busy: ignored
  ASSERT_TRUE(settle(*c));
  EXPECT_EQ(stages, (QList<AppUpdateStage>{AppUpdateStage::Resolving, AppUpdateStage::Downloading,
                                           AppUpdateStage::Verifying, AppUpdateStage::Ready}));
  ASSERT_TRUE(c->downloadedUpdate());
  EXPECT_EQ(c->downloadedUpdate()->version, QStringLiteral("2.0.0+5"));
  EXPECT_EQ(c->receivedBytes(), package.size());
  EXPECT_EQ(c->progress(), 1.0);
  // One request for the package, although start() was called twice. The signature has a path of
  // its own and is not counted.
  EXPECT_EQ(server.requests().count(QStringLiteral("/product/solvane/releases/p.tar.gz")), 1);

  // A reused package goes from resolving through one progress report straight to ready.
  auto again = controller();
  stages.clear();
  // Every signal is recorded this time, repeats included, so the exact list below shows that a
  // reused package reports progress once and skips Verifying. The first controller has settled and
  // adds nothing.
  QObject::connect(again.get(), &AppUpdateController::changed, [&]() { stages << again->stage(); });
  again->start();
  ASSERT_TRUE(settle(*again));
  EXPECT_EQ(stages, (QList<AppUpdateStage>{AppUpdateStage::Resolving, AppUpdateStage::Downloading, AppUpdateStage::Ready}));
}

TEST_F(ControllerFixture, FailuresShowTheirMessageAndStartAgain) {
  auto c = controller();
  // Replaces the route from SetUp(). An error status for the manifest has its own message, while a
  // reply with status 200 that is not a manifest, further down, gives the general one.
  server.route(QStringLiteral("/product/solvane/releases/latest.json"), {500, {}, "down"});
  c->start();
  ASSERT_TRUE(settle(*c));
  EXPECT_EQ(c->stage(), AppUpdateStage::Failed);
  EXPECT_EQ(c->errorMessage(), QStringLiteral("无法获取官网安装包清单，请稍后重试"));

  server.route(QStringLiteral("/product/solvane/releases/latest.json"), {200, {}, "<html>"});
  // Failed is not a dead end: the same controller can be started again.
  c->start();
  EXPECT_FALSE(c->errorMessage());  // cleared when a new attempt begins
  ASSERT_TRUE(settle(*c));
  EXPECT_EQ(c->errorMessage(), QStringLiteral("下载更新失败，请检查网络后重试"));
  EXPECT_EQ(c->stage(), AppUpdateStage::Failed);
}

TEST_F(ControllerFixture, DisposeStopsTheDownloadSilently) {
  ScriptedHttpServer::Response stalled{200, {}, package};
  // The server sends 1000 of the 204800 bytes and then holds the connection open, so the download
  // can neither finish nor fail by itself while the test disposes of it.
  stalled.stallAfter = 1000;
  server.route(QStringLiteral("/product/solvane/releases/p.tar.gz"), stalled);
  auto c = controller();
  c->start();
  ASSERT_TRUE(waitUntil([&]() { return c->stage() == AppUpdateStage::Downloading; }));
  int notified = 0;
  // Connected after the download has begun, so the count covers dispose() and what follows it.
  QObject::connect(c.get(), &AppUpdateController::changed, [&]() { ++notified; });
  c->dispose();
  // Keeps the event loop running for a moment, so that a late callback from the download would
  // show up in the count.
  QTest::qWait(100);
  EXPECT_TRUE(c->isDisposed());
  EXPECT_EQ(notified, 0);
  // The stage stays where it was; disposing is not reported as a failure.
  EXPECT_EQ(c->stage(), AppUpdateStage::Downloading);
  // The partly written package must be gone as well.
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("app_updates"))).entryList(QDir::Files).isEmpty());
}

TEST_F(ControllerFixture, InstallOutcomes) {
  struct Case {
    const char* name;
    std::function<void()> fail;  // throws; empty: success
    const char* message;         // nullptr: none
    // Ready lets the learner try the install again with the same package. Failed means that the
    // package is gone and has to be downloaded again.
    AppUpdateStage stage;
    bool packageKept;
  };
  // An exception the controller has no special handling for, to reach its general message.
  struct Odd : std::runtime_error {
    Odd() : std::runtime_error("odd") {}
  };
  // Four cases share the code INSTALL_FAILED and still end differently. The digest and signature
  // texts discard the package, while the unpacking failure and the empty message keep it. The text
  // therefore carries meaning here, and changing it in the host changes the outcome. For
  // AppUpdateException the second argument decides instead.
  const Case cases[] = {
      {"accepted", {}, nullptr, AppUpdateStage::WaitingForSystem, true},
      {"busy", [] { throw InstallHostError(QStringLiteral("BUSY"), QStringLiteral("系统安装正在进行中")); },
       "系统安装正在进行中", AppUpdateStage::Ready, true},
      {"invalid", [] { throw InstallHostError(QStringLiteral("INVALID"), QStringLiteral("安装包信息不完整")); },
       "安装包信息不完整", AppUpdateStage::Ready, true},
      {"digest", [] { throw InstallHostError(QStringLiteral("INSTALL_FAILED"), QStringLiteral("安装包校验失败，请重新下载")); },
       "安装包校验失败，请重新下载", AppUpdateStage::Failed, false},
      {"signature",
       [] { throw InstallHostError(QStringLiteral("INSTALL_FAILED"), QStringLiteral("新版应用的签名校验未通过，已保留当前版本")); },
       "新版应用的签名校验未通过，已保留当前版本", AppUpdateStage::Failed, false},
      {"other host failure", [] { throw InstallHostError(QStringLiteral("INSTALL_FAILED"), QStringLiteral("新版应用解包失败")); },
       "新版应用解包失败", AppUpdateStage::Ready, true},
      {"host error without message", [] { throw InstallHostError(QStringLiteral("INSTALL_FAILED"), QString()); },
       "系统安装未完成，请重试", AppUpdateStage::Ready, true},
      {"no host", [] { throw InstallNotImplemented(); }, "当前窗口无法调用系统安装，请在最先打开的主窗口中重试",
       AppUpdateStage::Ready, true},
      {"drafts", [] { throw AppUpdateException(QStringLiteral("本地草稿尚未保存完成，请先保存文档后再安装")); },
       "本地草稿尚未保存完成，请先保存文档后再安装", AppUpdateStage::Ready, true},
      {"changed on disk", [] { throw AppUpdateException(QStringLiteral("安装包已变化，请重新下载"), true); },
       "安装包已变化，请重新下载", AppUpdateStage::Failed, false},
      {"anything else", [] { throw Odd(); }, nullptr, AppUpdateStage::Ready, true},
  };
  for (const auto& c : cases) {
    int installs = 0;
    // The installer counts its calls and then fails as the case says. It refers to installs and c,
    // which both outlive the controller.
    auto ctl = controller([&](DownloadedAppUpdate) -> hz::base::Task<> {
      ++installs;
      // The accepted case has no function, and calling an empty std::function would throw and look
      // like a failed install.
      if (c.fail) c.fail();
      co_return;
    });
    ctl->install();  // nothing downloaded yet: nothing happens
    EXPECT_EQ(installs, 0);
    // The cases share the download folder. A package kept by the case before is used again, and
    // one that was discarded is downloaded anew.
    ctl->start();
    ASSERT_TRUE(settle(*ctl)) << c.name;
    // Copied now, because a discarded package also clears downloadedUpdate().
    const QString file = ctl->downloadedUpdate()->file;
    ctl->install();
    ASSERT_TRUE(waitUntil([&]() { return !ctl->busy(); })) << c.name;
    EXPECT_EQ(installs, 1) << c.name;
    EXPECT_EQ(ctl->stage(), c.stage) << c.name;
    if (c.message) {
      EXPECT_EQ(ctl->errorMessage(), QString::fromUtf8(c.message)) << c.name;
    } else if (c.stage != AppUpdateStage::WaitingForSystem) {
      // An unknown exception gives the general text with the detail in brackets, so just the
      // beginning is compared. The accepted case matches neither branch.
      EXPECT_TRUE(ctl->errorMessage()->startsWith(QStringLiteral("安装未完成，请重试（"))) << c.name;
    }
    // A package that failed its checks is removed with its signature, so the next attempt
    // downloads it again instead of reusing the same bytes.
    EXPECT_EQ(QFile::exists(file), c.packageKept) << c.name;
    EXPECT_EQ(QFile::exists(file + kSignatureSuffix), c.packageKept) << c.name;
    EXPECT_EQ(ctl->downloadedUpdate().has_value(), c.packageKept) << c.name;
  }
}

TEST(AppUpdateBackgroundTest, KeepsOneControllerPerVersionAndBuild) {
  // A QPointer turns null when its object is destroyed, which lets the test watch the deletion
  // without owning the controllers.
  QList<QPointer<AppUpdateController>> made;
  AppUpdateBackground bg(
      [&made](const QString& v) {
        // Without a service factory or an installer, these controllers are fine as long as nobody
        // starts them.
        auto c = std::make_unique<AppUpdateController>(v, AppUpdateController::ServiceFactory{}, AppUpdateController::Installer{});
        made << c.get();
        return c;
      },
      50);
  int changes = 0;
  QObject::connect(&bg, &AppUpdateBackground::changed, [&]() { ++changes; });
  AppVersionInfo a;
  a.latestVersion = QStringLiteral("2.0.0");
  a.latestBuild = 5;
  AppUpdateController* first = bg.controllerFor(a);
  EXPECT_EQ(first->targetVersion(), QStringLiteral("2.0.0"));
  // The same version and build give back the same controller, and no second change is signalled.
  EXPECT_EQ(bg.controllerFor(a), first);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(bg.showBadge());  // idle is neither busy, ready nor failed
  bg.setBackgrounded(true);
  EXPECT_FALSE(bg.showBadge());

  AppVersionInfo b = a;
  // The build number alone is enough to make it a different update.
  b.latestBuild = 6;
  AppUpdateController* second = bg.controllerFor(b);
  EXPECT_NE(second, first);
  ASSERT_TRUE(made[0]);  // disposed only after the delay
  // The delay passed to the constructor is 50, so the replaced controller disappears soon after,
  // once the event loop runs.
  EXPECT_TRUE(waitUntil([&]() { return made[0].isNull(); }));

  int reopened = 0;
  bg.setOnReopen([&]() { ++reopened; });
  bg.reopen();
  EXPECT_EQ(reopened, 1);
  // Cancelling clears the flag, the controller and the version info at once, but the controller
  // object is again destroyed later.
  bg.cancel();
  EXPECT_FALSE(bg.backgrounded());
  EXPECT_EQ(bg.controller(), nullptr);
  EXPECT_FALSE(bg.info());
  EXPECT_TRUE(waitUntil([&]() { return made[1].isNull(); }));
  bg.reopen();
  EXPECT_EQ(reopened, 2);  // onReopen survives a cancel
}

TEST(UpdateTextsTest, StageAndBadgeTexts) {
  const qint64 mb = 1048576;
  struct Case {
    // Stage, bytes received and total bytes, where -1 stands for an unknown total.
    DownloadView view;
    const char* button;
    const char* status;
    const char* badge;
  };
  // One byte short of 80 MB shows 80.0 but 99%: the size is rounded to the nearest tenth and the
  // percentage is cut off, so 100% does not appear early. 5/4 MB is 1.25 and shows as 1.3. A total
  // of 0 is treated like an unknown one, which leaves out the percentage and avoids dividing by
  // zero.
  const Case cases[] = {
      {{AppUpdateStage::Idle, 0, -1}, "立即更新", "", "正在后台下载新版"},
      {{AppUpdateStage::Resolving, 0, -1}, "获取更新…", "正在获取官网安装包", "正在后台下载新版"},
      {{AppUpdateStage::Downloading, 20 * mb, 80 * mb}, "下载中…", "已下载 20.0 / 80.0 MB（25%）", "正在后台下载新版 25%"},
      {{AppUpdateStage::Downloading, 80 * mb - 1, 80 * mb}, "下载中…", "已下载 80.0 / 80.0 MB（99%）", "正在后台下载新版 99%"},
      {{AppUpdateStage::Downloading, 5 * mb / 4, -1}, "下载中…", "已下载 1.3 MB", "正在后台下载新版"},
      {{AppUpdateStage::Downloading, 3, 0}, "下载中…", "已下载 0.0 MB", "正在后台下载新版"},
      {{AppUpdateStage::Verifying, 1, 1}, "校验中…", "下载完成，正在校验安装包", "正在校验安装包"},
      {{AppUpdateStage::Ready, 1, 1}, "安装并重启应用", "安装包已下载并通过校验", "新版已下载，点击安装"},
      {{AppUpdateStage::Installing, 1, 1}, "安装中…", "请按系统提示选择安装盘中的新版应用和当前应用所在文件夹", "正在后台下载新版"},
      {{AppUpdateStage::WaitingForSystem, 1, 1}, "等待系统完成", "请按系统提示完成安装并打开新版应用", "正在后台下载新版"},
      {{AppUpdateStage::Failed, 1, 1}, "重新下载", "", "更新下载失败，点击查看"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mainButtonLabel(c.view.stage), QString::fromUtf8(c.button));
    EXPECT_EQ(stageStatusText(c.view), QString::fromUtf8(c.status)) << c.status;
    EXPECT_EQ(badgeLabel(c.view), QString::fromUtf8(c.badge)) << c.badge;
  }
}

namespace {

// An engine whose host answers the install channel as each test says.
class InstallerFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<hz::engine::Process> process;
  // The engine holds the second end and the handler in SetUp() sits on the first, so the test
  // plays the host.
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Engine> engine;
  // Filled before the method name is looked at, so an empty list means that nothing at all was
  // called on the channel.
  QList<QCborValue> received;
  // Looked up when a call arrives, so a test can change it between two installs.
  std::function<hz::channel::MethodResult()> answer = [] { return hz::channel::MethodResult::success(); };
  QString file;
  DownloadedAppUpdate update;

  void SetUp() override {
    process = std::make_unique<hz::engine::Process>(hz::engine::Process::Options{
        dir.filePath(QStringLiteral("prefs.sqlite")), dir.filePath(QStringLiteral("crash.txt"))});
    engine = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                                  std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    hz::seams::declareCoreSeams(engine->services());
    // The MethodChannel object is a temporary. The handler stays registered with the messenger and
    // answers the calls made later in the tests.
    hz::channel::MethodChannel(pair.first(), kAppUpdateChannel)
        .setMethodCallHandler([this](const hz::channel::MethodCall& call, hz::channel::MethodReply reply) {
          received << call.arguments;
          // Any other method name is answered as not implemented, so a request under the wrong
          // name fails the test.
          reply(call.method == kInstallUpdateMethod ? answer() : hz::channel::MethodResult::notImplemented());
        });
    file = dir.filePath(QStringLiteral("pkg.tar.gz"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("package bytes");
    // Closed so that the bytes are on disk before a test has them checked.
    f.close();
    // The digest is taken from the same text as the file, so the package passes its check until a
    // test changes one of them.
    update = {file, QStringLiteral("2.0.0+5"), hz::base::sha256Hex("package bytes")};
  }
  void TearDown() override {
    // The engine was built on the process and has to go first.
    engine.reset();
    process.reset();
  }
};

}  // namespace

TEST_F(InstallerFixture, SendsTheRequestAfterItsChecks) {
  hz::test::awaitTask(installAppUpdate(*engine, update));
  // A success answer lets the task end normally, after exactly one request.
  ASSERT_EQ(received.size(), 1);
  const QCborMap args = received[0].toMap();
  EXPECT_EQ(args.value(QStringLiteral("path")).toString(), file);
  EXPECT_EQ(args.value(QStringLiteral("version")).toString(), QStringLiteral("2.0.0+5"));
  EXPECT_EQ(args.value(QStringLiteral("sha256")).toString(), update.sha256);

  answer = [] { return hz::channel::MethodResult::error(QStringLiteral("BUSY"), QStringLiteral("系统安装正在进行中")); };
  // Caught by hand and not with EXPECT_THROW, because the code and the message are compared too.
  try {
    hz::test::awaitTask(installAppUpdate(*engine, update));
    ADD_FAILURE() << "no error";
  } catch (const InstallHostError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("BUSY"));
    EXPECT_EQ(e.message(), QStringLiteral("系统安装正在进行中"));
  }
  answer = [] { return hz::channel::MethodResult::notImplemented(); };
  // A host that does not know the method gives an exception type of its own, which the controller
  // turns into advice to use the main window.
  EXPECT_THROW(hz::test::awaitTask(installAppUpdate(*engine, update)), InstallNotImplemented);
}

TEST_F(InstallerFixture, ChecksBeforeTheRequest) {
  // Gives the message of the refusal and whether the package is to be discarded. An empty pair
  // means that the install went through; other exception types are not caught and fail the test.
  const auto failure = [this]() -> std::pair<QString, bool> {
    try {
      hz::test::awaitTask(installAppUpdate(*engine, update));
    } catch (const AppUpdateException& e) {
      return {e.message(), e.discardPackage()};
    }
    return {};
  };
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::Append));
  // One more byte is enough for the digest to differ from the one in update.
  f.write("!");
  f.close();
  EXPECT_EQ(failure(), std::make_pair(QStringLiteral("安装包已变化，请重新下载"), true));
  // Brings the digest in line with the longer file, so the next attempt gets past this check and
  // reaches the drafts.
  update.sha256 = hz::base::sha256Hex("package bytes!");

  // A draft that cannot be confirmed as saved stops the install and keeps the package.
  struct UnsavedDrafts : hz::seams::DocumentRecoverySeam {
    hz::base::Task<> prepareForAppUpdate() override {
      throw std::runtime_error("editor busy");
      // Not reached, but it makes the function a coroutine. The exception is then kept in the task
      // and comes out when the task is awaited, not at the call.
      co_return;
    }
  };
  engine->services().provide<hz::seams::DocumentRecoverySeam>(
      [](hz::engine::Engine&) { return std::make_unique<UnsavedDrafts>(); });
  // The package itself is in order, so it is kept and the install can be tried again once the
  // document is saved.
  EXPECT_EQ(failure(), std::make_pair(QStringLiteral("本地草稿尚未保存完成，请先保存文档后再安装"), false));

  QFile::remove(file);
  // The seam that throws is still provided, yet the message is about the file. The package is
  // therefore checked before the drafts are prepared.
  EXPECT_EQ(failure(), std::make_pair(QStringLiteral("安装包已被移除，请重新下载"), true));
  // None of the three refusals may reach the host.
  EXPECT_TRUE(received.isEmpty());
}

TEST(UpdateTextsTest, NotesAndTheirLinks) {
  // Notes are split at line breaks, trimmed (the carriage return goes too), and blank lines are
  // dropped.
  EXPECT_EQ(releaseNoteItems(QStringLiteral("  一  \n\n\t\n二\r\n")), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
  EXPECT_TRUE(releaseNoteItems(QStringLiteral("\n  \n")).isEmpty());
  // Puts links in angle brackets, so a single list shows where the spans are cut and which of them
  // are links.
  const auto spans = [](const QString& line) {
    QStringList out;
    for (const NoteSpan& s : linkifiedNote(line)) out << (s.link ? QStringLiteral("<") + s.text + QStringLiteral(">") : s.text);
    return out;
  };
  // A link ends at white space (also an ideographic one), the Chinese comma, full stop,
  // semicolon, enumeration comma and closing parenthesis, and ")".
  EXPECT_EQ(spans(QStringLiteral("见 https://a.cn/x。然后")), (QStringList{QStringLiteral("见 "), QStringLiteral("<https://a.cn/x>"), QStringLiteral("。然后")}));
  // The query part stays in the link, while the closing bracket ends it. The bracket and the comma
  // after it form one plain span.
  EXPECT_EQ(spans(QStringLiteral("(http://a.cn/p?q=1)，https://b.cn；c")),
            (QStringList{QStringLiteral("("), QStringLiteral("<http://a.cn/p?q=1>"), QStringLiteral(")，"),
                         QStringLiteral("<https://b.cn>"), QStringLiteral("；c")}));
  EXPECT_EQ(spans(QStringLiteral("https://a.cn\u3000后")), (QStringList{QStringLiteral("<https://a.cn>"), QStringLiteral("\u3000后")}));
  // Just http and https addresses are seen to become links here. The ftp address stays plain and
  // shares a span with the punctuation after it.
  EXPECT_EQ(spans(QStringLiteral("ftp://a.cn、（https://b.cn）")),
            (QStringList{QStringLiteral("ftp://a.cn、（"), QStringLiteral("<https://b.cn>"), QStringLiteral("）")}));
}
