/*
 * Runs jobs on lanes, strands, the executor's named lanes and the piece loop, and checks their
 * order, their limits, how errors come back and what a stop does. Where timing matters, a job
 * notes in a Gate that it has started and waits there; the test waits for that note, checks the
 * state, then opens the gate, so nothing depends on sleeping. A held job has to be released before
 * anything waits for its lane, or the test hangs. Locals captured by reference must outlive the
 * jobs that use them.
 */
#include "base/lanes.h"

#include "base/async_scope.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using hz::base::Executor;
using hz::base::Lane;
using hz::base::LaneStopped;
using hz::base::Strand;
using hz::base::Task;

namespace {

// A gate jobs wait at until the test opens it, and a log of what they did, in order.
class Gate {
 public:
  // The gate stays open, so jobs that arrive later walk straight through. Several may be waiting,
  // so all are woken.
  void open() {
    QMutexLocker lock(&mutex_);
    open_ = true;
    changed_.wakeAll();
  }
  // The wait gives up the mutex while it sleeps, which lets open() and note() in. It loops because
  // note() wakes the same condition without opening the gate.
  void pass() {
    QMutexLocker lock(&mutex_);
    while (!open_) changed_.wait(&mutex_);
  }
  // Jobs on several workers write here, and a QStringList is not made for that without the lock.
  // The wake is for waitFor().
  void note(const QString& line) {
    QMutexLocker lock(&mutex_);
    log_ << line;
    changed_.wakeAll();
  }
  // Blocks until `line` is in the log (the job got there) and answers the log.
  QStringList waitFor(const QString& line) {
    // There is no time limit: a line that is never noted blocks the test for good.
    QMutexLocker lock(&mutex_);
    while (!log_.contains(line)) changed_.wait(&mutex_);
    return log_;
  }
  QStringList log() {
    QMutexLocker lock(&mutex_);
    return log_;
  }

 private:
  // Guards both open_ and log_; the one condition below announces changes to either.
  QMutex mutex_;
  QWaitCondition changed_;
  bool open_ = false;
  QStringList log_;
};

}  // namespace

TEST(Lanes, AHeldJobHoldsABoundedLaneAndTheNextRunsOnceItIsReleased) {
  Lane lane(QStringLiteral("io"), 1);
  Gate gate;
  QFuture<int> held = lane.run([&gate] {
    gate.note(QStringLiteral("held started"));
    gate.pass();
    gate.note(QStringLiteral("held ended"));
    return 1;
  });
  QFuture<int> next = lane.run([&gate] {
    gate.note(QStringLiteral("next started"));
    return 2;
  });
  // Without this wait the log could still be empty when it is compared below.
  gate.waitFor(QStringLiteral("held started"));
  EXPECT_EQ(gate.log(), QStringList{QStringLiteral("held started")}) << "the second job waits while the first is held";
  EXPECT_FALSE(next.isFinished());
  gate.open();
  // With one worker, the second job's result can only come after the first has ended, which the
  // order of the log confirms.
  EXPECT_EQ(next.result(), 2);
  EXPECT_EQ(held.result(), 1);
  EXPECT_EQ(gate.log(), (QStringList{QStringLiteral("held started"), QStringLiteral("held ended"),
                                     QStringLiteral("next started")}));
}

TEST(Lanes, ALaneOfTwoRunsTwoJobsAtOnceAndNoMore) {
  Lane lane(QStringLiteral("history"), 2);
  Gate gate;
  std::atomic<int> running{0}, peak{0};
  std::vector<QFuture<void>> jobs;
  // Five jobs for two workers: two reach the gate and three stay queued until it opens.
  for (int i = 0; i < 5; ++i) {
    jobs.push_back(lane.run([&, i] {
      const int now = ++running;
      // Raises peak to now, never lowers it. If another job gets in first, the failed exchange
      // loads its value into seen: with now 1 and peak already 2, seen becomes 2 and the loop
      // ends. A plain store could put 1 over 2.
      int seen = peak.load();
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      gate.note(QStringLiteral("started %1").arg(i));
      gate.pass();
      --running;
    }));
  }
  // Two jobs hold the lane at the gate: both got there, so the lane does run two at once.
  gate.waitFor(QStringLiteral("started 0"));
  gate.waitFor(QStringLiteral("started 1"));
  gate.open();
  for (QFuture<void>& j : jobs) j.waitForFinished();
  // Exactly 2: a third job at once would have raised it to 3.
  EXPECT_EQ(peak.load(), 2);
  EXPECT_EQ(gate.log().size(), 5);
}

