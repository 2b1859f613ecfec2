// The download against a scripted server: manifest, redirects, limits, digest, signature.
#include "base/hash.h"
#include "support/await_task.h"
#include "net/backend_config.h"
#include "update/core/app_update_download.h"
#include "update/scripted_http_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace hz::update;
using hz::test::ScriptedHttpServer;

namespace {

// Builds the same bytes on each call: size 3 gives 7, 138 and 13 (2 * 131 + 7 = 269, masked to
// 13). The factor 131 is odd, so the pattern repeats only after 256 bytes. The array may start
// uninitialized because the loop writes each position.
QByteArray packageBytes(int size) {
  QByteArray b(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) b[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return b;
}

// GoogleTest constructs a new fixture for each test, so no test sees another's server, routes or
// download folder. Within one test they persist, and several tests below depend on that when they
// download repeatedly.
class DownloadFixture : public ::testing::Test {
 protected:
  ScriptedHttpServer server;
  QTemporaryDir dir;
  // Must stay declared above the digest: members are initialized in declaration order, and the
  // digest is computed from these bytes.
  QByteArray package = packageBytes(300 * 1024);
  QString digest = hz::base::sha256Hex(package);
  // Filler of the expected length, not made with a key. The download accepts it, so these tests
  // cover the presence and size of a signature; whether it fits a key is settled by the installer
  // in the integration test.
  QByteArray signature = QByteArray(kSignatureBytes, 's');

  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
  // that did not start.
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // The fixture only names this folder and does not create it; the service under test has to do
  // so.
  QString downloads() const { return dir.filePath(QStringLiteral("app_updates")); }

  // Call this only after SetUp has started the server, because the base address goes into the
  // configuration. The idle limit of 400 ms keeps the stalled case short.
  AppUpdateDownloadService::Options options() const {
    AppUpdateDownloadService::Options o;
    o.config = UpdateConfig::fromBackend(hz::net::BackendConfig{server.base(), {}});
    o.directory = downloads();
    o.idleTimeoutMs = 400;
    o.headTimeoutMs = 2000;
    o.progressIntervalMs = 0;
    return o;
  }

  // The manifest offers `url` (relative to the manifest) for version 1.4.1.
  void publish(const QString& url, const QString& sha = {}) {
    // An empty sha means the digest of the fixture's package. The digest is published in upper
    // case so that a successful run also proves it is compared without regard to case. The version
    // carries "+3" while run() asks for "1.4.1"; the manifest comparison reads only the leading
    // dotted numbers, so the two match. The url is pasted into the JSON unescaped and must not
    // contain quotes or backslashes.
    const std::string body = R"({"platforms": {"linux": {"available": true, "version": "1.4.1+3",
        "sha256": ")" + (sha.isEmpty() ? digest : sha).toUpper().toStdString() + R"(", "url": ")" + url.toStdString() + R"("}}})";
    // Publishing again replaces the earlier answer on this path; the table-driven tests below rely
    // on it.
    server.route(QStringLiteral("/product/solvane/releases/latest.json"), {200, {}, QByteArray::fromStdString(body)});
  }
  // An empty body stands for the whole package, so a response that is meant to be empty cannot be
  // set up through this helper. The signature is placed beside it, at the same path plus the
  // suffix.
  void servePackage(const QString& path, ScriptedHttpServer::Response r = {}) {
    if (r.body.isEmpty()) r.body = package;
    server.route(path, r);
    server.route(path + kSignatureSuffix, {200, {}, signature});
  }

  // Keeps the two kinds of failure apart: userMessage holds the text of an AppUpdateException,
  // otherError that of another standard exception. The result stays empty after either.
  struct Outcome {
    std::optional<DownloadedAppUpdate> result;
    QString userMessage;  // AppUpdateException
    QString otherError;
    QList<QPair<qint64, qint64>> progress;
    int verifying = 0;
  };
  // Turns a thrown failure into data that a test can compare. The callbacks write into a local
  // variable, so the download has to be awaited inside this function, while that variable is still
  // alive. The specific handler stands before the general one because handlers are tried in order.
  Outcome run(AppUpdateDownloadService& service, const char* target = "1.4.1") {
    Outcome out;
    try {
      out.result = hz::test::awaitTask(service.download(
          QString::fromUtf8(target), [&out](qint64 r, qint64 t) { out.progress.append({r, t}); },
          [&out]() { ++out.verifying; }));
    } catch (const AppUpdateException& e) {
      out.userMessage = e.message();
    } catch (const std::exception& e) {
      out.otherError = QString::fromUtf8(e.what());
    }
    return out;
  }
  // Uses a new service for each run, so only the download folder and the server's routes carry
  // over from one run to the next.
  Outcome run() {
    AppUpdateDownloadService service(options());
    return run(service);
  }
  // A folder that does not exist yields an empty list, so this also works when a download failed
  // before the folder was made.
  QStringList leftovers() const { return QDir(downloads()).entryList(QDir::Files); }
};

}  // namespace

