/*
 * Runs jobs on bounded thread pools and, through a strand, one at a time in order. Strand::enqueue
 * posts a pump to the lane only when none is running; the pump empties the queue and then clears
 * the running flag, which is what Strand::drain waits for.
 */
#include "base/lanes.h"

#include <QThread>

#include <algorithm>

namespace hz::base {

Lane::Lane(QString name, int size) : name_(std::move(name)), size_(std::max(1, size)) {
  pool_.setMaxThreadCount(size_);
  pool_.setObjectName(name_);
}

Lane::~Lane() { stop(); }

bool Lane::post(std::function<void()> fn) {
  QMutexLocker lock(&gate_);
  if (stopped_.load()) return false;
  pool_.start(std::move(fn));
  return true;
}

void Lane::drain() { pool_.waitForDone(); }

void Lane::stop() {
  {
    QMutexLocker lock(&gate_);
    stopped_ = true;
  }
  // Waits with the gate released, so a running job that posts to this lane is refused instead of
  // deadlocking.
  pool_.waitForDone();
}

void Strand::enqueue(Job job) {
  {
    QMutexLocker lock(&state_->mutex);
    state_->queue.push_back(std::move(job));
    if (state_->running) return;
    state_->running = true;
  }
  std::shared_ptr<State> state = state_;
  if (state->lane.post([state] { pump(state); })) return;
  // The lane is stopped: nothing queued here will run.
  std::deque<Job> refused;
  {
    QMutexLocker lock(&state->mutex);
    // Taken out under the lock but refused after it, since settling a future can run other code.
    refused.swap(state->queue);
    state->running = false;
    state->idle.wakeAll();
  }
  for (Job& j : refused) j.refuse();
}

void Strand::pump(const std::shared_ptr<State>& state) {
  for (;;) {
    Job job;
    {
      QMutexLocker lock(&state->mutex);
      if (state->queue.empty()) {
        state->running = false;
        state->idle.wakeAll();
        return;
      }
      job = std::move(state->queue.front());
      state->queue.pop_front();
    }
    // Runs unlocked, so other threads can queue more jobs meanwhile; this loop picks them up.
    job.run();
  }
}

void Strand::drain() {
  QMutexLocker lock(&state_->mutex);
  while (state_->running) state_->idle.wait(&state_->mutex);
}

namespace {
int besideThisThread(int asked) {
  if (asked > 0) return asked;
  // One core is left for the calling thread: 4 cores give 3, 16 give 7, and a single core still
  // gives 1.
  return std::clamp(QThread::idealThreadCount() - 1, 1, 7);
}
}  // namespace

Executor::Executor(const Sizes& sizes)
    : history_(QStringLiteral("history"), sizes.history),
      backups_(QStringLiteral("backups"), sizes.backups),
      paintBands_(QStringLiteral("paint bands"), besideThisThread(sizes.paintBands)),
      layout_(QStringLiteral("layout"), besideThisThread(sizes.layout)),
      pdfTiles_(QStringLiteral("pdf tiles"), sizes.pdfTiles),
      automation_(QStringLiteral("automation"), sizes.automation),
      io_(QStringLiteral("io"), sizes.io) {}

void Executor::stop() {
  for (Lane* lane : {&history_, &backups_, &paintBands_, &layout_, &pdfTiles_, &automation_, &io_}) lane->stop();
}

}  // namespace hz::base
