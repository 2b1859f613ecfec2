#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "review/progress/study_events.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

namespace hz::review {

// The study events waiting to be celebrated, shown strictly one after another: the next
// overlay opens only once the one before has been closed.
class StudyCelebrationQueue : public QObject {
  Q_OBJECT
 public:
  // Shows one event and completes when its overlay has been closed.
  using Presenter = std::function<base::Task<>(StudyEvent)>;

  explicit StudyCelebrationQueue(QObject* parent = nullptr);

  // Where overlays are shown; `host` answers the live window (none: not yet, or gone).
  void setPresenter(Presenter presenter, std::function<QObject*()> host);
  // Appends the events and works the queue off without waiting.
  void enqueue(const StudyEvents& events);
  // Works off what waited for a host that has come since, or for the student to stop typing.
  void resume();
  // While `held` answers true (the student is typing) nothing new is shown: an overlay would
  // take the keys typed next. The events wait; resume() shows them once it answers false.
  void setHold(std::function<bool()> held) { held_ = std::move(held); }
  // Drops what waits; an overlay already open stays.
  void clear() { queue_.clear(); }

  const std::deque<StudyEvent>& pending() const { return queue_; }
  bool isShowing() const { return showing_; }

 private:
  base::Task<> pump();
  bool canShow() const { return presenter_ && host_ && host_() && !(held_ && held_()); }

  std::deque<StudyEvent> queue_;
  bool showing_ = false;
  Presenter presenter_;
  std::function<QObject*()> host_;
  std::function<bool()> held_;
  base::AsyncScope work_;  // last
};

}  // namespace hz::review
