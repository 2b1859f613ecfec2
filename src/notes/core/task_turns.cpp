/*
 * Coordinates coroutine tasks: numbered tickets give strict order per key, and a countdown with a
 * time limit waits for a group.
 */
#include "notes/core/task_turns.h"

#include <QTimer>

namespace hz::notes {

KeyedTurns::Turn& KeyedTurns::Turn::operator=(Turn&& o) noexcept {
  if (this != &o) {
    release();
    owner_ = o.owner_;
    key_ = std::move(o.key_);
    ticket_ = o.ticket_;
    o.owner_ = nullptr;
  }
  return *this;
}

void KeyedTurns::Turn::release() {
  if (owner_) owner_->finish(key_, ticket_);
  owner_ = nullptr;
}

base::Task<KeyedTurns::Turn> KeyedTurns::wait(QString key) {
  // The reference is used before the first suspension and not after it: other keys may be added
  // meanwhile, and a rehash of the QHash would move the queue.
  Queue& q = queues_[key];
  Turn turn(this, key, q.next++);
  const quint64 ticket = q.next - 1;
  auto isMine = [this, key, ticket] { return queues_.value(key).serving == ticket; };
  while (!isMine()) co_await base::nextSignal(this, &KeyedTurns::advanced, isMine);
  co_return turn;
}

void KeyedTurns::finish(const QString& key, quint64 ticket) {
  auto it = queues_.find(key);
  if (it == queues_.end()) return;
  Queue& q = *it;
  // A ticket given up early is remembered and skipped later. With tickets 0, 1 and 2, dropping 1
  // stores it; when 0 ends, serving goes to 1 and then straight on to 2.
  if (q.serving == ticket) ++q.serving;
  else q.abandoned.insert(ticket);
  while (q.abandoned.erase(q.serving)) ++q.serving;
  if (q.serving == q.next) queues_.erase(it);
  // Waiters resume from the event loop, never inside the releasing frame.
  QPointer<KeyedTurns> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) Q_EMIT self->advanced();
  });
}

void TaskJoin::startTimeout(int ms) {
  QTimer::singleShot(ms, this, [this] {
    if (remaining_ > 0) {
      timedOut_ = true;
      Q_EMIT done();
    }
  });
}

base::Task<bool> runAllWithin(base::AsyncScope& scope, std::vector<base::Task<>> tasks, int limitMs) {
  if (tasks.empty()) co_return true;
  auto join = std::make_shared<TaskJoin>(static_cast<int>(tasks.size()));
  for (auto& task : tasks) {
    // The task and the join are parameters, not captures, because the coroutine frame keeps
    // parameters after this temporary lambda is gone. A task that throws still counts as finished.
    scope.spawn([](base::Task<> t, std::shared_ptr<TaskJoin> j) -> base::Task<> {
      try {
        co_await std::move(t);
      } catch (...) {
      }
      j->finishOne();
    }(std::move(task), join));
  }
  if (!join->finished()) {
    join->startTimeout(limitMs);
    co_await base::nextSignal(join.get(), &TaskJoin::done, [j = join.get()] { return j->finished(); });
  }
  co_return !join->timedOut();
}

}  // namespace hz::notes
