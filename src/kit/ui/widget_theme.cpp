/*
 * Answers a widget's questions about theme, window and font; the host and glass lookups climb from
 * the widget through its parents and stop at the first one that decides.
 */
#include "kit/ui/widget_theme.h"

#include "kit/core/kit_style.h"
#include "kit/core/theme_color_source.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace hz::kit {

bool isDark(const QWidget* w) { return themeIsDark(w); }

AppColors colorsFor(const QWidget* w) { return AppColors(findThemeColorSource(w)); }

QWidget* overlayHost(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget()) {
    if (isOverlayHost(p)) return p;
  }
  return w ? w->window() : nullptr;
}

bool glassEnabled(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    const QVariant v = p->property("hzGlassEnabled");
    if (v.isValid()) return v.toBool();
  }
  return false;
}

bool shouldUseDesktopLayout(const QWidget* w) { return w && w->window()->width() > 800; }

QColor pageBackground(const QWidget* w) { return w->palette().color(QPalette::Base); }

QFont kitFont(double pixelSize, int weight) {
  QFont f;
  f.setFamilies(kitFontFamilies());
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  // Pixel sizes are whole numbers in Qt, so a fractional size is set in points instead, which
  // replaces the rounded value: 13.5 px first becomes 14, then 13.5 * 0.75 = 10.125 pt.
  if (std::abs(pixelSize - std::round(pixelSize)) > 0.01) f.setPointSizeF(pixelSize * 0.75);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

}  // namespace hz::kit
