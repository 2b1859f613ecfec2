// Media packs: a whole bank fetched against the stand-in, cancelled and resumed; bodies that
// end early, fail or are too small never count as pictures and a retry fetches what is
// missing; hostile picture paths; batches of signing; clearing and the once-only offer.
#include "backend/standin_fixture.h"
#include "banks/core/bank_image_store.h"
#include "support/bank_samples.h"
#include "banks/core/bank_service.h"
#include "banks/core/media_packs.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace hz::banks;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// ASSERT_TRUE needs a void function and leaves only this helper, so after a failed open the
// calling test is marked failed but runs on. Truncate drops older content, so the file ends up
// exactly as long as bytes, which the size checks depend on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file that cannot be opened reads as empty, just like an empty one. Comparing with a non-empty
// expected body therefore also proves that the file exists.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

BankQuestion questionAt(const QString& imagePath) {
  BankQuestion q;
  q.kind = BankKind::Ecg;
  q.id = imagePath;
  q.imagePath = imagePath;
  return q;
}

// Puts all paths, in the given order and with duplicates kept, into one topic of one category. The
// topic id matters: the batch test passes one starting with "custom_topic_" to get a topic whose
// pictures stay out of the pack.
std::vector<BankCategory> catalogOf(const QStringList& paths, const QString& topicId = QStringLiteral("t1")) {
  BankTopic topic;
  topic.topicId = topicId;
  for (const QString& p : paths) topic.questions.push_back(questionAt(p));
  BankCategory system;
  system.systemKey = QStringLiteral("s");
  system.topics.push_back(std::move(topic));
  return {std::move(system)};
}

// Serves pictures by path: "/good/..." whole, "/short/..." announcing more than it sends,
// "/error/..." status 500, "/tiny/..." exactly 512 bytes; `healthy` serves every path whole.
class PictureServer : public QObject {
 public:
  bool healthy = false;
  // Counts requests whose whole head has arrived, whatever answer they get, so a test can take the
  // difference around a run.
  int requests = 0;
  // 2000 bytes is well above the 512 that are still too small to count as a picture.
  static QByteArray picture() { return QByteArray(2000, 'p'); }
  // Port 0 lets the system pick a free port. url() reads that port back, so it gives a usable
  // address only after start() has succeeded.
  bool start() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
      }
    });
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path); }

 private:
  void serve(QTcpSocket* s) {
    const QByteArray head = s->readAll();
    if (!head.contains("\r\n\r\n")) return;
    ++requests;
    // The path is the second word of the request line: "GET /short/b.png HTTP/1.1" gives
    // "/short/b.png", with the leading slash that the prefixes below include.
    const QByteArray path = head.split(' ').value(1);
    QByteArray status = "200 OK", body = picture();
    qint64 announced = body.size();
    if (!healthy && path.startsWith("/short/")) {
      // The 1500 bytes sent are over the 512 byte limit, so a size check alone would accept them.
      // Only the gap to the announced 4000 shows that the body is incomplete.
      body = body.left(1500);
      announced = 4000;
    } else if (!healthy && path.startsWith("/error/")) {
      status = "500 Oops";
    } else if (!healthy && path.startsWith("/tiny/")) {
      // The announced length is true here and the status is 200, so the transfer itself succeeds
      // and only the size rule can turn the picture down.
      body = QByteArray(512, 't');
      announced = body.size();
    }
    s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(announced) +
             "\r\nConnection: close\r\n\r\n" + body);
    s->flush();
    // Closes after the pending bytes have been written, which is what ends a "/short/" body early
    // for the client. The disconnected signal then deletes the socket.
    s->disconnectFromHost();
  }
  QTcpServer server_;
};

