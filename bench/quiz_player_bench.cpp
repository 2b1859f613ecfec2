// A 150-question mock paper in the question player: opening it (a fresh start that writes
// the paper into the bank) and submitting it, as UI-thread time, and the snapshot uploads
// the two cause.
#include "accounts/core/account_scope.h"
#include "engine/command_registry.h"
#include "notes/notes_fixture.h"
#include "quiz/core/quiz_service.h"
#include "quiz/ui/quiz_player_page.h"
#include "support/await_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hz;
using namespace hz::quiz;

namespace {

constexpr int kPaper = 150;

// The round is part of each id (exam_3_0, exam_3_1), so every iteration opens questions the bank
// has not stored in an earlier round.
std::vector<QuizQuestion> paper(int round) {
  std::vector<QuizQuestion> list;
  for (int i = 0; i < kPaper; ++i) {
    const QString id = QStringLiteral("exam_%1_%2").arg(round).arg(i);
    list.push_back({id, QStringLiteral("执业医师"), QStringLiteral("执业医师综合"), QStringLiteral("模拟卷"),
                    QStringLiteral("第 %1 题：患者男，65 岁，突发胸痛 2 小时，首选的检查是？").arg(i + 1),
                    {{QStringLiteral("A"), QStringLiteral("心电图")}, {QStringLiteral("B"), QStringLiteral("胸片")},
                     {QStringLiteral("C"), QStringLiteral("心肌酶")}, {QStringLiteral("D"), QStringLiteral("超声心动图")},
                     {QStringLiteral("E"), QStringLiteral("冠脉造影")}},
                    i % 10 == 0 ? QStringLiteral("AC") : QStringLiteral("A"), QStringLiteral("解析：心电图最快捷。"),
                    QStringLiteral("paper_%1").arg(round), 1000});
  }
  return list;
}

}  // namespace

static void BM_OpenAndSubmit150QuestionExam(benchmark::State& state) {
  test::NotesFixture fx;
  fx.signIn();
  int uploads = 0;
  // Answers the snapshot's requests in memory. A POST is counted and succeeds; any other method
  // gets 404, so no remote snapshot is ever found. For other paths it returns nullopt and counts
  // nothing.
  fx.transport->intercept = [&uploads](const net::HttpRequest& r) -> std::optional<net::HttpResponse> {
    if (!r.url.path().contains(QStringLiteral("quiz_backup.json"))) return std::nullopt;
    net::HttpResponse answer;
    if (r.method == "POST") {
      ++uploads;
      answer.status = 200;
      answer.body = QByteArrayLiteral(R"({"Key":"quiz_backup.json"})");
    } else {
      answer.status = 404;
      answer.body = QByteArrayLiteral(R"({"statusCode":"404","error":"not_found","message":"Object not found"})");
    }
    return answer;
  };
  // The push delay must stay well below the 400 ms wait at the end of each round, or a round's
  // uploads would be counted in the next one.
  QuizService::Options o;
  o.pushDelay = std::chrono::milliseconds(30);
  QuizService bank(fx.engine().get<accounts::AccountScopedDb>(), &fx.client(), o);
  engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  QWidget window;
  window.resize(900, 800);
  window.show();
  int round = 0;
  int worstUploads = 0;
  qint64 openTotal = 0;
  qint64 submitTotal = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QuizPlayerArgs args;
    args.questions = paper(++round);
    args.title = QStringLiteral("模拟卷");
    args.freshStart = true;
    args.examMode = true;
    args.examMinutes = 150;
    QuizPlayerPage::Deps d;
    d.commands = &windowCommands;
    d.quizzes = &bank;
    // Never calls the function it is given and returns a stop function that does nothing, so no
    // tick from here falls into either figure.
    d.everySecond = [](QObject*, std::function<void()>) -> std::function<void()> { return [] {}; };
    d.close = [](QWidget*) {};
    // Counted afresh for each round, since the limit below applies to one paper and not to the
    // sum.
    uploads = 0;
    QElapsedTimer clock;
    state.ResumeTiming();

    clock.start();
    // The page is a child of the window but owned by this pointer. Its reset below deletes it and
    // takes it off the window, which therefore does not delete it again.
    auto page = std::make_unique<QuizPlayerPage>(std::move(args), std::move(d), &window);
    page->show();
    const qint64 openMs = clock.elapsed();

    state.PauseTiming();
    // The user answers, one tap each; the taps are not part of the figure.
    for (int i = 0; i < kPaper; ++i) {
      // A is the full answer to 135 questions; the 15 at i = 0, 10 up to 140 expect AC, so the
      // paper holds both right and wrong answers when submitted.
      page->chooseOption(QStringLiteral("A"));
      page->goToNext();
    }
    state.ResumeTiming();

    // Sets the clock back to zero, which leaves the 150 taps out of the submit figure.
    clock.restart();
    test::awaitTask(page->submitExam(true));  // the time-out path: no confirmation to wait for
    // Work that submitting has queued on the event loop is run here, so it counts as submit time.
    QApplication::processEvents();
    const qint64 submitMs = clock.elapsed();

    state.PauseTiming();
    if (!page->examSubmitted()) state.SkipWithError("the paper was not submitted");
    // The page goes before the wait, while the service and the transport live on, so uploads still
    // pending at this point can run and be counted.
    page.reset();
    // Let the debounced passes run out and count their uploads.
    QTest::qWait(400);
    worstUploads = std::max(worstUploads, uploads);
    openTotal += openMs;
    submitTotal += submitMs;
    state.ResumeTiming();
  }
  // A mean per round of whole milliseconds, since elapsed() drops the fraction. The lower bound of
  // 1 keeps the division valid if no iteration ran.
  state.counters["open_ms"] = static_cast<double>(openTotal) / std::max<qint64>(1, state.iterations());
  state.counters["submit_ms"] = static_cast<double>(submitTotal) / std::max<qint64>(1, state.iterations());
  state.counters["uploads_max"] = worstUploads;
  // Opening and submitting may cause one upload each; a third would mean that the answers in
  // between push snapshots of their own.
  if (worstUploads > 2) state.SkipWithError("more than two snapshot uploads");
}
// The count is fixed because each round also waits 400 ms outside the timing, which a count chosen
// from the timed part alone would multiply.
BENCHMARK(BM_OpenAndSubmit150QuestionExam)->Unit(benchmark::kMillisecond)->Iterations(10);
