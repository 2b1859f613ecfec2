/*
 * Keeps a QThread running from the first adopt until stop, which quits its event loop and joins
 * it.
 */
#include "base/object_thread.h"

#include <QObject>
#include <QThread>

#include <algorithm>

namespace hz::base {

ObjectThread::ObjectThread(QString name) : name_(std::move(name)), thread_(std::make_unique<QThread>()) {
  thread_->setObjectName(name_);
}

ObjectThread::~ObjectThread() { stop(); }

void ObjectThread::stop() {
  if (!thread_->isRunning()) return;
  thread_->quit();
  thread_->wait();
}

void ObjectThread::adopt(QObject* object) {
  object->moveToThread(thread_.get());
  // Qt carries out deferred deletions as a thread finishes, so the object dies there before wait
  // returns.
  QObject::connect(thread_.get(), &QThread::finished, object, &QObject::deleteLater);
  if (!thread_->isRunning()) thread_->start();
}

int idealThreadCount() { return std::max(1, QThread::idealThreadCount()); }

}  // namespace hz::base