class MediaPacks : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QNetworkAccessManager network;
  std::unique_ptr<hz::platform::PreferenceStore> prefs;
  std::vector<BankCategory> catalog;
  // May be left empty: the signing dependency then answers with no URLs, and a run counts each
  // missing picture as failed. A test can set it after SetUp, because it is looked up at each
  // call.
  std::function<hz::base::Task<QMap<QString, QString>>(QString, QStringList)> sign;
  std::vector<QStringList> signedBatches;
  // Callbacks handed to Deps::later are kept here and never run by themselves. A test fires one by
  // hand, or checks that none was scheduled, without waiting for real time.
  std::vector<std::function<void()>> timers;
  // Declared last and so destroyed first, while the network manager, the preferences and the other
  // members that its callbacks reach through this still exist.
  std::unique_ptr<MediaPackService> service;

  // The folder lies one level below "app", so a path that climbs out with ".." would still land
  // inside the temporary directory, where a test can look for it.
  QString folder() const { return dir.filePath("app/ecg_images"); }

  void SetUp() override {
    prefs = std::make_unique<hz::platform::PreferenceStore>(dir.filePath("prefs.sqlite"));
    makeService();
  }
  // The callbacks capture this and read catalog and sign when called. Tests can therefore replace
  // either one after the service has been built.
  void makeService() {
    MediaPackService::Deps d;
    d.catalog = [this](BankKind) { return catalog; };
    d.folder = [this](BankKind) { return folder(); };
    d.sign = [this](QString collection, QStringList keys) -> hz::base::Task<QMap<QString, QString>> {
      // Recorded before sign is consulted, so batches are also seen by tests that sign nothing.
      signedBatches.push_back(keys);
      if (!sign) co_return QMap<QString, QString>{};
      auto signing = sign(collection, keys);
      co_return co_await std::move(signing);
    };
    d.network = &network;
    d.prefs = prefs.get();
    d.later = [this](int ms, std::function<void()> fn) {
      EXPECT_EQ(ms, MediaPackService::kHideAfterMs);
      timers.push_back(std::move(fn));
    };
    service = std::make_unique<MediaPackService>(std::move(d));
  }
  // Returns a reference to the service's live counters. Copy the value where it must outlast a
  // later run.
  const MediaPackProgress& ecg() const { return service->progressOf(BankKind::Ecg); }
  void run() { awaitTask(service->startDownload(BankKind::Ecg)); }
  MediaPackStats stats() { return awaitTask(service->stats(BankKind::Ecg)); }
};

// Against the stand-in, which serves the project's generated samples.
class MediaPacksStandIn : public hz::test::StandInTest {
 protected:
  QTemporaryDir dir;
  QNetworkAccessManager network;
  hz::test::Account user;
  std::unique_ptr<MediaPackService> service;
  std::vector<std::function<void()>> timers;
  // Counts signing calls, not keys: one batch of many pictures adds one.
  int signings = 0;

  QString folder() const { return dir.filePath("ecg_images"); }
  QString official(const QString& key) const { return server.dataPath() + "/official/ecg/" + key; }

  void SetUp() override {
    // The base fixture has to come first, since the sample copy, the sign-up and the signing call
    // below all use its server.
    StandInTest::SetUp();
    hz::test::copySampleMedia(server.dataPath() + "/official");
    user = signUp(QStringLiteral("packs@example.com"));
    MediaPackService::Deps d;
    d.catalog = [](BankKind kind) { return shippedCatalog(kind); };
    d.folder = [this](BankKind) { return folder(); };
    d.sign = [this](QString collection, QStringList keys) -> hz::base::Task<QMap<QString, QString>> {
      ++signings;
      hz::base::Json list = hz::base::Json::array();
      for (const QString& k : keys) list.push_back(k.toStdString());
      // The parameters are taken by value, so the coroutine owns its collection and keys. The
      // request is made with the signed-up user's credentials from as(user).
      const auto reply = call("POST", "/api/content/media",
                              hz::base::Json{{"collection", collection.toStdString()}, {"keys", list}}, as(user));
      QMap<QString, QString> urls;
      // A reply with another status or without readable JSON leaves urls empty, which the service
      // sees as nothing signed. Naming json in the if keeps the parsed value alive while the loop
      // walks its entries.
      if (const auto json = reply.json(); reply.status == 200 && json)
        for (const auto& [k, v] : json->at("urls").items()) urls.insert(QString::fromStdString(k), QString::fromStdString(v.get<std::string>()));
      co_return urls;
    };
    d.network = &network;
    d.later = [this](int, std::function<void()> fn) { timers.push_back(std::move(fn)); };
    service = std::make_unique<MediaPackService>(std::move(d));
  }
};

}  // namespace

