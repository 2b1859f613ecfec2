// scripts/package and scripts/install with the Runner and libApp.so of this build, then the
// host's installer moving the installed copy to a newer package; and the relaunch order.
#include "app_updater.h"
#include "base/hash.h"
#include "runner/test_packages.h"
#include "support/await_task.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::runner;

namespace {

// Outcome of one script run. A run that ended by a crash or a signal is stored as exitCode -1, so
// it can't pass for a success with code 0.
struct Script {
  int exitCode = -1;
  QString output;
};

// Runs one of the scripts to its end and blocks meanwhile. HOME and XDG_DATA_HOME point into the
// test's own folder, so the desktop entry lands there and not in the account that runs the tests.
// env is taken by value: the caller's copy keeps its old values, and these two entries replace
// whatever it held for them.
Script runScript(const QString& name, const QStringList& args, const QString& home,
                 QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  p.setProcessEnvironment(env);
  // Error text joins normal output, so a failed expectation prints the reason. It also means that
  // pack below reads the last line of both streams together.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(HZ_SCRIPTS_DIR "/") + name, args);
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// Returns an empty array for a file that can't be opened. The relaunch test relies on this while
// it polls a marker that doesn't exist yet.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The steps build on each other: the update at the end starts from the 1.0.0+1 that the script
// installed, and the second package serves first as the source of the tampered copy, then as the
// real update.
TEST(PackageEndToEndTest, PackageInstallThenUpdateInAPrefix) {
  QTemporaryDir root;
  const QString home = root.filePath(QStringLiteral("home"));
  const QString prefix = root.filePath(QStringLiteral("prefix"));
  const QString updates = root.filePath(QStringLiteral("app_updates"));
  QDir().mkpath(updates);
  // One key pair serves the whole test: the secret half signs both packages, and the public half
  // goes to the install script as a file and to the updater as a value. All of them must come from
  // this pair or the signatures don't match.
  const hz::test::TestKeys keys = hz::test::TestKeys::generate();
  const QString secret = root.filePath(QStringLiteral("release.key"));
  const QString pub = root.filePath(QStringLiteral("release.pub"));
  {
    // The inner block closes both files at its end, so the keys are on disk before a script reads
    // them.
    QFile s(secret), p(pub);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly) && p.open(QIODevice::WriteOnly));
    s.write(keys.secretBase64() + '\n');
    p.write(keys.publicBase64() + '\n');
  }
  const QString bin = QStringLiteral(HZ_RUNNER_BIN_DIR);
  // Packs the build in bin under the given version and build number and returns the path of the
  // archive.
  const auto pack = [&](const char* version, const char* build) {
    const Script s = runScript(QStringLiteral("package"),
                               {QStringLiteral("--from"), bin, QStringLiteral("--version"), QString::fromLatin1(version),
                                QStringLiteral("--build"), QString::fromLatin1(build), QStringLiteral("--key"), secret,
                                QStringLiteral("--out"), root.filePath(QStringLiteral("dist"))},
                               home);
    // EXPECT and not ASSERT: the lambda returns a value, and a fatal assertion may stand only in a
    // function returning void.
    EXPECT_EQ(s.exitCode, 0) << s.output.toStdString();
    // The script's last output line is taken as the path. Output "packing\n/x/dist/a.tar.gz\n"
    // loses its final newline first, so section -1 is "/x/dist/a.tar.gz" and not an empty string.
    return s.output.trimmed().section(QLatin1Char('\n'), -1);
  };

  // The first version, installed by the script: current, the desktop entry, and this
  // build's own program and library.
  const QString first = pack("1.0.0", "1");
  const Script install = runScript(QStringLiteral("install"), {first, QStringLiteral("--prefix"), prefix, QStringLiteral("--pubkey"), pub}, home);
  ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
  // Each version has a folder named version+build, here "1.0.0" and "1", and current is a link to
  // the one in use.
  EXPECT_EQ(QFile::symLinkTarget(prefix + QStringLiteral("/current")), prefix + QStringLiteral("/versions/1.0.0+1"));
  EXPECT_EQ(fileBytes(prefix + QStringLiteral("/current/bin/Runner")), fileBytes(bin + QStringLiteral("/Runner")));
  EXPECT_EQ(fileBytes(prefix + QStringLiteral("/current/lib/libApp.so")), fileBytes(bin + QStringLiteral("/libApp.so")));
  // The entry starts the program through current, not through the version folder, so it needs no
  // change when an update moves the link.
  EXPECT_TRUE(fileBytes(home + QStringLiteral("/.local/share/applications/hengzhice.desktop"))
                  .contains(QStringLiteral("Exec=\"%1/current/bin/Runner\" %U").arg(prefix).toUtf8()));

