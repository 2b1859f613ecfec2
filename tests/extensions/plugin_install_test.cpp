// Official plugins installed through the registry: the package fetched through a signed
// ticket and unpacked, the install recorded with its package; a failed reinstall leaves the
// registry and the working install as they were; removal and the reset of every plugin.
#include "base/hash.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/official_catalogue.h"
#include "package/package_signature.h"
#include "runner/test_packages.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::test::awaitTask;
using hz::test::PackageEntry;

namespace {

// Plays the server for a real installer. The ports capture the fixture and read its members when
// called, so a test changes the next ticket or download just by setting a member or calling
// serve().
class PluginInstall : public hz::test::PrefsFixture {
 protected:
  // Signs the tickets; the installer receives the public half as its trusted key.
  hz::test::TestKeys release = hz::test::TestKeys::generate();
  QString served;  // the package the "server" serves
  bool signTickets = true;
  QString ticketVersion = QStringLiteral("2.1.0");
  int ticketsAsked = 0;
  // Managers get this as a plain pointer, so it has to outlive them. It also stays the same across
  // open() calls, so its install counter runs on through a simulated restart.
  std::unique_ptr<ContentPackInstaller> packages;

  void SetUp() override {
    // The base set-up comes first because the paths below are built from its dir.
    PrefsFixture::SetUp();
    served = dir.filePath(QStringLiteral("served.zip"));
    ContentPackInstaller::Ports ports;
    ports.fetchTicket = [this](QString id) -> hz::base::Task<std::optional<ContentPackTicket>> {
      ++ticketsAsked;
      // The hash is taken from the served file at the moment of asking, so it fits whatever
      // serve() wrote last. A refused package therefore fails for its entries or its signature,
      // not for a stale hash.
      ContentPackTicket t{ticketVersion, "https://packs.example/" + id, hz::base::sha256FileHex(served), "pro", {}};
      // The message takes the ticket's own tier, version and hash, so a changed ticketVersion is
      // signed too. With signTickets off, the signature keeps its default.
      if (signTickets)
        t.signature = QString::fromLatin1(
            release.signature(hz::package::packTicketMessage(id, t.tier, t.version, *t.sha256)).toBase64());
      co_return t;
    };
    ports.download = [this](QString, QString file, std::function<void(qint64, qint64)> progress) -> hz::base::Task<int> {
      // QFile::copy refuses to overwrite, so a file left by an earlier download must go first.
      QFile::remove(file);
      if (!QFile::copy(served, file)) throw std::runtime_error("copy failed");
      // Reports a single step with received equal to total, which is the whole download.
      progress(QFileInfo(file).size(), QFileInfo(file).size());
      co_return 200;
    };
    ports.trustedKey = release.publicKey;
    packages = std::make_unique<ContentPackInstaller>(dir.filePath(QStringLiteral("extensions")), ports);
  }
  // Each call builds a new manager over the same preferences, user and installer, which is how the
  // tests imitate a restart: what the new one knows must come from storage and disk.
  std::unique_ptr<ExtensionManager> open() {
    ExtensionManager::Services s;
    s.nowMillis = [] { return qint64(1700000000000); };
    s.nowIso = [] { return QStringLiteral("2026-12-19T21:00:00.000"); };
    s.packages = packages.get();
    auto m = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, QStringLiteral("u1")), std::move(s));
    m->init();
    return m;
  }
  void serve(const QList<PackageEntry>& entries) {
    QFile::remove(served);
    // A fatal assertion leaves this helper but not the calling test, which would carry on with no
    // usable package.
    ASSERT_TRUE(hz::test::writePackage(served, entries));
  }
  // Dereferences the lookup, so the id has to be in the official catalogue.
  static const ExtensionItem& absorber() { return *officialPlugin(QStringLiteral("official.plugin.node_matcher_absorber")); }
};

}  // namespace