TEST_F(MediaPacksStandIn, AWholePackIsFetchedCancelledAndResumedWithOnlyTheMissingPictures) {
  const auto items = service->items(BankKind::Ecg);
  ASSERT_GE(items.size(), 8u);
  const qint64 all = qint64(items.size());

  // Cancel as soon as the first picture is in: the ones in flight finish and are counted.
  QObject::connect(service.get(), &MediaPackService::changed, service.get(), [this] {
    const MediaPackProgress& p = service->progressOf(BankKind::Ecg);
    // changed can be emitted again while done is still 1. Checking cancelRequested keeps the
    // handler from cancelling a second time.
    if (p.done == 1 && !p.cancelRequested) service->cancel(BankKind::Ecg);
  });
  awaitTask(service->startDownload(BankKind::Ecg));
  // A copy and not a reference, because the second run overwrites the service's counters while the
  // figures of the first are still needed.
  const MediaPackProgress first = service->progressOf(BankKind::Ecg);
  EXPECT_EQ(first.status, MediaPackStatus::Idle);
  EXPECT_EQ(first.total, all);
  EXPECT_GE(first.done, 1);
  // Each worker has at most one picture in flight. After the cancel at the first finished picture
  // no new one is begun, so done lies between 1 and kWorkers.
  EXPECT_LE(first.done, MediaPackService::kWorkers);
  EXPECT_EQ(first.failed, 0);
  // A cancelled run ends Idle, neither Done nor Failed, so it leaves no banner entry and schedules
  // no hiding.
  EXPECT_TRUE(service->visiblePacks().isEmpty());
  EXPECT_TRUE(timers.empty());
  MediaPackStats s = awaitTask(service->stats(BankKind::Ecg));
  EXPECT_EQ(s.downloadedCount, first.done);
  // The resumed run passes through done == 1 as well, and with the handler still connected it
  // could be cancelled too.
  QObject::disconnect(service.get(), &MediaPackService::changed, service.get(), nullptr);

  // Resuming fetches only the rest, with counters of its own.
  const int downloadsBefore = service->downloadsStarted();
  awaitTask(service->startDownload(BankKind::Ecg));
  const MediaPackProgress second = service->progressOf(BankKind::Ecg);
  EXPECT_EQ(second.status, MediaPackStatus::Done);
  // The total covers what was missing at the start, not the whole pack. With 8 items of which 3
  // arrived before the cancel, the second run reports 5 of 5 and starts 5 downloads.
  // downloadsStarted() runs on across runs, hence the difference.
  EXPECT_EQ(second.total, all - first.done);
  EXPECT_EQ(second.done, all - first.done);
  EXPECT_EQ(service->downloadsStarted() - downloadsBefore, all - first.done);
  EXPECT_EQ(service->visiblePacks(), QList<BankKind>{BankKind::Ecg});
  for (const MediaPackItem& item : items) {
    EXPECT_EQ(readFile(folder() + "/" + item.path), readFile(official(item.path))) << item.path.toStdString();
    EXPECT_FALSE(QFile::exists(folder() + "/" + item.path + ".download"));
  }
  s = awaitTask(service->stats(BankKind::Ecg));
  EXPECT_EQ(s.totalCount, all);
  EXPECT_EQ(s.downloadedCount, all);
  EXPECT_EQ(s.missingBytes, 0);

  // The finished entry leaves the banner when its timer fires.
  ASSERT_EQ(timers.size(), 1u);
  // Calling the stored function stands for the delay running out. Only the banner entry goes; the
  // progress keeps its Done status.
  timers.front()();
  EXPECT_TRUE(service->visiblePacks().isEmpty());
  EXPECT_EQ(service->progressOf(BankKind::Ecg).status, MediaPackStatus::Done);

  // A third run finds nothing missing and asks for no signature.
  const int signingsBefore = signings;
  awaitTask(service->startDownload(BankKind::Ecg));
  // A run with nothing to fetch still ends Done, with a total of 0, and skips signing altogether.
  EXPECT_EQ(service->progressOf(BankKind::Ecg).total, 0);
  EXPECT_EQ(service->progressOf(BankKind::Ecg).status, MediaPackStatus::Done);
  EXPECT_EQ(signings, signingsBefore);
}