  // A tampered package is refused by the script, and the installed copy stays.
  const QString second = pack("1.0.1", "2");
  const QString tampered = root.filePath(QStringLiteral("tampered.tar.gz"));
  QByteArray bytes = fileBytes(second);
  // Flips one bit of the middle byte. The length stays the same and the content surely differs,
  // since XOR with a nonzero value can't give the byte back.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
  {
    QFile t(tampered);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(bytes);
  }
  // The altered archive gets the signature of the untouched one, so a missing signature file is
  // not what makes the script refuse.
  QFile::copy(second + QStringLiteral(".sig"), tampered + QStringLiteral(".sig"));
  const Script refused = runScript(QStringLiteral("install"), {tampered, QStringLiteral("--prefix"), prefix, QStringLiteral("--pubkey"), pub}, home);
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_EQ(QFile::symLinkTarget(prefix + QStringLiteral("/current")), prefix + QStringLiteral("/versions/1.0.0+1"));

  // The installed copy takes the newer package through the host's installer.
  const QString downloaded = updates + QLatin1Char('/') + hz::base::sha256FileHex(second) + QStringLiteral(".tar.gz");
  ASSERT_TRUE(QFile::copy(second, downloaded));
  ASSERT_TRUE(QFile::copy(second + QStringLiteral(".sig"), downloaded + QStringLiteral(".sig")));
  AppUpdater::Options o;
  // The installed version is given as its real folder, not as the current link, because that link
  // is what the update moves.
  o.site = {updates, prefix + QStringLiteral("/versions/1.0.0+1"), keys.publicKey};
  QStringList relaunched;
  // Records the program path instead of starting it and reports success, so the test stays the one
  // running process and can check the path below.
  o.relaunch = [&](const QString& r) {
    relaunched << r;
    return true;
  };
  AppUpdater updater(o);
  hz::channel::MessengerPair pair;
  updater.attach(pair.first());
  QCborMap args;
  args.insert(QStringLiteral("path"), downloaded);
  // Version and build joined with "+", the same form as the folder name expected under versions.
  args.insert(QStringLiteral("version"), QStringLiteral("1.0.1+2"));
  args.insert(QStringLiteral("sha256"), hz::base::sha256FileHex(downloaded));
  hz::channel::MethodChannel channel(pair.second(), kAppUpdateChannel);
  const auto result = hz::test::awaitTask(channel.call(QStringLiteral("installUpdate"), args), 60000);
  ASSERT_TRUE(result.isSuccess()) << result.errorMessage.toStdString();
  EXPECT_EQ(QFile::symLinkTarget(prefix + QStringLiteral("/current")), prefix + QStringLiteral("/versions/1.0.1+2"));
  EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/versions/1.0.0+1/bin/Runner")).isExecutable());  // kept for going back
  // Both packages were made from the same build folder, so the library behind current must again
  // equal that build's file, now read from the new version's folder.
  EXPECT_EQ(fileBytes(prefix + QStringLiteral("/current/lib/libApp.so")), fileBytes(bin + QStringLiteral("/libApp.so")));
  // Exactly one relaunch, and with the new version's own path rather than the one through current.
  EXPECT_EQ(relaunched, QStringList{prefix + QStringLiteral("/versions/1.0.1+2/bin/Runner")});
}

