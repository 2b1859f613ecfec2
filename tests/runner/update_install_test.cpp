// The host's installer: the install channel, the intake refusals, and a good package
// moved into a temporary prefix with `current` switched.
#include "app_updater.h"
#include "update_intake.h"
#include "base/hash.h"
#include "package/package_archive.h"
#include "runner/test_packages.h"
#include "support/await_task.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace hz::runner;
using hz::channel::MethodChannel;
using hz::channel::MethodResult;
using hz::test::PackageEntry;
using hz::test::TestKeys;

namespace {

// installVersion spells the same id out in its JSON, so the two have to change together.
const QString kId = QStringLiteral("hengzhice");

// Lays out an installed copy below a temporary root: opt/versions/<version>+<build> with
// opt/current linking to one of them, and data/app_updates for packages. The updater listens on
// one end of `pair` and call() speaks from the other, so requests take the real channel path.
// `updater` is declared after `pair` and `root`, so it is destroyed before them.
class InstallFixture : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString prefix, updates, running;
  TestKeys keys = TestKeys::generate();
  hz::channel::MessengerPair pair;
  std::unique_ptr<AppUpdater> updater;
  QStringList relaunched;
  int quits = 0;

  void SetUp() override {
    prefix = root.filePath(QStringLiteral("opt"));
    updates = root.filePath(QStringLiteral("data/app_updates"));
    QDir().mkpath(updates);
    running = installVersion(QStringLiteral("1.0.0"), QStringLiteral("1"));
    // The link is relative, as seen from the prefix. Qt reports its target as an absolute path,
    // which is why tests can compare currentTarget() with `running`.
    ASSERT_EQ(::symlink("versions/1.0.0+1", QFile::encodeName(prefix + QStringLiteral("/current")).constData()), 0);
    makeUpdater();
  }

  // An empty updatesDir stands for "use the normal site". A site that sets it is taken whole, so a
  // test can leave the running folder or the key empty on purpose. The assignment below destroys
  // the former updater before the new one is attached.
  void makeUpdater(InstallSite site = {}) {
    if (site.updatesDir.isEmpty()) {
      site.updatesDir = updates;
      site.runningVersionDir = running;
      site.publicKey = keys.publicKey;
    }
    AppUpdater::Options o;
    o.site = site;
    // Only records the program path and reports success; no process is started.
    o.relaunch = [this](const QString& r) {
      relaunched << r;
      return true;
    };
    // Counts the request to quit, since really quitting would end the test program.
    o.quit = [this]() { ++quits; };
    updater = std::make_unique<AppUpdater>(o);
    updater->attach(pair.first());
  }

  // Makes a bare version: a bin folder without a Runner, and a bundle.json. That is enough for a
  // running or an old version, but it is not a complete application.
  QString installVersion(const QString& version, const QString& build) {
    const QString dir = prefix + QStringLiteral("/versions/") + version + QLatin1Char('+') + build;
    QDir().mkpath(dir + QStringLiteral("/bin"));
    QFile f(dir + QStringLiteral("/bundle.json"));
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral(R"({"id": "hengzhice", "version": "%1", "build": "%2"})").arg(version, build).toUtf8());
    return dir;
  }

  QString currentTarget() const { return QFile::symLinkTarget(prefix + QStringLiteral("/current")); }
  // Hidden entries are listed too, so a forgotten staging folder beside the versions would make a
  // comparison fail. Sorting by name gives the expected lists a fixed order.
  QStringList versions() const {
    return QDir(prefix + QStringLiteral("/versions")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  // A signed package in the update folder.
  QString package(const QList<PackageEntry>& entries, const QString& name = QStringLiteral("pkg.tar.gz")) {
    // The checks are EXPECT because gtest's ASSERT macros need a function that returns void. The
    // default name is fixed, so a second call in one test overwrites the package and its
    // signature.
    const QString path = updates + QLatin1Char('/') + name;
    EXPECT_TRUE(hz::test::writePackage(path, entries));
    EXPECT_TRUE(keys.sign(path));
    return path;
  }
  // The defaults, 2.0.0 build 7, lie above the running 1.0.0 build 1 and equal the version that
  // args() requests by default.
  QString goodPackage(const QString& version = QStringLiteral("2.0.0"), const QString& build = QStringLiteral("7")) {
    return package(hz::test::appEntries(QStringLiteral("hengzhice-") + version, kId, version, build));
  }

  // A null `sha` means "take the digest of the file as it is now", so the file has to be complete
  // before this call. A digest passed in is sent unchanged, which lets a case send a wrong one.
  static QCborMap args(const QString& path, const QString& version = QStringLiteral("2.0.0+7"), QString sha = {}) {
    if (sha.isNull()) sha = hz::base::sha256FileHex(path).toUpper();  // either case is accepted
    QCborMap m;
    m.insert(QStringLiteral("path"), path);
    m.insert(QStringLiteral("version"), version);
    m.insert(QStringLiteral("sha256"), sha);
    return m;
  }

  // Waits for the answer, so the install has been answered when this returns. Tests that need
  // overlapping requests use invokeMethod instead.
  MethodResult call(const QCborValue& arguments, const QString& method = QStringLiteral("installUpdate")) {
    MethodChannel channel(pair.second(), kAppUpdateChannel);
    return hz::test::awaitTask(channel.call(method, arguments));
  }
};

}  // namespace

