/*
 * Counts workers down and queues one signal when none remain.
 */
#include "base/worker_latch.h"

namespace hz::base {

void WorkerLatch::workerDone() {
  if (--left_ == 0) QMetaObject::invokeMethod(this, [this] { Q_EMIT opened(); }, Qt::QueuedConnection);
}

}  // namespace hz::base
