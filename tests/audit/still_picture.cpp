#include "still_picture.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>

namespace hz::audit {

namespace {

bool endless(const QAbstractAnimation* a) {
  return a->state() == QAbstractAnimation::Running && (a->loopCount() < 0 || a->duration() < 0);
}

// The widget an animation moves: its property's target, else the widget it belongs to.
QWidget* movedBy(QAbstractAnimation* a) {
  if (auto* p = qobject_cast<QPropertyAnimation*>(a))
    if (auto* target = qobject_cast<QWidget*>(p->targetObject())) return target;
  for (QObject* o = a->parent(); o; o = o->parent())
    if (auto* w = qobject_cast<QWidget*>(o)) return w;
  return nullptr;
}

}  // namespace

StillPicture::StillPicture(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
StillPicture::~StillPicture() { qApp->removeEventFilter(this); }

bool StillPicture::eventFilter(QObject* watched, QEvent* event) {
  // A widget's own timer (a spinner's frame tick); a QTimer's timeout goes to the QTimer.
  if (event->type() == QEvent::Timer && watched->isWidgetType() && window_) {
    auto* w = static_cast<QWidget*>(watched);
    if (w != window_ && window_->isAncestorOf(w)) ++ticks_[w];
  }
  return false;
}

std::vector<QWidget*> StillPicture::busyIndicators() const {
  std::vector<QWidget*> out;
  if (!window_) return out;
  QSet<QWidget*> seen;
  const auto add = [&](QWidget* w) {
    if (w && w != window_.data() && w->isVisible() && window_->isAncestorOf(w) && !seen.contains(w)) {
      seen.insert(w);
      out.push_back(w);
    }
  };
  for (QProgressBar* bar : window_->findChildren<QProgressBar*>())
    if (bar->minimum() == bar->maximum()) add(bar);
  for (QAbstractAnimation* a : window_->findChildren<QAbstractAnimation*>())
    if (endless(a)) add(movedBy(a));
  if (!ticks_.isEmpty())
    // Looked up among the window's widgets: a widget that ticked may have gone since.
    for (QWidget* w : window_->findChildren<QWidget*>())
      if (ticks_.value(w) > 1) add(w);
  return out;
}

QImage StillPicture::take() {
  if (!window_) return {};
  QImage shot = window_->grab().toImage();
  QPainter p(&shot);
  for (QWidget* busy : busyIndicators())
    p.fillRect(QRectF(QPointF(busy->mapTo(window_.data(), QPoint(0, 0))), QSizeF(busy->size())), Qt::magenta);
  return shot;
}

}  // namespace hz::audit
