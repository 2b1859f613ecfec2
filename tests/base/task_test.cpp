/*
 * Checks how Task coroutines behave inside an AsyncScope: results and exceptions passing from
 * child to parent, waits on timers, signals and futures, and what remains when an owner goes away.
 * The coroutines reach a test's variables through parameters instead of captures, because a
 * lambda's closure can be gone while its frame still waits. Tests that depend on a timer or a
 * worker poll with waitUntil(). Those that depend on a signal or a destroyed sender check on the
 * next line, so the coroutine must have resumed inside that call.
 */
#include "base/async_scope.h"
#include "base/await.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;
using hz::base::AsyncScope;
using hz::base::Task;

namespace {

// Q_OBJECT in a .cpp file needs the generated task_test.moc, which is included at the end of the
// file.
class Ping : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void fired(int value);
  void bare();
};

// Counts its own destruction, so a test sees a frame go away with its locals.
struct Witness {
  // Shared with the test, so the count can still be read after the frame is gone. It must not be
  // null, and a copied Witness would count twice.
  std::shared_ptr<int> destroyed;
  ~Witness() { ++*destroyed; }
};

// The short wait forces a real suspension, so the result has to travel through the task and not
// through a plain return.
Task<int> twice(int v) {
  co_await hz::base::sleepFor(1ms);
  co_return v * 2;
}

// Throws after a suspension, when the caller's own stack frame is no longer below it; the
// exception must be carried to the awaiting task.
Task<int> failing() {
  co_await hz::base::sleepFor(1ms);
  throw std::runtime_error("boom");
}

TEST(TaskTest, ChildResultsAndExceptionsReachTheAwaitingTask) {
  AsyncScope scope;
  int result = 0;
  std::string caught;
  bool done = false;
  scope.spawn([](int& result, std::string& caught, bool& done) -> Task<> {
    // The inner call gives 10, the outer one 20, so one expression awaits two children in turn.
    result = co_await twice(co_await twice(5));
    try {
      co_await failing();
    } catch (const std::exception& e) {
      caught = e.what();
    }
    done = true;
  }(result, caught, done));
  EXPECT_FALSE(done) << "a task suspends at its first wait";
  ASSERT_TRUE(hz::test::waitUntil([&] { return done; }));
  EXPECT_EQ(result, 20);
  EXPECT_EQ(caught, "boom");
  EXPECT_EQ(scope.pendingCount(), 0);
}

TEST(TaskTest, EscapingErrorGoesToTheScopeHandler) {
  std::string reported;
  // An exception_ptr can't be read directly; rethrowing it is the way to reach what().
  AsyncScope scope([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported = x.what();
    }
  });
  // Nothing in this coroutine catches, so the error leaves the outermost task and has no awaiting
  // parent to go to.
  scope.spawn([]() -> Task<> { (void)co_await failing(); }());
  ASSERT_TRUE(hz::test::waitUntil([&] { return !reported.empty(); }));
  EXPECT_EQ(reported, "boom");
}

TEST(TaskTest, SignalWaitDeliversTheArgumentAndSkipsWhenReady) {
  AsyncScope scope;
  Ping ping;
  int got = 0;
  bool bareSeen = false;
  scope.spawn([](Ping* p, int& got, bool& bareSeen) -> Task<> {
    got = co_await hz::base::nextSignal(p, &Ping::fired);
    // The predicate is already true, so this wait must be skipped. The test doesn't emit bare(),
    // and a real wait here would leave bareSeen false.
    co_await hz::base::nextSignal(p, &Ping::bare, [] { return true; });
    bareSeen = true;
  }(&ping, got, bareSeen));
  Q_EMIT ping.fired(42);
  EXPECT_EQ(got, 42);
  EXPECT_TRUE(bareSeen);
}

