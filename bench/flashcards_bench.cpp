// The flashcard store with 100,000 cards: today's queue, the hub's counts, one rating with
// its write-back into the note, one snapshot pass without the network (export, then the
// merge of the unchanged snapshot); and parsing a card document of 5,000 lines.
#include "accounts/core/account_scope.h"
#include "bench_run.h"
#include "card_document_sample.h"
#include "base/json.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz;
using namespace hz::flashcards;

namespace {

using bench::run;

constexpr int kCards = 100000;
constexpr int kCardsPerNote = 50;
constexpr int kDocs = 200;

struct Store {
  test::NotesFixture fx;
  std::unique_ptr<FlashcardService> cards;
};

std::unique_ptr<Store> g_store;
std::unique_ptr<Store> g_million;

// `count` cards (100,000 by default): four in five in the plan, one in fifty due today, ten
// rated today (under the daily limit); half of them in 200 documents, the rest in notes of 50 cards.
Store& storeOf(std::unique_ptr<Store>& slot, int count) {
  if (slot) return *slot;
  slot = std::make_unique<Store>();
  Store& s = *slot;
  s.fx.signIn();
  FlashcardService::Options o;
  o.pushDelay = std::chrono::hours(1);
  s.cards = std::make_unique<FlashcardService>(s.fx.prefs(), s.fx.engine().get<accounts::AccountScopedDb>(),
                                               &s.fx.client(), &s.fx.store(), o);
  const base::Timestamp now = base::Timestamp::now();
  std::vector<RecallItem> all;
  all.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    RecallItem c;
    c.id = QStringLiteral("card_%1").arg(i);
    c.question = QStringLiteral("问题 %1 的正面文字").arg(i);
    c.answer = QStringLiteral("答案 %1 的背面文字").arg(i);
    c.inReview = i % 5 != 0;
    c.repetitions = i % 7;
    c.interval = i % 30;
    c.nextReview = i % 50 == 1 ? now + std::chrono::minutes(-(i % 600)) : now + std::chrono::hours(24 + i % 2000);
    if (i % 2 == 0) {
      c.docId = QStringLiteral("doc_%1").arg(i % kDocs);
      c.docTitle = QStringLiteral("文档 %1").arg(i % kDocs);
      c.bookTitle = QStringLiteral("科目 %1").arg(i % 20);
      c.nodeTitle = c.docTitle;
    } else {
      c.bookTitle = QStringLiteral("科目 %1").arg(i / kCardsPerNote % 20);
      c.nodeTitle = QStringLiteral("节点 %1").arg(i / kCardsPerNote);
    }
    all.push_back(std::move(c));
  }
  s.cards->insertCards(all);
  for (int d = 0; d < kDocs; ++d) {
    FlashcardDoc doc;
    doc.id = QStringLiteral("doc_%1").arg(d);
    doc.title = QStringLiteral("文档 %1").arg(d);
    doc.category = QStringLiteral("科目 %1").arg(d % 20);
    doc.content = QStringLiteral("a == b");
    s.cards->saveDoc(doc);
  }
  flashcards::execSql(s.cards->db().handle(),
                      QStringLiteral("UPDATE flashcards SET last_reviewed = '%1' WHERE rowid % %2 = 0")
                          .arg(now.toLocalIso8601())
                          .arg(count / 10)
                          .toUtf8());
  // The note of the rated cards.
  notes::NoteContent note;
  note.ravel = std::string(R"({"rootNode":{"text":"节点 1"}})");
  note.hasRavel = true;
  run([](notes::StorageService* st, notes::NoteContent c) -> base::Task<bool> {
    co_await st->saveContent(QStringLiteral("科目 1"), QStringLiteral("第一章"), QStringLiteral("节点 1"), std::move(c));
    co_return true;
  }(&s.fx.store(), note));
  return s;
}

Store& store() { return storeOf(g_store, kCards); }

}  // namespace

static void BM_TodayQueue100k(benchmark::State& state) {
  FlashcardService& cards = *store().cards;
  for (auto _ : state) {
    auto queue = cards.getTodayQueue();
    if (queue.empty()) state.SkipWithError("empty queue");
    benchmark::DoNotOptimize(queue);
  }
}
BENCHMARK(BM_TodayQueue100k)->Unit(benchmark::kMillisecond);

