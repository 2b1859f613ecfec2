// Official content packs: installed from a ticket, checked, unpacked beside the old install
// and swapped in; each install moves the counter, and the banks reload on it.
#include "base/hash.h"
#include "extensions/core/content_pack_installer.h"
#include "package/package_signature.h"
#include "runner/test_packages.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "trainers/core/sample_packs.h"
#include "trainers/core/sound_bank_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::extensions;
using namespace hz::trainers;
using hz::test::awaitTask;
using hz::test::PackageEntry;

namespace {

// The members play the server: tests change them, and the ports read them when called, through the
// captured this. The trusted key and the size limit are the exceptions, copied when installer()
// runs, so a changed limit needs a new installer.
class ContentPacks : public hz::test::PrefsFixture {
 protected:
  QTemporaryDir root;
  QString package;  // what the "server" serves
  // When set, it replaces the real digest in the ticket and is signed along with it. The signature
  // then holds, and only the comparison with the downloaded bytes can fail.
  std::optional<QString> digestOverride;
  bool noTicket = false;
  int status = 200;
  hz::test::TestKeys release = hz::test::TestKeys::generate();
  hz::test::TestKeys stranger = hz::test::TestKeys::generate();
  // stranger signs the right message with an untrusted key, none leaves the signature empty, and
  // otherVersion signs with the trusted key but for 0.9.0 instead of the version the ticket
  // states.
  enum class Signing { release, stranger, none, otherVersion } signing = Signing::release;
  qint64 servedBytes = -1;  // the whole package when negative
  qint64 maxPackageBytes = 512LL << 20;
  QString ticketVersion = QStringLiteral("1.0.0");
  // Looked up each time a step is reported, so a test may set it after the installer has been
  // built.
  std::function<void(const QString& step)> afterStep;

  // The digest is taken from the package as it is at this moment, so a package made again later is
  // matched by the next ticket, not by an earlier one.
  ContentPackTicket signedTicket(const QString& id) const {
    ContentPackTicket t{ticketVersion, "https://packs.example/" + id,
                        digestOverride ? digestOverride : std::optional<QString>(hz::base::sha256FileHex(package)), "free", {}};
    const QString signedVersion = signing == Signing::otherVersion ? QStringLiteral("0.9.0") : t.version;
    // The signed message covers id, tier, version and digest together, so a signature cannot be
    // carried over to a ticket that differs in one of them.
    const QByteArray message = hz::package::packTicketMessage(id, t.tier, signedVersion, t.sha256.value_or(QString()));
    if (signing != Signing::none)
      t.signature = QString::fromLatin1((signing == Signing::stranger ? stranger : release).signature(message).toBase64());
    return t;
  }
  // The installers built here share one extensions folder. A second one therefore finds what the
  // first installed, as after a restart, but its own install counter starts at 0.
  std::unique_ptr<ContentPackInstaller> installer() {
    ContentPackInstaller::Ports ports;
    ports.fetchTicket = [this](QString id) -> hz::base::Task<std::optional<ContentPackTicket>> {
      if (noTicket) co_return std::nullopt;
      co_return signedTicket(id);
    };
    ports.download = [this](QString, QString file, std::function<void(qint64, qint64)> progress) -> hz::base::Task<int> {
      QFile in(package);
      if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the package");
      const QByteArray whole = in.readAll();
      // The cut applies to the bytes only: progress below still reports the full package size as
      // the total, as when a connection breaks early.
      const QByteArray bytes = servedBytes < 0 ? whole : whole.left(servedBytes);
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write");
      // Progress is capped at the real length: 5000 bytes are reported as 4096 and then 5000, not
      // 8192.
      for (qint64 at = 0; at < bytes.size(); at += 4096) {
        out.write(bytes.mid(at, 4096));
        progress(std::min<qint64>(at + 4096, bytes.size()), whole.size());
      }
      // The status is returned after the body was written, so with 404 a complete, correct package
      // is on disk and must still be refused.
      co_return status;
    };
    ports.trustedKey = release.publicKey;
    ports.maxPackageBytes = maxPackageBytes;
    ports.afterStep = [this](const QString& step) {
      if (afterStep) afterStep(step);
    };
    return std::make_unique<ContentPackInstaller>(root.filePath("extensions"), ports);
  }
  void makePackage(const QList<PackageEntry>& entries) {
    package = root.filePath("served.zip");
    QFile::remove(package);
    ASSERT_TRUE(hz::test::writePackage(package, entries));
  }
  // Without a name this is the sample pack as it is. With one, the quiz data becomes a single
  // system with a single topic of that name, so a test can tell which package is installed. The
  // padding lifts the short JSON over the 100 bytes below which a bank ignores its data file.
  QList<PackageEntry> heartPack(const QByteArray& extraTopicName = {}) {
    QList<PackageEntry> entries;
    for (const auto& f : soundPackFiles(true)) {
      QByteArray bytes = f.bytes;
      if (!extraTopicName.isEmpty() && f.path.endsWith("_quiz_data.json"))
        bytes = R"({"systems":[{"systemKey":"x","topics":[{"topicId":"only","displayName":")" + extraTopicName +
                R"("}]}],"pad":"..................................................."})";
      entries << PackageEntry::file(f.path, bytes);
    }
    return entries;
  }
};

}  // namespace