// The script's signature check is followed by a package put in the checked one's place
// (an openssl that swaps the file as it returns): the unsigned replacement is never installed.
TEST(PackageEndToEndTest, InstallScriptNeverUnpacksAPackageSwappedDuringItsCheck) {
  QTemporaryDir root;
  const QString home = root.filePath(QStringLiteral("home"));
  const QString prefix = root.filePath(QStringLiteral("prefix"));
  const hz::test::TestKeys keys = hz::test::TestKeys::generate();
  const QString pub = root.filePath(QStringLiteral("release.pub"));
  {
    QFile p(pub);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(keys.publicBase64() + '\n');
  }
  // Both archives have the same layout and differ in version and build alone, so the folder that
  // appears under versions tells which was unpacked: 2.0.0+7 or 9.0.0+1.
  const auto entries = [](const QString& version, const QString& build) {
    const QString top = QStringLiteral("hengzhice-") + version;
    auto e = hz::test::appEntries(top, QStringLiteral("hengzhice"), version, build);
    e << hz::test::PackageEntry::dir(top + QStringLiteral("/share"))
      << hz::test::PackageEntry::file(top + QStringLiteral("/share/hengzhice.desktop.in"), "Exec=@RUNNER@ %U\n")
      << hz::test::PackageEntry::file(top + QStringLiteral("/share/hengzhice-mime.xml"), "<mime-info/>\n")
      << hz::test::PackageEntry::dir(top + QStringLiteral("/share/icons"))
      << hz::test::PackageEntry::file(top + QStringLiteral("/share/icons/hengzhice.svg"), "<svg/>\n");
    return e;
  };
  const QString package = root.filePath(QStringLiteral("hengzhice-2.0.0.tar.gz"));
  ASSERT_TRUE(hz::test::writePackage(package, entries(QStringLiteral("2.0.0"), QStringLiteral("7"))));
  // Only this archive is signed. The swap replaces the archive and leaves its ".sig" file in
  // place.
  ASSERT_TRUE(keys.sign(package));
  const QString forged = root.filePath(QStringLiteral("forged.tar.gz"));
  ASSERT_TRUE(hz::test::writePackage(forged, entries(QStringLiteral("9.0.0"), QStringLiteral("1"))));

  // The full path is looked up with the test's own PATH and written into the wrapper. Calling
  // plain "openssl" there would start the wrapper again, as its folder comes first in the script's
  // PATH.
  const QString realOpenssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
  ASSERT_FALSE(realOpenssl.isEmpty());
  const QString fakeBin = root.filePath(QStringLiteral("bin"));
  QDir().mkpath(fakeBin);
  {
    QFile fake(fakeBin + QStringLiteral("/openssl"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The wrapper passes its arguments to the real program, keeps that exit code, and after a call
    // with "-verify" renames the forged archive over the checked one. The check therefore sees the
    // signed bytes, while later reads of that path get the forged ones.
    fake.write(QStringLiteral("#!/bin/sh\n\"%1\" \"$@\"\nrc=$?\n"
                              "case \"$*\" in *-verify*) mv -f \"%2\" \"%3\" ;; esac\nexit $rc\n")
                   .arg(realOpenssl, forged, package)
                   .toUtf8());
    // Without the execute bit the shell's PATH search would pass over the wrapper and find the
    // real program.
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PATH"), fakeBin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  const Script install =
      runScript(QStringLiteral("install"), {package, QStringLiteral("--prefix"), prefix, QStringLiteral("--pubkey"), pub}, home, env);
  // The rename uses up the forged file, so its absence proves that the swap took place. Without
  // this the test could pass with nothing swapped.
  EXPECT_FALSE(QFile::exists(forged)) << "the swap did not happen";
  EXPECT_FALSE(QFile::exists(prefix + QStringLiteral("/versions/9.0.0+1"))) << install.output.toStdString();
  // The swap must not stop the installation either: the archive that was checked is the one that
  // ends up installed.
  EXPECT_EQ(install.exitCode, 0) << install.output.toStdString();
  EXPECT_EQ(QFile::symLinkTarget(prefix + QStringLiteral("/current")), prefix + QStringLiteral("/versions/2.0.0+7"));
}

TEST(RelaunchTest, TheNewProgramStartsOnlyAfterTheOldOneEnded) {
  QTemporaryDir dir;
  const QString marker = dir.filePath(QStringLiteral("marker"));
  QProcess old;
  old.start(QStringLiteral(HZ_RELAUNCH_PROBE), {QStringLiteral("old"), marker});
  // This waits for the old program alone. The new one was started by the old one and isn't a child
  // of this test, so its end is seen through the marker file.
  ASSERT_TRUE(old.waitForFinished(10000));
  EXPECT_EQ(old.exitCode(), 0);
  ASSERT_TRUE(hz::test::waitUntil([&]() { return fileBytes(marker).contains("new-start"); }, 10000)) << fileBytes(marker).toStdString();
  // In this order, and the waiting argument is gone from the new program's arguments.
  EXPECT_EQ(fileBytes(marker), QByteArray("old-exit\nnew-start new " + marker.toLocal8Bit() + "\n"));
}
