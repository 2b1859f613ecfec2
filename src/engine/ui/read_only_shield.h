#pragma once

#include <QPointer>
#include <QWidget>

namespace hz::engine::ui {

// Lies over a read-only window's pages and overlays and absorbs the pointer events that would
// change something. Reading stays possible: the wheel scrolls what lies under the pointer, and
// clicks reach the widgets marked as navigation (`markReadOnlyNavigation`), so the user can go
// from tab to tab.
class ReadOnlyShield : public QWidget {
  Q_OBJECT
 public:
  explicit ReadOnlyShield(QWidget* parent);

 protected:
  bool event(QEvent* e) override;

 private:
  // The widget of the window under `pos` (in the shield's coordinates), the shield aside.
  QWidget* widgetUnder(const QPoint& pos) const;
  QPointer<QWidget> pressed_;  // the navigation widget a forwarded press went to
};

// Marks `w` (and what it holds) as navigation that a read-only window lets clicks reach.
void markReadOnlyNavigation(QWidget* w);
bool isReadOnlyNavigation(const QWidget* w);

}  // namespace hz::engine::ui