// The queue's cost follows the daily limit and the cards rated today, not the deck.
static void BM_TodayQueue1M(benchmark::State& state) {
  g_store.reset();  // one fixture at a time
  FlashcardService& cards = *storeOf(g_million, 1000000).cards;
  for (auto _ : state) {
    auto queue = cards.getTodayQueue();
    if (queue.empty()) state.SkipWithError("empty queue");
    benchmark::DoNotOptimize(queue);
  }
}
BENCHMARK(BM_TodayQueue1M)->Unit(benchmark::kMillisecond);

static void BM_HubCounts100k(benchmark::State& state) {
  FlashcardService& cards = *store().cards;
  for (auto _ : state) {
    const int queue = cards.getTodayQueueCount();
    const int reviewed = cards.db().getReviewedTodayCount();
    const int planned = cards.db().getInReviewCardsCount();
    auto perDoc = cards.db().getDocInReviewCounts();
    auto docs = cards.db().getAllDocs();
    if (planned == 0 || perDoc.empty() || docs.size() != kDocs) state.SkipWithError("wrong counts");
    benchmark::DoNotOptimize(queue + reviewed);
    benchmark::DoNotOptimize(docs);
  }
}
BENCHMARK(BM_HubCounts100k)->Unit(benchmark::kMillisecond);

static void BM_RatingWithWriteBack100k(benchmark::State& state) {
  FlashcardService& cards = *store().cards;
  // A card of note 节点 1 (科目 1), which holds 25 cards.
  const RecallItem card = cards.db().getCardsByIds({QStringLiteral("card_51")}).at(0);
  int grade = 0;
  for (auto _ : state) {
    const RecallItem next =
        review::SM2Algorithm::calculateNextState(card, review::qualityOf(review::ReviewGrade(grade++ % 4)));
    cards.updateCardState(next);
    if (!run(cards.writeBackToNote(card.bookTitle, card.nodeTitle))) state.SkipWithError("note not found");
  }
}
BENCHMARK(BM_RatingWithWriteBack100k)->Unit(benchmark::kMillisecond);

static void BM_SnapshotPassNoUpload100k(benchmark::State& state) {
  CardDatabase& db = store().cards->db();
  for (auto _ : state) {
    const QByteArray bytes = db.exportBytes();
    if (db.mergeSnapshotBytes(bytes) != false) state.SkipWithError("an unchanged snapshot changed rows");
    state.counters["MB"] = bytes.size() / 1e6;
  }
}
BENCHMARK(BM_SnapshotPassNoUpload100k)->Unit(benchmark::kMillisecond);

static void BM_ParseDocument5000Lines(benchmark::State& state) {
  const QString text = bench::cardDocumentOf5000Lines();
  for (auto _ : state) {
    auto cards = parseDocument(text, QStringLiteral("内科"), QStringLiteral("doc_bench"), QStringLiteral("循环系统"));
    if (cards.size() != 4000) state.SkipWithError("wrong card count");
    benchmark::DoNotOptimize(cards);
  }
}
BENCHMARK(BM_ParseDocument5000Lines)->Unit(benchmark::kMillisecond);

// The pass's parts, to see where its time goes.
static void BM_SnapshotExportOnly100k(benchmark::State& state) {
  CardDatabase& db = store().cards->db();
  for (auto _ : state) benchmark::DoNotOptimize(db.exportBytes());
}
BENCHMARK(BM_SnapshotExportOnly100k)->Unit(benchmark::kMillisecond);

static void BM_SnapshotMergeOnly100k(benchmark::State& state) {
  CardDatabase& db = store().cards->db();
  const QByteArray bytes = db.exportBytes();
  for (auto _ : state) benchmark::DoNotOptimize(db.mergeSnapshotBytes(bytes));
}
BENCHMARK(BM_SnapshotMergeOnly100k)->Unit(benchmark::kMillisecond);

