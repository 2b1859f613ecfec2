// The version rules, the record and its checks, and the release manifest.
#include "base/json.h"
#include "platform/preference_store.h"
#include "update/core/app_version_info.h"
#include "update/core/release_manifest.h"
#include "net/backend_config.h"
#include "update/core/update_config.h"
#include "update/core/update_versions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::update;
using hz::base::Json;

namespace {

// One row of a comparison table: 1 means a is newer than b, -1 older, 0 equal. The tests compare
// for exactly these values, not just for the sign.
struct Compare {
  const char* a;
  const char* b;
  int expected;
};

// Gives the API, the storage and the website different hosts, so a test can tell which of them may
// serve packages. The second web domain is a bare host name, not a URL.
UpdateConfig testConfig() {
  UpdateConfig c;
  c.apiBase = QUrl(QStringLiteral("https://api.example.org"));
  c.storageBase = QUrl(QStringLiteral("https://oss.example.org"));
  c.webBase = QUrl(QStringLiteral("https://example.org"));
  c.secondWebDomain = QStringLiteral("example.net");
  return c;
}

// 64 hexadecimal digits including letters, so that changing its case really changes the text.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

}  // namespace

// The two comparisons differ on purpose: the record's removes every "v" and reads
// non-numbers as 0; the manifest's takes the leading dotted numbers only.
TEST(UpdateVersionsTest, CompareSemVerTable) {
  // Parts are compared as numbers from left to right, which puts 10.0 above 9.9. "1.4.2+7" reads
  // as 1, 4, 0 because "2+7" is no number, and so falls below 1.4.2. In "1.-1" the second part
  // does parse, as minus one, and loses to 0.
  const Compare cases[] = {
      {"V1.2.10", "1.2.9", 1},        // v removed, parts are numbers
      {"1.3", "1.3.0", 0},            // a missing part counts 0
      {"1.2.3-beta", "1.2.3", -1},    // "3-beta" counts 0
      {"1.2.3-beta", "1.2.0", 0},
      {"v1.v2", "1.2", 0},            // every "v", not only a leading one
      {" 2.0 ", "1.99.99", 1},
      {"1.4.2+7", "1.4.2", -1},       // "2+7" is not a number
      {"abc", "0", 0},
      {"", "0.0.0", 0},
      {"10.0", "9.9", 1},
      {"1.-1", "1.0", -1},
      {"99999999999999999999", "1", -1},  // out of range: not an integer
  };
  for (const auto& c : cases)
    EXPECT_EQ(compareSemVer(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " vs " << c.b;
}

TEST(UpdateVersionsTest, CompareVersionsTable) {
  // The 30-digit pair differs only in the last digit and is too large for a 64-bit integer, so the
  // parts have to be compared without conversion to one. "1.4.2+7" stops at the plus sign and
  // equals 1.4.2, which is what lets a manifest version with a build suffix match the version
  // asked for.
  const Compare cases[] = {
      {"1.4.2+7", "1.4.2", 0},     // only the leading dotted numbers count
      {"1.4.1+3", "1.4.1", 0},
      {"1.4.0", "1.4.1", -1},
      {"V1.4", "0", 0},            // not beginning with a digit: 0
      {"V1.4", "1.4", -1},         // where compareSemVer says 0
      {"1.10", "1.9", 1},
      {"1.", "1.0", 0},            // the trailing dot is not part of the run
      {"2.0.0-rc1", "2.0", 0},
      {"1.2.3-beta", "1.2.3", 0},  // where compareSemVer says -1
      {"123456789012345678901234567890", "123456789012345678901234567889", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " vs " << c.b;
}

TEST(AppVersionInfoTest, ReadsValuesAsTextWithDefaults) {
  // An empty record is valid: each text field takes its default and the build counts 0. Only the
  // publish date has no default and stays unset.
  const AppVersionInfo empty = AppVersionInfo::fromJson(Json::object());
  EXPECT_EQ(empty.latestVersion, QStringLiteral("1.2.0"));
  EXPECT_EQ(empty.latestBuild, 0);
  EXPECT_EQ(empty.minSupportedVersion, QStringLiteral("1.0.0"));
  EXPECT_EQ(empty.title, QStringLiteral("发现新版本"));
  EXPECT_EQ(empty.releaseNotes, QStringLiteral("体验与性能全面提升，欢迎更新。"));
  EXPECT_FALSE(empty.isForce);
  EXPECT_FALSE(empty.publishDate.has_value());

  // Values of another JSON type are turned into text: the number 2 becomes "2" and true becomes
  // "true", while the build accepts the text "12".
  const auto info = AppVersionInfo::fromJson(Json::parse(R"({"latestVersion": 2, "latestBuild": "12",
      "title": null, "isForce": "true", "publishDate": "2025-03-01", "releaseNotes": true})"));
  EXPECT_EQ(info.latestVersion, QStringLiteral("2"));
  EXPECT_EQ(info.latestBuild, 12);
  EXPECT_EQ(info.title, QStringLiteral("发现新版本"));  // null takes the default
  EXPECT_FALSE(info.isForce);                          // only the boolean true counts
  EXPECT_EQ(info.publishDate, QStringLiteral("2025-03-01"));
  EXPECT_EQ(info.releaseNotes, QStringLiteral("true"));
  EXPECT_EQ(AppVersionInfo::fromJson(Json::parse(R"({"latestBuild": 12})")).latestBuild, 12);
  // A build that is not entirely a whole number counts 0; "12a" and 12.5 are not cut down to 12.
  EXPECT_EQ(AppVersionInfo::fromJson(Json::parse(R"({"latestBuild": "12a"})")).latestBuild, 0);
  EXPECT_EQ(AppVersionInfo::fromJson(Json::parse(R"({"latestBuild": 12.5})")).latestBuild, 0);
  EXPECT_TRUE(AppVersionInfo::fromJson(Json::parse(R"({"isForce": true})")).isForce);
}

TEST(AppVersionInfoTest, PlatformOverrideLaysThisPlatformOverTheTop) {
  // The override replaces field by field: version and force flag come from the linux entry, while
  // the title, which it does not mention, stays.
  const auto ours = AppVersionInfo::fromJson(Json::parse(
      R"({"latestVersion": "1.9.0", "title": "t", "platformOverrides": {"linux": {"latestVersion": "2.0.0", "isForce": true}}})"));
  EXPECT_EQ(ours.latestVersion, QStringLiteral("2.0.0"));
  EXPECT_TRUE(ours.isForce);
  EXPECT_EQ(ours.title, QStringLiteral("t"));
  // The entry of another platform has no effect, and a linux entry that is not an object is
  // ignored instead of failing the whole record.
  const auto others = AppVersionInfo::fromJson(
      Json::parse(R"({"latestVersion": "1.9.0", "platformOverrides": {"macos": {"latestVersion": "2.0.0"}, "linux": 3}})"));
  EXPECT_EQ(others.latestVersion, QStringLiteral("1.9.0"));
}

TEST(AppVersionInfoTest, NewVersionAndForceRules) {
  // The defaults make a record that forces nothing for the versions used here, so each check below
  // states only what it varies.
  const auto record = [](const char* version, qint64 build, const char* minSupported = "1.0.0", bool force = false) {
    AppVersionInfo i;
    i.latestVersion = QString::fromUtf8(version);
    i.latestBuild = build;
    i.minSupportedVersion = QString::fromUtf8(minSupported);
    i.isForce = force;
    return i;
  };
  const RunningVersion r129{QStringLiteral("1.2.9"), QStringLiteral("5")};
  // The version decides first: 1.2.10 beats 1.2.9 although its build 0 is below 5. In the next
  // check build 99 cannot make the older 1.2.8 new.
  EXPECT_TRUE(hasNewVersion(record("V1.2.10", 0), r129));
  EXPECT_FALSE(hasNewVersion(record("1.2.8", 99), r129));
  const RunningVersion r130{QStringLiteral("1.3.0"), QStringLiteral("41")};
  // "1.3" and "1.3.0" are equal, so the build breaks the tie: 42 is above 41. An equal build is
  // not new.
  EXPECT_TRUE(hasNewVersion(record("1.3", 42), r130));
  EXPECT_FALSE(hasNewVersion(record("1.3", 41), r130));
  // Uses the record's comparison, in which "3-beta" counts 0, so 1.2.3-beta lies below the running
  // 1.2.3.
  EXPECT_FALSE(hasNewVersion(record("1.2.3-beta", 0), {QStringLiteral("1.2.3"), QStringLiteral("0")}));
  // A build number that is not a number counts 0.
  EXPECT_TRUE(hasNewVersion(record("1.3.0", 1), {QStringLiteral("1.3.0"), QStringLiteral("x")}));

  // Either condition is enough: the flag in the record, or a running version below the minimum.
  // Running exactly the minimum, 1.3.0, does not force an update; a minimum of 1.3.1 does.
  EXPECT_TRUE(isForceUpdate(record("2.0", 0, "1.0.0", true), r130));
  EXPECT_FALSE(isForceUpdate(record("2.0", 0, "1.3.0"), r130));
  EXPECT_TRUE(isForceUpdate(record("2.0", 0, "1.3.1"), r130));
}

TEST(AppVersionInfoTest, DismissalQuietsTheSameVersionFor24Hours) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  AppVersionInfo v140;
  v140.latestVersion = QStringLiteral("1.4.0");
  AppVersionInfo v141 = v140;
  v141.latestVersion = QStringLiteral("1.4.1");
  // Milliseconds since the epoch, passed in by the caller, so the 24 hours can be tested without
  // waiting. The value does not fit in 32 bits, so the store must keep 64-bit integers.
  const qint64 t0 = 1'700'000'000'000;
  // With nothing recorded yet, no version counts as dismissed.
  EXPECT_FALSE(isDismissedRecently(prefs, v140, t0));
  recordDismissal(prefs, v140, t0);
  EXPECT_EQ(prefs.getInt(kDismissTimeKey), t0);
  EXPECT_EQ(prefs.getString(kDismissVersionKey), QStringLiteral("1.4.0"));
  const qint64 hour = 3'600'000;
  EXPECT_TRUE(isDismissedRecently(prefs, v140, t0 + 23 * hour));
  // The dismissal belongs to one version, so a newer one is offered again within the same day.
  EXPECT_FALSE(isDismissedRecently(prefs, v141, t0 + 23 * hour));
  // The quiet time lasts 86,400,000 ms with the end excluded: one millisecond earlier is still
  // quiet, exactly 24 hours later is not.
  EXPECT_TRUE(isDismissedRecently(prefs, v140, t0 + 24 * hour - 1));
  EXPECT_FALSE(isDismissedRecently(prefs, v140, t0 + 24 * hour));
}

TEST(UpdateConfigTest, FourAllowedHostsOverHttps) {
  const UpdateConfig c = testConfig();
  // The list comparison also fixes the order: website, its "www" form, second domain, storage. The
  // API host is not among them, and the second domain gets no "www" form.
  EXPECT_EQ(c.allowedHosts(), (QStringList{QStringLiteral("example.org"), QStringLiteral("www.example.org"),
                                           QStringLiteral("example.net"), QStringLiteral("oss.example.org")}));
  EXPECT_TRUE(c.isAllowedPackageUrl(QUrl(QStringLiteral("https://www.example.org/a.zip"))));
  // Host names are compared without regard to case; QUrl lower-cases the host when it parses.
  EXPECT_TRUE(c.isAllowedPackageUrl(QUrl(QStringLiteral("https://OSS.example.org/a.zip"))));
  EXPECT_FALSE(c.isAllowedPackageUrl(QUrl(QStringLiteral("http://example.org/a.zip"))));
  // Hosts must match an entry exactly. Being a subdomain of the website's domain is not enough.
  EXPECT_FALSE(c.isAllowedPackageUrl(QUrl(QStringLiteral("https://api.example.org/a.zip"))));
  EXPECT_FALSE(c.isAllowedPackageUrl(QUrl(QStringLiteral("https://cdn.example.org/a.zip"))));
  // Plain http only on loopback, and only to an allowed host.
  UpdateConfig local = UpdateConfig::fromBackend(hz::net::BackendConfig{QStringLiteral("http://127.0.0.1:54321"), {}});
  // Port 9 differs from the backend's 54321 and is still accepted, since the check looks at scheme
  // and host, not the port.
  EXPECT_TRUE(local.isAllowedPackageUrl(QUrl(QStringLiteral("http://127.0.0.1:9/p.tar.gz"))));
  EXPECT_TRUE(local.isAllowedPackageUrl(QUrl(QStringLiteral("http://localhost:9/p.tar.gz"))));
  // Also a loopback address, but not an allowed host, so both conditions have to hold. The
  // redirect test uses this address as its foreign host.
  EXPECT_FALSE(local.isAllowedPackageUrl(QUrl(QStringLiteral("http://127.0.0.2:9/p.tar.gz"))));
  // The manifest address keeps the port of the backend, so a local server is reached on the port
  // it listens on.
  EXPECT_EQ(local.manifestUrl().toString(), QStringLiteral("http://127.0.0.1:54321/product/solvane/releases/latest.json"));
}

TEST(ReleaseManifestTest, ReadsTheEntryAndResolvesRelativeUrls) {
  const QUrl manifestUrl(QStringLiteral("https://example.org/product/solvane/releases/latest.json"));
  const auto read = [&](const std::string& body, const char* target = "1.4.1") {
    return readReleaseManifest(QByteArray::fromStdString(body), manifestUrl, QString::fromUtf8(target), testConfig());
  };
  // updatePackage not available: the values of the platform entry itself.
  const std::string direct = R"({"platforms": {"linux": {"available": true, "version": "1.4.1",
      "updatePackage": {"available": false, "version": "9", "sha256": "x", "url": "https://evil.test/a.zip"},
      "sha256": ")" + kDigest.toUpper().toStdString() + R"(", "url": "pkg/hz-1.4.1.ZIP"}}})";
  // The values inside the unavailable updatePackage (version 9, digest "x", a foreign URL) would
  // each be refused or visible in the result if they were used.
  const ReleasePackage a = read(direct);
  EXPECT_EQ(a.version, QStringLiteral("1.4.1"));
  EXPECT_EQ(a.sha256, kDigest);  // stored lower-case
  // A relative URL replaces the last segment of the manifest's address, "latest.json", and keeps
  // the folders above it.
  EXPECT_EQ(a.url.toString(), QStringLiteral("https://example.org/product/solvane/releases/pkg/hz-1.4.1.ZIP"));
  // The extension is lower-cased for later use, while the URL keeps ".ZIP" as published, because
  // paths can be case-sensitive.
  EXPECT_EQ(a.extension, QStringLiteral("zip"));

  // An available updatePackage is the entry; its missing version falls back to the platform's.
  const std::string nested = R"({"platforms": {"linux": {"available": true, "version": "1.4.1+3",
      "updatePackage": {"available": true, "sha256": ")" + kDigest.toStdString() +
                             R"(", "url": "https://oss.example.org/hz.tar.gz"}}}})";
  const ReleasePackage b = read(nested);
  // The suffix "+3" is kept in the result; it is ignored only when the version is compared with
  // the target.
  EXPECT_EQ(b.version, QStringLiteral("1.4.1+3"));
  // The double extension is recognized as a whole and not shortened to "gz".
  EXPECT_EQ(b.extension, QStringLiteral("tar.gz"));
  EXPECT_EQ(b.url.host(), QStringLiteral("oss.example.org"));
}

