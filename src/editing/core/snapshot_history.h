#pragma once

#include "base/lanes.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hz::editing {

// The undo and redo history of an editor whose states are immutable snapshots, shared by the
// stacks, the saved mark and the history store. The saved state is known by identity: the
// snapshot the store holds, not a copy of its content. The editor records a snapshot per
// command and shows the one an undo or a redo answers.
template <class Snapshot>
class SnapshotHistory {
 public:
  using Ptr = std::shared_ptr<const Snapshot>;

  explicit SnapshotHistory(int limit) : limit_(static_cast<std::size_t>(std::max(limit, 1))) {}

  // A fresh history showing `shown`; it is also what the store holds when `stored`.
  void reset(Ptr shown, bool stored) {
    undo_ = {shown};
    redo_.clear();
    opening_ = shown;
    if (stored) saved_ = std::move(shown);
  }
  // A new state on top: the redo states are gone, the oldest beyond the limit dropped.
  void record(Ptr state) {
    undo_.push_back(std::move(state));
    trim();
    redo_.clear();
  }

  // Takes the newest state back as if it had not been recorded (a step that changed nothing
  // after all); the redo states stay as they are. The last state is never taken.
  void dropNewest() {
    if (undo_.size() > 1) undo_.pop_back();
  }

  // With one state left, undo can still go back to the state shown at the reset (older
  // states may have been dropped by the limit).
  bool canUndo() const { return undo_.size() > 1 || (undo_.size() == 1 && undo_.front() != opening_); }
  bool canRedo() const { return !redo_.empty(); }
  // One step back or forward: the state to show now, or null when there is none.
  Ptr undo() {
    if (!canUndo()) return nullptr;
    redo_.push_back(undo_.back());
    undo_.pop_back();
    if (undo_.empty()) undo_.push_back(opening_);
    return undo_.back();
  }
  Ptr redo() {
    if (redo_.empty()) return nullptr;
    undo_.push_back(redo_.back());
    redo_.pop_back();
    trim();
    return undo_.back();
  }

  // The state shown now as recorded (null before the first reset).
  Ptr current() const { return undo_.empty() ? nullptr : undo_.back(); }
  // The one below it, if any.
  Ptr belowCurrent() const { return undo_.size() > 1 ? undo_[undo_.size() - 2] : nullptr; }
  const Ptr& opening() const { return opening_; }

  // What the store holds; null when it is not known.
  const Ptr& saved() const { return saved_; }
  void markSaved(Ptr state) { saved_ = std::move(state); }
  bool isSaved(const Ptr& state) const { return saved_ && state == saved_; }

  // Puts `replacement` wherever `state` stands in the stacks (a state made whole again).
  void substitute(const Ptr& state, const Ptr& replacement) {
    for (auto* stack : {&undo_, &redo_}) {
      for (Ptr& s : *stack) {
        if (s == state) s = replacement;
      }
    }
    if (opening_ == state) opening_ = replacement;
  }

  // States read back from the store (oldest first) go below the recorded ones, which stay on
  // top; neighbours that `same` finds equal are kept once, and the limit holds.
  void placeBelow(std::vector<Ptr> stored, const std::function<bool(const Snapshot&, const Snapshot&)>& same) {
    if (stored.empty()) return;
    std::vector<Ptr> merged;
    merged.reserve(stored.size() + undo_.size());
    for (Ptr& s : stored) {
      if (!merged.empty() && same(*merged.back(), *s)) continue;
      merged.push_back(std::move(s));
    }
    for (const Ptr& s : undo_) {
      if (!merged.empty() && same(*merged.back(), *s)) merged.pop_back();
      merged.push_back(s);
    }
    undo_ = std::move(merged);
    trim();
    // The oldest state kept is where undo ends: it never comes round to the opened one again.
    opening_ = undo_.front();
  }

  const std::vector<Ptr>& undoStack() const { return undo_; }
  int undoCount() const { return static_cast<int>(undo_.size()); }
  int redoCount() const { return static_cast<int>(redo_.size()); }

 private:
  void trim() {
    if (undo_.size() > limit_) undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(undo_.size() - limit_));
  }

  std::size_t limit_;
  std::vector<Ptr> undo_;  // oldest first; the last one is the state shown
  std::vector<Ptr> redo_;  // the last one is the next to redo
  Ptr opening_;
  Ptr saved_;
};

// Where an editor keeps its undo stack between openings: the stack's texts, oldest first.
class SnapshotStore {
 public:
  virtual ~SnapshotStore() = default;
  virtual void store(const QStringList& stack) = 0;
};

// Writes a history's undo stack to its store off the editor's thread: the texts are made on
// a lane's worker, one write at a time, and handed to the store on the thread of `context`
// (without a lane, they are made and stored at once, on this thread). While a write runs, later
// requests collapse into one write of the newest stack. A write that arrives after the
// writer has gone is dropped.
template <class Snapshot>
class SnapshotHistoryWriter {
 public:
  using Ptr = std::shared_ptr<const Snapshot>;
  // `textOf` must be safe on any thread.
  SnapshotHistoryWriter(base::Lane* lane, QObject* context, std::function<QString(const Snapshot&)> textOf)
      : context_(context), textOf_(std::move(textOf)), alive_(std::make_shared<bool>(true)) {
    if (lane) worker_.emplace(*lane);
  }
  ~SnapshotHistoryWriter() {
    *alive_ = false;
    if (worker_) worker_->drain();
  }

  void setStore(std::shared_ptr<SnapshotStore> store) { store_ = std::move(store); }
  bool hasStore() const { return store_ != nullptr; }

  void write(std::vector<Ptr> stack) {
    if (!store_) return;
    if (!worker_) {
      flush(stack);
      return;
    }
    ++generation_;
    latest_ = std::move(stack);
    if (running_) {
      again_ = true;
      return;
    }
    start();
  }
  // Writes `stack` now, on this thread.
  void flush(const std::vector<Ptr>& stack) {
    if (!store_) return;
    ++generation_;
    again_ = false;
    store_->store(textsOf(stack));
  }
  // Waits for the worker (tests, closing).
  void wait() {
    if (worker_) worker_->drain();
  }

 private:
  void start() {
    running_ = true;
    const unsigned long long generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    (void)worker_->run([this, stack = latest_, generation, alive] {
      QStringList texts = textsOf(stack);
      // The destructor joins this worker, so the writer outlives the post; not the delivery.
      QMetaObject::invokeMethod(
          context_,
          [this, texts = std::move(texts), generation, alive] {
            if (const auto a = alive.lock(); a && *a) deliver(texts, generation);
          },
          Qt::QueuedConnection);
    });
  }
  void deliver(const QStringList& texts, unsigned long long generation) {
    running_ = false;
    if (generation == generation_) {
      if (store_) store_->store(texts);
    } else if (again_) {
      again_ = false;
      start();
      return;
    }
    again_ = false;
  }
  QStringList textsOf(const std::vector<Ptr>& stack) const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(stack.size()));
    for (const Ptr& s : stack) out.push_back(textOf_(*s));
    return out;
  }

  QObject* context_;
  std::function<QString(const Snapshot&)> textOf_;
  std::shared_ptr<SnapshotStore> store_;
  std::shared_ptr<bool> alive_;
  std::vector<Ptr> latest_;
  bool running_ = false;
  bool again_ = false;
  unsigned long long generation_ = 0;
  std::optional<base::Strand> worker_;  // last: waited for before the rest goes
};

}  // namespace hz::editing