// ---- The same deck as a peer's ----
// HZ_BENCH_CARDS_TSV names a `front<TAB>back` file (bench/compare_queue.sh passes the one the
// peer imports). Its plan is the peer's: four in five cards studied, one in fifty of all due
// within the last 20 hours, the other studied ones due in 1 to 60 days, the rest new (outside
// the plan). Timed is what a user waits for: the card store opened on its file, and the day's
// queue counted and read, at the default daily limit and with none.
namespace {

std::unique_ptr<Store> g_tsvDeck;
int g_tsvCards = 0;

Store* tsvDeck() {
  if (g_tsvDeck) return g_tsvDeck.get();
  const QByteArray path = qgetenv("HZ_BENCH_CARDS_TSV");
  if (path.isEmpty()) return nullptr;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  g_store.reset();  // one fixture at a time
  g_million.reset();
  g_tsvDeck = std::make_unique<Store>();
  Store& s = *g_tsvDeck;
  s.fx.signIn();
  FlashcardService::Options o;
  o.pushDelay = std::chrono::hours(1);
  s.cards = std::make_unique<FlashcardService>(s.fx.prefs(), s.fx.engine().get<accounts::AccountScopedDb>(),
                                               &s.fx.client(), &s.fx.store(), o);
  std::vector<RecallItem> all;
  const base::Timestamp now = base::Timestamp::now();
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).chopped(1);
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0) continue;
    RecallItem c;
    c.id = QStringLiteral("tsv_%1").arg(all.size());
    c.question = line.left(tab);
    c.answer = line.mid(tab + 1);
    c.bookTitle = QStringLiteral("导入");
    c.nodeTitle = QStringLiteral("卡组");
    all.push_back(std::move(c));
  }
  const int n = static_cast<int>(all.size());
  const int learned = n * 8 / 10, due = n / 50;
  // Spread over the deck as the peer's shuffled ids are: a fixed stride through it.
  for (int k = 0; k < learned; ++k) {
    RecallItem& c = all[static_cast<size_t>((static_cast<qint64>(k) * 7919) % n)];
    c.inReview = true;
    c.repetitions = 1 + k % 8;
    c.interval = 1 + k % 40;
    c.nextReview = k < due ? now + std::chrono::seconds(-(k * 37 % (20 * 3600)))
                           : now + std::chrono::hours(24 + k % (59 * 24));
  }
  s.cards->insertCards(all);
  g_tsvCards = n;
  // The deck's file for a process of its own to open (hz_today_queue): closed first, so that
  // the file holds every card.
  if (const QString out = qEnvironmentVariable("HZ_BENCH_CARDS_DB_OUT"); !out.isEmpty()) {
    auto& scope = s.fx.engine().get<accounts::AccountScopedDb>();
    s.cards->db().close();
    QFile::remove(out);
    if (!QFile::copy(s.cards->db().pathFor(scope.currentScope()), out)) qFatal("cannot write %s", qPrintable(out));
  }
  return g_tsvDeck.get();
}

void todayQueueOfTsvDeck(benchmark::State& state, int dailyLimit) {
  Store* deck = tsvDeck();
  if (!deck) {
    state.SkipWithError("HZ_BENCH_CARDS_TSV names no readable file");
    return;
  }
  deck->cards->setDailyLimit(dailyLimit);  // each iteration opens the store itself
  int count = 0;
  size_t shown = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    FlashcardService::Options o;
    o.pushDelay = std::chrono::hours(1);
    auto cards = std::make_unique<FlashcardService>(deck->fx.prefs(), deck->fx.engine().get<accounts::AccountScopedDb>(),
                                                    &deck->fx.client(), &deck->fx.store(), o);
    count = cards->getTodayQueueCount();
    const std::vector<RecallItem> queue = cards->getTodayQueue();
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    shown = queue.size();
    if (queue.empty() || static_cast<size_t>(count) != shown) state.SkipWithError("the queue and its count differ");
  }
  state.counters["cards"] = g_tsvCards;
  state.counters["queue"] = static_cast<double>(count);
  state.counters["daily_limit"] = dailyLimit;
}

}  // namespace

// Only with a deck named: without one there is nothing to compare.
[[maybe_unused]] static const bool g_tsvRegistered = [] {
  if (qEnvironmentVariableIsEmpty("HZ_BENCH_CARDS_TSV")) return false;
  benchmark::RegisterBenchmark("BM_TodayQueueOfTsvDeck", [](benchmark::State& s) { todayQueueOfTsvDeck(s, 20); })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  benchmark::RegisterBenchmark("BM_TodayQueueOfTsvDeckNoLimit", [](benchmark::State& s) { todayQueueOfTsvDeck(s, 0); })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  return true;
}();