TEST_F(InstallFixture, AGoodPackageBecomesCurrentAndTheOldOneStays) {
  // Together with the running 1.0.0+1 this makes three versions before the install, so there is
  // one, 0.8.0+1, for the clean-up to remove.
  installVersion(QStringLiteral("0.8.0"), QStringLiteral("1"));
  installVersion(QStringLiteral("0.9.0"), QStringLiteral("1"));
  const QString pkg = goodPackage();
  const MethodResult r = call(args(pkg));
  ASSERT_TRUE(r.isSuccess()) << r.errorMessage.toStdString();
  EXPECT_EQ(currentTarget(), prefix + QStringLiteral("/versions/2.0.0+7"));
  // symLinkTarget follows one link and canonicalFilePath follows them all; equal results mean
  // `current` points straight at a real folder and not at a further link.
  EXPECT_EQ(QFile::symLinkTarget(prefix + QStringLiteral("/current")), QFileInfo(prefix + QStringLiteral("/current")).canonicalFilePath());
  const QString fresh = prefix + QStringLiteral("/versions/2.0.0+7");
  EXPECT_TRUE(QFileInfo(fresh + QStringLiteral("/bin/Runner")).isExecutable());
  // The packaged target is the relative "libApp.so", so the link still has to resolve inside the
  // version folder after the move into place.
  EXPECT_EQ(QFile::symLinkTarget(fresh + QStringLiteral("/lib/libApp.so.1")), fresh + QStringLiteral("/lib/libApp.so"));
  // The two previous versions stay, older ones go; no staging or spare link is left.
  EXPECT_EQ(versions(), (QStringList{QStringLiteral("0.9.0+1"), QStringLiteral("1.0.0+1"), QStringLiteral("2.0.0+7")}));
  EXPECT_FALSE(QDir(prefix).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(',').contains(QStringLiteral(".current-")));
  // The new program is started by its path in the version folder, not through `current`.
  EXPECT_EQ(relaunched, QStringList{fresh + QStringLiteral("/bin/Runner")});
  EXPECT_EQ(quits, 1);
  // The package belongs to the application; the host only read it.
  EXPECT_TRUE(QFile::exists(pkg));
  // Once an install succeeded the process is ending: every later request is refused.
  EXPECT_EQ(call(args(pkg)).errorCode, QStringLiteral("BUSY"));
}

// The version equals the running one and only the build rises from 1 to 2, which has to be enough.
// The upper-case suffix needs a match that ignores case, both when the archive is written and when
// it is accepted, and the top folder "app" shows that its name need not follow the id.
TEST_F(InstallFixture, AZipPackageIsAcceptedToo) {
  const QString pkg = package(hz::test::appEntries(QStringLiteral("app"), kId, QStringLiteral("1.0.0"), QStringLiteral("2")),
                              QStringLiteral("pkg.ZIP"));
  const MethodResult r = call(args(pkg, QStringLiteral("1.0.0+2")));
  ASSERT_TRUE(r.isSuccess()) << r.errorMessage.toStdString();
  EXPECT_EQ(currentTarget(), prefix + QStringLiteral("/versions/1.0.0+2"));
}

