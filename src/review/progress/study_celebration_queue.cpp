/*
 * Hands queued study events to a presenter one by one: enqueue() and resume() both spawn pump(),
 * and showing_ makes a second pump return at once while the first still awaits an overlay.
 */
#include "review/progress/study_celebration_queue.h"

namespace hz::review {

StudyCelebrationQueue::StudyCelebrationQueue(QObject* parent) : QObject(parent) {}

void StudyCelebrationQueue::setPresenter(Presenter presenter, std::function<QObject*()> host) {
  presenter_ = std::move(presenter);
  host_ = std::move(host);
}

void StudyCelebrationQueue::enqueue(const StudyEvents& events) {
  queue_.insert(queue_.end(), events.begin(), events.end());
  work_.spawn(pump());
}

void StudyCelebrationQueue::resume() { work_.spawn(pump()); }

base::Task<> StudyCelebrationQueue::pump() {
  if (showing_ || queue_.empty() || !canShow()) co_return;
  showing_ = true;
  try {
    while (!queue_.empty() && canShow()) {
      StudyEvent event = queue_.front();
      queue_.pop_front();
      base::Task<> shown = presenter_(std::move(event));
      co_await std::move(shown);
    }
  } catch (...) {
    // The flag falls on failure too; left true, later pumps would return at once.
    showing_ = false;
    throw;
  }
  showing_ = false;
}

}  // namespace hz::review

#include "moc_study_celebration_queue.cpp"