TEST_F(DownloadFixture, DownloadsVerifiesAndKeepsTheSignatureBeside) {
  publish(QStringLiteral("files/hz-1.4.1.tar.gz"));
  servePackage(QStringLiteral("/product/solvane/releases/files/hz-1.4.1.tar.gz"));
  const Outcome out = run();
  ASSERT_TRUE(out.result) << out.userMessage.toStdString() << out.otherError.toStdString();
  // The file is named after its digest, with the extension taken from the URL. That name is what
  // lets a later run recognize the same package on disk.
  const QString target = QDir(downloads()).filePath(digest + QStringLiteral(".tar.gz"));
  EXPECT_EQ(out.result->file, target);
  EXPECT_EQ(out.result->version, QStringLiteral("1.4.1+3"));
  EXPECT_EQ(out.result->sha256, digest);  // lower-case although the manifest's was upper-case
  EXPECT_EQ(hz::base::sha256FileHex(target), digest);
  QFile sig(target + kSignatureSuffix);
  ASSERT_TRUE(sig.open(QIODevice::ReadOnly));
  EXPECT_EQ(sig.readAll(), signature);
  EXPECT_EQ(out.verifying, 1);
  ASSERT_FALSE(out.progress.isEmpty());
  // Both numbers are 300 * 1024 = 307200: the last report must show the full size as received and
  // as total.
  EXPECT_EQ(out.progress.last(), qMakePair(qint64(package.size()), qint64(package.size())));
  EXPECT_EQ(leftovers().size(), 2);  // the package and its signature, no ".part"
  // Masks out the two read bits and expects neither, so group and others cannot list the folder.
  EXPECT_EQ(QFile::permissions(downloads()) & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());

  // Again: the package is there with the right digest, so only the manifest is fetched.
  const int before = server.requests().size();
  const Outcome again = run();
  ASSERT_TRUE(again.result);
  // mid(before) drops the requests of the first run. Neither the package nor its signature may
  // appear in what remains.
  EXPECT_EQ(server.requests().mid(before), QStringList{QStringLiteral("/product/solvane/releases/latest.json")});
  EXPECT_EQ(again.verifying, 0);
  // Reuse still reports progress once, already complete at 307200 of 307200, so a progress display
  // reaches its end although nothing was transferred.
  EXPECT_EQ(again.progress, (QList<QPair<qint64, qint64>>{{package.size(), package.size()}}));
}

TEST_F(DownloadFixture, WithoutContentLengthTheTotalStaysUnknown) {
  publish(QStringLiteral("/pkg.zip"));
  ScriptedHttpServer::Response r;
  // Set before servePackage, which takes the response by value and fills in the package because
  // the body is empty.
  r.sendLength = false;
  servePackage(QStringLiteral("/pkg.zip"), r);
  const Outcome out = run();
  ASSERT_TRUE(out.result) << out.userMessage.toStdString() << out.otherError.toStdString();
  EXPECT_TRUE(out.result->file.endsWith(QLatin1String(".zip")));
  // With no length announced the total is reported as -1, and it must stay so in each report, even
  // after the last byte has arrived.
  for (const auto& p : out.progress) EXPECT_EQ(p.second, -1);
}