TEST(TaskTest, DestroyedSenderEndsTheWaitWithAnError) {
  AsyncScope scope;
  auto ping = std::make_unique<Ping>();
  bool gone = false;
  scope.spawn([](Ping* p, bool& gone) -> Task<> {
    try {
      co_await hz::base::nextSignal(p, &Ping::bare);
    } catch (const hz::base::AwaitedObjectGone&) {
      gone = true;
    }
  }(ping.get(), gone));
  // The wait has to end while the sender is being destroyed, as gone is checked on the next line.
  ping.reset();
  EXPECT_TRUE(gone);
}

TEST(TaskTest, FutureWaitReturnsTheWorkersResult) {
  AsyncScope scope;
  int got = 0;
  scope.spawn([](int& got) -> Task<> {
    got = co_await hz::base::waitFor(QtConcurrent::run([] { return 7; }));
  }(got));
  ASSERT_TRUE(hz::test::waitUntil([&] { return got == 7; }));
}

// The ways a chain's owner can go away while the chain waits or runs. In each, the code
// after the wait never runs and every frame of the chain is destroyed with its locals.
TEST(TaskTest, OwnerGoingAwayEndsTheChainWithoutResumingIt) {
  enum class Way { CloseScope, DestroyScope, DestroyGuard, CloseWhileRunning };
  for (Way way : {Way::CloseScope, Way::DestroyScope, Way::DestroyGuard, Way::CloseWhileRunning}) {
    SCOPED_TRACE(static_cast<int>(way));
    // Held by shared pointers that the frames copy, so both values stay readable whichever side
    // goes first.
    auto destroyed = std::make_shared<int>(0);
    auto resumed = std::make_shared<bool>(false);
    auto scope = std::make_unique<AsyncScope>();
    auto guard = std::make_unique<QObject>();
    Ping ping;
    auto inner = [](std::shared_ptr<int> d, std::shared_ptr<bool> r, Ping* p) -> Task<int> {
      Witness w{d};
      co_await hz::base::nextSignal(p, &Ping::bare);
      *r = true;
      co_return 1;
    };
    auto outer = [](std::shared_ptr<int> d, std::shared_ptr<bool> r, Ping* p, AsyncScope* s, bool closeFirst,
                    decltype(inner) in) -> Task<> {
      Witness w{d};
      if (closeFirst) s->close();  // the owner goes while this chain is on the stack
      (void)co_await in(d, r, p);
      *r = true;
    };
    // The guard is passed just for DestroyGuard; in the other ways the task depends on the scope
    // alone.
    scope->spawn(outer(destroyed, resumed, &ping, scope.get(), way == Way::CloseWhileRunning, inner),
                 way == Way::DestroyGuard ? guard.get() : nullptr);
    // When the chain closes its own scope it may be gone by the time spawn() returns, so zero is
    // expected for the other ways only.
    if (way != Way::CloseWhileRunning) {
      EXPECT_EQ(*destroyed, 0);
    }
    switch (way) {
      case Way::CloseScope: scope->close(); break;
      case Way::DestroyScope: scope.reset(); break;
      case Way::DestroyGuard: guard.reset(); break;
      case Way::CloseWhileRunning: break;
    }
    // One Witness in inner and one in outer: 2. A count of 1 would mean that a frame leaked.
    EXPECT_EQ(*destroyed, 2) << "both frames destroyed";
    // Fires the signal the chain was waiting for; a connection left behind would now resume a
    // destroyed frame.
    Q_EMIT ping.bare();
    EXPECT_FALSE(*resumed);
    // DestroyScope has already reset the pointer.
    if (scope) {
      EXPECT_EQ(scope->pendingCount(), 0);
    }
  }
}

// The body sets ran before any wait, so the flag staying false shows that creating the task
// doesn't start it and that a closed scope doesn't either.
TEST(TaskTest, ClosedScopeNeverStartsANewTask) {
  AsyncScope scope;
  scope.close();
  bool ran = false;
  scope.spawn([](bool& ran) -> Task<> {
    ran = true;
    co_return;
  }(ran));
  EXPECT_FALSE(ran);
}

}  // namespace

#include "base/async_scope.h"
#include "base/await.h"
#include "task_test.moc"
