// The heart-sound pack and its audio from the stand-in, as a learner gets them: the ticket,
// the package streamed and checked, the catalog from the installed pack, and an item's
// recording fetched through a signed address into the audio cache.
#include "backend/standin_fixture.h"
#include "extensions/core/content_pack_installer.h"
#include "officialpacks/official_packs.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "trainers/area/trainers_area.h"
#include "trainers/core/sound_synthesis.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

using namespace hz::trainers;
using hz::test::awaitTask;

namespace {

class PackFromStandIn : public hz::test::StandInTest {
 protected:
  QTemporaryDir folders;
  QNetworkAccessManager network;
  hz::test::Account user;
  std::unique_ptr<hz::platform::PreferenceStore> prefs;

  // The installer's ports as the program builds them, against this stand-in; `afterTicket`
  // runs once the ticket is in hand.
  hz::extensions::ContentPackInstaller::Ports portsAgainstStandIn(std::function<void()> afterTicket = {}) {
    hz::extensions::ContentPackInstaller::Ports ports;
    // A status other than 200 or a body that is not JSON becomes "no ticket". The hook runs after
    // the server has answered with its digest and before the installer gets the ticket, so before
    // the download starts.
    ports.fetchTicket = [this, afterTicket](QString id) -> hz::base::Task<std::optional<hz::extensions::ContentPackTicket>> {
      const auto reply = call("GET", "/api/content/pack/" + id, hz::base::Json(), as(user));
      const auto json = reply.json();
      if (reply.status != 200 || !json) co_return std::nullopt;
      if (afterTicket) afterTicket();
      // at() throws on a missing key, so an incomplete ticket fails loudly instead of passing on
      // empty fields.
      const auto text = [&json](const char* key) { return QString::fromStdString(json->at(key).get<std::string>()); };
      co_return hz::extensions::ContentPackTicket{text("version"), text("url"), text("sha256"), text("tier"), text("signature")};
    };
    // The task's result is the HTTP status, which the installer gets unchanged.
    ports.download = [this](QString url, QString file, std::function<void(qint64, qint64)> progress) {
      return streamUrlToFile(network, url, file, progress);
    };
    const auto key = call("GET", "/test/release_key", hz::base::Json(), anon()).json();
    if (key) ports.trustedKey = QByteArray::fromBase64(QByteArray::fromStdString(key->at("public_key").get<std::string>()));
    return ports;
  }

  // Signing up and publishing both need the running server and its data folder, so the base
  // fixture is set up first.
  void SetUp() override {
    StandInTest::SetUp();
    user = signUp(QStringLiteral("sounds@example.com"));
    prefs = std::make_unique<hz::platform::PreferenceStore>(folders.filePath("p.sqlite"));
    // The stand-in's official content, made from our own samples.
    hz::officialpacks::publishPack(server.dataPath() + "/official",
                                   hz::officialpacks::officialPack(QStringLiteral("official.plugin.heart_sound")));
  }
};

}  // namespace

TEST_F(PackFromStandIn, APackageChangedAfterItsTicketIsRefused) {
  const QString served = server.dataPath() + "/official/packs/official.plugin.heart_sound";
  // The ticket already names the digest of the untouched file. Appending eight bytes now makes the
  // download differ from it, while the ticket and its signature stay valid.
  hz::extensions::ContentPackInstaller packs(folders.filePath("extensions"), portsAgainstStandIn([served] {
                                                 QFile f(served);
                                                 if (f.open(QIODevice::Append)) f.write("tampered");
                                               }));
  try {
    awaitTask(packs.install("official.plugin.heart_sound"));
    ADD_FAILURE() << "a tampered package was installed";
  } catch (const hz::extensions::ContentPackError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("内容包校验失败，请重新获取"));
  }
  // A refused package must leave no trace: the counter has not moved, so a bank would not reload,
  // and the pack does not count as installed.
  EXPECT_EQ(packs.installRevision(), 0);
  EXPECT_FALSE(packs.isInstalled("official.plugin.heart_sound"));
}

TEST_F(PackFromStandIn, InstallLoadAndFetchARecording) {
  hz::extensions::ContentPackInstaller packs(folders.filePath("extensions"), portsAgainstStandIn());
  awaitTask(packs.install("official.plugin.heart_sound"));
  EXPECT_EQ(packs.installRevision(), 1);

  SoundBankService::Options o;
  // The counter is read through the installer on each call, so the bank notices later installs.
  // The lambda holds a reference, so the installer has to outlive the bank; it is declared first
  // for that.
  o.packs.installRevision = [&packs] { return packs.installRevision(); };
  o.packs.extensionsRoot = packs.root();
  o.appSupportDir = folders.path();
  // The request carries a list of keys, here with a single one, and the reply maps keys to
  // addresses. A key absent from that map means there is no address, not an error.
  o.media.signedUrl = [this](QString collection, QString key) -> hz::base::Task<std::optional<QString>> {
    const auto reply = call("POST", "/api/content/media",
                            hz::base::Json{{"collection", collection.toStdString()}, {"keys", {key.toStdString()}}}, as(user));
    const auto json = reply.json();
    if (reply.status != 200 || !json || !json->at("urls").contains(key.toStdString())) co_return std::nullopt;
    co_return QString::fromStdString(json->at("urls").at(key.toStdString()).get<std::string>());
  };
  // This port returns no status, so an exception is the only way to tell the bank that the server
  // answered with something other than 200.
  o.media.download = [this](QString url, QString file, ByteProgress progress) -> hz::base::Task<> {
    auto streaming = streamUrlToFile(network, url, file, progress);
    const int status = co_await streaming;
    if (status != 200) throw std::runtime_error("HTTP " + std::to_string(status));
  };
  SoundBankService bank(SoundBankSpec::heartSounds(), *prefs, o);
  const auto systems = bank.loadCatalog();
  ASSERT_EQ(systems.size(), 4u);
  const AuscultationQuestion item = systems[0].topics[1].questions[0];
  qint64 lastReceived = 0, lastTotal = 0;
  // The callback keeps just the latest report; when the whole recording has arrived, received and
  // total are equal.
  const auto file = awaitTask(bank.getOrFetchAudio(item, [&](qint64 r, qint64 t) {
    lastReceived = r;
    lastTotal = t;
  }));
  ASSERT_TRUE(file);
  EXPECT_EQ(lastReceived, lastTotal);
  QFile f(*file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Parsing the cached file shows that a whole eight-second WAV arrived, not merely that some file
  // exists.
  EXPECT_EQ(readWav(f.readAll()).durationMs(), 8000);
  // The bytes arrive under a ".download" name beside the final one; that name must be gone once
  // the recording is in place.
  EXPECT_FALSE(QFile::exists(*file + ".download"));
}
