#pragma once

#include "kit/core/kit_style.h"

#include <QWidget>

class QPainter;

namespace hz::kit {

// A widget that draws itself: its paint() is handed an antialiased painter on the widget and
// the window's style, so a painted frame, card or badge writes only what it draws.
class PaintedWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  virtual void paint(QPainter& p, const KitStyle& style) = 0;
  void paintEvent(QPaintEvent* event) final;
};

}  // namespace hz::kit