TEST_F(InstallFixture, OneApplicationBesideOtherEntriesAtTheTopIsTaken) {
  auto entries = hz::test::appEntries(QStringLiteral("hengzhice-2.0.0"), kId, QStringLiteral("2.0.0"), QStringLiteral("7"));
  // Neither extra entry has a bundle.json, so neither may count as a second application.
  entries << PackageEntry::file(QStringLiteral("README"), "read me") << PackageEntry::dir(QStringLiteral("docs"));
  const MethodResult r = call(args(package(entries)));
  ASSERT_TRUE(r.isSuccess()) << r.errorMessage.toStdString();
  EXPECT_EQ(currentTarget(), prefix + QStringLiteral("/versions/2.0.0+7"));
}

// A package whose file is replaced after a check passed: what is unpacked is always the
// bytes that were checked, never the replacement.
TEST_F(InstallFixture, APackageSwappedAfterItsChecksIsNeverUnpackedUnsigned) {
  // Each round replaces the file right after the named step, so both gaps between checking and
  // unpacking are covered.
  for (const QString& step : {QStringLiteral("digest"), QStringLiteral("signature")}) {
    SCOPED_TRACE(step.toStdString());
    const QString pkg = goodPackage();
    // Taken from the genuine package before the swap, as a caller would have it from a release.
    const QString sha = hz::base::sha256FileHex(pkg);
    // Unsigned, made apart and renamed over the package, as another program could.
    const QString forged = root.filePath(QStringLiteral("forged.tar.gz"));
    // The forged package has the right id and a version above both the running and the requested
    // one, so those rules would let it through. Were its bytes unpacked, versions/9.0.0+1 would
    // appear.
    ASSERT_TRUE(hz::test::writePackage(forged, hz::test::appEntries(QStringLiteral("evil"), kId, QStringLiteral("9.0.0"),
                                                                    QStringLiteral("1"))));
    // installPackage is called directly here, with a site carrying the hook, so the updater and
    // its relaunch take no part.
    InstallSite site{updates, running, keys.publicKey};
    int swaps = 0;
    site.afterStep = [&](const QString& reached) {
      if (reached != step) return;
      // A rename puts another file under the name and leaves the old file's bytes untouched for
      // whoever has it open. Both paths lie below `root`, hence on one file system, which rename
      // needs.
      ASSERT_EQ(::rename(QFile::encodeName(forged).constData(), QFile::encodeName(pkg).constData()), 0);
      ++swaps;
    };
    const InstallOutcome out = installPackage({pkg, QStringLiteral("2.0.0+7"), sha}, site);
    // Without this the test would also pass if the step were never reached and nothing had been
    // swapped.
    EXPECT_EQ(swaps, 1);
    ASSERT_TRUE(out.ok) << out.message.toStdString() << " " << out.detail.toStdString();
    EXPECT_EQ(out.newVersionDir, prefix + QStringLiteral("/versions/2.0.0+7"));
    EXPECT_FALSE(QFile::exists(prefix + QStringLiteral("/versions/9.0.0+1")));
    // The private copy goes with the install.
    EXPECT_TRUE(QDir(updates).entryList({QStringLiteral(".intake-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    // Back to the running version for the next round.
    QDir(out.newVersionDir).removeRecursively();
    // ::symlink fails if the name exists, so the link has to go first; at this point it points at
    // the folder just removed.
    QFile::remove(prefix + QStringLiteral("/current"));
    ASSERT_EQ(::symlink("versions/1.0.0+1", QFile::encodeName(prefix + QStringLiteral("/current")).constData()), 0);
  }
}

TEST_F(InstallFixture, ChannelRefusesWhileBusyAndIncompleteArguments) {
  // An unknown method is answered as not implemented, which the channel keeps apart from an error
  // code.
  EXPECT_TRUE(call({}, QStringLiteral("somethingElse")).isNotImplemented());
  QCborMap numberDigest = args(goodPackage());
  numberDigest.insert(QStringLiteral("sha256"), 12);
  QCborMap noVersion = args(goodPackage());
  noVersion.remove(QStringLiteral("version"));
  // Three ways to be incomplete: no map at all, a digest of the wrong type, and a missing key.
  for (const QCborValue& bad : {QCborValue(QStringLiteral("x")), QCborValue(numberDigest), QCborValue(noVersion)}) {
    const MethodResult r = call(bad);
    EXPECT_EQ(r.errorCode, QStringLiteral("INVALID"));
    EXPECT_EQ(r.errorMessage, QStringLiteral("安装包信息不完整"));
    // A refused request must not keep the updater busy; otherwise the next one in this loop would
    // get BUSY instead of INVALID.
    EXPECT_FALSE(updater->installing());
  }

  // Two requests at once: the second (even a malformed one) is answered BUSY and the first
  // goes on.
  MethodChannel channel(pair.second(), kAppUpdateChannel);
  // The callbacks write here by reference, so the test waits for all three before these go out of
  // scope.
  std::optional<MethodResult> first, second, third;
  const QCborMap request = args(goodPackage());
  channel.invokeMethod(QStringLiteral("installUpdate"), request, [&](const MethodResult& r) { first = r; });
  channel.invokeMethod(QStringLiteral("installUpdate"), request, [&](const MethodResult& r) { second = r; });
  // The argument 3 alone would be INVALID. Getting BUSY shows that the busy check comes before the
  // arguments are read.
  channel.invokeMethod(QStringLiteral("installUpdate"), QCborValue(3), [&](const MethodResult& r) { third = r; });
  // ASSERT, because the lines below dereference the optionals and must not run while one is empty.
  ASSERT_TRUE(hz::test::waitUntil([&]() { return first && second && third; }, 10000));
  EXPECT_TRUE(first->isSuccess()) << first->errorMessage.toStdString();
  EXPECT_EQ(second->errorCode, QStringLiteral("BUSY"));
  EXPECT_EQ(second->errorMessage, QStringLiteral("系统安装正在进行中"));
  EXPECT_EQ(third->errorCode, QStringLiteral("BUSY"));
}

// Each case sends one request that has to fail, and its message shows which check refused it. All
// cases share one updater, so the test also shows that a refusal leaves it ready for the next
// request.
TEST_F(InstallFixture, RefusalsLeaveCurrentAlone) {
  const QString v2 = QStringLiteral("hengzhice-2.0.0");
  // With its defaults this is a package that would be accepted. Cases change one thing about it,
  // so that a refusal can have only the intended reason.
  const auto app = [&](const QString& version = QStringLiteral("2.0.0"), const QString& build = QStringLiteral("7"),
                       const QString& id = kId) { return hz::test::appEntries(v2, id, version, build); };
  const TestKeys stranger = TestKeys::generate();
  // The name begins with the text "app_updates", so a check that only compares the start of the
  // path would take this sibling for the update folder.
  QDir().mkpath(root.filePath(QStringLiteral("data/app_updates2")));

  // `request` is a function because cases reuse the same file names: each package has to be made
  // just before its own request, not while the table is built.
  struct Case {
    const char* name;
    std::function<QCborMap()> request;
    const char* message;
  };
  const Case cases[] = {
      {"outside the folder",
       [&] {
         // The signature is copied along, so nothing but the place is wrong.
         const QString p = goodPackage();
         const QString outside = root.filePath(QStringLiteral("data/app_updates2/pkg.tar.gz"));
         QFile::copy(p, outside);
         QFile::copy(p + QStringLiteral(".sig"), outside + QStringLiteral(".sig"));
         return args(outside);
       },
       "安装包路径无效"},
      {"into a sibling through ..",
       [&] {
         const QString p = goodPackage();
         const QString outside = root.filePath(QStringLiteral("data/app_updates2/p.tar.gz"));
         QFile::copy(p, outside);
         // As text this path starts with the update folder; only once ".." is resolved does it
         // turn out to lie in the sibling.
         return args(updates + QStringLiteral("/../app_updates2/p.tar.gz"));
       },
       "安装包路径无效"},
      {"a link in the folder pointing out",
       [&] {
         const QString outside = root.filePath(QStringLiteral("data/app_updates2/q.tar.gz"));
         hz::test::writePackage(outside, app());
         keys.sign(outside);
         // The link itself is in the right folder, but the signed package it leads to is not, so
         // the check has to judge the resolved path.
         QFile::link(outside, updates + QStringLiteral("/q.tar.gz"));
         return args(updates + QStringLiteral("/q.tar.gz"));
       },
       "安装包路径无效"},
      {"not a package kind", [&] { return args(package(app(), QStringLiteral("pkg.pkg"))); }, "安装包路径无效"},
      {"relative path", [&] { goodPackage(); return args(QStringLiteral("pkg.tar.gz"), {}, QStringLiteral("00")); }, "安装包路径无效"},
      {"wrong digest", [&] { return args(goodPackage(), QStringLiteral("2.0.0+7"), hz::base::sha256Hex("x")); },
       "安装包校验失败，请重新下载"},
      {"bad signature",
       [&] {
         const QString p = goodPackage();
         QFile sig(p + QStringLiteral(".sig"));
         sig.open(QIODevice::ReadWrite);
         QByteArray bytes = sig.readAll();
         // Flips one bit and keeps the length, so the signature is refused for its value and not
         // for its size.
         bytes[10] = static_cast<char>(bytes[10] ^ 1);
         sig.seek(0);
         sig.write(bytes);
         return args(p);
       },
       "新版应用的签名校验未通过，已保留当前版本"},
      {"no signature",
       [&] {
         const QString p = goodPackage();
         QFile::remove(p + QStringLiteral(".sig"));
         return args(p);
       },
       "新版应用的签名校验未通过，已保留当前版本"},
      {"signed with another key",
       [&] {
         const QString p = goodPackage();
         // Overwrites the good .sig with a well-formed signature of the same bytes, made with a
         // key the site does not hold.
         stranger.sign(p);
         return args(p);
       },
       "新版应用的签名校验未通过，已保留当前版本"},
      {"an entry with ..",
       [&] {
         auto e = app();
         // From hengzhice-2.0.0 the first ".." reaches the unpacking folder and the second goes
         // one level above it.
         e << PackageEntry::file(v2 + QStringLiteral("/../../escaped"), "x");
         return args(package(e));
       },
       "新版应用解包失败"},
      {"an absolute entry",
       [&] {
         auto e = app();
         // The path lies inside the temporary root, so the loop below can look for the file if the
         // name were ever followed.
         e << PackageEntry::file(root.filePath(QStringLiteral("absolute")), "x");
         return args(package(e));
       },
       "新版应用解包失败"},
      {"a link leaving the folder",
       [&] {
         auto e = app();
         // Counted from hengzhice-2.0.0/lib, two ".." reach the unpacking folder and the other two
         // climb out of it. The entry's own name is fine, so the target has to be checked.
         e << PackageEntry::symlink(v2 + QStringLiteral("/lib/out"), "../../../../outside");
         return args(package(e));
       },
       "新版应用解包失败"},
      {"an absolute link",
       [&] {
         auto e = app();
         e << PackageEntry::symlink(v2 + QStringLiteral("/lib/etc"), "/etc");
         return args(package(e));
       },
       "新版应用解包失败"},
      {"a file written through a link",
       [&] {
         auto e = app();
         // The link "l" to "lib" is acceptable by itself; the refusal comes from "l/x", whose
         // parent is a link and not a real folder.
         e << PackageEntry::symlink(v2 + QStringLiteral("/l"), "lib") << PackageEntry::file(v2 + QStringLiteral("/l/x"), "x");
         return args(package(e));
       },
       "新版应用解包失败"},
      {"a hard link",
       [&] {
         auto e = app();
         // The target is a file of this same package, so the hard link is refused for its kind and
         // not for where it leads.
         e << PackageEntry::hardlink(v2 + QStringLiteral("/h"), (v2 + QStringLiteral("/bundle.json")).toUtf8());
         return args(package(e));
       },
       "新版应用解包失败"},
      {"a name twice",
       [&] {
         auto e = app();
         // A second bundle.json could replace the first one's values, so a repeated name fails the
         // whole unpacking instead of letting the last one win.
         e << PackageEntry::file(v2 + QStringLiteral("/bundle.json"), "{}");
         return args(package(e));
       },
       "新版应用解包失败"},
      {"two applications at the top",
       [&] {
         auto e = app();
         // Both folders hold a complete application with the right id, and the higher build of the
         // second one, 8 against 7, must not settle the choice.
         e << hz::test::appEntries(QStringLiteral("other"), kId, QStringLiteral("2.0.0"), QStringLiteral("8"));
         return args(package(e));
       },
       "更新包没有唯一的应用程序"},
      {"the application in a sub-folder",
       [&] { return args(package(hz::test::appEntries(QStringLiteral("wrap/") + v2, kId, QStringLiteral("2.0.0"), QStringLiteral("7")))); },
       "更新包没有唯一的应用程序"},
      {"no application, only files",
       [&] { return args(package({PackageEntry::file(QStringLiteral("bundle.json"), R"({"id": "hengzhice"})")})); },
       "更新包没有唯一的应用程序"},
      {"another application", [&] { return args(package(app(QStringLiteral("2.0.0"), QStringLiteral("7"), QStringLiteral("other")))); },
       "所选应用不是衡知册安装包"},
      {"an unsafe version text", [&] { return args(package(app(QStringLiteral("2.0.0/.."), QStringLiteral("7")))); },
       "所选应用不是衡知册安装包"},
      {"an older version inside", [&] { return args(package(app(QStringLiteral("0.9.9"), QStringLiteral("99"))), QStringLiteral("0.9")); },
       "所选应用版本不高于当前版本，请选择刚下载的新版应用"},
      {"the same version and build", [&] { return args(package(app(QStringLiteral("1.0.0"), QStringLiteral("1"))), QStringLiteral("1.0.0")); },
       "所选应用版本不高于当前版本，请选择刚下载的新版应用"},
      {"below the requested version", [&] { return args(package(app(QStringLiteral("2.0.0"), QStringLiteral("7"))), QStringLiteral("2.1.0+1")); },
       "所选应用低于待更新版本，请选择刚下载的安装包"},
  };
  // In the table's last rows the requested version is chosen so that one rule decides. Version
  // 0.9.9 meets a request for 0.9, and 1.0.0 one for 1.0.0, so only the comparison with the
  // running 1.0.0+1 can refuse them. Version 2.0.0+7 is above the running one but below the
  // requested 2.1.0+1.
  for (const auto& c : cases) {
    const QCborMap request = c.request();
    const MethodResult r = call(request);
    EXPECT_EQ(r.errorCode, QStringLiteral("INSTALL_FAILED")) << c.name;
    EXPECT_EQ(r.errorMessage, QString::fromUtf8(c.message)) << c.name;
    EXPECT_EQ(currentTarget(), running) << c.name;
    // The list includes hidden entries, so this also shows that no staging folder stays behind
    // after a failed unpacking.
    EXPECT_EQ(versions(), QStringList{QStringLiteral("1.0.0+1")}) << c.name;
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("escaped")))) << c.name;
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("absolute")))) << c.name;
    EXPECT_FALSE(updater->installing()) << c.name;
    // Empties the folder so that no package or .sig reaches the next case. QDir::System also lists
    // broken links, and removing a link leaves its target alone.
    for (const QString& f : QDir(updates).entryList(QDir::Files | QDir::System)) QFile::remove(updates + QLatin1Char('/') + f);
  }
  // Checked once after the loop: no refusal on the way may have started a program or asked to
  // quit.
  EXPECT_TRUE(relaunched.isEmpty());
  EXPECT_EQ(quits, 0);
}

