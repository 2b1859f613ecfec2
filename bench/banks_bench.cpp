// The picture banks where they grow with the data: loading a 5,000-question catalog with 500
// of the user's own items (and a held catalog, which reads nothing), the catalog page's
// filter over 300 topics and 2,000 questions per keystroke, the player's next picture from
// disk and a cached one, and a media pack of 1,000 pictures over loopback with its memory.
#include "banks/core/bank_library.h"
#include "engine/command_registry.h"
#include "banks/core/media_packs.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/bank_player_page.h"
#include "base/async_scope.h"
#include "base/json.h"
#include "base/lanes.h"
#include "platform/preference_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

using namespace hz::banks;
using hz::base::Json;

namespace {

// Pumps the event loop in slices of up to 5 ms until the condition holds, so timers, network
// replies and queued calls can go on. A condition that already holds returns at once without
// handling events; false means the time ran out.
bool waitFor(const std::function<bool()>& ready, int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!ready()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// An ECG data file of `systems` chapters × `topicsPer` topics × `questionsPer` questions.
QString writeCatalog(const QString& path, int systems, int topicsPer, int questionsPer) {
  Json list = Json::array();
  // Runs on across topics and chapters, so question ids are unique in the whole file: 10 chapters
  // of 50 topics with 10 questions give q0 to q4999.
  int n = 0;
  for (int s = 0; s < systems; ++s) {
    Json topics = Json::array();
    for (int t = 0; t < topicsPer; ++t) {
      Json questions = Json::array();
      for (int q = 0; q < questionsPer; ++q, ++n) {
        const std::string id = "q" + std::to_string(n);
        questions.push_back(Json{{"id", id},
                                 {"originalId", id},
                                 {"imagePath", "p/" + id + ".png"},
                                 {"imageFileName", id + ".png"},
                                 {"featureName", "心房颤动"},
                                 {"correctAnswerText", "心房颤动"},
                                 {"options", Json::array({Json{{"label", "A"}, {"text", "心房颤动"}},
                                                          Json{{"label", "B"}, {"text", "窦性心动过速"}}})},
                                 {"features", "P波消失，RR间期绝对不齐"}});
      }
      // Every third topic ends in one word and the others in a second one, so a filter on either
      // finds part of the catalog. Of 50 topics in a chapter, 17 get the first and 33 the second.
      const std::string name = "专题" + std::to_string(s) + "-" + std::to_string(t) + (t % 3 ? "心律" : "缺血");
      topics.push_back(Json{{"topicId", "t" + std::to_string(s) + "_" + std::to_string(t)},
                            {"rawName", name},
                            {"displayName", name},
                            {"questionCount", questionsPer},
                            {"questions", questions}});
    }
    // The leading number repeats after six chapters, so the suffix keeps the keys apart: chapter 1
    // is 02_x1 and chapter 7 is 02_x7.
    list.push_back(Json{{"systemKey", "0" + std::to_string(s % 6 + 1) + "_x" + std::to_string(s)},
                        {"systemDisplayName", "章节" + std::to_string(s)},
                        {"topics", topics}});
  }
  QFile out(path);
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(hz::base::dumpJson(Json{{"systems", list}}));
  return path;
}

// Draws a zigzag across the middle of the picture, each stroke starting where the last one ended.
// The seed sets its shape: with seed 3 and height 100, x = 7 lies at 50 + 21 - 20 = 51 and x = 14
// at 50 + 2 - 20 = 32.
QString writePng(const QString& path, int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(250, 230, 230));
  QPainter p(&image);
  p.setPen(QPen(QColor(20, 20, 20), 2));
  for (int x = 0; x < w; x += 7) p.drawLine(x, h / 2 + (x * seed) % 40 - 20, x + 7, h / 2 + ((x + 7) * seed) % 40 - 20);
  p.end();
  // Saving doesn't create folders, and the player's pictures lie in a subfolder.
  QDir().mkpath(QFileInfo(path).path());
  image.save(path);
  return path;
}

struct Library {
  // Declared first so that it is destroyed last, after the library and the preference store have
  // let go of their files in it.
  QTemporaryDir dir;
  std::unique_ptr<hz::platform::PreferenceStore> prefs;
  std::unique_ptr<BankLibrary> banks;
  Library(int systems, int topicsPer, int questionsPer, int userItems) {
    prefs = std::make_unique<hz::platform::PreferenceStore>(dir.filePath("p.sqlite"));
    BankLibrary::Folders f{dir.filePath("support"), dir.filePath("docs")};
    f.dataFiles[size_t(BankKind::Ecg)] = writeCatalog(dir.filePath("ecg.json"), systems, topicsPer, questionsPer);
    banks = std::make_unique<BankLibrary>(*prefs, f);
    const QString picked = writePng(dir.filePath("picked.png"), 200, 100, 3);
    for (int i = 0; i < userItems; ++i) {
      UserItemFields fields;
      // Some keys match a chapter of the data file and some don't. With 10 chapters, item 7 gets
      // 02_x7, which the file has, while item 10 gets 05_x0, where the file has 01_x0.
      fields.systemKey = QStringLiteral("0%1_x%2").arg(i % 6 + 1).arg(i % systems);
      fields.systemDisplayName = QStringLiteral("章节");
      fields.topicName = QStringLiteral("自建 %1").arg(i % 40);
      fields.diseaseDiagnosis = QStringLiteral("诊断 %1").arg(i);
      banks->userItems(BankKind::Ecg).addItem(fields, picked);
    }
  }
};

}  // namespace

