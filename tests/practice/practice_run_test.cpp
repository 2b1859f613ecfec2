#include "base/async_scope.h"
#include "base/await.h"
#include "practice/core/practice_run.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace hz::practice {
namespace {

TEST(PracticeRun, WalksTheItemsAndKeepsTheIndexInTheList) {
  PracticeRun run;
  run.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 7);
  EXPECT_EQ(run.index(), 2);  // clamped
  EXPECT_FALSE(run.next());
  EXPECT_TRUE(run.previous());
  EXPECT_EQ(run.currentId(), QStringLiteral("b"));
  EXPECT_FALSE(run.goTo(1));  // already there
  EXPECT_FALSE(run.goTo(-1));
  QSignalSpy moved(&run, &PracticeRun::indexChanged);
  EXPECT_TRUE(run.goTo(0));
  EXPECT_EQ(moved.size(), 1);

  // Removing: before the current item, the current one, the last one.
  struct Case {
    QStringList ids;
    int at;
    QString removed;
    int index;
    QString current;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, 2, "a", 1, "c"},
      {{"a", "b", "c"}, 1, "b", 1, "c"},
      {{"a", "b", "c"}, 2, "c", 1, "b"},
      {{"a", "b", "c"}, 0, "c", 0, "a"},
      {{"a"}, 0, "a", 0, ""},
  };
  for (const Case& c : cases) {
    PracticeRun r;
    r.setItems(c.ids, c.at);
    ASSERT_TRUE(r.remove(c.removed));
    EXPECT_EQ(r.index(), c.index) << c.removed.toStdString() << " at " << c.at;
    EXPECT_EQ(r.currentId(), c.current) << c.removed.toStdString() << " at " << c.at;
  }
  EXPECT_FALSE(run.remove(QStringLiteral("zz")));

  // Moving on past the end: the run is through; an item put back at the end comes next.
  PracticeRun cards;
  cards.setItems({QStringLiteral("x")});
  cards.advance();
  EXPECT_TRUE(cards.isFinished());
  EXPECT_TRUE(cards.currentId().isEmpty());
  cards.append(QStringLiteral("x"));
  EXPECT_FALSE(cards.isFinished());
  EXPECT_EQ(cards.currentId(), QStringLiteral("x"));
}

