/*
 * Watches wheel events on a scroll area's viewport and adds up upward movement at the top until it
 * is long enough to start a sync. The sync runs in the object's own scope, and the status label
 * follows its course.
 */
#include "library/ui/pull_to_sync.h"

#include "base/describe_exception.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

namespace hz::library {

PullToSync::PullToSync(QAbstractScrollArea* area, QLabel* status, std::function<base::Task<>()> sync, QObject* parent)
    : QObject(parent), area_(area), status_(status), sync_(std::move(sync)) {
  // Qt delivers a scroll area's wheel events to its viewport, so the filter goes there.
  if (area_) area_->viewport()->installEventFilter(this);
  if (status_) status_->hide();
}

PullToSync::~PullToSync() { scope_.close(); }

void PullToSync::show(const QString& text) {
  if (!status_) return;
  status_->setText(text);
  status_->setVisible(!text.isEmpty());
}

bool PullToSync::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::Wheel || !area_ || watched != area_->viewport()) return QObject::eventFilter(watched, e);
  const auto* wheel = static_cast<QWheelEvent*>(e);
  const int dy = wheel->angleDelta().y();
  const QScrollBar* bar = area_->verticalScrollBar();
  // Only upward movement at the very top counts; anything else starts a new pull.
  if (dy <= 0 || (bar && bar->value() > bar->minimum())) {
    pulled_ = 0;
    return QObject::eventFilter(watched, e);
  }
  // A usual wheel notch is 120, so three in a row reach 360 and start a sync; the count then
  // begins again from 0.
  pulled_ += dy;
  if (pulled_ >= kPullDistance) {
    pulled_ = 0;
    scope_.spawn(run());
  }
  return QObject::eventFilter(watched, e);
}

base::Task<> PullToSync::run() {
  if (running_ || !sync_) co_return;
  QPointer<PullToSync> self(this);
  running_ = true;
  show(QStringLiteral("正在同步云端笔记…"));
  std::exception_ptr failure;
  try {
    co_await sync_();
  } catch (...) {
    failure = std::current_exception();
  }
  // The object may be destroyed during the wait, so no member is touched before this check.
  if (!self) co_return;
  running_ = false;
  // Done: the line goes; a failure stays on it until the next pull.
  show(failure ? QStringLiteral("云端同步失败：") + base::describeException(failure) : QString());
  Q_EMIT finished(!failure);
}

}  // namespace hz::library
