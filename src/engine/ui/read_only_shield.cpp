/*
 * Lays a transparent widget over a read-only window that takes the pointer events meant for the
 * pages below. Wheel events are sent on to whatever lies under the pointer, and clicks only to
 * widgets marked as navigation. The mark is a dynamic property, looked up through the ancestors,
 * so marking a tab bar covers its tabs.
 */
#include "engine/ui/read_only_shield.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace hz::engine::ui {

namespace {
const char* const kNavigation = "hzReadOnlyNavigation";
}  // namespace

void markReadOnlyNavigation(QWidget* w) { w->setProperty(kNavigation, true); }

bool isReadOnlyNavigation(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (p->property(kNavigation).toBool()) return true;
  return false;
}

ReadOnlyShield::ReadOnlyShield(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("readOnlyShield"));
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  // Moves without a pressed button arrive here as well, and are absorbed like the others.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // Needed for the shield to receive the drag and drop events that event() swallows.
  setAcceptDrops(true);
}

QWidget* ReadOnlyShield::widgetUnder(const QPoint& pos) const {
  QWidget* window = parentWidget();
  if (!window) return nullptr;
  const QPoint at = mapTo(window, pos);
  // The topmost child under the point that is not the shield (nor above it: the chip).
  const QList<QObject*> children = window->children();
  // Later siblings are stacked higher, so walking backwards meets the topmost child first.
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    auto* child = qobject_cast<QWidget*>(*it);
    if (!child || child == this || !child->isVisible() || !child->geometry().contains(at)) continue;
    // Widgets that let the mouse through, such as a running theme fade, must not hide the page
    // beneath them.
    if (child->testAttribute(Qt::WA_TransparentForMouseEvents) || child->objectName() == QLatin1String("readOnlyChip"))
      continue;
    QWidget* inner = child->childAt(child->mapFrom(window, at));
    return inner ? inner : child;
  }
  return nullptr;
}

bool ReadOnlyShield::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Wheel: {
      // Scrolling reads: the wheel goes to what lies under the pointer.
      auto* wheel = static_cast<QWheelEvent*>(e);
      const QPoint pos = wheel->position().toPoint();
      if (QWidget* target = widgetUnder(pos)) {
        // The position has to be in the target's own coordinates, so it is worked out again from
        // the global one.
        QWheelEvent forwarded(target->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                              wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                              wheel->inverted());
        QCoreApplication::sendEvent(target, &forwarded);
      }
      // Accepted even without a target, so the event does not travel on to the parent.
      e->accept();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      // Navigation takes its clicks; everything else stays untouched.
      auto* mouse = static_cast<QMouseEvent*>(e);
      // Only a press looks under the pointer. The release goes to the widget that took the press,
      // even if the pointer has left it, so a button sees a matching pair; if that widget was
      // deleted meanwhile, the guarded pointer is null and nothing is sent.
      QWidget* target = e->type() == QEvent::MouseButtonPress ? widgetUnder(mouse->position().toPoint()) : pressed_.data();
      if (e->type() == QEvent::MouseButtonPress) pressed_ = target && isReadOnlyNavigation(target) ? target : nullptr;
      if (target && isReadOnlyNavigation(target)) {
        QMouseEvent forwarded(e->type(), target->mapFromGlobal(mouse->globalPosition()), mouse->scenePosition(),
                              mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(target, &forwarded);
      }
      if (e->type() == QEvent::MouseButtonRelease) pressed_ = nullptr;
      e->accept();
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      e->accept();
      return true;
    default:
      return QWidget::event(e);
  }
}

}  // namespace hz::engine::ui

#include "moc_read_only_shield.cpp"
