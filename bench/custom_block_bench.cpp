// The custom blocks' data sources over a large account: 50,000 due cards and 5,000 wrong
// answers behind the operations the areas answer (goal: each source under 50 ms).
#include "automation/core/custom_block_runner.h"
#include "automation/core/workflow_engine.h"
#include "base/async_scope.h"
#include "base/json.h"
#include "base/subject_fit.h"
#include "engine/operation_registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz::automation;
using hz::base::Json;

namespace {

// Measures how long the block runner takes to gather context from stub operations that answer from
// generated data in memory. Account builds the data once and registers the operations; gather
// sends a request through the engine and pumps the event loop until the coroutine delivers its
// sections. The registered closures and the engine's clock hold this, so an Account has to stay at
// one address, which the static in account() gives it. ops is declared before engine, so the
// engine, which was handed a pointer to it, is destroyed first.
struct Account {
  hz::engine::OperationRegistry ops;
  Json cards = Json::array();
  Json wrong = Json::array();
  Json points = Json::array();
  QDateTime now{QDate(2026, 12, 15), QTime(7, 30), QTimeZone::systemTimeZone()};
  std::unique_ptr<WorkflowEngine> engine;

  Account() {
    const QStringList books{"内科学", "外科学", "儿科学", "妇产科学", "神经病学"};
    for (int i = 0; i < 50000; ++i) {
      const QString book = books[i % books.size()];
      // Books and points both cycle with i, and 700 is a multiple of 5, so a point always falls in
      // the same book: cards 42 and 742 are both point 42 in books[2]. Due times step back a
      // minute a card and wrap at 5,000, so none lies after now.
      cards.push_back(Json{{"id", "c" + std::to_string(i)},
                           {"question", hz::base::toStd(QStringLiteral("第%1张卡：心力衰竭的代偿机制是什么？").arg(i))},
                           {"answer", "前负荷增加、心肌肥厚、神经体液激活，长期失代偿"},
                           {"bookTitle", hz::base::toStd(book)},
                           {"nodeTitle", hz::base::toStd(QStringLiteral("知识点%1").arg(i % 700))},
                           {"next_review", hz::base::toStd(now.addSecs(-60 * (i % 5000)).toString(Qt::ISODate))}});
    }
    for (int i = 0; i < 5000; ++i)
      wrong.push_back(Json{{"id", "q" + std::to_string(i)},
                           {"bookTitle", hz::base::toStd(books[i % books.size()])},
                           {"nodeTitle", hz::base::toStd(QStringLiteral("知识点%1").arg(i % 700))},
                           {"questionText", hz::base::toStd(QStringLiteral("第%1题：下列哪项是心衰的首选治疗？").arg(i))},
                           {"options", R"([{"label":"A","text":"利尿剂"},{"label":"B","text":"补液"}])"},
                           {"correctAnswer", "A"},
                           {"aiExplanation", "利尿剂减轻前负荷，是缓解症状的首选（教学样例）"}});
    // The integer division gives 7, so the counts run 7, 8, 9 and repeat.
    for (int i = 0; i < 700; ++i)
      points.push_back(Json{{"point", hz::base::toStd(QStringLiteral("知识点%1").arg(i))}, {"count", 5000 / 700 + (i % 3)}});
    add("quiz.wrongQuestions", [this] { return Json{{"questions", wrong}}; });
    // As the store answers: the whole plan, or with a subject the cards of the books that fit it.
    ops.add({QStringLiteral("flashcards.dueCardsBefore"), QStringLiteral("bench"), [this](Json arguments) -> hz::base::Task<Json> {
               const QString subject = hz::base::jsonString(arguments, "subject");
               // Without a subject the answer is built from cards without looking at a title; with
               // one, each of the 50,000 titles is tested first, and that scan counts towards the
               // source's time.
               if (subject.isEmpty()) co_return Json{{"cards", cards}};
               Json fit = Json::array();
               for (const Json& c : cards)
                 if (hz::base::titleFitsSubject(hz::base::jsonString(c, "bookTitle"), subject)) fit.push_back(c);
               co_return Json{{"cards", std::move(fit)}};
             }});
    add("quiz.wrongCountByPoint", [this] { return Json{{"points", points}}; });
    add("quiz.answerStats", [] { return Json{{"answered", 420}, {"correct", 300}}; });
    WorkflowServices s;
    s.operations = &ops;
    s.now = [this] { return now; };
    engine = std::make_unique<WorkflowEngine>(std::move(s));
  }

  void add(const char* id, std::function<Json()> reply) {
    // The handler ignores its arguments. reply is captured by value because the handler stays in
    // the registry after add has returned.
    ops.add({QString::fromLatin1(id), QStringLiteral("bench"), [reply](Json) -> hz::base::Task<Json> { co_return reply(); }});
  }
};

Account& account() {
  static Account a;
  return a;
}

std::vector<SlotSection> gather(const QStringList& slots, const QString& subject, const QString& topic) {
  Account& a = account();
  CustomBlockRequest r;
  r.slots = slots;
  if (!subject.isEmpty()) r.subject = subject;
  r.topic = topic;
  r.instruction = QStringLiteral("整理");
  std::optional<std::vector<SlotSection>> out;
  hz::base::AsyncScope scope;
  // The lambda captures nothing: what the coroutine needs comes in as parameters, which live in
  // its own frame across suspensions.
  auto body = [](WorkflowEngine* e, CustomBlockRequest request, std::optional<std::vector<SlotSection>>* o) -> hz::base::Task<> {
    auto g = e->customBlockRunner().gatherContext(*e, std::move(request));
    *o = co_await std::move(g);
  };
  scope.spawn(body(a.engine.get(), r, &out));
  while (!out) QCoreApplication::processEvents();
  return *out;
}

void BM_Source(benchmark::State& state, const char* slot) {
  // Builds the account ahead of the loop, so the first source to run isn't charged for it.
  account();
  for (auto _ : state) {
    auto sections = gather({QString::fromLatin1(slot)}, QStringLiteral("内科学"), QStringLiteral("知识点42"));
    // One slot is asked for, so front() is its section; without this check a source that finds
    // nothing would pass as a fast one.
    if (sections.front().status != SlotStatus::ok) state.SkipWithError("the source found nothing");
    benchmark::DoNotOptimize(sections);
  }
}
// What the store's answer alone costs: the operation handing over its 50,000 cards.
void BM_CardsHandedOver(benchmark::State& state) {
  Account& a = account();
  for (auto _ : state) {
    std::optional<Json> out;
    hz::base::AsyncScope scope;
    auto body = [](Account* acc, std::optional<Json>* o) -> hz::base::Task<> {
      // The arguments name no subject, so the handler returns the whole plan unfiltered.
      auto call = acc->engine->call(QStringLiteral("flashcards.dueCardsBefore"), Json{{"before", 0}});
      *o = co_await std::move(call);
    };
    scope.spawn(body(&a, &out));
    while (!out) QCoreApplication::processEvents();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_CardsHandedOver)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Source, mistakes, "bind_mistakes")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Source, flashcards, "bind_flashcards")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Source, weakness, "bind_weakness_diagnosis")->Unit(benchmark::kMillisecond);

}  // namespace
