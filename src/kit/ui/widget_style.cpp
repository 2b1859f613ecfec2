#include "kit/ui/widget_style.h"

#include "kit/ui/kit_paint.h"

#include <QPalette>
#include <QWidget>

namespace hz::kit {

KitStyle styleFor(const QWidget* w) { return buildKitStyle(colorsFor(w).primary(), isDark(w)); }

QFont kitFont(const FontSpec& spec) { return kitFont(spec.pixelSize, spec.weight); }

void setTextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  w->setPalette(pal);
}

}  // namespace hz::kit
