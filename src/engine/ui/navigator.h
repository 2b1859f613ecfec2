#pragma once

#include <QPointer>
#include <QStackedWidget>

#include <memory>

namespace hz::engine::ui {

// A stack of pages (push, pop, replace). Popped pages are deleted.
class Navigator : public QStackedWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);

  void push(QWidget* page);
  // The navigator's stack takes over an owned page; a null page is not pushed.
  void push(std::unique_ptr<QWidget> page) { push(page.release()); }
  // Removes the top page; the first page stays. The top page is sent a close event first and
  // stays when it ignores it (unsaved work it asks about). Returns false when nothing was popped.
  bool pop();
  void replace(QWidget* page);
  void replace(std::unique_ptr<QWidget> page) { replace(page.release()); }
  // Makes `page` the only page.
  void resetTo(QWidget* page);
  void resetTo(std::unique_ptr<QWidget> page) { resetTo(page.release()); }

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
