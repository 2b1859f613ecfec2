// The import progress bar: phase bands, the time curve, reports and the creep after 79 %.
#include "ai/core/import_progress.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

namespace hz::ai {
namespace {

using namespace std::chrono_literals;

// Drives the import progress bar through its public calls and checks the exact numbers it shows.
// Tests that depend on elapsed time replace the bar's clock, enter a phase, move the clock by hand
// and call tick(), so nothing sleeps. Reported fractions come in through report() and compete with
// the time curve for the shown value. The remaining tests use the default clock and check only
// what does not depend on time.
struct FakeClock {
  qint64 ms = 1'000;
  ImportProgress::Clock fn() {
    // The closure reads ms through this, so later changes to ms reach the bar. The FakeClock must
    // stay in place and outlive the bar that holds the closure.
    return [this] { return ms; };
  }
};

TEST(ImportProgress, PhasedBuildFollowsTheTimeCurveInsideItsBand) {
  FakeClock clock;
  ImportProgress progress;
  progress.setClock(clock.fn());
  progress.enter(ImportPhase::Build, 120s, QStringLiteral("正在生成知识树…"));
  EXPECT_DOUBLE_EQ(progress.value(), 0.13);
  // One expected duration has now passed: the curve is at 0.95 * (1 - 1/e) = 0.60 of the band, so
  // the value is about 0.382.
  clock.ms += 120'000;
  progress.tick();
  EXPECT_NEAR(progress.value(), 0.13 + 0.42 * 0.95 * (1.0 - std::exp(-1.0)), 1e-9);
  clock.ms += 10'000'000;
  progress.tick();
  EXPECT_NEAR(progress.value(), 0.13 + 0.42 * 0.95, 1e-6);
  // A full report passes the curve's 0.95 ceiling but stops at 0.99 of the band: 0.13 + 0.4158 =
  // 0.5458. percent() cuts this down to 54 where rounding would give 55.
  progress.report(std::nullopt, 1.0);
  EXPECT_NEAR(progress.value(), 0.13 + 0.42 * 0.99, 1e-9);
  EXPECT_EQ(progress.percent(), 54);
}

TEST(ImportProgress, ReportsOnlyRaiseAndEmptyLabelsKeepTheLabel) {
  ImportProgress progress;
  progress.enter(ImportPhase::Upload, 15s, QStringLiteral("正在上传文档…"));
  progress.report(std::nullopt, 0.5);
  // The two arguments act separately: 0.3 is below 0.5 and is dropped, while the label still
  // changes.
  progress.report(QStringLiteral("新的"), 0.3);
  EXPECT_DOUBLE_EQ(progress.reported(), 0.5);
  EXPECT_EQ(progress.label(), QStringLiteral("新的"));
  progress.report(QString(), 0.6);
  EXPECT_EQ(progress.label(), QStringLiteral("新的"));
  progress.report(std::nullopt, 1.5);
  EXPECT_DOUBLE_EQ(progress.reported(), 1.0);
  EXPECT_LE(progress.value(), 0.99);
}

TEST(ImportProgress, StandaloneCreepsFromEightyPercentWithASixSecondConstant) {
  FakeClock clock;
  ImportProgress* progress = ImportProgress::standalone();
  progress->setClock(clock.fn());
  progress->enter(ImportPhase::Upload, 10s, QStringLiteral("正在准备解析文档…"));
  progress->report(std::nullopt, 0.8);
  EXPECT_DOUBLE_EQ(progress->value(), 0.8);
  // With no phase band, 0.8 is shown as it is. Six seconds later the creep has covered 63 % of its
  // 0.16, about 0.901; the 10 s given to enter() plays no part in that.
  clock.ms += 6'000;
  progress->tick();
  EXPECT_NEAR(progress->value(), 0.8 + 0.16 * (1.0 - std::exp(-1.0)), 1e-9);
  progress->report(std::nullopt, 1.0);
  EXPECT_DOUBLE_EQ(progress->value(), 0.99);
  progress->finish(QStringLiteral("完成"));
  EXPECT_EQ(progress->percent(), 100);
  EXPECT_FALSE(progress->isTicking());
  delete progress;
}

TEST(ImportProgress, ANewPhaseNeverLowersTheValue) {
  FakeClock clock;
  ImportProgress progress;
  progress.setClock(clock.fn());
  progress.enter(ImportPhase::Build, 1s, QStringLiteral("a"));
  progress.report(std::nullopt, 1.0);
  const double before = progress.value();
  progress.enter(ImportPhase::Classify, 4s, QStringLiteral("b"));  // a lower band
  EXPECT_DOUBLE_EQ(progress.value(), before);
  progress.enter(ImportPhase::Done, 0s, QStringLiteral("c"));
  EXPECT_DOUBLE_EQ(progress.value(), 1.0);
  EXPECT_FALSE(progress.isTicking());
}

TEST(ImportProgress, StopKeepsTheValueAndDisposeSilencesListeners) {
  ImportProgress progress;
  QSignalSpy spy(&progress, &ImportProgress::changed);
  progress.enter(ImportPhase::Upload, 15s, QStringLiteral("a"));
  EXPECT_TRUE(progress.isTicking());
  progress.report(std::nullopt, 0.5);
  const double value = progress.value();
  progress.stop(QStringLiteral("失败"));
  EXPECT_FALSE(progress.isTicking());
  EXPECT_DOUBLE_EQ(progress.value(), value);
  EXPECT_EQ(progress.label(), QStringLiteral("失败"));
  const auto seen = spy.count();
  // enter, report and stop each signal at least once; a lower bound leaves room for further
  // signals.
  EXPECT_GE(seen, 3);
  progress.dispose();
  progress.report(QStringLiteral("late"), 0.9);
  progress.setLabel(QStringLiteral("later"));
  EXPECT_EQ(spy.count(), seen);
}

TEST(ImportProgress, PercentAndExpectedDurations) {
  ImportProgress progress;
  progress.enter(ImportPhase::Convert, 2s, QStringLiteral("a"));
  progress.report(std::nullopt, 0.99);
  EXPECT_EQ(progress.percent(), 99);  // 0.9996
  const struct {
    qint64 length;
    qint64 build, structure;
  } cases[] = {{0, 60, 120}, {9'000, 120, 165}, {30'000, 240, 270}, {100'000, 240, 360}};
  // The two estimates level off separately: from 30,000 to 100,000 characters the build stays at
  // 240 s while the structure pass still grows from 270 to 360 s.
  for (const auto& c : cases) {
    EXPECT_EQ(ImportProgress::expectedBuild(c.length).count(), c.build) << c.length;
    EXPECT_EQ(ImportProgress::expectedStructure(c.length).count(), c.structure) << c.length;
  }
}

}  // namespace
}  // namespace hz::ai