// The package is a good one each time, so the site alone decides. Every updater made here replaces
// the one before it.
TEST_F(InstallFixture, OnlyAnInstalledCopyWithAKeyInstalls) {
  // The empty second field is the running version's folder: without it there is no installed copy
  // to update.
  InstallSite notInstalled{updates, {}, keys.publicKey};
  makeUpdater(notInstalled);
  EXPECT_EQ(call(args(goodPackage())).errorMessage, QStringLiteral("当前应用没有可用于自动更新的发行签名"));
  InstallSite noKey{updates, running, {}};
  makeUpdater(noKey);
  EXPECT_EQ(call(args(goodPackage())).errorMessage, QStringLiteral("无法验证当前应用签名"));
  // The key and folders are complete again; only the tight limits stand in the way, and exceeding
  // them gives the same message as any other failed unpacking.
  InstallSite small{updates, running, keys.publicKey, ExtractLimits{100, 10, 1000}};
  makeUpdater(small);
  EXPECT_EQ(call(args(goodPackage())).errorMessage, QStringLiteral("新版应用解包失败"));
  EXPECT_EQ(currentTarget(), running);
}

TEST(PackageRulesTest, EntryNamesLinkTargetsAndVersions) {
  EXPECT_EQ(cleanEntryName(QStringLiteral("./a//b/./c/")), QStringLiteral("a/b/c"));
  // A ".." is refused even where the result would stay inside, as "a/../b" would. "./" is refused
  // because nothing is left once the "." is dropped.
  for (const char* bad : {"", "/a", "a/../b", "..", "./", "a/.."}) EXPECT_FALSE(cleanEntryName(QString::fromUtf8(bad))) << bad;
  EXPECT_TRUE(isContainedLinkTarget(QStringLiteral("libApp.so.1")));
  EXPECT_TRUE(isContainedLinkTarget(QStringLiteral("./sub/x")));
  // Here too ".." is refused anywhere in the text, and an empty target is no target.
  for (const char* bad : {"", "/etc", "../x", "a/../../x", "a/.."}) EXPECT_FALSE(isContainedLinkTarget(QString::fromUtf8(bad))) << bad;

  // Parts compare as numbers: 10 is above 9, though as plain text "2.10" would sort before "2.9".
  EXPECT_EQ(compareNumericText(QStringLiteral("2.10"), QStringLiteral("2.9")), 1);
  EXPECT_EQ(compareNumericText(QStringLiteral("1.0"), QStringLiteral("1.0.1")), -1);
  // The build after "+" takes part in the comparison, again as a number.
  EXPECT_EQ(compareNumericText(QStringLiteral("1.0.0+10"), QStringLiteral("1.0.0+9")), 1);
  EXPECT_EQ(compareNumericText(QStringLiteral("b"), QStringLiteral("a1")), 1);
  const QString lower = QStringLiteral("所选应用低于待更新版本，请选择刚下载的安装包");
  const QString notHigher = QStringLiteral("所选应用版本不高于当前版本，请选择刚下载的新版应用");
  struct Case {
    const char* requested;
    const char* newShort;
    const char* newBuild;
    const char* curShort;
    const char* curBuild;
    // The refusal message; empty means the version is accepted.
    QString expected;
  };
  const Case cases[] = {
      {"2.10", "2.10", "1", "2.9", "5", {}},
      {"1.3.0+9", "1.3.0", "9", "1.3.0", "8", {}},      // same text, higher build
      {"1.3.0", "1.3.0", "8", "1.3.0", "8", notHigher},  // same text and build
      {"1.3", "1.3.0", "9", "1.3", "1", {}},             // "1.3" begins "1.3.0", so it is the lower
      {"V2", "1.0.1", "1", "1.0.0", "1", {}},            // a request beginning with a letter asks nothing
      {"1.5.0", "1.4.9", "1", "1.0.0", "1", lower},
      {"1.2", "1.3", "1.2", "1.3", "0", notHigher},      // "1.2" is no whole number: counts 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkVersionRule(QString::fromUtf8(c.requested), QString::fromUtf8(c.newShort), QString::fromUtf8(c.newBuild),
                               QString::fromUtf8(c.curShort), QString::fromUtf8(c.curBuild)),
              c.expected)
        << c.requested << " " << c.newShort;
  }
}
