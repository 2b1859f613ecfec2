#include "kit/ui/painted_widget.h"

#include "kit/ui/widget_style.h"

#include <QPainter>

namespace hz::kit {

void PaintedWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, styleFor(this));
}

}  // namespace hz::kit
