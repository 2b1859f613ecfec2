#pragma once

#include <QString>

#include <memory>

class QObject;
class QThread;

namespace hz::base {

// A thread of its own for one long-lived object that must stay on one thread (a script
// engine): the object lives there from `adopt` on and is deleted there when the thread ends,
// which the destructor waits for.
class ObjectThread {
 public:
  explicit ObjectThread(QString name);
  ~ObjectThread();
  ObjectThread(const ObjectThread&) = delete;
  ObjectThread& operator=(const ObjectThread&) = delete;

  // Moves `object` (without a parent) to the thread and starts the thread if it has not run.
  void adopt(QObject* object);
  // Ends the thread (its object deleted there) and waits for it; the destructor does the same.
  void stop();

 private:
  QString name_;
  std::unique_ptr<QThread> thread_;
};

// The number of threads the machine runs at once (at least 1).
int idealThreadCount();

}  // namespace hz::base