// Goal: under 30 ms.
static void BM_CatalogLoad5000QuestionsWith500UserItems(benchmark::State& state) {
  Library lib(10, 50, 10, 500);
  BankService& ecg = lib.banks->service(BankKind::Ecg);
  for (auto _ : state) {
    // Without this the second and later rounds would get the held catalog and time nothing but a
    // lookup.
    ecg.invalidateCache();
    benchmark::DoNotOptimize(ecg.loadCatalog()->totalQuestions());
  }
  state.counters["questions"] = double(ecg.catalog()->totalQuestions());
}
BENCHMARK(BM_CatalogLoad5000QuestionsWith500UserItems)->Unit(benchmark::kMillisecond);

// A held catalog reads nothing.
static void BM_CatalogCachedLoad(benchmark::State& state) {
  Library lib(10, 50, 10, 500);
  BankService& ecg = lib.banks->service(BankKind::Ecg);
  ecg.loadCatalog();
  // Noted after the first load, which does read the file, so any rise during the loop means the
  // held catalog wasn't used.
  const int reads = ecg.dataReads();
  for (auto _ : state) benchmark::DoNotOptimize(ecg.loadCatalog().get());
  if (ecg.dataReads() != reads) state.SkipWithError("a cached load read the data file");
}
BENCHMARK(BM_CatalogCachedLoad)->Unit(benchmark::kMicrosecond);

// Goal: under 4 ms per keystroke, 300 topics and 2,000 questions.
static void BM_CatalogFilterKeystroke(benchmark::State& state) {
  Library lib(6, 50, 7, 0);  // 300 topics, 2,100 questions
  BankCatalogPage::Deps d;
  d.banks = lib.banks.get();
  BankCatalogPage page(BankKind::Ecg, std::move(d));
  page.resize(480, 900);
  page.show();
  waitFor([&] { return !page.isLoading(); });
  // Neighbouring entries differ, also where the last wraps round to the first. That matters
  // because a line edit given the text it already holds reports no change, and the filter would
  // have nothing to react to.
  const QStringList typed = {"专", "专题", "专题3", "专题3-", "专题3-1", "缺血", "心律", ""};
  int k = 0;
  for (auto _ : state) {
    page.searchField()->setText(typed[k++ % typed.size()]);
    // Delivers events the new text has posted, such as layout requests, so that their cost falls
    // within the same keystroke.
    QCoreApplication::sendPostedEvents();
  }
}
BENCHMARK(BM_CatalogFilterKeystroke)->Unit(benchmark::kMillisecond);

namespace {

// A player page over pictures on disk. The library's own catalog has no questions, as the page is
// given its list directly. The page is the last member and so is destroyed first, before the lane,
// registry and library it points to.
struct Player {
  Library lib{1, 1, 0, 0};
  std::vector<BankQuestion> questions;
  hz::base::Lane lane{QStringLiteral("io"), 4};
  hz::engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  std::unique_ptr<BankPlayerPage> page;
  explicit Player(int count) {
    const QString media = lib.banks->mediaFolder(BankKind::Ecg);
    for (int i = 0; i < count; ++i) {
      BankQuestion q;
      q.kind = BankKind::Ecg;
      q.id = QStringLiteral("q%1").arg(i);
      q.imagePath = QStringLiteral("p/%1.png").arg(i);
      q.question = QStringLiteral("这是什么心律？");
      q.correctAnswerText = QStringLiteral("心房颤动");
      q.options = {{"A", "心房颤动"}, {"B", "窦性心动过速"}};
      // The file goes where the question's relative path leads within the media folder. Seeds
      // start at 2, so each picture gets a real zigzag; a seed of 0 would draw a flat line.
      writePng(QDir(media).filePath(q.imagePath), 1800, 700, i + 2);
      questions.push_back(q);
    }
    PlayerRequest r;
    r.kind = BankKind::Ecg;
    r.title = QStringLiteral("心律失常");
    for (const BankQuestion& q : questions) r.questionIds << q.id;
    BankPlayerPage::Deps d;
    d.commands = &windowCommands;
    d.banks = lib.banks.get();
    d.decodeLane = &lane;
    page = std::make_unique<BankPlayerPage>(r, questions, std::move(d));
    page->resize(480, 860);
    page->show();
    // Waits for the first picture, so that a timed move starts from a page that has finished
    // opening.
    shown();
  }
  // Repaints the stage at each poll instead of waiting for a scheduled paint, so the wait ends
  // soon after the picture can be drawn.
  bool shown() {
    return waitFor([&] {
      page->stage()->repaint();
      return page->showsPicture();
    });
  }
};

}  // namespace