TEST_F(MediaPacks, BodiesThatEndEarlyFailOrAreTooSmallAreNoPicturesAndARetryFetchesThem) {
  PictureServer pictures;
  ASSERT_TRUE(pictures.start());
  struct Case {
    QString path;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"good/a.png", true},   // whole
      {"short/b.png", false},  // announced 4000 bytes, 1500 arrive
      {"error/c.png", false},  // status 500 with a body
      {"tiny/d.png", false},   // exactly 512 bytes
  };
  QStringList paths;
  for (const Case& c : cases) paths << c.path;
  catalog = catalogOf(paths);
  sign = [&pictures](QString, QStringList keys) -> hz::base::Task<QMap<QString, QString>> {
    QMap<QString, QString> urls;
    for (const QString& k : keys) urls.insert(k, pictures.url(k));
    co_return urls;
  };
  // A left-over temporary file of an interrupted run is replaced.
  writeFile(folder() + "/short/b.png.download", QByteArray(900, 'x'));

  run();
  // One failed picture is enough to make the run Failed, even though another was stored. The
  // counters add up to the total: 1 done + 3 failed = 4.
  EXPECT_EQ(ecg().status, MediaPackStatus::Failed);
  EXPECT_EQ(ecg().total, 4);
  EXPECT_EQ(ecg().done, 1);
  EXPECT_EQ(ecg().failed, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(QFile::exists(folder() + "/" + c.path), c.stored);
    // No temporary file remains for stored or refused pictures, including the 900 bytes placed
    // beforehand for "short/b.png".
    EXPECT_FALSE(QFile::exists(folder() + "/" + c.path + ".download"));
  }
  EXPECT_EQ(service->visiblePacks(), QList<BankKind>{BankKind::Ecg});  // a failed entry stays
  EXPECT_TRUE(timers.empty());

  // The retry starts from zero and fetches only the three missing pictures.
  pictures.healthy = true;
  // Taken after the first run, so the difference below counts the retry alone. Three requests show
  // that "good/a.png" was recognised on disk and not fetched again.
  const int before = pictures.requests;
  run();
  EXPECT_EQ(ecg().status, MediaPackStatus::Done);
  EXPECT_EQ(ecg().total, 3);
  EXPECT_EQ(ecg().done, 3);
  EXPECT_EQ(ecg().failed, 0);
  EXPECT_EQ(pictures.requests - before, 3);
  // Compares whole contents, so bytes left from a refused body or from the old temporary file
  // would show up as a difference.
  for (const Case& c : cases) EXPECT_EQ(readFile(folder() + "/" + c.path), PictureServer::picture());
}