TEST_F(ContentPacks, AReinstallReloadsTheCatalog) {
  auto packs = installer();
  SoundBankService::Options o;
  o.packs.installRevision = [&packs] { return packs->installRevision(); };
  o.packs.extensionsRoot = packs->root();
  o.appSupportDir = root.path();
  SoundBankService bank(SoundBankSpec::heartSounds(), *prefs, o);
  // This empty catalog is remembered by the bank, so the load after the install finds the pack
  // only because the counter has moved from 0 to 1.
  EXPECT_TRUE(bank.loadCatalog().empty());

  makePackage(heartPack());
  std::vector<double> progress;
  awaitTask(packs->install("official.plugin.heart_sound", [&](double f) { progress.push_back(f); }));
  EXPECT_EQ(packs->installRevision(), 1);
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.front(), 0.05);
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  EXPECT_EQ(bank.loadCatalog().size(), 4u);

  makePackage(heartPack("新版专题"));
  awaitTask(packs->install("official.plugin.heart_sound"));
  EXPECT_EQ(packs->installRevision(), 2);
  const auto systems = bank.loadCatalog();
  // Going from four systems to one shows that the second install replaced the data and that the
  // bank read it afresh, without merging old and new.
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(systems[0].topics[0].displayName, QStringLiteral("新版专题"));
}

