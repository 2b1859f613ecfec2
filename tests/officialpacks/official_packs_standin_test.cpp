// The official packages as a user of the stand-in gets them: the tool writes them into the
// stand-in's data folder, the stand-in runs without its test routes and prints its release
// key, and the program's installer, trusting that key only for a backend on this computer,
// installs each one; every trainer then reads its pack.
#include "backend/standin_fixture.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/hot_update_service.h"
#include "net/http_transport.h"
#include "extensions/core/official_catalogue.h"
#include "neurolab/core/neurolab_service.h"
#include "officialpacks/official_packs.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "trainers/area/trainers_area.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/core/sound_synthesis.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

using namespace hz;
using test::awaitTask;

namespace {

class OfficialPacksAsRun : public test::StandInTest {
 protected:
  QTemporaryDir folders;
  QNetworkAccessManager network;
  test::Account user;
  std::unique_ptr<platform::PreferenceStore> prefs;
  QByteArray printedKey;

  static int runTool(const QString& out) {
    QProcess tool;
    tool.start(QStringLiteral(HZ_OFFICIAL_PACKS_BIN), {out});
    if (!tool.waitForFinished(60000)) return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
  }

  void SetUp() override {
    ASSERT_EQ(runTool(server.dataPath() + "/official"), 0);
    server.withoutTestRoutes();
    StandInTest::SetUp();
    printedKey = server.printedReleaseKey().toLatin1();
    ASSERT_FALSE(printedKey.isEmpty());
    user = signUp(QStringLiteral("student@example.com"));
    prefs = std::make_unique<platform::PreferenceStore>(folders.filePath("p.sqlite"));
  }
  void TearDown() override { qunsetenv("HZ_PACKAGE_TRUST_KEY"); }

