/*
 * Waits by turning the event loop between checks of a condition, with one last check at the
 * deadline, and reads HOME from the environment.
 */
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

namespace hz::test {

QString testHome() { return qEnvironmentVariable("HOME"); }

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

}  // namespace hz::test
