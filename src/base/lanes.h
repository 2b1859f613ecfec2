#pragma once

// Background work of one window: named lanes of a bounded number of worker threads, owned by
// the window's engine. Every one-result job runs on a lane; code below the engine is handed
// the lane it should use.

#include "base/await.h"

#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace hz::base {

// What a job handed to a stopped lane answers: it never ran.
class LaneStopped : public std::runtime_error {
 public:
  explicit LaneStopped(const QString& lane)
      : std::runtime_error("lane stopped: " + lane.toStdString()) {}
};

namespace detail {

template <class R, class F>
void settle(QPromise<R>& promise, F& fn) {
  try {
    if constexpr (std::is_void_v<R>) fn();
    else promise.addResult(fn());
  } catch (...) {
    promise.setException(std::current_exception());
  }
  promise.finish();
}

template <class R>
QFuture<R> refused(const QString& lane) {
  QPromise<R> promise;
  QFuture<R> future = promise.future();
  promise.start();
  promise.setException(std::make_exception_ptr(LaneStopped(lane)));
  promise.finish();
  return future;
}

}  // namespace detail

// At most `size` jobs of this lane run at once; the others wait in the order they came.
// Once stopped, a lane takes no job (its future carries LaneStopped) and has waited for every
// job it had taken.
class Lane {
 public:
  Lane(QString name, int size);
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  const QString& name() const { return name_; }
  int size() const { return size_; }
  bool isStopped() const { return stopped_.load(); }

  // Runs `fn(args...)` on a worker of this lane. Its future is never run by a thread that
  // waits for it (as QtConcurrent's may be), so the lane's bound holds, and it carries what
  // the job threw as it was thrown.
  template <class F, class... Args>
  auto run(F&& fn, Args&&... args) -> QFuture<std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>> {
    using R = std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>;
    auto call = [f = std::decay_t<F>(std::forward<F>(fn)),
                 ... a = std::decay_t<Args>(std::forward<Args>(args))]() mutable -> R { return std::invoke(f, a...); };
    auto work = std::make_shared<decltype(call)>(std::move(call));
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    if (!post([promise, work] { detail::settle(*promise, *work); })) return detail::refused<R>(name_);
    return future;
  }

  // A job whose end nobody waits for; false (and `fn` dropped) once the lane is stopped.
  bool post(std::function<void()> fn);

  // Waits until every job taken so far has ended; the lane stays open.
  void drain();
  // Takes no job any more and waits for those taken.
  void stop();

 private:
  QString name_;
  int size_;
  std::atomic<bool> stopped_{false};
  QMutex gate_;  // a job is taken or refused, never both while the lane stops
  QThreadPool pool_;
};

// Runs `fn` on `lane`, or at once on this thread when there is none (what a caller outside
// a window gets, as a test): either way its future carries the result or what it threw.
template <class F>
auto runOn(Lane* lane, F fn) -> QFuture<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  if (lane) return lane->run(std::move(fn));
  QPromise<R> promise;
  QFuture<R> future = promise.future();
  promise.start();
  detail::settle(promise, fn);
  return future;
}

// Runs `work(worker, i)` for every i below `count`: on this thread (worker 0) and on up to
// `helpers` jobs of `lane` (workers 1 and on; none without a lane). Helpers take the pieces
// this thread has not reached yet, so a busy lane only slows the run, never holds it: a
// helper that starts after the last piece was taken does nothing. Returns once every piece
// is done and no helper still runs; rethrows the first failure then.
template <class Work>
void forEachPiece(Lane* lane, int helpers, std::size_t count, Work&& work) {
  struct State {
    std::atomic<std::size_t> next{0};
    QMutex mutex;
    QWaitCondition idle;
    bool closed = false;
    int active = 0;
    std::exception_ptr failed;
  };
  auto state = std::make_shared<State>();
  auto loop = [&work, count](State& s, int worker) {
    try {
      for (std::size_t i = s.next++; i < count; i = s.next++) work(worker, i);
    } catch (...) {
      s.next = count;
      QMutexLocker lock(&s.mutex);
      if (!s.failed) s.failed = std::current_exception();
    }
  };
  if (lane && count > 1) {
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(helpers, 0)), count - 1));
    for (int h = 1; h <= n; ++h) {
      // `loop` lives on this frame: a helper reaches it only while the run is open.
      auto* run = &loop;
      lane->post([state, run, h] {
        {
          QMutexLocker lock(&state->mutex);
          if (state->closed) return;
          ++state->active;
        }
        (*run)(*state, h);
        QMutexLocker lock(&state->mutex);
        if (--state->active == 0) state->idle.wakeAll();
      });
    }
  }
  loop(*state, 0);
  QMutexLocker lock(&state->mutex);
  state->closed = true;
  while (state->active > 0) state->idle.wait(&state->mutex);
  if (state->failed) std::rethrow_exception(state->failed);
}

// Jobs that run one at a time in the order they were started, on the workers of a lane: a
// store's writes land in order without a thread of its own. Going away, it waits for its own
// jobs (not the lane's others).
class Strand {
 public:
  explicit Strand(Lane& lane) : state_(std::make_shared<State>(lane)) {}
  ~Strand() { drain(); }
  Strand(const Strand&) = delete;
  Strand& operator=(const Strand&) = delete;

  Lane& lane() const { return state_->lane; }

  template <class F>
  auto run(F fn) -> QFuture<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    auto work = std::make_shared<F>(std::move(fn));
    enqueue(Job{[promise, work] { detail::settle(*promise, *work); },
                [promise, name = lane().name()] {
                  promise->setException(std::make_exception_ptr(LaneStopped(name)));
                  promise->finish();
                }});
    return future;
  }

  // Waits until every job started so far has ended.
  void drain();

 private:
  struct Job {
    std::function<void()> run;
    std::function<void()> refuse;
  };
  struct State {
    explicit State(Lane& l) : lane(l) {}
    Lane& lane;
    QMutex mutex;
    QWaitCondition idle;
    std::deque<Job> queue;
    bool running = false;
  };
  void enqueue(Job job);
  static void pump(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

// The lanes of one window. Sizes are bounds: a lane never runs more jobs at once.
class Executor {
 public:
  struct Sizes {
    int history = 2;     // editors' undo histories on disk
    int backups = 1;     // backup copies, one at a time
    int paintBands = 0;  // bands of one frame beside the painting thread (0: the cores less one, at most 7)
    int layout = 0;      // pieces of a large layout beside the laying thread (same default)
    int pdfTiles = 2;    // rendering and writing PDF pages
    int automation = 2;  // automation runs and their stores
    int io = 4;          // files, hashing, parsing and the rest
  };
  Executor() : Executor(Sizes{}) {}
  explicit Executor(const Sizes& sizes);
  ~Executor() { stop(); }
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  Lane& history() { return history_; }
  Lane& backups() { return backups_; }
  Lane& paintBands() { return paintBands_; }
  Lane& layout() { return layout_; }
  Lane& pdfTiles() { return pdfTiles_; }
  Lane& automation() { return automation_; }
  Lane& io() { return io_; }

  // Every lane stops taking jobs and waits for those it took.
  void stop();

 private:
  Lane history_, backups_, paintBands_, layout_, pdfTiles_, automation_, io_;
};

#ifndef Q_MOC_RUN
// A wait for `fn` run on `lane`: the task resumes on its own thread with the result (or what
// the job threw, or LaneStopped).
template <class F>
auto onLane(Lane& lane, F fn) {
  return waitFor(lane.run(std::move(fn)));
}
#endif

}  // namespace hz::base