TEST(ReleaseManifestTest, RefusalsInOrder) {
  const QUrl manifestUrl(QStringLiteral("https://example.org/r/latest.json"));
  // Builds an otherwise valid linux entry, so each row that uses it differs from an acceptable one
  // in a single value.
  const auto entry = [](const std::string& version, const std::string& sha, const std::string& url) {
    return R"({"platforms": {"linux": {"available": true, "version": ")" + version + R"(", "sha256": ")" + sha +
           R"(", "url": ")" + url + R"("}}})";
  };
  const std::string d = kDigest.toStdString();
  struct Case {
    std::string body;
    const char* message;  // nullptr: a plain error, not one for the user
  };
  // A wrong shape, such as a list for the root or for "platforms", is a plain error. A missing
  // "platforms" or linux entry only means that nothing is offered for this platform, which the
  // user is told. "available" must be the boolean true, not the text. d.substr(1) leaves 63
  // digits, one too few for a digest.
  const Case cases[] = {
      {"[1]", nullptr},
      {R"({"platforms": []})", nullptr},
      {"{}", "官网暂未提供当前平台的安装包"},
      {R"({"platforms": {"mac": {"available": true}}})", "官网暂未提供当前平台的安装包"},
      {R"({"platforms": {"linux": {"available": "true"}}})", "官网暂未提供当前平台的安装包"},
      {entry("1.4.0", d, "a.zip"), "官网安装包尚未发布到提示的版本，请稍后重试"},
      {entry("1.4.1", d.substr(1), "a.zip"), "官网安装包缺少有效校验信息，暂不能安装"},
      {entry("1.4.1", "", "a.zip"), "官网安装包缺少有效校验信息，暂不能安装"},
      {entry("1.4.1", d, "http://example.org/a.zip"), "官网安装包地址无效"},
      {entry("1.4.1", d, "https://cdn.example.com/a.zip"), "官网安装包地址无效"},
      {entry("1.4.1", d, "a.pkg"), "官网安装包格式不适用于当前平台"},
      {entry("1.4.1", d, "a.dmg"), "官网安装包格式不适用于当前平台"},
  };
  for (const auto& c : cases) {
    try {
      readReleaseManifest(QByteArray::fromStdString(c.body), manifestUrl, QStringLiteral("1.4.1"), testConfig());
      // Reached only if nothing was thrown. It is not fatal, so the remaining rows still run.
      ADD_FAILURE() << "accepted: " << c.body;
    } catch (const AppUpdateException& e) {
      // Stops the test when a user message appears where a plain error was expected, before the
      // null pointer is used as text.
      ASSERT_NE(c.message, nullptr) << c.body;
      EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.body;
      // These refusals come from reading the manifest, so there is no downloaded package to
      // discard yet.
      EXPECT_FALSE(e.discardPackage());
    } catch (const std::exception&) {
      // Catches the plain errors, which are right only in rows without a message.
      EXPECT_EQ(c.message, nullptr) << c.body;
    }
  }
}