TEST_F(PluginInstall, AnInstallIsRecordedAndSurvivesARestartUntilItsPackageGoes) {
  serve({PackageEntry::file("manifest.json", R"({"id":"official.plugin.node_matcher_absorber"})")});
  const QString id = absorber().id;
  {
    // This manager ends with the block, so the later ones cannot lean on its memory.
    auto m = open();
    std::vector<double> seen;
    awaitTask(m->installExtension(absorber(), [&](double f) { seen.push_back(f); }));
    EXPECT_FALSE(m->isDownloading(id));
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_TRUE(m->isOfficialPluginInstalled(id));
    const ExtensionItem* installed = m->getById(id);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->installedVersion, std::optional<QString>(QStringLiteral("1.0.0")));  // the item's, not the ticket's
    EXPECT_EQ(installed->localConfig.value("localPackagePath", ""), packages->packagePath(id).toStdString());
    EXPECT_EQ(installed->localConfig.value("downloadSource", ""), "content/pack/" + id.toStdString());
    EXPECT_EQ(installed->localConfig.value("contentTier", ""), "pro");
    // The ticket's version is kept here, apart from installedVersion; the content refresh test
    // follows this value.
    EXPECT_EQ(installed->localConfig.value("contentVersion", ""), "2.1.0");
    EXPECT_EQ(installed->localConfig.value("downloadedAt", ""), "2026-12-19T21:00:00.000");
    // Switched off, the plugin may not open although its package is there.
    m->toggleExtension(id, false);
    EXPECT_FALSE(m->isOfficialPluginInstalled(id));
    m->toggleExtension(id, true);
  }
  EXPECT_TRUE(open()->isOfficialPluginInstalled(id));
  // The stored record still says installed; with just the package file gone, the next manager has
  // to notice the loss on disk.
  ASSERT_TRUE(QFile::remove(packages->packagePath(id)));
  auto afterLoss = open();
  EXPECT_FALSE(afterLoss->isInstalled(id));
}

