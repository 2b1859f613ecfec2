#include "kit/ui/refresh_when_shown.h"

#include <QEvent>
#include <QTimer>

namespace hz::kit {

RefreshWhenShown::RefreshWhenShown(QWidget* page, std::function<void()> refresh)
    : QObject(page), page_(page), refresh_(std::move(refresh)) {
  page->installEventFilter(this);
}

void RefreshWhenShown::changed() {
  if (!page_) return;
  if (page_->isVisible()) {
    refreshSoon();
  } else {
    stale_ = true;
  }
}

void RefreshWhenShown::refreshSoon() {
  if (queued_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this] {
    queued_ = false;
    stale_ = false;
    if (page_ && refresh_) refresh_();
  });
}

bool RefreshWhenShown::eventFilter(QObject* watched, QEvent* e) {
  if (watched == page_ && e->type() == QEvent::Show && stale_) refreshSoon();
  return QObject::eventFilter(watched, e);
}

}  // namespace hz::kit
