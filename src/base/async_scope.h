#pragma once

// moc cannot parse <coroutine>; nothing here is a meta-object.
#ifndef Q_MOC_RUN

#include "base/task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <list>
#include <memory>

namespace hz::base {

namespace detail {

// What the tasks of one scope share; it outlives the scope while a chain is still on the
// stack when the scope closes.
struct ScopeState {
  // The context of every connection that resumes a task of this scope: deleting it on
  // close cuts every pending wake-up at once.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  bool open = true;
  std::function<void(std::exception_ptr)> onError;
  std::list<RootRecord> roots;
  // Guard connections per root, dropped with the root.
  std::list<std::pair<RootRecord*, QMetaObject::Connection>> guards;

  void removeRoot(RootRecord* root);
  // Destroys a suspended chain, or marks a running one to end at its next suspension.
  void cancel(RootRecord* root);
};

}  // namespace detail

// Owns the asynchronous work of one owner (an engine, a page): every task spawned into it
// and everything those tasks await. Closing the scope (or destroying it) destroys the
// chains that wait, so nothing resumes against a destroyed owner.
class AsyncScope {
 public:
  using ErrorHandler = std::function<void(std::exception_ptr)>;
  // Writes a failed task's error to the debug log, after `tag` (such as "[StudioPane] ").
  static ErrorHandler loggingAs(QString tag);

  explicit AsyncScope(ErrorHandler onError = {});
  ~AsyncScope();
  AsyncScope(const AsyncScope&) = delete;
  AsyncScope& operator=(const AsyncScope&) = delete;

  // Runs `task` at once up to its first wait. When `guard` is given, the chain also ends
  // when that object is destroyed. What escapes the task goes to the error handler.
  // On a closed scope the task never runs.
  void spawn(Task<> task, QObject* guard = nullptr);

  // Ends every pending chain; later spawns are dropped.
  void close();
  bool isOpen() const { return state_->open; }

  // Chains that have started and not ended yet.
  int pendingCount() const;

 private:
  std::shared_ptr<detail::ScopeState> state_;
};

}  // namespace hz::base

#endif  // Q_MOC_RUN