TEST_F(MediaPacks, HostilePicturePathsNeverLeaveThePackFolder) {
  QTemporaryDir outside;
  QDir().mkpath(folder());
  // The link exists before the run, so "linked/through_link.png" has a harmless-looking relative
  // path and yet resolves to a place outside the folder.
  ASSERT_TRUE(QFile::link(outside.path(), folder() + "/linked"));
  PictureServer pictures;
  pictures.healthy = true;
  ASSERT_TRUE(pictures.start());
  struct Case {
    QString path;
    bool isItem;   // part of the pack at all
    bool stored;   // written inside the folder
  };
  const std::vector<Case> cases = {
      {"ok/fine.png", true, true},
      {"../escape.png", false, false},
      {"ok/../../escape2.png", false, false},
      {"/etc/absolute.png", false, false},
      {"ok\\back.png", false, false},
      {"./dot.png", false, false},
      {"ok//double.png", false, false},
      {"", false, false},
      {"linked/through_link.png", true, false},  // a link inside the folder leads out
  };
  QStringList paths;
  for (const Case& c : cases) paths << c.path;
  catalog = catalogOf(paths);
  sign = [&pictures](QString, QStringList keys) -> hz::base::Task<QMap<QString, QString>> {
    QMap<QString, QString> urls;
    // Each key gets the same working URL, so a picture that is not stored was refused because of
    // its path and not because its download failed.
    for (const QString& k : keys) urls.insert(k, pictures.url("good/x.png"));
    co_return urls;
  };
  QStringList expectedItems;
  for (const Case& c : cases)
    if (c.isItem) expectedItems << c.path;
  QStringList items;
  for (const MediaPackItem& item : service->items(BankKind::Ecg)) items << item.path;
  // Compares order as well as content: the two accepted paths come out in catalog order, the other
  // seven are dropped.
  EXPECT_EQ(items, expectedItems);

  run();
  ASSERT_EQ(signedBatches.size(), 1u);
  // The path through the link is still sent for signing. It passes as an item and is refused only
  // afterwards, which accounts for the single failure below.
  EXPECT_EQ(signedBatches[0], expectedItems);
  EXPECT_EQ(ecg().done, 1);
  EXPECT_EQ(ecg().failed, 1);
  EXPECT_TRUE(QFile::exists(folder() + "/ok/fine.png"));
  // Hidden entries are listed too, so a temporary file written through the link would also be
  // noticed.
  EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("app/escape.png")));
  EXPECT_FALSE(QFile::exists(dir.filePath("escape2.png")));

  // Clearing removes the link, not what it points at.
  writeFile(outside.filePath("keep.png"), QByteArray(600, 'k'));
  awaitTask(service->clear(BankKind::Ecg));
  EXPECT_TRUE(QFile::exists(outside.filePath("keep.png")));
  EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(MediaPacks, ItemsComeFromOfficialTopicsOnceAndAreSignedInBatchesOfTwoHundred) {
  QStringList many;
  for (int i = 0; i < 450; ++i) many << QStringLiteral("p/%1.png").arg(i);
  many << "p/0.png" << "p/1.png";  // named twice: one item each
  catalog = catalogOf(many);
  // This topic's id marks it as the user's own. Its "p/own.png" must not raise the total of 450.
  std::vector<BankCategory> own = catalogOf({"p/own.png"}, QStringLiteral("custom_topic_mine"));
  catalog.push_back(own.front());
  // Exactly 512 bytes is still missing; 513 is there.
  writeFile(folder() + "/p/0.png", QByteArray(512, 'a'));
  writeFile(folder() + "/p/1.png", QByteArray(513, 'a'));
  writeFile(folder() + "/junk.download", QByteArray(100, 'j'));

  // "p/0.png" with 512 bytes counts as missing and "p/1.png" with 513 as downloaded. Disk use
  // ignores that distinction and also includes the file that belongs to no item: 512 + 513 + 100 =
  // 1125.
  MediaPackStats s = stats();
  EXPECT_EQ(s.totalCount, 450);
  EXPECT_EQ(s.downloadedCount, 1);
  EXPECT_EQ(s.diskBytes, 512 + 513 + 100);

  run();  // the signing service signs nothing
  ASSERT_EQ(signedBatches.size(), 3u);
  // 450 items less the one on disk leave 449, split in catalog order as 200 + 200 + 49.
  EXPECT_EQ(signedBatches[0].size(), 200);
  EXPECT_EQ(signedBatches[1].size(), 200);
  EXPECT_EQ(signedBatches[2].size(), 49);
  EXPECT_EQ(signedBatches[0].front(), "p/0.png");
  EXPECT_EQ(ecg().total, 449);
  EXPECT_EQ(ecg().failed, 449);
  EXPECT_EQ(ecg().done, 0);
  EXPECT_EQ(ecg().status, MediaPackStatus::Failed);
  // A picture without a signed URL fails before any download begins.
  EXPECT_EQ(service->downloadsStarted(), 0);
}

