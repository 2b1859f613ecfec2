// Study progress at scale: an archive of 3,000 days. The minute tick (minutes, derived
// figures, achievements, save; alone and with the store's deferred writes), the archives page built and painted, the 15-week heat map,
// a celebration frame.
//   QT_QPA_PLATFORM=offscreen progress_bench
#include "base/task.h"
#include "platform/preference_store.h"
#include "review/progress/study_archives_service.h"
#include "review/progress_ui/progress_paint.h"
#include "review/progress_ui/study_archives_page.h"
#include "review/progress_ui/study_celebrations.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace hz;
using namespace hz::review;

namespace {

// Days run backwards from `today`. Every ninth is left without a check-in, starting four days
// back, so the newest run is 4 days and the full ones before it 8; 2,667 of the 3,000 days are
// checked in. Minutes cycle through 0 to 149: day 5 gets 185 % 150 = 35.
StudyArchiveData bigArchive(const QDate& today) {
  StudyArchiveFields f;
  for (int i = 0; i < 3000; ++i) {
    const QString key = studyDateKey(today.addDays(-i));
    if (i % 9 != 4) f.checkinDates << key;
    f.dailyMinutes.insert(key, (i * 37) % 150);
  }
  // The loop collects keys from the newest day back; this puts them in ascending string order.
  std::sort(f.checkinDates.begin(), f.checkinDates.end());
  return StudyArchiveData(std::move(f));
}

// A fixed moment serves as both the clock's start and the archive's last day, so the data does not
// depend on when the benchmark runs.
const base::Timestamp kStart = base::Timestamp::fromLocal(2026, 3, 5, 10);

// `ticksPerWrite` 0: the tick alone; else with the deferred writes the store makes on its own
// (every five minutes), the disk's share of a minute.
void tickOn3000Days(benchmark::State& state, int ticksPerWrite) {
  QTemporaryDir dir;
  platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  base::Timestamp now = kStart;
  // The clock lambda holds `now` by reference, so advancing it in the loop moves the service's
  // time; `now` is declared first and therefore outlives the service.
  StudyArchivesService service(prefs, [] { return QStringLiteral("bench"); }, nullptr, [&now] { return now; });
  service.saveToLocal(bigArchive(kStart.localDate()));
  int tick = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(service.addMinutes());
    // The test for 0 comes first and keeps the modulo from dividing by zero. With 5, ticks 5, 10,
    // 15 and so on flush.
    if (ticksPerWrite > 0 && ++tick % ticksPerWrite == 0) prefs.flushDeferred();
    // One minute a tick, so a long run crosses into new days: from 10:00, midnight comes after 840
    // ticks.
    now = now + std::chrono::seconds(60);
  }
}

void BM_MinuteTick3000Days(benchmark::State& state) { tickOn3000Days(state, 0); }
BENCHMARK(BM_MinuteTick3000Days)->Unit(benchmark::kMillisecond);

void BM_MinuteTick3000DaysWithItsWrites(benchmark::State& state) {
  // Milliseconds become minutes, and a tick is one minute: 300,000 ms gives a flush every 5 ticks.
  // An interval under a minute would divide to 0, which means no flushes at all.
  tickOn3000Days(state, platform::PreferenceStore::kDeferredWriteMs / 60000);
}
BENCHMARK(BM_MinuteTick3000DaysWithItsWrites)->Unit(benchmark::kMillisecond);

void BM_HeatmapDraw(benchmark::State& state) {
  const QDate today = kStart.localDate();
  const StudyArchiveData a = bigArchive(today);
  QImage img(400, 180, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&img);
    ui::paintHeatmap(p, a, today, QRectF(0, 0, 368, 160), false);
  }
}
BENCHMARK(BM_HeatmapDraw)->Unit(benchmark::kMillisecond);

// The page is constructed and destroyed inside the loop, so both count in the time. `loadLocal`
// returns a copy of the shared archive.
void BM_ArchivesPageBuiltAndPainted(benchmark::State& state) {
  const StudyArchiveData a = bigArchive(kStart.localDate());
  for (auto _ : state) {
    ui::StudyArchivesPage::Deps d;
    d.loadLocal = [&a] { return a; };
    d.now = [] { return kStart; };
    ui::StudyArchivesPage page(std::move(d));
    page.resize(430, 900);
    // The image takes the view's full height at this width rather than the page's 900, and the
    // view is resized to match, so the whole content is painted, not just a screenful.
    QImage img(430, page.view()->heightForWidth(430), QImage::Format_ARGB32_Premultiplied);
    page.view()->resize(430, img.height());
    page.view()->render(&img);
    benchmark::DoNotOptimize(img.bits());
  }
}
BENCHMARK(BM_ArchivesPageBuiltAndPainted)->Unit(benchmark::kMillisecond);

void BM_CelebrationFrame(benchmark::State& state) {
  ui::CelebrationCard card(ui::CelebrationSpec::of(StudyEvent::achievementUnlocked(QStringLiteral("streak_3"))));
  card.resize(card.sizeHint());
  double v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(card.frame(v));
    // Steps through the animation from 0 to about 1 and starts over, so the time is an average
    // over its frames.
    v = v >= 1 ? 0 : v + 0.01;
  }
}
BENCHMARK(BM_CelebrationFrame)->Unit(benchmark::kMillisecond);

void BM_PromotionFrame(benchmark::State& state) {
  const StudyEvent e = StudyEvent::leaguePromoted(QStringLiteral("gold"));
  ui::PromotionCard card(e, ui::CelebrationSpec::of(e));
  // Only the second half of the range is drawn, from 0.5 to about 1.
  double t = 0.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(card.frame(QSize(430, 900), t));
    t = t >= 1 ? 0.5 : t + 0.01;
  }
}
BENCHMARK(BM_PromotionFrame)->Unit(benchmark::kMillisecond);

}  // namespace
