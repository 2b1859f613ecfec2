#include "engine/ui/navigator.h"

namespace hz::engine::ui {

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {}

void Navigator::push(QWidget* page) {
  if (!page) return;
  addWidget(page);
  setCurrentWidget(page);
  Q_EMIT pagesChanged();
}

bool Navigator::pop() {
  if (count() <= 1) return false;
  QWidget* old = widget(count() - 1);
  removeWidget(old);
  old->deleteLater();
  setCurrentIndex(count() - 1);
  Q_EMIT pagesChanged();
  return true;
}

void Navigator::replace(QWidget* page) {
  if (!page) return;
  QWidget* old = currentWidget();
  addWidget(page);
  setCurrentWidget(page);
  if (old) {
    removeWidget(old);
    old->deleteLater();
  }
  Q_EMIT pagesChanged();
}

void Navigator::resetTo(QWidget* page) {
  if (!page) return;
  addWidget(page);
  setCurrentWidget(page);
  while (count() > 1) {
    QWidget* old = widget(0);
    removeWidget(old);
    old->deleteLater();
  }
  Q_EMIT pagesChanged();
}

}  // namespace hz::engine::ui
