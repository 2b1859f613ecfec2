// The 复习 tab's figures: the week calendar with 30 exam windows drawn, the aggregation of
// 5,000 official entries with the user's, a subject's topic list out of 5,000 topics over 200
// subjects (the listing and the page built and drawn), and the tab itself first painted.
#include "notes/core/storage_service.h"
#include "engine/command_registry.h"
#include "notes/notes_fixture.h"
#include "review/plan/review_content.h"
#include "library/ui/review_node_list_page.h"
#include "review/ui/review_tab_page.h"
#include "review/ui/week_calendar.h"
#include "support/await_task.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace hz;
using namespace hz::review;
using base::Json;

namespace {

// 5,000 topics over 200 subjects give each subject exactly 25, the number the topic list benchmark
// checks.
constexpr int kSubjects = 200;
constexpr int kTopics = 5000;

// Pads the number to three digits, so 7 becomes 科目007.
QString subjectName(int i) { return QStringLiteral("科目%1").arg(i, 3, 10, QLatin1Char('0')); }

// 5,000 topics over 200 subjects, each keeping two questions and two cards.
test::NotesFixture& filledStore() {
  // Filled once, on the first call, and never deleted, so pointers to its store stay valid until
  // the process ends.
  static auto* fx = [] {
    auto* f = new test::NotesFixture();
    const Json quiz = Json::array({Json{{"question", "心衰的诱因？"}, {"answer", "A"}}, Json{{"question", "利尿剂？"}, {"answer", "B"}}});
    const Json cards = Json::array({Json{{"front", "洋地黄"}, {"back", "强心"}}, Json{{"front", "呋塞米"}, {"back", "利尿"}}});
    for (int t = 0; t < kTopics; ++t) {
      notes::NoteContent c;
      // The field gets the array's text as one JSON string, not the array itself.
      c.quiz = Json(quiz.dump());
      c.flashcards = Json(cards.dump());
      // Days run from 01 to 28 and are padded to two digits, so every stamp is a valid date: t =
      // 30 gives 03.
      c.updatedAt = QStringLiteral("2026-03-%1T08:00:00.000Z").arg(1 + t % 28, 2, 10, QLatin1Char('0'));
      // Topic t goes to subject t % 200, so subject 17 gets topics 17, 217 and on to 4817. Each
      // save is awaited before the next starts.
      test::awaitTask(f->store().saveContent(subjectName(t % kSubjects), QStringLiteral("第%1章").arg(t % 7 + 1),
                                             QStringLiteral("考点%1").arg(t), std::move(c)));
    }
    return f;
  }();
  return *fx;
}

}  // namespace

// Goal: under 4 ms.
static void BM_WeekCalendarWith30ExamWindows(benchmark::State& state) {
  const QDate day(2026, 5, 14);
  // Today is fixed to the same date, so the drawing does not depend on the day of the run.
  WeekCalendar cal(day, [day] { return day; });
  cal.resize(860, WeekCalendar::kHeaderHeight + WeekCalendar::kWeekdayHeight + WeekCalendar::kRowHeight);
  std::vector<Json> windows;
  for (int i = 0; i < 30; ++i) {
    // Starts run from 4 to 15 May and lengths from 5 to 13 days: i = 20 gives 12 to 19 May. The
    // two cycles, 12 and 9, coincide again after 36, so all 30 windows differ.
    const QDate start = day.addDays(-10 + i % 12);
    windows.push_back(Json{{"id", std::to_string(i)}, {"subject", subjectName(i).toStdString()},
                           {"startDate", start.toString(Qt::ISODate).toStdString() + "T00:00:00.000"},
                           {"endDate", start.addDays(5 + i % 9).toString(Qt::ISODate).toStdString() + "T00:00:00.000"}});
  }
  // Set before the loop: the figure covers drawing the windows, not taking them in.
  cal.setSchedules(windows);
  QImage frame(cal.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&frame);
    cal.render(&p);
  }
}
BENCHMARK(BM_WeekCalendarWith30ExamWindows)->Unit(benchmark::kMillisecond);