TEST_F(DownloadFixture, BrokenBodiesLeaveNoPartFile) {
  struct Case {
    const char* name;
    ScriptedHttpServer::Response response;
    QString sha;
    const char* message;  // nullptr: the general failure (not a user message)
  };
  ScriptedHttpServer::Response shortBody;
  // The connection closes after 1000 of the 307200 bytes, which must be told apart from a complete
  // body with a wrong digest.
  shortBody.closeAfter = 1000;
  ScriptedHttpServer::Response stalled;
  // Here the server goes quiet after 1000 bytes, so only the 400 ms idle limit from options() can
  // end the run.
  stalled.stallAfter = 1000;
  ScriptedHttpServer::Response missing;
  missing.status = 404;
  missing.body = "gone";
  // A well-formed digest of other bytes. The manifest check lets it pass, and the failure comes
  // only when the downloaded body is compared with it.
  const QString otherDigest = hz::base::sha256Hex("something else");
  const Case cases[] = {
      {"short body", shortBody, {}, "安装包下载不完整，请重试"},
      {"idle for longer than the limit", stalled, {}, nullptr},
      {"not found", missing, {}, "安装包下载失败，请重试"},
      {"digest differs", {}, otherDigest, "安装包校验失败，请重新下载"},
  };
  for (const auto& c : cases) {
    publish(QStringLiteral("/p.tar.gz"), c.sha);
    ScriptedHttpServer::Response r = c.response;
    // Only answers with status 200 get the package as their body; the 404 keeps its own text.
    if (r.status == 200) r.body = package;
    server.route(QStringLiteral("/p.tar.gz"), r);
    server.route(QStringLiteral("/p.tar.gz.sig"), {200, {}, signature});
    const Outcome out = run();
    EXPECT_FALSE(out.result) << c.name;
    if (c.message) EXPECT_EQ(out.userMessage, QString::fromUtf8(c.message)) << c.name;
    else EXPECT_TRUE(out.userMessage.isEmpty() && !out.otherError.isEmpty()) << c.name << out.userMessage.toStdString();
    // Also keeps the cases independent: the first three publish the same digest, so a file kept by
    // one could satisfy the next from disk.
    EXPECT_TRUE(leftovers().isEmpty()) << c.name << leftovers().join(',').toStdString();
  }
}

TEST_F(DownloadFixture, RedirectsAreFollowedByHandAndChecked) {
  // hops(n): /hop0 -> /hop1 -> ... -> final.tar.gz (relative), n redirects in all.
  const auto hops = [](int n) {
    // The list has n entries: hops(1) is just "final.tar.gz", and hops(3) is /hop1.tar.gz,
    // /hop2.tar.gz, final.tar.gz. Entry i is what /hop{i} answers.
    QList<QByteArray> out;
    for (int i = 1; i < n; ++i) out << "/hop" + QByteArray::number(i) + ".tar.gz";
    out << "final.tar.gz";
    return out;
  };
  struct Case {
    const char* name;
    QList<QByteArray> locations;  // the Location of /hop0, /hop1, ...; a null one is left out
    const char* message;          // nullptr: success
  };
  // Five redirects are followed. With hops(6) the sixth redirect is not followed but judged as the
  // final answer, and since it is no success it gives the same message as a 404.
  const Case cases[] = {
      {"five hops", hops(5), nullptr},
      {"six hops: the sixth answer counts as final", hops(6), "安装包下载失败，请重试"},
      {"another host", {"http://127.0.0.2:1/p.tar.gz"}, "安装包跳转到了非官方下载地址"},
      {"plain http off loopback", {"http://www.127.0.0.1/p.tar.gz"}, "安装包跳转到了非官方下载地址"},
      {"no location", {QByteArray()}, "安装包跳转地址无效"},
  };
  // The relative "final.tar.gz" resolves against the hop that sent it, /hop4.tar.gz, and so leads
  // here.
  servePackage(QStringLiteral("/final.tar.gz"));
  // The signature follows the same road.
  server.route(QStringLiteral("/hop0.tar.gz.sig"), {200, {}, signature});
  publish(QStringLiteral("/hop0.tar.gz"));
  for (const auto& c : cases) {
    // Each case overwrites the routes from /hop0 on. Longer chains from earlier cases leave later
    // hops behind, but the single-hop cases stop at /hop0 and do not reach them. Even hops answer
    // 302 and odd ones 307, so both codes are followed.
    for (int i = 0; i < c.locations.size(); ++i)
      server.redirect(QStringLiteral("/hop%1.tar.gz").arg(i), c.locations[i], i % 2 ? 307 : 302);
    const Outcome out = run();
    if (c.message) {
      EXPECT_FALSE(out.result) << c.name;
      EXPECT_EQ(out.userMessage, QString::fromUtf8(c.message)) << c.name << out.otherError.toStdString();
    } else {
      ASSERT_TRUE(out.result) << c.name << out.userMessage.toStdString() << out.otherError.toStdString();
      EXPECT_EQ(hz::base::sha256FileHex(out.result->file), digest);
      // All cases publish the same digest. If the package stayed, the next case would find it on
      // disk and not walk its redirects.
      QFile::remove(out.result->file);
    }
    // Looks for the one ".part" name instead of an empty folder, because the signature of the
    // successful case may still lie there.
    EXPECT_FALSE(QFile::exists(QDir(downloads()).filePath(digest + QStringLiteral(".tar.gz.part")))) << c.name;
  }
}