TEST_F(ContentPacks, AFailedInstallKeepsTheWorkingOne) {
  auto packs = installer();
  makePackage(heartPack());
  awaitTask(packs->install("official.plugin.heart_sound"));
  const QString data = QDir(packs->folderOf("official.plugin.heart_sound")).filePath("heart_sound_quiz_data.json");
  // The working pack's data is kept as bytes, so each failed attempt can be compared with it
  // exactly.
  const QByteArray before = [&] {
    QFile f(data);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // arrange changes what its case needs, starting from defaults that would install; message is the
  // start of the text the user must see.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"wrong digest", [&] { makePackage(heartPack("x")), digestOverride = QString(64, 'a'); }, "内容包校验失败，请重新获取"},
      {"signed by another key", [&] { makePackage(heartPack("x")), signing = Signing::stranger; }, "内容包校验失败，请重新获取"},
      {"unsigned ticket", [&] { makePackage(heartPack("x")), signing = Signing::none; }, "内容包校验失败，请重新获取"},
      {"signature of another version", [&] { makePackage(heartPack("x")), signing = Signing::otherVersion; }, "内容包校验失败，请重新获取"},
      {"truncated download", [&] { makePackage(heartPack("x")), servedBytes = 100; }, "内容包校验失败，请重新获取"},
      {"oversize package", [&] { makePackage(heartPack("x")), maxPackageBytes = 200; }, "扩展包过大，已停止下载"},
      {"no ticket", [&] { noTicket = true; }, "暂时无法获取内容，请检查网络后重试"},
      {"no manifest", [&] { makePackage({PackageEntry::file("heart_sound_quiz_data.json", "{}")}); }, "扩展包格式损坏：未在 .pext 中找到 manifest.json"},
      {"entry climbing out", [&] { makePackage({PackageEntry::file("manifest.json", "{}"), PackageEntry::file("../evil.json", "{}")}); },
       "扩展包包含非法路径条目：../evil.json"},
      {"absolute entry", [&] { makePackage({PackageEntry::file("manifest.json", "{}"), PackageEntry::file("/tmp/evil.json", "{}")}); },
       "扩展包包含非法路径条目：/tmp/evil.json"},
      {"link entry", [&] { makePackage({PackageEntry::file("manifest.json", "{}"), PackageEntry::symlink("l", "manifest.json")}); },
       "扩展包包含不允许的条目：l"},
      {"server error", [&] { status = 404; }, "云端扩展包下载失败 (HTTP 404)"},
      {"not official", [&] {}, "暂时无法获取内容，请检查网络后重试"},
      {"id naming another folder", [&] {}, "暂时无法获取内容，请检查网络后重试"},
  };
  // The members outlive a case, so they are reset before each one. Otherwise the digest override
  // of the first case would make the later ones fail for the wrong reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    digestOverride.reset();
    noTicket = false;
    status = 200;
    signing = Signing::release;
    servedBytes = -1;
    maxPackageBytes = 512LL << 20;
    makePackage(heartPack());
    c.arrange();
    const std::string name = c.name;
    // These two cases differ only in the id, while a ticket is available. The second begins like
    // an official id, but its ".." parts would lead out of the extensions folder. Both must end
    // with the same message as a missing ticket.
    const QString id = name == "not official"               ? QStringLiteral("someone.else")
                       : name == "id naming another folder" ? QStringLiteral("official.plugin./../../x")
                                                            : QStringLiteral("official.plugin.heart_sound");
    auto attempt = installer();  // takes this case's limits
    try {
      awaitTask(attempt->install(id));
      ADD_FAILURE() << "installed";
    } catch (const ContentPackError& e) {
      // Only the beginning is compared, so a message may go on with further detail.
      EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
      // The user's message is Chinese: no words of the reader's own log text in it.
      for (const char* english : {"unsafe", "entry", "name", "link", "damaged"})
        EXPECT_FALSE(e.message().contains(QLatin1String(english))) << e.message().toStdString();
    }
    // The attempt's own counter started at 0 and must stay there, although an earlier installer's
    // pack is on disk; a moved counter would make banks reload for nothing.
    EXPECT_EQ(attempt->installRevision(), 0);
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // This is where "../evil.json" would land if it were resolved against the extensions folder.
    // Resolved from a folder one level deeper, it would show up in the listing below.
    EXPECT_FALSE(QFile::exists(root.filePath("evil.json")));
    // Only the plugin's folder, its package inside it.
    EXPECT_EQ(QDir(packs->root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("official.plugin.heart_sound")});
    // The installed package file stays the only one: a failed attempt adds no second .pext next to
    // it.
    EXPECT_EQ(QDir(packs->folderOf("official.plugin.heart_sound")).entryList({QStringLiteral("*.pext")}, QDir::Files).size(), 1);
  }
}

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// instead of stopping the test.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// A validly signed ticket of version 1.0.0 installed over 2.0.0, and an earlier answer
// replayed did the same. An older pack is refused with a message, also after a restart, and
// installed only when the user asks to go back.
TEST_F(ContentPacks, AnOlderPackIsRefusedUnlessTheUserAsksToGoBack) {
  const QString id = QStringLiteral("official.plugin.heart_sound");
  auto packs = installer();
  ticketVersion = QStringLiteral("2.0.0");
  makePackage(heartPack("第二版"));
  awaitTask(packs->install(id));
  const QString data = QDir(packs->folderOf(id)).filePath("heart_sound_quiz_data.json");
  const QByteArray second = fileBytes(data);
  // Checked at once, because an empty read here would let the later comparisons pass on two
  // missing files.
  ASSERT_TRUE(second.contains("第二版"));

  ticketVersion = QStringLiteral("1.0.0");
  makePackage(heartPack("第一版"));
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart ? "after a restart" : "in the same run");
    // The first pass uses the installer that put 2.0.0 in place. The second builds a new one over
    // the same folder, which knows the installed version only from disk.
    auto attempt = restart ? installer() : std::move(packs);
    try {
      awaitTask(attempt->install(id));
      ADD_FAILURE() << "an older pack was installed";
    } catch (const ContentPackOlder& e) {
      // The exception carries both versions as separate values besides the text, so a caller need
      // not parse the message.
      EXPECT_EQ(e.message(), QStringLiteral("云端内容包版本 1.0.0 低于已安装的 2.0.0，已保留当前版本"));
      EXPECT_EQ(e.offered(), QStringLiteral("1.0.0"));
      EXPECT_EQ(e.installedVersion(), QStringLiteral("2.0.0"));
    }
    EXPECT_EQ(fileBytes(data), second);
    EXPECT_EQ(attempt->installedTicket(id)->version, QStringLiteral("2.0.0"));
    // Handed back because the first pass moved it out; packs is used again after the loop and must
    // not be null.
    packs = std::move(attempt);
  }
  // The same version again (its own answer replayed) changes nothing that matters: it is the
  // same signed package.
  ticketVersion = QStringLiteral("2.0.0");
  makePackage(heartPack("第二版"));
  // An equal version is not an older one, so this goes through without goBack; a refusal would
  // throw and fail the test.
  awaitTask(packs->install(id));
  EXPECT_EQ(fileBytes(data), second);
  // Going back is the user's choice.
  ticketVersion = QStringLiteral("1.0.0");
  makePackage(heartPack("第一版"));
  // The same offer of 1.0.0 that was refused twice now installs. The stored ticket goes down with
  // it, as the new installer below reads from disk, so later offers are measured against 1.0.0.
  awaitTask(packs->install(id, {}, {}, ContentPackInstaller::Choice::goBack));
  EXPECT_TRUE(fileBytes(data).contains("第一版"));
  EXPECT_EQ(installer()->installedTicket(id)->version, QStringLiteral("1.0.0"));
}

