// The image store against the stand-in: the user's own copy first, then the media folder,
// then one download through a signed address; sizes that count as broken, leftovers,
// hostile media keys, overlapping requests and a backend out of reach.
#include "backend/standin_fixture.h"
#include "banks/core/bank_image_store.h"
#include "support/bank_samples.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>

using namespace hz::banks;
using hz::test::awaitTask;

namespace {

// The store is declared last and so destroyed first, while the network manager it points to and
// the temporary folders still exist.
class BankImages : public hz::test::StandInTest {
 protected:
  QTemporaryDir folders;
  QNetworkAccessManager network;
  hz::test::Account user;
  // Counts each request for a signed address, including those that end without one. Tests use it
  // to tell a disk hit from a network attempt.
  int signings = 0;
  std::unique_ptr<BankImageStore> store;

  QString media() const { return folders.filePath("ecg_images"); }
  QString own() const { return folders.filePath("custom_ecg_slices"); }

  void SetUp() override {
    // The base fixture goes first: the lines after it need the server's data folder and sign up an
    // account.
    StandInTest::SetUp();
    hz::test::copySampleMedia(server.dataPath() + "/official");
    // The server can serve this file, but its 300 bytes are too few for the store to accept as a
    // picture.
    writeOfficial("small/error.png", QByteArray(300, 'e'));
    user = signUp(QStringLiteral("pictures@example.com"));
    BankImageStore::Deps deps;
    deps.network = &network;
    deps.signUrl = [this](QString collection, QString key) -> hz::base::Task<std::optional<QString>> {
      ++signings;
      const auto reply = call("POST", "/api/content/media",
                              hz::base::Json{{"collection", collection.toStdString()}, {"keys", {key.toStdString()}}}, as(user));
      const auto json = reply.json();
      if (reply.status != 200 || !json || !json->at("urls").contains(key.toStdString())) co_return std::nullopt;
      co_return QString::fromStdString(json->at("urls").at(key.toStdString()).get<std::string>());
    };
    store = std::make_unique<BankImageStore>(BankKind::Ecg, media(), own(), deps);
  }
  void writeOfficial(const QString& key, const QByteArray& bytes) {
    const QString path = server.dataPath() + "/official/ecg/" + key;
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, bytes);
  }
  // Missing folders are created and old content is replaced. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static BankQuestion question(const QString& imagePath) {
    BankQuestion q;
    q.kind = BankKind::Ecg;
    q.id = "q";
    q.imagePath = imagePath;
    return q;
  }
  // Blocks until the task is done. Without a progress list the store is given an empty callback.
  std::optional<QString> fetch(const QString& imagePath, std::vector<std::pair<qint64, qint64>>* progress = nullptr) {
    BankImageStore::Progress report;
    if (progress) report = [progress](qint64 received, qint64 total) { progress->emplace_back(received, total); };
    return awaitTask(store->getOrFetchImage(question(imagePath), report));
  }
};

const QString kStrip = QStringLiteral("arrhythmia/atrial_fibrillation_1.png");

}  // namespace

// The first two rows sit on either side of the size limit: 101 bytes count, 100 do not. The other
// two are large enough and fail by place alone. The last path begins with the user folder's name
// but leaves it through "..", so comparing prefixes would not be enough.
TEST_F(BankImages, TheUsersOwnCopyCountsOnlyInsideItsFolderAndAboveAHundredBytes) {
  struct Case {
    QString path;
    int bytes;
    bool used;
  } cases[] = {
      {own() + "/custom_ecg_1.png", 101, true},
      {own() + "/custom_ecg_2.png", 100, false},
      {folders.filePath("elsewhere/custom_ecg_3.png"), 5000, false},  // outside the user folder
      {own() + "/../custom_ecg_4.png", 5000, false},
  };
  for (const Case& c : cases) {
    writeFile(c.path, QByteArray(c.bytes, 'u'));
    EXPECT_EQ(fetch(c.path), c.used ? std::optional<QString>(c.path) : std::nullopt) << c.path.toStdString();
  }
  EXPECT_EQ(store->downloadsStarted(), 0);  // an absolute path is never a media key
  EXPECT_EQ(signings, 0);
}

