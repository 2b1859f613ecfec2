// The whole road against the stand-in: the version record, the manifest and the package
// from its update folder, the download, and the host's installer switching a temporary
// prefix. A package altered on the server is refused by its signature.
#include "app_updater.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "net/backend_harness.h"
#include "runner/test_packages.h"
#include "seams/core/core_seams.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "update/core/app_update_service.h"
#include "update/core/update_area.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::update;
using hz::test::waitUntil;

// One controller goes through two attempts: the altered package downloads and is refused at
// install, then the restored one is installed. Application and host talk only through the
// messenger pair and share the download folder, which one side fills and the other installs from.
TEST(UpdateIntegrationTest, CheckDownloadInstallAndATamperedPackage) {
  QTemporaryDir root;
  const QString published = root.filePath(QStringLiteral("published"));
  const QString prefix = root.filePath(QStringLiteral("prefix"));
  const QString downloads = root.filePath(QStringLiteral("app_updates"));
  QDir().mkpath(published);
  QDir().mkpath(downloads);
  // An installed copy lives in versions/<version>+<build> under the prefix, and the "current" link
  // selects the one in use.
  const QString running = prefix + QStringLiteral("/versions/1.0.0+1");
  QDir().mkpath(running);
  {
    // The inner block closes the file, so its content is on disk before readBundle reads it below.
    // It makes the running copy 1.0.0 build 1, older than the published 2.0.0 build 7.
    QFile b(running + QStringLiteral("/bundle.json"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(R"({"id": "hengzhice", "version": "1.0.0", "build": "1"})");
  }
  // The link target is relative to the prefix. symLinkTarget returns an absolute path, which is
  // why the checks below compare with full paths.
  ASSERT_EQ(::symlink("versions/1.0.0+1", QFile::encodeName(prefix + QStringLiteral("/current")).constData()), 0);

  const hz::test::TestKeys keys = hz::test::TestKeys::generate();
  const QString pkg = published + QStringLiteral("/hengzhice-2.0.0+7-linux.tar.gz");
  ASSERT_TRUE(hz::test::writePackage(pkg, hz::test::appEntries(QStringLiteral("hengzhice-2.0.0+7"), QStringLiteral("hengzhice"),
                                                               QStringLiteral("2.0.0"), QStringLiteral("7"))));
  // Signed once, over the unaltered bytes, and not again. Writing those bytes back later is
  // therefore enough to make the signature fit.
  ASSERT_TRUE(keys.sign(pkg));
  QFile original(pkg);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray good = original.readAll();
  original.close();
  // Altered on the server: the manifest's digest follows the bytes, the signature cannot.
  QByteArray altered = good;
  altered.append(QByteArray(100, '\0'));
  {
    QFile f(pkg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(altered);
  }

  hz::test::StandInBackend backend;
  // The backend keeps running when the package is rewritten further down, so the second download
  // passes only if the manifest's digest is taken from the new bytes.
  ASSERT_TRUE(backend.start({QStringLiteral("--updates"), published}));

  // The host side: the installer of the running copy in the prefix.
  hz::channel::MessengerPair pair;
  hz::runner::AppUpdater::Options hostOptions;
  // The host gets only the public half of the key pair, along with the download folder and the
  // copy it is to replace.
  hostOptions.site = {downloads, running, keys.publicKey};
  QStringList relaunched;
  int quits = 0;
  // Records the path and reports success without starting a program. The list and the counter are
  // declared before the host because its callbacks refer to them.
  hostOptions.relaunch = [&](const QString& r) {
    relaunched << r;
    return true;
  };
  hostOptions.quit = [&]() { ++quits; };
  hz::runner::AppUpdater host(hostOptions);
  host.attach(pair.first());

  // The application side: one window's engine with the update area.
  QTemporaryDir data;
  // The engine is given this process object, so it is declared first and destroyed last.
  hz::engine::Process process({data.filePath(QStringLiteral("prefs.sqlite")), data.filePath(QStringLiteral("crash.txt"))});
  hz::engine::Engine engine(process, hz::engine::parseLaunchArguments({}),
                            std::make_unique<hz::test::ForwardMessenger>(pair.second()));
  hz::seams::declareCoreSeams(engine.services());
  engine.services().provide<hz::net::HttpTransport>([](hz::engine::Engine&) { return std::make_unique<hz::net::QtHttpTransport>(); });
  UpdateOverrides overrides;
  overrides.config = UpdateConfig::fromBackend(backend.config());
  // Must be the same folder the host's site names, or the installer would not find what was
  // downloaded.
  overrides.downloadDir = downloads;
  // The running version comes from the bundle file written above, not from the test program
  // itself.
  overrides.package = hz::platform::PackageInfo::readBundle(running);
  registerCore(engine, overrides);
  AppUpdateService& service = engine.get<AppUpdateService>();

  const auto info = hz::test::awaitTask(service.fetchDesktopRemoteVersion());
  ASSERT_TRUE(info);
  // The published 2.0.0+7 arrives as two fields, the version and the build number.
  EXPECT_EQ(info->latestVersion, QStringLiteral("2.0.0"));
  EXPECT_EQ(info->latestBuild, 7);
  EXPECT_TRUE(service.hasNewVersion(*info));
  EXPECT_FALSE(service.isForceUpdate(*info));

  AppUpdateController* c = service.background().controllerFor(*info);
  c->start();
  // start() returns before the work is done; the wait ends once the controller is idle, whether it
  // succeeded or failed, so the stage is checked next.
  ASSERT_TRUE(waitUntil([c]() { return !c->busy(); }, 20000));
  // Ready is right even for the altered package: its bytes match the digest in the manifest, and
  // the signature is checked against the key only at install.
  ASSERT_EQ(c->stage(), AppUpdateStage::Ready) << c->errorMessage().value_or(QString()).toStdString();
  // Copied now, because the refusal discards the downloaded update and its file.
  const QString first = c->downloadedUpdate()->file;
  c->install();
  ASSERT_TRUE(waitUntil([c]() { return !c->busy(); }, 20000));
  EXPECT_EQ(c->stage(), AppUpdateStage::Failed);
  EXPECT_EQ(c->errorMessage(), QStringLiteral("新版应用的签名校验未通过，已保留当前版本"));
  // Discarded: the next attempt downloads again instead of reusing the refused bytes.
  EXPECT_FALSE(QFile::exists(first));
  // A refused package must leave the link on the old version, and the host must not have
  // relaunched anything.
  EXPECT_EQ(QFile::symLinkTarget(prefix + QStringLiteral("/current")), running);
  EXPECT_TRUE(relaunched.isEmpty());

  // The maker publishes the package as signed; "重新下载" then installs it.
  {
    QFile f(pkg);
    // Truncate matters: the good bytes are 100 shorter than the altered ones, and the old tail
    // would otherwise remain and spoil the signature again.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(good);
  }
  c->start();
  ASSERT_TRUE(waitUntil([c]() { return !c->busy(); }, 20000));
  ASSERT_EQ(c->stage(), AppUpdateStage::Ready) << c->errorMessage().value_or(QString()).toStdString();
  c->install();
  ASSERT_TRUE(waitUntil([c]() { return !c->busy(); }, 20000));
  EXPECT_EQ(c->stage(), AppUpdateStage::WaitingForSystem) << c->errorMessage().value_or(QString()).toStdString();
  // The switch moves the link only; the previous version's folder stays in place, as the next
  // check confirms.
  EXPECT_EQ(QFile::symLinkTarget(prefix + QStringLiteral("/current")), prefix + QStringLiteral("/versions/2.0.0+7"));
  EXPECT_TRUE(QDir(running).exists());
  // One entry in the whole list means that only the accepted package led to a relaunch, and it
  // names the program inside the new version's folder rather than going through the link.
  EXPECT_EQ(relaunched, QStringList{prefix + QStringLiteral("/versions/2.0.0+7/bin/Runner")});
  EXPECT_EQ(quits, 1);
}