TEST(Lanes, WhatAJobThrowsReachesItsFuture) {
  Lane lane(QStringLiteral("io"), 2);
  // The return type is written out because a lambda that only throws would be taken as returning
  // void, and the future would not be a QFuture<int>.
  QFuture<int> failing = lane.run([]() -> int { throw std::runtime_error("disk gone"); });
  try {
    (void)failing.result();
    ADD_FAILURE() << "the job's error was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "disk gone");
  }
}

TEST(Lanes, AStoppedLaneRunsWhatItTookAndRefusesTheRest) {
  Lane lane(QStringLiteral("backups"), 1);
  Gate gate;
  std::atomic<bool> queuedRan{false};
  QFuture<void> held = lane.run([&gate] {
    gate.note(QStringLiteral("held"));
    gate.pass();
  });
  // post() answers whether the lane took the job. The only worker is held, so this one is still
  // queued when the stop comes.
  ASSERT_TRUE(lane.post([&queuedRan] { queuedRan = true; }));
  gate.waitFor(QStringLiteral("held"));
  // Opened before the stop, since stop() returns only after the jobs already taken have run, the
  // held one included.
  gate.open();
  lane.stop();
  EXPECT_TRUE(held.isFinished());
  EXPECT_TRUE(queuedRan.load()) << "a job taken before the stop is not dropped";
  EXPECT_TRUE(lane.isStopped());

  bool ran = false;
  // The two ways in refuse differently: post() returns false, while run() still hands back a
  // future, which throws LaneStopped when its result is asked for. A strand on the lane passes the
  // same refusal on.
  EXPECT_FALSE(lane.post([&ran] { ran = true; }));
  QFuture<int> refused = lane.run([&ran] {
    ran = true;
    return 1;
  });
  EXPECT_THROW((void)refused.result(), LaneStopped);
  Strand strand(lane);
  QFuture<int> viaStrand = strand.run([&ran] {
    ran = true;
    return 1;
  });
  EXPECT_THROW((void)viaStrand.result(), LaneStopped);
  EXPECT_FALSE(ran);
}