TEST_F(BankImages, TheMediaFolderComesBeforeTheNetworkAndSmallFilesAreRefetched) {
  // One byte above the limit for the media folder, which is 512 and not the 100 of the user's own
  // copies.
  writeFile(media() + "/kept/a.png", QByteArray(513, 'k'));
  EXPECT_EQ(fetch("kept/a.png"), media() + "/kept/a.png");
  EXPECT_EQ(signings, 0);

  // 512 bytes is broken: downloaded again and replaced by the served picture.
  writeFile(media() + "/" + kStrip, QByteArray(512, 'b'));
  writeFile(media() + "/" + kStrip + ".download", QByteArray(9000, 'l'));  // left by an interrupted run
  std::vector<std::pair<qint64, qint64>> progress;
  // Qt takes a plain function pointer as message handler, so the lambda cannot capture. It reaches
  // the local list through this static pointer, which is cleared again after the old handler is
  // back.
  static QStringList* lines = nullptr;
  QStringList logged;
  lines = &logged;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { if (lines) *lines << m; });
  EXPECT_EQ(fetch(kStrip, &progress), media() + "/" + kStrip);
  qInstallMessageHandler(previous);
  lines = nullptr;
  // The signed address must not reach the log. Without any logged line the loop below would prove
  // nothing, so the list has to hold something.
  ASSERT_FALSE(logged.isEmpty());
  for (const QString& line : logged) EXPECT_FALSE(line.contains("sig=") || line.contains("http")) << line.toStdString();
  EXPECT_EQ(signings, 1);
  QFile served(server.dataPath() + "/official/ecg/" + kStrip);
  served.open(QIODevice::ReadOnly);
  QFile cached(media() + "/" + kStrip);
  cached.open(QIODevice::ReadOnly);
  // Equal bytes show that neither the broken file nor the 9000 leftover bytes ended up in the
  // result.
  EXPECT_EQ(cached.readAll(), served.readAll());
  EXPECT_FALSE(QFile::exists(media() + "/" + kStrip + ".download"));
  ASSERT_FALSE(progress.empty());
  // The last report must give the full size both as received and as total.
  EXPECT_EQ(progress.back().first, QFileInfo(served).size());
  EXPECT_EQ(progress.back().second, QFileInfo(served).size());

  // Sub-folders are made under the media folder; a second call reads the disk only.
  EXPECT_EQ(fetch("normal/sinus_rhythm_1.png"), media() + "/normal/sinus_rhythm_1.png");
  EXPECT_EQ(fetch("normal/sinus_rhythm_1.png"), media() + "/normal/sinus_rhythm_1.png");
  // One address for the strip and one for the first fetch of this picture. The repeat adds none.
  EXPECT_EQ(signings, 2);
}

TEST_F(BankImages, FailedDownloadsLeaveNothingBehind) {
  struct Case {
    QString key;
    bool signs;  // whether the store asks for an address at all
  } cases[] = {
      {"small/error.png", true},   // a body of 300 bytes is an error page
      {"missing/none.png", true},  // the backend signs no address
      {"../outside.png", false},
      {"/etc/passwd", false},
      {"a//b.png", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The counter runs on through the table, so each row compares with its own starting value.
    // Malformed keys must be turned down before an address is requested.
    const int before = signings;
    EXPECT_FALSE(fetch(c.key)) << c.key.toStdString();
    EXPECT_EQ(signings - before, c.signs ? 1 : 0) << c.key.toStdString();
  }
  EXPECT_FALSE(QFile::exists(media() + "/small/error.png"));
  EXPECT_FALSE(QFile::exists(media() + "/small/error.png.download"));
  // This is where "../outside.png" would land when joined to the media folder.
  EXPECT_FALSE(QFile::exists(folders.filePath("outside.png")));
}

TEST_F(BankImages, OverlappingRequestsShareOneDownload) {
  hz::base::AsyncScope scope;
  std::vector<std::optional<QString>> results;
  for (int i = 0; i < 3; ++i)
    scope.spawn([](BankImageStore& s, std::vector<std::optional<QString>>& out) -> hz::base::Task<> {
      auto fetched = s.getOrFetchImage(question(kStrip));
      out.push_back(co_await std::move(fetched));
    }(*store, results));
  ASSERT_TRUE(hz::test::waitUntil([&] { return results.size() == 3; }, 20000));
  for (const auto& r : results) EXPECT_EQ(r, media() + "/" + kStrip);
  EXPECT_EQ(store->downloadsStarted(), 1);
  // Decoding the file shows that the shared download left a whole picture.
  EXPECT_FALSE(QImage(media() + "/" + kStrip).isNull());
}

TEST_F(BankImages, WithoutTheBackendOnlyPicturesOnDiskAreShown) {
  // Puts the strip on disk while the server still runs. After the stop it must come from there,
  // while a picture never fetched gives nothing.
  ASSERT_TRUE(fetch(kStrip));
  server.stop();
  EXPECT_EQ(fetch(kStrip), media() + "/" + kStrip);
  EXPECT_FALSE(fetch("normal/sinus_rhythm_1.png"));
  EXPECT_FALSE(QFile::exists(media() + "/normal/sinus_rhythm.png.download"));
}
