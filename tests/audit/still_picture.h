#pragma once

// Pictures of a window taken to tell when it holds still. A busy indicator (an indeterminate
// progress bar, a spinner ticking on its own timer, a widget an endless animation moves) moves
// for as long as the work it stands for, so its place is painted over in every picture: a
// dialog with a running indicator is still as soon as everything else is.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <vector>

namespace hz::audit {

class StillPicture : public QObject {
 public:
  explicit StillPicture(QWidget* window);
  ~StillPicture() override;

  // The window as rendered now, its busy indicators painted over.
  QImage take();
  // The visible busy indicators of the window now.
  std::vector<QWidget*> busyIndicators() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  // Widgets of the window that received their own timer's tick more than once.
  QHash<QWidget*, int> ticks_;
};

}  // namespace hz::audit