TEST_F(MediaPacks, ClearDuringARunWaitsForItToStopAndEmptiesTheFolder) {
  PictureServer pictures;
  pictures.healthy = true;
  ASSERT_TRUE(pictures.start());
  QStringList paths;
  for (int i = 0; i < 12; ++i) paths << QStringLiteral("c/%1.png").arg(i);
  catalog = catalogOf(paths);
  sign = [&pictures](QString, QStringList keys) -> hz::base::Task<QMap<QString, QString>> {
    QMap<QString, QString> urls;
    for (const QString& k : keys) urls.insert(k, pictures.url("good/" + k));
    co_return urls;
  };
  // Clear as soon as the first picture is in, while the others are in flight.
  hz::base::AsyncScope scope;
  bool cleared = false;
  QObject::connect(service.get(), &MediaPackService::changed, service.get(), [&] {
    // Clearing also cancels the run, which sets cancelRequested. Later signals with done still at
    // 1 then spawn no second clear.
    if (ecg().done != 1 || ecg().cancelRequested) return;
    // The lambda captures nothing and gets its pointers as arguments. The closure is a temporary
    // that is gone after this statement, while the parameters live in the coroutine's own frame
    // until it finishes.
    scope.spawn([](MediaPackService* s, bool* flag) -> hz::base::Task<> {
      auto clearing = s->clear(BankKind::Ecg);
      co_await std::move(clearing);
      *flag = true;
    }(service.get(), &cleared));
  });
  service->start(BankKind::Ecg);
  ASSERT_TRUE(service->isRunning(BankKind::Ecg));
  awaitTask(service->startDownload(BankKind::Ecg));  // a second start returns at once
  // The second call neither joins nor ends the first run, which is still going after it returns.
  EXPECT_TRUE(service->isRunning(BankKind::Ecg));
  ASSERT_TRUE(waitUntil([&] { return cleared; }, 20000));
  EXPECT_EQ(ecg().status, MediaPackStatus::Idle);
  EXPECT_TRUE(ecg().cancelRequested);
  // The counters describe the stopped run and are not reset by clearing, so done may be above 0
  // although the folder is empty. Staying below 12 shows that the run was really cut short.
  EXPECT_LT(ecg().done, 12);
  EXPECT_TRUE(QDir(folder()).exists());
  EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_EQ(stats().diskBytes, 0);
}

TEST_F(MediaPacks, TheOfferIsMadeOnceAndNeverForAPackAlreadyOnDisk) {
  EXPECT_TRUE(awaitTask(service->shouldPrompt(BankKind::Ecg)));  // no items: offered
  service->markPrompted(BankKind::Ecg);
  EXPECT_FALSE(awaitTask(service->shouldPrompt(BankKind::Ecg)));

  // Only the exact marker counts as already offered. Any other stored value makes shouldPrompt
  // answer yes again while pictures are missing.
  prefs->setString(MediaPackService::promptedKey(BankKind::Ecg), "something else");
  catalog = catalogOf({"x/1.png"});
  EXPECT_TRUE(awaitTask(service->shouldPrompt(BankKind::Ecg)));
  writeFile(folder() + "/x/1.png", QByteArray(600, 'x'));
  // The question has a side effect: finding the pack complete stores the marker, so the offer
  // stays away even if pictures go missing later.
  EXPECT_FALSE(awaitTask(service->shouldPrompt(BankKind::Ecg)));  // all there: marker stored
  EXPECT_EQ(prefs->getString(MediaPackService::promptedKey(BankKind::Ecg)), MediaPackService::kPromptedMarker);

  // hideBanner: a finished entry goes idle.
  run();
  EXPECT_EQ(ecg().status, MediaPackStatus::Done);
  // Unlike the timer, which leaves the status at Done, hiding the banner resets a finished entry
  // to Idle.
  service->hideBanner(BankKind::Ecg);
  EXPECT_EQ(ecg().status, MediaPackStatus::Idle);
  EXPECT_TRUE(service->visiblePacks().isEmpty());
}

