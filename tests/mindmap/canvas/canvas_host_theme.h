#pragma once

// The theme of a window that hosts the canvas, set the way the application's root sets it:
// the canvas paints the map in it and the window's kit widgets (toasts, dialogs) follow it.

#include "kit/core/theme_color_source.h"
#include "mindmap/canvas/mind_map_canvas.h"

#include <QWidget>

namespace hz::mindmap::samples {

inline constexpr Argb kHostThemeColor = 0xFF4C758F;

inline void applyHostTheme(QWidget& window, MindMapCanvas& canvas, bool dark) {
  kit::setThemeIsDark(&window, dark);
  canvas.setTheme(dark, kHostThemeColor);
}

}  // namespace hz::mindmap::samples