TEST(Lanes, AStrandRunsItsJobsOneAtATimeInOrderOnAWiderLane) {
  Lane lane(QStringLiteral("history"), 4);
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  {
    // The inner block ends the strand's life before the checks, so order is read when no job can
    // still be adding to it.
    Strand strand(lane);
    for (int i = 0; i < 200; ++i) {
      (void)strand.run([&, i] {
        // With four workers free, two jobs of the strand at once would bring the count to 2 and
        // set the flag.
        if (++running > 1) overlapped = true;
        order.push_back(i);  // unguarded: only one job of the strand runs at a time
        --running;
      });
    }
  }  // going away, the strand waits for its own jobs
  EXPECT_FALSE(overlapped.load());
  // The count is checked as well as the order, since a list with dropped jobs could still be
  // sorted.
  ASSERT_EQ(order.size(), 200u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(Lanes, TwoStrandsOnOneLaneRunBesideEachOther) {
  // One strand's held job does not hold the other strand's jobs back.
  Lane lane(QStringLiteral("history"), 2);
  Gate gate;
  Strand first(lane), second(lane);
  QFuture<void> held = first.run([&gate] {
    gate.note(QStringLiteral("first held"));
    gate.pass();
  });
  gate.waitFor(QStringLiteral("first held"));
  QFuture<int> other = second.run([] { return 5; });
  // If the second strand had to wait for the first, this line would never return, as the gate is
  // still shut.
  EXPECT_EQ(other.result(), 5);
  EXPECT_FALSE(held.isFinished());
  gate.open();
  held.waitForFinished();
}

TEST(Lanes, ATaskAwaitsAJobOnALaneAndResumesOnItsOwnThread) {
  Lane lane(QStringLiteral("io"), 2);
  hz::base::AsyncScope scope;
  int value = 0;
  std::string caught;
  bool sameThread = false, done = false;
  // The lambda captures nothing and takes references as parameters: the closure is a temporary
  // that dies with this statement, while the coroutine's frame, which holds its parameters, lives
  // on past the first co_await.
  scope.spawn([](Lane& lane, int& value, std::string& caught, bool& sameThread, bool& done) -> Task<> {
    QThread* mine = QThread::currentThread();
    QThread* worker = nullptr;
    value = co_await hz::base::onLane(lane, [&worker] {
      worker = QThread::currentThread();
      return 6 * 7;
    });
    // Both halves count: the job ran on another thread, and the coroutine came back to the one it
    // started on.
    sameThread = QThread::currentThread() == mine && worker != mine;
    try {
      co_await hz::base::onLane(lane, [] { throw std::runtime_error("bad file"); });
    } catch (const std::exception& e) {
      caught = e.what();
    }
    // Awaiting a job on a stopped lane has to throw at the co_await. If it waited for a job that
    // never runs, done would stay false.
    lane.stop();
    try {
      co_await hz::base::onLane(lane, [] {});
    } catch (const LaneStopped&) {
      caught += " / stopped";
    }
    done = true;
  }(lane, value, caught, sameThread, done));
  ASSERT_TRUE(hz::test::waitUntil([&] { return done; }));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(sameThread);
  EXPECT_EQ(caught, "bad file / stopped");
}

TEST(Lanes, AnExecutorHasItsNamedLanesWithinTheirBounds) {
  // Only four sizes are set. The pdf tiles and automation lanes are expected to have 2 workers
  // without being told.
  Executor::Sizes sizes;
  sizes.history = 3;
  sizes.backups = 1;
  sizes.paintBands = 2;
  sizes.io = 0;  // below one: still one worker
  Executor executor(sizes);
  struct Case {
    Lane& lane;
    const char* name;
    int size;
  };
  const Case cases[] = {{executor.history(), "history", 3},
                        {executor.backups(), "backups", 1},
                        {executor.paintBands(), "paint bands", 2},
                        {executor.pdfTiles(), "pdf tiles", 2},
                        {executor.automation(), "automation", 2},
                        {executor.io(), "io", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.lane.name(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.lane.size(), c.size) << c.name;
  }
  // The layout lane's size is not set here, so only its range is checked, 1 to 7.
  EXPECT_GE(executor.layout().size(), 1);
  EXPECT_LE(executor.layout().size(), 7);
  executor.stop();
  for (const Case& c : cases) EXPECT_TRUE(c.lane.isStopped()) << c.name;
}

TEST(Lanes, PiecesAreEachDoneOnceOverTheCallerAndTheLanesHelpers) {
  Lane lane(QStringLiteral("layout"), 3);
  std::vector<std::atomic<int>> done(500);
  std::atomic<int> outOfRange{0};
  // Counts how often each piece is done, so one left out shows as 0 and one done twice as 2.
  hz::base::forEachPiece(&lane, 3, done.size(), [&](int worker, std::size_t i) {
    ++done[i];
    if (worker < 0 || worker > 3) ++outOfRange;
  });
  for (std::size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i].load(), 1) << i;
  EXPECT_EQ(outOfRange.load(), 0) << "workers are the caller (0) and at most three helpers";

  // Without a lane the caller does them all.
  std::vector<int> alone(40, 0);
  // Adds 1 for the caller and 100 for any other worker, so a final 1 means done once and by the
  // caller.
  hz::base::forEachPiece(nullptr, 3, alone.size(), [&](int worker, std::size_t i) { alone[i] += worker == 0 ? 1 : 100; });
  EXPECT_EQ(std::count(alone.begin(), alone.end(), 1), 40);
}

TEST(Lanes, ABusyLaneLeavesEveryPieceToTheCallerAndItsLateHelpersDoNothing) {
  Lane lane(QStringLiteral("layout"), 1);
  Gate gate;
  (void)lane.run([&gate] {
    gate.note(QStringLiteral("busy"));
    gate.pass();
  });
  gate.waitFor(QStringLiteral("busy"));
  std::vector<int> workers(64, -1);
  // Returns although the lane's only worker is held: the run does not wait for helpers that have
  // not started.
  hz::base::forEachPiece(&lane, 2, workers.size(), [&](int worker, std::size_t i) { workers[i] = worker; });
  EXPECT_EQ(std::count(workers.begin(), workers.end(), 0), 64) << "the held lane ran none of them";
  // The helpers queued behind the held job start once it ends, and find the run closed.
  workers.assign(workers.size(), -2);
  // drain() lets the late helpers come and go before the count. They would write a worker number
  // over the -2, so 64 untouched entries show they did no piece.
  gate.open();
  lane.drain();
  EXPECT_EQ(std::count(workers.begin(), workers.end(), -2), 64);
}

TEST(Lanes, APieceThatFailsIsRethrownOnceEveryHelperHasEnded) {
  Lane lane(QStringLiteral("layout"), 2);
  std::atomic<int> running{0};
  std::atomic<bool> overlapAfterReturn{false};
  try {
    hz::base::forEachPiece(&lane, 2, 300, [&](int, std::size_t i) {
      ++running;
      if (i == 17) {
        // Counted down before the throw, or running would stay at 1 and look like a helper still
        // at work.
        --running;
        throw std::runtime_error("piece 17");
      }
      --running;
    });
    ADD_FAILURE() << "the failure was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "piece 17");
    // The exception may reach the caller only when no piece is running any more, since the pieces
    // use locals of the calling function.
    if (running.load() != 0) overlapAfterReturn = true;
  }
  EXPECT_FALSE(overlapAfterReturn.load()) << "a helper still ran a piece after the run returned";
}