TEST(MediaPackSizes, TheTableIsReadPerPackAndAMalformedOneThrows) {
  const QByteArray table = R"({"atlas": {"a/1.png": 1200, "a/2.png": 99.7}, "ecg": {}})";
  const auto atlas = parseSizeTable(table, BankKind::Atlas);
  // Fractions are cut off, not rounded: 99.7 becomes 99. A pack the table does not mention gives
  // an empty result instead of an error.
  EXPECT_EQ(atlas.value("a/1.png"), 1200);
  EXPECT_EQ(atlas.value("a/2.png"), 99);
  EXPECT_TRUE(parseSizeTable(table, BankKind::Pathology).isEmpty());
  // In turn: a root that is no object, a pack that is no object, a size given as text, and broken
  // JSON.
  for (const QByteArray& bad : {QByteArray("[]"), QByteArray(R"({"atlas": []})"), QByteArray(R"({"atlas": {"x": "1"}})"),
                               QByteArray("{")}) {
    EXPECT_ANY_THROW(parseSizeTable(bad, BankKind::Atlas)) << bad.toStdString();
  }
  // The shipped table names every picture of the shipped catalogs.
  QFile shipped(":/banks/media_pack_sizes.json");
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QByteArray bytes = shipped.readAll();
  for (BankKind kind : kPackOrder) {
    const auto sizes = parseSizeTable(bytes, kind);
    for (const MediaPackItem& item : packItems(shippedCatalog(kind), sizes)) {
      // The bound is strict, so an entry of exactly kMinBytes fails as well as a zero size.
      EXPECT_GT(item.size, MediaPackService::kMinBytes) << item.path.toStdString();
    }
  }
}

TEST(BankImagesOneAtATime, ABodyThatEndsEarlyIsNoPictureAndLeavesNothingBehind) {
  QTemporaryDir dir;
  PictureServer pictures;
  ASSERT_TRUE(pictures.start());
  QNetworkAccessManager network;
  BankImageStore::Deps deps;
  deps.network = &network;
  deps.signUrl = [&pictures](QString, QString key) -> hz::base::Task<std::optional<QString>> { co_return pictures.url(key); };
  BankImageStore store(BankKind::Ecg, dir.filePath("ecg_images"), dir.filePath("own"), deps);
  struct Case {
    QString key;
    bool stored;
  };
  // The failing key goes first and both use the same store, so the second fetch also shows that an
  // incomplete body does not stop the store from working.
  for (const Case& c : {Case{"short/a.png", false}, Case{"good/b.png", true}}) {
    SCOPED_TRACE(c.key.toStdString());
    const std::optional<QString> file = awaitTask(store.getOrFetchImage(questionAt(c.key)));
    // The return value and the disk must agree: no path for the cut-off body, and a path together
    // with a file for the whole one.
    EXPECT_EQ(file.has_value(), c.stored);
    EXPECT_EQ(QFile::exists(dir.filePath("ecg_images/" + c.key)), c.stored);
    EXPECT_FALSE(QFile::exists(dir.filePath("ecg_images/" + c.key + ".download")));
  }
}
