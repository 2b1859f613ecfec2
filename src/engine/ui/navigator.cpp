#include "engine/ui/navigator.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace hz::engine::ui {

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {}

Navigator* Navigator::holding(QWidget* w) {
  for (QWidget* x = w; x; x = x->parentWidget())
    if (auto* nav = qobject_cast<Navigator*>(x)) return nav;
  return nullptr;
}

bool Navigator::popIfTop(QWidget* page) {
  Navigator* nav = page ? holding(page->parentWidget()) : nullptr;
  return nav && nav->top() == page && nav->pop();
}

void Navigator::push(QWidget* page) {
  if (!page) return;
  addWidget(page);
  setCurrentWidget(page);
  Q_EMIT pagesChanged();
}

bool Navigator::pop() {
  if (count() <= 1) return false;
  QWidget* old = widget(count() - 1);
  // A page holding unsaved work may keep itself: it asks the user and closes itself after.
  QCloseEvent request;
  QCoreApplication::sendEvent(old, &request);
  if (!request.isAccepted()) return false;
  removeWidget(old);
  old->deleteLater();
  setCurrentIndex(count() - 1);
  Q_EMIT pagesChanged();
  return true;
}

void Navigator::replace(QWidget* page) {
  if (!page) return;
  QWidget* old = currentWidget();
  // The new page takes the old one's place, so it never sees the old page below it.
  if (old) insertWidget(indexOf(old), page);
  else addWidget(page);
  setCurrentWidget(page);
  if (old) {
    removeWidget(old);
    old->deleteLater();
  }
  Q_EMIT pagesChanged();
}

void Navigator::resetTo(QWidget* page) {
  if (!page) return;
  insertWidget(0, page);
  setCurrentWidget(page);
  while (count() > 1) {
    QWidget* old = widget(1);
    removeWidget(old);
    old->deleteLater();
  }
  Q_EMIT pagesChanged();
}

}  // namespace hz::engine::ui

#include "moc_navigator.cpp"