// Goal: under 100 ms from the move to the drawn picture, read and decoded from disk.
static void BM_PlayerNextPictureFromDisk(benchmark::State& state) {
  // More pictures than the 300 iterations set below, so each move reaches one not shown before and
  // the end of the list is never met. Raise both together.
  Player player(400);
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    player.page->commands().run(BankPlayerPage::kNext);
    if (!player.shown()) state.SkipWithError("the picture was not drawn");
    // Manual time is given in seconds and runs from the command until the picture is drawn.
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_PlayerNextPictureFromDisk)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// Goal: under 16 ms for a picture already decoded at the size shown.
static void BM_PlayerCachedPicture(benchmark::State& state) {
  Player player(2);
  // Visits the second picture so that both have been shown before timing starts. The page then
  // stands on the last one, which is why the first timed move goes back.
  player.page->commands().run(BankPlayerPage::kNext);
  player.shown();
  bool forward = false;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    player.page->commands().run(forward ? BankPlayerPage::kNext : BankPlayerPage::kPrevious);
    forward = !forward;
    if (!player.shown()) state.SkipWithError("the picture was not drawn");
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_PlayerCachedPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// Finds a line such as "VmRSS:   51200 kB" in the process status and returns 51200. Where the file
// or the field doesn't exist the result is 0.
qint64 residentKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Serves the same picture for every path, as fast as loopback goes.
class PictureServer : public QObject {
 public:
  // Must be filled before the first request arrives, since every answer is built from it.
  QByteArray body;
  bool start() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
          QByteArray& pending = pendingOf(s);
          pending += s->readAll();
          // A read may bring half a request or several at once. Each blank line ends one request
          // and earns one answer; an unfinished rest stays in the buffer until more bytes come.
          // This holds for requests without a body, which is what picture downloads send.
          for (qsizetype end; (end = pending.indexOf("\r\n\r\n")) >= 0;) {
            pending.remove(0, end + 4);
            s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\n\r\n" + body);
          }
        });
      }
    });
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  // Valid only after start(), because the system chooses the port when the server begins to
  // listen.
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path); }

 private:
  QByteArray& pendingOf(QTcpSocket* s) { return pending_[s]; }
  QHash<QTcpSocket*, QByteArray> pending_;
  QTcpServer server_;
};

}  // namespace

// Goal: at full loopback speed, under 64 MB above idle.
static void BM_MediaPackThousandPictures(benchmark::State& state) {
  PictureServer server;
  {
    QTemporaryDir tmp;
    writePng(tmp.filePath("a.png"), 900, 500, 5);
    QFile f(tmp.filePath("a.png"));
    f.open(QIODevice::ReadOnly);
    server.body = f.readAll();
  }
  server.start();
  std::vector<BankCategory> catalog(1);
  BankTopic topic;
  topic.topicId = "t";
  for (int i = 0; i < 1000; ++i) {
    BankQuestion q;
    q.id = QString::number(i);
    // Spreads the pictures over 20 folders of 50 each: number 25 becomes p5/25.png.
    q.imagePath = QStringLiteral("p%1/%2.png").arg(i % 20).arg(i);
    topic.questions.push_back(q);
  }
  catalog[0].topics.push_back(topic);
  QNetworkAccessManager network;
  qint64 peakAbove = 0;
  for (auto _ : state) {
    // A new folder for each round, so no picture is already there and all 1000 have to be fetched
    // again.
    QTemporaryDir dir;
    MediaPackService::Deps d;
    d.catalog = [&](BankKind) { return catalog; };
    d.folder = [&](BankKind) { return dir.filePath("ecg_images"); };
    // Stands in for signing by giving each key its loopback address. The keys are taken by value,
    // so they live in the coroutine's own frame.
    d.sign = [&](QString, QStringList keys) -> hz::base::Task<QMap<QString, QString>> {
      QMap<QString, QString> urls;
      for (const QString& k : keys) urls.insert(k, server.url(k));
      co_return urls;
    };
    d.network = &network;
    MediaPackService packs(std::move(d));
    // Read once the service exists but before it starts, so the difference shows what the download
    // itself adds.
    const qint64 idle = residentKb("VmRSS:");
    qint64 peak = idle;
    // Memory is sampled at each change the service reports, so the peak is the highest value seen
    // at those moments.
    QObject::connect(&packs, &MediaPackService::changed, &packs, [&] { peak = std::max(peak, residentKb("VmRSS:")); });
    QElapsedTimer t;
    t.start();
    packs.start(BankKind::Ecg);
    waitFor([&] { return !packs.isRunning(BankKind::Ecg); }, 120000);
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    if (packs.progressOf(BankKind::Ecg).done != 1000) state.SkipWithError("not every picture arrived");
    // Keeps the worst of the three rounds, not their mean; both values are in kilobytes until the
    // counter divides by 1024.
    peakAbove = std::max(peakAbove, peak - idle);
  }
  state.counters["MB_above_idle"] = double(peakAbove) / 1024.0;
  // The rate flag divides the total by the measured time: three rounds make 3000 pictures, so 1.5
  // seconds would show 2000 per second.
  state.counters["pictures_per_s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MediaPackThousandPictures)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
