#pragma once

#include <QObject>

namespace hz::base {

// Opens once a number of parallel workers have all ended; a task waits for it with
// nextSignal(latch, &WorkerLatch::opened, [latch] { return latch->isOpen(); }).
class WorkerLatch : public QObject {
  Q_OBJECT
 public:
  explicit WorkerLatch(int workers) : left_(workers) {}
  bool isOpen() const { return left_ <= 0; }
  // The waiter resumes from the event loop, not inside the last worker's frame.
  void workerDone();

 Q_SIGNALS:
  void opened();

 private:
  int left_;
};

}  // namespace hz::base