// Goal: under 20 ms.
static void BM_AggregateFiveThousandOfficialEntries(benchmark::State& state) {
  Json root = Json::object();
  // A reference into root, used by the loop to fill 40 chapters of 125 topics each. Indexing
  // creates the chapter and topic levels as they are first named.
  Json& subject = root["内科学"];
  for (int i = 0; i < kTopics; ++i)
    subject["第" + std::to_string(i % 40 + 1) + "章"]["考点" + std::to_string(i)]["vok"] =
        R"([{"id":"c","front":"心衰","back":"利尿","nextReviewTime":0}])";
  const auto official = OfficialContent::fromJson(root);
  Json records = Json::array();
  // The user's 500 topics fall into the same 40 chapters, but their titles begin with 我的, so none
  // shares its title with an official topic.
  for (int i = 0; i < 500; ++i)
    records.push_back(Json{{"chapterTitle", "第" + std::to_string(i % 40 + 1) + "章"},
                           {"nodeTitle", "我的考点" + std::to_string(i)},
                           {"vok", R"([{"id":"u","front":"心率","back":"60-100"}])"}});
  const std::optional<Json> user = records;
  for (auto _ : state) {
    auto entries = aggregateReviewContent(QStringLiteral("内科学"), QStringLiteral("vok"), *official, user);
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_AggregateFiveThousandOfficialEntries)->Unit(benchmark::kMillisecond);

// Goal: under 30 ms from the tap to the drawn list.
static void BM_SubjectTopicList(benchmark::State& state) {
  // Fetched before the loop, so the 5,000 saves of a first call are not timed.
  test::NotesFixture& f = filledStore();
  notes::StorageService* store = &f.store();
  QImage frame(QSize(900, 760), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    library::ReviewNodeListPage::Deps d;
    // The loader captures the store's pointer by value, because it moves into the page and must
    // not refer to anything local to this iteration. The flag picks topics with questions or
    // topics with cards.
    d.loadNodes = [store](QString book, bool quiz) {
      return quiz ? store->loadNodesWithQuizzes(std::move(book)) : store->loadNodesWithFlashcards(std::move(book));
    };
    // A new page for every iteration, so each one loads the list again; its destruction falls into
    // the timed part too.
    library::ReviewNodeListPage page(subjectName(17), QStringLiteral("quiz"), std::move(d));
    page.resize(frame.size());
    while (page.isLoading()) QCoreApplication::processEvents();
    // Painting starts after the page has stopped loading, so the frame shows the list and not the
    // loading state. The painter is declared after the page and thus ends before it.
    QPainter p(&frame);
    page.render(&p);
    // Subject 17 must list 5,000 / 200 = 25 topics; fewer would make the figure look too good.
    if (page.nodes().size() != kTopics / kSubjects) state.SkipWithError("the subject's topics are not all listed");
  }
}
BENCHMARK(BM_SubjectTopicList)->Unit(benchmark::kMillisecond)->Iterations(20);

// Goal: under 50 ms to the first painted frame.
static void BM_ReviewTabFirstPaint(benchmark::State& state) {
  QImage frame(QSize(1280, 840), QImage::Format_ARGB32_Premultiplied);
  std::vector<Json> schedules;
  for (int i = 0; i < 30; ++i)
    schedules.push_back(Json{{"id", std::to_string(i)}, {"subject", subjectName(i).toStdString()},
                             {"examDate", "2026-06-" + std::to_string(10 + i % 18) + "T00:00:00.000"},
                             {"startDate", "2026-05-" + std::to_string(1 + i % 28) + "T00:00:00.000"},
                             {"endDate", "2026-06-" + std::to_string(10 + i % 18) + "T00:00:00.000"}});
  engine::CommandRegistry windowCommands;  // the window's registry, which the page takes
  for (auto _ : state) {
    ReviewTabPage::Deps d;
    d.commands = &windowCommands;
    // Both counts are constants from coroutines that never suspend, so no database time enters the
    // figure.
    d.countMistakes = []() -> base::Task<int> { co_return 120; };
    d.countFavorites = []() -> base::Task<int> { co_return 40; };
    // The lambda keeps its own copy of the 30 schedules and builds a new JSON array from it on
    // each load.
    d.schedules.load = [schedules]() -> base::Task<Json> { co_return Json(schedules); };
    ReviewTabPage page(std::move(d));
    page.resize(frame.size());
    QPainter p(&frame);
    // Drawn without running the event loop first, unlike the topic list: this is the first frame
    // as it stands right after construction, whatever has loaded by then.
    page.render(&p);
  }
}
BENCHMARK(BM_ReviewTabFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);
