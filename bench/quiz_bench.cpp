// The question bank with 20,000 questions and 100,000 answer records: the wrong-question list
// and the hub's counts, a search, and the merge of an unchanged snapshot.
#include "accounts/core/account_scope.h"
#include "quiz/core/quiz_database.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz;
using namespace hz::quiz;

namespace {

// The sizes must divide evenly: 20,000 / 50 gives 400 full sets, and 100,000 / 20,000 gives five
// records to each question.
constexpr int kQuestions = 20000;
constexpr int kRecords = 100000;
constexpr int kPerSet = 50;

// Member order matters: the scope needs the directory's path and the database needs the scope, so
// they are built downwards and destroyed upwards, the directory last.
struct Bank {
  QTemporaryDir dir;
  accounts::AccountScopedDb scope{nullptr, dir.path()};
  QuizDatabase db{scope};
};

std::unique_ptr<Bank> g_bank;

// 400 sets of 50 questions over 20 books; five records per question, one record in twenty
// wrong and one in twenty-five starred.
QuizDatabase& bank() {
  // The first caller pays for the fill; later benchmarks share the same rows, so none of them may
  // change the data. Each calls this before its timed loop.
  if (g_bank) return g_bank->db;
  g_bank = std::make_unique<Bank>();
  QuizDatabase& db = g_bank->db;
  const qint64 start = 1'717'200'000'000;
  for (int s = 0; s < kQuestions / kPerSet; ++s) {
    const QString setId = QStringLiteral("set_%1").arg(s);
    const QString book = QStringLiteral("科目 %1").arg(s % 20);
    const QString node = QStringLiteral("节点 %1").arg(s);
    std::vector<QuizQuestion> questions;
    for (int i = 0; i < kPerSet; ++i) {
      // A number unique over the whole bank, as set 3, question 7 gives 157. The records below
      // find their question through it.
      const int n = s * kPerSet + i;
      // The rare word goes into the stems whose number is a multiple of 97: 0, 97, 194 and so on
      // up to 19982.
      questions.push_back({QStringLiteral("q_%1").arg(n), book, kDefaultChapter, node,
                           QStringLiteral("第 %1 题：关于%2的临床表现，下列哪项最常见？").arg(n).arg(n % 97 == 0 ? QStringLiteral("心力衰竭") : QStringLiteral("常见疾病")),
                           {{QStringLiteral("A"), QStringLiteral("呼吸困难 %1").arg(n)}, {QStringLiteral("B"), QStringLiteral("水肿")},
                            {QStringLiteral("C"), QStringLiteral("乏力")}, {QStringLiteral("D"), QStringLiteral("咳嗽咳痰")},
                            {QStringLiteral("E"), QStringLiteral("以上都是")}},
                           QStringLiteral("A"), QStringLiteral("解析文字，说明为何选择 A，长度与真实解析相近。"), setId, start + s});
    }
    db.insertQuestions(questions, AiCollection{setId, kSetQuiz, node + QStringLiteral(" (单选题)"), book, kDefaultChapter, node,
                                               std::nullopt, kPerSet, start + s});
  }
  std::vector<QuizRecord> records;
  records.reserve(kRecords);
  for (int r = 0; r < kRecords; ++r) {
    // Since 20 divides 20,000, the five records of a question share one outcome: records 7, 20007,
    // 40007, 60007 and 80007 all answer q_7 wrongly. That makes 5,000 wrong records over 1,000
    // questions. The star test (r % 25 == 3) never meets the wrong one, as their remainders by 5
    // are 3 and 2.
    const bool wrong = r % 20 == 7;
    records.push_back({QStringLiteral("r_%1").arg(r), QStringLiteral("q_%1").arg(r % kQuestions), wrong ? QStringLiteral("B") : QStringLiteral("A"),
                       !wrong, r % 25 == 3, QuizRecord::kAnswered, start + r});
  }
  db.insertUserRecords(records);
  return db;
}

}  // namespace

static void BM_WrongQuestionList(benchmark::State& state) {
  QuizDatabase& db = bank();
  for (auto _ : state) {
    auto wrong = db.getWrongQuestionsWithTime();
    // The list is expected to hold an entry per wrong record, 100,000 / 20 = 5,000, not one per
    // question.
    if (wrong.size() != kRecords / 20) state.SkipWithError("wrong count of mistakes");
    benchmark::DoNotOptimize(wrong);
  }
}
BENCHMARK(BM_WrongQuestionList)->Unit(benchmark::kMillisecond);

static void BM_HubCounts(benchmark::State& state) {
  QuizDatabase& db = bank();
  for (auto _ : state) {
    const int wrong = db.countWrongQuestions();
    const int starred = db.countFavoritedQuestions();
    // Guards against timing an empty bank; the exact counts are not checked.
    if (wrong == 0 || starred == 0) state.SkipWithError("no counts");
    benchmark::DoNotOptimize(wrong + starred);
  }
}
BENCHMARK(BM_HubCounts)->Unit(benchmark::kMillisecond);

// Three searches: a word in 206 stems, a word in one option, a word found nowhere.
static void BM_ThreeSearches(benchmark::State& state) {
  QuizDatabase& db = bank();
  const QString terms[] = {QStringLiteral("心力衰竭"), QStringLiteral("呼吸困难 1999"), QStringLiteral("不存在的词")};
  for (auto _ : state) {
    for (const auto& t : terms) benchmark::DoNotOptimize(db.searchQuestions(t));
  }
}
BENCHMARK(BM_ThreeSearches)->Unit(benchmark::kMillisecond);

static void BM_SnapshotMergeUnchanged(benchmark::State& state) {
  QuizDatabase& db = bank();
  // Exported once from the very database it is merged into, so every merge finds its own rows and
  // must report false, meaning no change.
  const QByteArray bytes = db.exportBytes();
  state.counters["MB"] = bytes.size() / 1e6;
  for (auto _ : state) {
    if (db.mergeSnapshotBytes(bytes) != false) state.SkipWithError("an unchanged snapshot changed rows");
  }
}
BENCHMARK(BM_SnapshotMergeUnchanged)->Unit(benchmark::kMillisecond);

static void BM_SnapshotExport(benchmark::State& state) {
  QuizDatabase& db = bank();
  for (auto _ : state) benchmark::DoNotOptimize(db.exportBytes());
}
BENCHMARK(BM_SnapshotExport)->Unit(benchmark::kMillisecond);