  QByteArray packageBytes(const QString& id) const {
    QFile f(server.dataPath() + "/official/packs/" + id);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The installer's ports as the program builds them against a backend on this computer.
  extensions::ContentPackInstaller::Ports ports(const QByteArray& key) {
    extensions::ContentPackInstaller::Ports p;
    p.fetchTicket = [this](QString id) -> base::Task<std::optional<extensions::ContentPackTicket>> {
      const auto reply = call("GET", "/api/content/pack/" + id, base::Json(), as(user));
      const auto json = reply.json();
      if (reply.status != 200 || !json) co_return std::nullopt;
      const auto text = [&json](const char* k) { return QString::fromStdString(json->at(k).get<std::string>()); };
      co_return extensions::ContentPackTicket{text("version"), text("url"), text("sha256"), text("tier"), text("signature")};
    };
    p.download = [this](QString url, QString file, std::function<void(qint64, qint64)> progress) {
      return trainers::streamUrlToFile(network, url, file, progress);
    };
    p.trustedKey = key;
    return p;
  }

  trainers::MediaPorts media() {
    trainers::MediaPorts m;
    m.signedUrl = [this](QString collection, QString key) -> base::Task<std::optional<QString>> {
      const auto reply = call("POST", "/api/content/media",
                              base::Json{{"collection", collection.toStdString()}, {"keys", {key.toStdString()}}}, as(user));
      const auto json = reply.json();
      if (reply.status != 200 || !json || !json->at("urls").contains(key.toStdString())) co_return std::nullopt;
      co_return QString::fromStdString(json->at("urls").at(key.toStdString()).get<std::string>());
    };
    m.download = [this](QString url, QString file, trainers::ByteProgress progress) -> base::Task<> {
      auto streaming = trainers::streamUrlToFile(network, url, file, progress);
      const int status = co_await streaming;
      if (status != 200) throw std::runtime_error("HTTP " + std::to_string(status));
    };
    return m;
  }
};

TEST_F(OfficialPacksAsRun, EveryOfficialPackInstallsWithThePrintedKeyAndItsTrainerReadsIt) {
  qputenv("HZ_PACKAGE_TRUST_KEY", printedKey);
  EXPECT_NE(extensions::ContentPackInstaller::trustedKeyFor(false), QByteArray::fromBase64(printedKey))
      << "the stand-in's key is trusted only for a backend on this computer";
  extensions::ContentPackInstaller packs(folders.filePath("extensions"),
                                         ports(extensions::ContentPackInstaller::trustedKeyFor(true)));
  QStringList ids;
  for (const auto& item : extensions::officialPlugins()) {
    SCOPED_TRACE(item.id.toStdString());
    ids << item.id;
    try {
      awaitTask(packs.install(item.id));
    } catch (const extensions::ContentPackError& e) {
      ADD_FAILURE() << e.message().toStdString();
    }
    EXPECT_TRUE(packs.isInstalled(item.id));
    // What the package holds is what was unpacked, file by file.
    for (const auto& entry : officialpacks::officialPack(item.id).entries) {
      QFile f(QDir(packs.folderOf(item.id)).filePath(entry.name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << entry.name.toStdString();
      EXPECT_EQ(f.readAll(), entry.bytes) << entry.name.toStdString();
    }
  }
  EXPECT_EQ(ids.size(), 6);
  EXPECT_EQ(packs.installRevision(), 6);
  const trainers::PackView view{[&packs] { return packs.installRevision(); }, packs.root()};

  // The sound banks: their catalogs, and every recording fetched through a signed address.
  for (const bool heart : {true, false}) {
    SCOPED_TRACE(heart ? "heart" : "lung");
    trainers::SoundBankService::Options o;
    o.packs = view;
    o.media = media();
    o.appSupportDir = folders.path();
    o.allowLoopbackHttp = true;
    trainers::SoundBankService bank(heart ? trainers::SoundBankSpec::heartSounds() : trainers::SoundBankSpec::lungSounds(), *prefs, o);
    int items = 0;
    QSet<QString> recordings;
    for (const auto& system : bank.loadCatalog())
      for (const auto& topic : system.topics)
        for (const auto& q : topic.questions) {
          ++items;
          if (recordings.contains(q.audioFileName)) continue;
          recordings.insert(q.audioFileName);
          const auto file = awaitTask(bank.getOrFetchAudio(q, {}));
          ASSERT_TRUE(file) << q.audioFileName.toStdString();
          QFile f(*file);
          ASSERT_TRUE(f.open(QIODevice::ReadOnly));
          EXPECT_GT(trainers::readWav(f.readAll()).durationMs(), 4000);
        }
    EXPECT_GE(items, 4);
    EXPECT_EQ(recordings.size(), static_cast<qsizetype>(officialpacks::officialMedia(heart ? "official.plugin.heart_sound" : "official.plugin.lung_sound").size()));
  }

  trainers::AbgTrainingService::Options abgOptions;
  abgOptions.packs = view;
  trainers::AbgTrainingService abg(*prefs, abgOptions);
  EXPECT_GE(abg.loadQuestions().size(), 10u);

  neurolab::NeuroLabService neuro(*prefs, packs.folderOf(QStringLiteral("official.plugin.neurolab")));
  EXPECT_TRUE(neuro.pluginInstalled(packs.installRevision()));
  EXPECT_FALSE(neuro.bank().allQuestions().empty());

  // The tool run again (as every start of scripts/run does) makes the same packages: the
  // tickets stay, so an installed pack is not fetched again.
  const QByteArray before = packageBytes(QStringLiteral("official.plugin.neurolab"));
  ASSERT_EQ(runTool(server.dataPath() + "/official"), 0);
  EXPECT_EQ(packageBytes(QStringLiteral("official.plugin.neurolab")), before);
}

// The sound packs carry their recordings, megabytes each, so their fetch reports its way in
// steps a card and a sheet show (the stream hands over at most a quarter megabyte a step).
TEST_F(OfficialPacksAsRun, TheSoundPacksWeighMegabytesAndTheirFetchReportsItsWay) {
  qputenv("HZ_PACKAGE_TRUST_KEY", printedKey);
  extensions::ContentPackInstaller packs(folders.filePath("extensions"), ports(extensions::ContentPackInstaller::trustedKeyFor(true)));
  for (const QString& id : {QStringLiteral("official.plugin.heart_sound"), QStringLiteral("official.plugin.lung_sound")}) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_GE(packageBytes(id).size(), 1 << 20);
    QList<double> seen;
    awaitTask(packs.install(id, [&seen](double p) { seen << p; }));
    ASSERT_TRUE(packs.isInstalled(id));
    QSet<int> between;
    for (int i = 0; i < seen.size(); ++i) {
      if (i > 0) EXPECT_GE(seen[i], seen[i - 1]);
      if (seen[i] > 0.05 && seen[i] < 0.95) between.insert(static_cast<int>(seen[i] * 100));
    }
    EXPECT_GE(between.size(), 3) << "percentages shown on the way";
    EXPECT_EQ(seen.value(seen.size() - 1), 1.0);
  }
}

// A package changed on the server after it was published keeps the ticket of what was
// published: the download no longer matches it and is refused with the reason.
TEST_F(OfficialPacksAsRun, APackChangedOnTheServerIsRefused) {
  qputenv("HZ_PACKAGE_TRUST_KEY", printedKey);
  const QString id = QStringLiteral("official.plugin.heart_sound");
  {
    QFile f(server.dataPath() + "/official/packs/" + id);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("X");
  }
  extensions::ContentPackInstaller packs(folders.filePath("extensions"), ports(extensions::ContentPackInstaller::trustedKeyFor(true)));
  try {
    awaitTask(packs.install(id));
    ADD_FAILURE() << "a tampered pack was installed";
  } catch (const extensions::ContentPackError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("内容包校验失败，请重新获取"));
  }
  EXPECT_FALSE(packs.isInstalled(id));
  // Published again, it installs.
  ASSERT_EQ(runTool(server.dataPath() + "/official"), 0);
  awaitTask(packs.install(id));
  EXPECT_TRUE(packs.isInstalled(id));
}

TEST_F(OfficialPacksAsRun, WithoutThePrintedKeyNoPackIsTaken) {
  extensions::ContentPackInstaller packs(folders.filePath("extensions"), ports(extensions::ContentPackInstaller::trustedKeyFor(true)));
  try {
    awaitTask(packs.install(QStringLiteral("official.plugin.heart_sound")));
    ADD_FAILURE() << "a pack signed with the stand-in's key was taken under the release key";
  } catch (const extensions::ContentPackError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("内容包校验失败，请重新获取"));
  }
  EXPECT_FALSE(packs.isInstalled(QStringLiteral("official.plugin.heart_sound")));
}

// The documented set-up answers the extension centre's refresh: the tool publishes the content
// hot-update manifest beside the packs, the stand-in signs it with the key it prints, and the
// program, trusting that key for a backend on this computer, applies it once and then finds
// itself up to date.
TEST_F(OfficialPacksAsRun, TheHotUpdateManifestIsPublishedSignedAndApplied) {
  qputenv("HZ_PACKAGE_TRUST_KEY", printedKey);
  extensions::ExtensionManager::Services s;
  s.nowMillis = [] { return qint64(1); };
  s.hotUpdateCachePath = folders.filePath("hot_updates/hot_update_extensions.json");
  extensions::ExtensionManager manager(extensions::ExtensionStorageService(*prefs, QStringLiteral("u1")), std::move(s));
  manager.init();
  net::QtHttpTransport transport;
  extensions::HotUpdateService::Ports p;
  const QString base = server.baseUrl();
  p.fetch = [&transport, base](QString path) -> base::Task<extensions::HotUpdateService::Reply> {
    net::HttpRequest r;
    r.url = QUrl(base + path);
    auto sending = transport.send(std::move(r));
    const net::HttpResponse res = co_await sending;
    co_return extensions::HotUpdateService::Reply{res.status, res.body};
  };
  p.trustedKey = extensions::ContentPackInstaller::trustedKeyFor(true);
  p.folder = folders.filePath("hot_updates");
  extensions::HotUpdateService hot(manager, p);
  const extensions::HotUpdateResult first = awaitTask(hot.checkAndApplyUpdates());
  ASSERT_TRUE(first.success) << first.message.toStdString();
  EXPECT_EQ(first.message, QStringLiteral("内容已更新：同步了 %1 个专项工具、0 个技能、0 个自动化、0 篇精选笔记。")
                               .arg(extensions::officialPlugins().size()));
  const extensions::HotUpdateResult again = awaitTask(hot.checkAndApplyUpdates());
  EXPECT_TRUE(again.success);
  EXPECT_EQ(again.message, QStringLiteral("内容已是最新（") + hot.currentVersion() + QStringLiteral("）"));
  // The manifest names each pack at the version its package now carries.
  const auto manifest = base::parseJson(officialpacks::hotUpdateManifest(officialpacks::officialPacks()));
  ASSERT_TRUE(manifest);
  for (const auto& plugin : manifest->at("plugins"))
    EXPECT_EQ(QString::fromStdString(plugin.at("version").get<std::string>()),
              officialpacks::officialPack(QString::fromStdString(plugin.at("id").get<std::string>())).version);
}

}  // namespace

