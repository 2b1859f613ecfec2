#pragma once

#include <QPointer>
#include <QStackedWidget>

namespace hz::engine::ui {

// A stack of pages (push, pop, replace). Popped pages are deleted.
class Navigator : public QStackedWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);

  void push(QWidget* page);
  // Removes the top page; the first page stays. The top page is sent a close event first and
  // stays when it ignores it (unsaved work it asks about). Returns false when nothing was popped.
  bool pop();
  void replace(QWidget* page);
  // Makes `page` the only page.
  void resetTo(QWidget* page);

  QWidget* top() const { return currentWidget(); }
  int depth() const { return count(); }

  // The nearest navigator among `w` and its ancestors; null when there is none.
  static Navigator* holding(QWidget* w);
  // Pops `page` when it is the top page of the navigator that holds it; false otherwise.
  static bool popIfTop(QWidget* page);

 Q_SIGNALS:
  void pagesChanged();
};

}  // namespace hz::engine::ui