TEST_F(DownloadFixture, ManifestAndSignatureFailures) {
  // A refused manifest request has a message for the user, while an unreadable manifest below is a
  // plain error without one.
  server.route(QStringLiteral("/product/solvane/releases/latest.json"), {503, {}, "busy"});
  EXPECT_EQ(run().userMessage, QStringLiteral("无法获取官网安装包清单，请稍后重试"));
  server.route(QStringLiteral("/product/solvane/releases/latest.json"), {200, {}, "not json"});
  const Outcome notJson = run();
  EXPECT_TRUE(notJson.userMessage.isEmpty());
  EXPECT_FALSE(notJson.otherError.isEmpty());

  // A package without its signature is not kept: nothing could ever install it.
  publish(QStringLiteral("/unsigned.tar.gz"));
  // Routed directly because servePackage would add a signature.
  server.route(QStringLiteral("/unsigned.tar.gz"), {200, {}, package});
  EXPECT_EQ(run().userMessage, QStringLiteral("官网安装包缺少有效校验信息，暂不能安装"));
  // A signature of the wrong length is refused with the same message as a missing one.
  server.route(QStringLiteral("/unsigned.tar.gz.sig"), {200, {}, "short"});
  EXPECT_EQ(run().userMessage, QStringLiteral("官网安装包缺少有效校验信息，暂不能安装"));
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DownloadFixture, CancelEndsTheDownloadAtOnce) {
  publish(QStringLiteral("/slow.tar.gz"));
  ScriptedHttpServer::Response stalled;
  stalled.body = package;
  // The stall comes in the middle of the body, so the cancel meets a transfer that has begun but
  // cannot finish by itself.
  stalled.stallAfter = 4096;
  server.route(QStringLiteral("/slow.tar.gz"), stalled);
  // The idle limit is raised to 20 seconds so that the cancel at 300 ms, and not the fixture's 400
  // ms limit, is what ends the run.
  AppUpdateDownloadService service([this] {
    auto o = options();
    o.idleTimeoutMs = 20000;
    return o;
  }());
  // Armed before the blocking run and fired by the event loop while the download is awaited. The
  // service is captured by reference and outlives the run.
  QTimer::singleShot(300, [&service]() { service.cancel(); });
  const Outcome out = run(service);
  EXPECT_EQ(out.userMessage, QStringLiteral("已取消下载"));
  // The flag stays set after the run has ended, so a caller can still ask why it stopped.
  EXPECT_TRUE(service.cancelled());
  EXPECT_TRUE(leftovers().isEmpty());
}