// The digest was taken of the ".part" file and the unpack opened the path again: a process
// that renamed its own archive over it in between had its files installed. The package is
// taken in once, into an owner-only copy, and that copy is checked and unpacked.
TEST_F(ContentPacks, APackageSwappedAfterItsDigestIsNeverUnpacked) {
  const QString id = QStringLiteral("official.plugin.heart_sound");
  auto packs = installer();
  makePackage(heartPack());
  // Kept now for the last comparison: the package file that stays with the install must be these
  // bytes.
  const QByteArray good = fileBytes(package);
  const QString evil = root.filePath("evil.zip");
  // The planted archive has a manifest with the right id and a data file with the right name, so
  // it would not be turned away for its format.
  ASSERT_TRUE(hz::test::writePackage(evil, {PackageEntry::file("manifest.json", R"({"id":"official.plugin.heart_sound"})"),
                                            PackageEntry::file("heart_sound_quiz_data.json", "{\"planted\":true}"),
                                            PackageEntry::file("planted.txt", "planted")}));
  QStringList seen;
  // The swap happens right after the digest step, when the downloaded bytes have already passed
  // that check and have not been unpacked yet.
  afterStep = [&](const QString& step) {
    seen << step;
    if (step != QLatin1String("digest")) return;
    const QString part = QDir(packs->root()).filePath(QLatin1Char('.') + id + QStringLiteral(".pext.part"));
    // QFile::rename does not overwrite an existing file, so the downloaded one has to go first.
    QFile::remove(part);
    ASSERT_TRUE(QFile::rename(evil, part));
  };
  awaitTask(packs->install(id));
  // Shows that the hook really ran, and ran once. Without this the checks below would also pass if
  // the swap had never taken place.
  EXPECT_EQ(seen, QStringList{QStringLiteral("digest")});
  const QDir folder(packs->folderOf(id));
  EXPECT_FALSE(folder.exists("planted.txt"));
  EXPECT_FALSE(fileBytes(folder.filePath("heart_sound_quiz_data.json")).contains("planted"));
  // The package kept beside the unpacked files must also come from the checked copy, not from the
  // path that was swapped.
  EXPECT_EQ(fileBytes(packs->packagePath(id)), good);
  // Nothing of the copy stays behind.
  EXPECT_TRUE(QDir(packs->root()).entryList({QStringLiteral(".intake-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}