TEST(PracticeRun, RevealBelongsToTheCurrentItemAndPicksAndMarksToTheirIds) {
  PracticeRun run;
  run.setItems({QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3")});
  run.reveal();
  EXPECT_TRUE(run.isRevealed());
  run.next();
  EXPECT_FALSE(run.isRevealed());  // another item starts hidden

  run.togglePick(QStringLiteral("q1"), QStringLiteral("C"));
  run.togglePick(QStringLiteral("q1"), QStringLiteral("A"));
  run.togglePick(QStringLiteral("q1"), QStringLiteral("B"));
  run.togglePick(QStringLiteral("q1"), QStringLiteral("B"));
  EXPECT_EQ(run.joinedPicks(QStringLiteral("q1")), QStringLiteral("AC"));
  run.setPick(QStringLiteral("q2"), QStringLiteral("D"));
  run.setPick(QStringLiteral("q2"), QStringLiteral("B"));
  EXPECT_EQ(run.picks(QStringLiteral("q2")), QStringList{QStringLiteral("B")});
  run.togglePick(QStringLiteral("q3"), QStringLiteral("A"));
  run.togglePick(QStringLiteral("q3"), QStringLiteral("A"));
  EXPECT_FALSE(run.hasPicks(QStringLiteral("q3")));  // none left: no picks
  EXPECT_EQ(run.pickedCount(), 2);
  run.toggleMark(QStringLiteral("q2"));
  run.toggleMark(QStringLiteral("q3"));
  run.toggleMark(QStringLiteral("q3"));
  EXPECT_EQ(run.markedCount(), 1);

  // A narrower list (the wrong ones) keeps what its items had; counts are of the list.
  run.setItems({QStringLiteral("q2")});
  EXPECT_EQ(run.index(), 0);
  EXPECT_TRUE(run.isMarked(QStringLiteral("q2")));
  EXPECT_EQ(run.pickedCount(), 1);
  run.setItems({QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3")});
  EXPECT_EQ(run.joinedPicks(QStringLiteral("q1")), QStringLiteral("AC"));
}

// Keeps results; a save waits until the test opens the gate and fails when told to.
struct HeldRecords : PracticeRecords {
  QObject gate;
  bool hold = false;
  bool fail = false;
  QList<PracticeResult> kept;
  base::Task<> save(PracticeResult result) override {
    if (hold) co_await base::nextSignal(&gate, &QObject::objectNameChanged);
    if (fail) throw std::runtime_error("disk full");
    kept.append(result);
  }
  void open() { gate.setObjectName(gate.objectName() + QLatin1Char('x')); }
};

struct Mistakes : PracticeMistakes {
  QStringList ids;
  void noteMistake(const PracticeResult& r) override { ids << r.itemId; }
};

TEST(PracticeRun, GradesThroughTheRecordsPortAndSendsWrongAnswersToTheMistakes) {
  qint64 clock = 5000;
  PracticeRun run(PracticeClock{[&] { return clock; }, {}});
  HeldRecords records;
  Mistakes mistakes;
  run.setRecords(&records);
  run.setMistakes(&mistakes);
  run.setItems({QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3")});
  run.restoreResult({QStringLiteral("q3"), QStringLiteral("B"), true, -1, 10});

  // While the save is held, the result already counts and a second grade is refused.
  records.hold = true;
  base::AsyncScope scope;
  std::optional<bool> first;
  auto grading = [&]() -> base::Task<> {
    base::Task<bool> g = run.grade({QStringLiteral("q1"), QStringLiteral("C"), false, -1, 0});
    first = co_await std::move(g);
  };
  scope.spawn(grading());
  EXPECT_TRUE(run.isGrading());
  EXPECT_EQ(run.wrongCount(), 1);
  EXPECT_FALSE(hz::test::awaitTask(run.grade({QStringLiteral("q2"), QStringLiteral("A"), true, -1, 0})));
  EXPECT_TRUE(mistakes.ids.isEmpty());  // not before it is kept
  records.open();
  ASSERT_TRUE(hz::test::waitUntil([&] { return first.has_value(); }));
  EXPECT_TRUE(*first);
  ASSERT_EQ(records.kept.size(), 1);
  EXPECT_EQ(records.kept[0].atMs, 5000);  // stamped on the run's clock
  EXPECT_EQ(mistakes.ids, QStringList{QStringLiteral("q1")});

  // A failed save takes the result back to the one before.
  records.hold = false;
  records.fail = true;
  EXPECT_FALSE(hz::test::awaitTask(run.grade({QStringLiteral("q3"), QStringLiteral("A"), false, -1, 0})));
  ASSERT_NE(run.resultOf(QStringLiteral("q3")), nullptr);
  EXPECT_EQ(run.resultOf(QStringLiteral("q3"))->given, QStringLiteral("B"));
  EXPECT_FALSE(hz::test::awaitTask(run.grade({QStringLiteral("q2"), QStringLiteral("A"), true, -1, 0})));
  EXPECT_EQ(run.resultOf(QStringLiteral("q2")), nullptr);
  EXPECT_EQ(mistakes.ids.size(), 1);  // a wrong answer not kept is no mistake
  EXPECT_FALSE(run.isGrading());
  EXPECT_EQ(run.gradedCount(), 2);
  EXPECT_EQ(run.correctCount(), 1);
  EXPECT_EQ(run.wrongCount(), 1);

  // Without a records port, results are the run's own.
  PracticeRun plain;
  plain.setItems({QStringLiteral("c1")});
  EXPECT_TRUE(hz::test::awaitTask(plain.grade({QStringLiteral("c1"), QStringLiteral("good"), true, 2, 0})));
  EXPECT_EQ(plain.resultOf(QStringLiteral("c1"))->grade, 2);
}

TEST(PracticeRun, TheCountdownRunsOnTheInjectedTickerAndSaysWhenTimeIsUp) {
  std::function<void()> tick;
  int started = 0;
  PracticeClock clock;
  clock.everySecond = [&](QObject*, std::function<void()> t) -> std::function<void()> {
    tick = std::move(t);
    ++started;
    return [&] { tick = nullptr; };
  };
  PracticeRun run(clock);
  QSignalSpy up(&run, &PracticeRun::timeUp);
  QSignalSpy ticked(&run, &PracticeRun::ticked);
  run.startCountdown(2);
  ASSERT_TRUE(tick);
  tick();
  tick();
  EXPECT_EQ(run.remainingSeconds(), 0);
  EXPECT_EQ(run.elapsedSeconds(), 2);
  EXPECT_TRUE(up.isEmpty());  // at zero, the next tick ends it
  tick();
  EXPECT_EQ(up.size(), 1);
  EXPECT_FALSE(tick);
  EXPECT_FALSE(run.timerRunning());
  EXPECT_EQ(ticked.size(), 2);

  // Resumed (a submission that failed): it goes on from where it stood, and says so again.
  run.resumeTimer();
  EXPECT_EQ(started, 2);
  run.resumeTimer();
  EXPECT_EQ(started, 2);  // already running
  tick();
  EXPECT_EQ(up.size(), 2);
  run.startCountdown(60);
  run.stopTimer();
  EXPECT_FALSE(tick);
  EXPECT_EQ(run.remainingSeconds(), 60);
}

}  // namespace
}  // namespace hz::practice