TEST_F(PluginInstall, AFailedReinstallLeavesTheRegistryAndTheWorkingInstall) {
  // The text "v1" marks the working install; the packages offered later carry "v2", so reading the
  // file back tells which one is in place.
  serve({PackageEntry::file("manifest.json", "{}"), PackageEntry::file("data.json", "v1")});
  auto m = open();
  const QString id = absorber().id;
  awaitTask(m->installExtension(absorber()));
  // A copy, not a reference, since the registry's own item could change during the failed
  // attempts.
  const auto before = m->getById(id)->localConfig;
  struct Case {
    const char* name;
    QList<PackageEntry> entries;
    bool signedTicket;
  };
  // The first two carry a valid signature and hash and must fail on their entries; the last has
  // good entries and must fail on its ticket.
  const std::vector<Case> cases = {
      {"climbing entry", {PackageEntry::file("manifest.json", "{}"), PackageEntry::file("../../x.json", "v2")}, true},
      {"no manifest", {PackageEntry::file("data.json", "v2")}, true},
      {"unsigned ticket", {PackageEntry::file("manifest.json", "{}"), PackageEntry::file("data.json", "v2")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.entries);
    signTickets = c.signedTicket;
    EXPECT_THROW(awaitTask(m->installExtension(absorber())), ContentPackError);
    // The downloading mark has to be cleared on the throwing path too, or the plugin would look
    // busy for good.
    EXPECT_FALSE(m->isDownloading(id));
    EXPECT_EQ(m->getById(id)->localConfig, before);
    EXPECT_TRUE(m->isOfficialPluginInstalled(id));
    QFile data(QDir(packages->folderOf(id)).filePath("data.json"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), "v1");
  }
  // Counts completed installs: one success and three failures leave it at 1.
  EXPECT_EQ(packages->installRevision(), 1);
}

TEST_F(PluginInstall, RemovalAndResetTakeOnlyOfficialFoldersAway) {
  serve({PackageEntry::file("manifest.json", "{}")});
  auto m = open();
  awaitTask(m->installExtension(absorber()));
  // A second official plugin, left in place by the single removal below so that the reset still
  // has something to take away.
  awaitTask(m->installExtension(*officialPlugin(QStringLiteral("official.plugin.medical_image_archiver"))));
  // A skill or an unofficial plugin installs without any download.
  ExtensionItem skill;
  skill.id = QStringLiteral("market.skill.x");
  skill.category = ExtensionCategory::skill;
  awaitTask(m->installExtension(skill));
  EXPECT_TRUE(m->isInstalled(skill.id));
  EXPECT_TRUE(m->isEnabled(skill.id));
  // An id that would name a folder outside is only taken off the list.
  const QString outside = dir.filePath(QStringLiteral("keep"));
  QDir().mkpath(outside);
  // Joined to the extensions folder, the first ".." undoes "official.plugin.", the second leaves
  // the folder, and "keep" then names the directory made above.
  m->uninstallExtension(QStringLiteral("official.plugin./../../keep"));
  EXPECT_TRUE(QFileInfo(outside).isDir());

  m->uninstallExtension(absorber().id);
  EXPECT_FALSE(m->isInstalled(absorber().id));
  EXPECT_FALSE(QFileInfo::exists(packages->folderOf(absorber().id)));
  EXPECT_FALSE(QFileInfo::exists(packages->packagePath(absorber().id)));
  m->resetOfficialPluginsCache();
  EXPECT_FALSE(m->isInstalled(QStringLiteral("official.plugin.medical_image_archiver")));
  EXPECT_TRUE(m->isInstalled(skill.id));
  // Hidden entries are listed as well, so a leftover dot-folder would also fail this.
  EXPECT_TRUE(QDir(packages->root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(PluginInstall, TheContentRefreshFollowsTheServersPackAndKeepsASwitchedOffPackOff) {
  serve({PackageEntry::file("manifest.json", "{}"), PackageEntry::file("neurolab_data.json", "v1")});
  auto m = open();
  const QString neuro = QStringLiteral("official.plugin.neurolab");
  awaitTask(m->installExtension(*officialPlugin(neuro)));
  // Done before the first refresh, so a reinstall that switched the pack on again would show in
  // the loop.
  m->toggleExtension(neuro, false);
  struct Case {
    const char* name;
    QString serverVersion;
    int revision;  // the install counter afterwards
  };
  // The cases build on one another: 2.1.0 matches the first install, 2.2.0 raises the counter to
  // 2, and the repeated 2.2.0 matches what was just recorded.
  const Case cases[] = {
      {"the same pack", QStringLiteral("2.1.0"), 1},
      {"a newer pack", QStringLiteral("2.2.0"), 2},
      {"that pack again", QStringLiteral("2.2.0"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ticketVersion = c.serverVersion;
    awaitTask(m->syncCloudContent());
    EXPECT_EQ(packages->installRevision(), c.revision);
    EXPECT_FALSE(m->isEnabled(neuro));  // switched off by the user, it stays off
    EXPECT_EQ(m->getById(neuro)->localConfig.value("contentVersion", ""), c.serverVersion.toStdString());
  }
  // A content plugin that is not installed is not asked about.
  const int asked = ticketsAsked;
  m->uninstallExtension(neuro);
  awaitTask(m->syncCloudContent());
  EXPECT_EQ(ticketsAsked, asked);
}

// The refresh asks about every pack the registry recorded as installed from its package, a
// plugin added to the catalogue later as much as the trainers' packs, and no other item.
TEST_F(PluginInstall, TheContentRefreshWalksEveryInstalledPackOfTheRegistry) {
  serve({PackageEntry::file("manifest.json", "{}")});
  auto m = open();
  // Put together by hand instead of looked up, to stand for a pack the refresh has no fixed
  // knowledge of.
  ExtensionItem later;
  later.id = QStringLiteral("official.plugin.later_pack");
  later.category = ExtensionCategory::plugin;
  later.version = QStringLiteral("1.0.0");
  ExtensionItem skill;
  skill.id = QStringLiteral("market.skill.y");
  skill.category = ExtensionCategory::skill;
  for (const ExtensionItem& item : {later, *officialPlugin(QStringLiteral("official.plugin.heart_sound")), skill})
    awaitTask(m->installExtension(item));
  // Three items but two packages: the skill brings none.
  ASSERT_EQ(packages->installRevision(), 2);
  ticketVersion = QStringLiteral("2.2.0");
  // Drops the tickets the installs asked for, leaving the refresh's own in the count.
  ticketsAsked = 0;
  awaitTask(m->syncCloudContent());
  // Two packs with two tickets each, one to compare versions and one for the reinstall, make 4.
  EXPECT_EQ(ticketsAsked, 4) << "each pack asked about and fetched again, the skill not at all";
  // The two first installs plus two reinstalls.
  EXPECT_EQ(packages->installRevision(), 4);
  for (const QString& id : {later.id, QStringLiteral("official.plugin.heart_sound")}) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(m->getById(id)->localConfig.value("contentVersion", ""), "2.2.0");
  }
}
