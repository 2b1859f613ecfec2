#pragma once

// Small coordination helpers for the note store's tasks: strict per-key order and waiting
// for several tasks at once.
#include "base/async_scope.h"
#include "base/await.h"
#include "base/task.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace hz::notes {

// Hands out turns per key in the order they were asked for: one holder per key at a time.
// A turn ends when its holder drops it; a waiter whose task is destroyed gives its turn up.
class KeyedTurns : public QObject {
  Q_OBJECT
 public:
  class Turn {
   public:
    Turn() = default;
    Turn(KeyedTurns* owner, QString key, quint64 ticket) : owner_(owner), key_(std::move(key)), ticket_(ticket) {}
    Turn(Turn&& o) noexcept : owner_(o.owner_), key_(std::move(o.key_)), ticket_(o.ticket_) { o.owner_ = nullptr; }
    Turn& operator=(Turn&& o) noexcept;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { release(); }
    void release();

   private:
    QPointer<KeyedTurns> owner_;
    QString key_;
    quint64 ticket_ = 0;
  };

  // Completes when every earlier turn of the key has ended.
  base::Task<Turn> wait(QString key);
  // Some turn of the key is held or waited for.
  bool busy(const QString& key) const { return queues_.contains(key); }

 Q_SIGNALS:
  void advanced();

 private:
  struct Queue {
    quint64 next = 0;
    quint64 serving = 0;
    std::set<quint64> abandoned;
  };
  void finish(const QString& key, quint64 ticket);
  QHash<QString, Queue> queues_;
};

// Counts tasks down to zero; `done` fires when the last one ends or when the time runs out.
class TaskJoin : public QObject {
  Q_OBJECT
 public:
  explicit TaskJoin(int count) : remaining_(count) {}
  void finishOne() {
    if (--remaining_ == 0) Q_EMIT done();
  }
  bool finished() const { return remaining_ <= 0 || timedOut_; }
  bool timedOut() const { return timedOut_; }
  void startTimeout(int ms);

 Q_SIGNALS:
  void done();

 private:
  int remaining_;
  bool timedOut_ = false;
};

// Runs the tasks side by side in `scope` and answers their results in order. A task that
// throws gives nothing in its place.
template <class T>
base::Task<std::vector<std::optional<T>>> runAll(base::AsyncScope& scope, std::vector<base::Task<T>> tasks) {
  auto results = std::make_shared<std::vector<std::optional<T>>>(tasks.size());
  auto join = std::make_shared<TaskJoin>(static_cast<int>(tasks.size()));
  for (size_t i = 0; i < tasks.size(); ++i) {
    scope.spawn([](base::Task<T> t, std::shared_ptr<std::vector<std::optional<T>>> out, size_t index,
                   std::shared_ptr<TaskJoin> j) -> base::Task<> {
      try {
        (*out)[index].emplace(co_await std::move(t));
      } catch (...) {
      }
      j->finishOne();
    }(std::move(tasks[i]), results, i, join));
  }
  if (!join->finished()) co_await base::nextSignal(join.get(), &TaskJoin::done, [j = join.get()] { return j->finished(); });
  co_return std::move(*results);
}

// Runs the tasks side by side in `scope` and waits for them, but at most `limitMs`; the
// ones still running go on in the background. True when all finished in time.
base::Task<bool> runAllWithin(base::AsyncScope& scope, std::vector<base::Task<>> tasks, int limitMs);

}  // namespace hz::notes
