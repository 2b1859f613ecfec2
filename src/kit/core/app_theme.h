#pragma once

#include "kit/core/material_scheme.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace hz::kit {

class ThemeColorSource;

// The application theme of one brightness: the tonal-spot scheme of the seed, with the
// dark theme's surface taken from the card colour and white text on it.
struct AppTheme {
  bool dark = false;
  QColor seed;
  QColor primary, onPrimary, surface, onSurface, onSurfaceVariant, outline, outlineVariant;
  QColor surfaceContainerHighest, inverseSurface, onInverseSurface, error;
  QColor pageBackground;      // the scaffold colour behind pages
  QColor snackBarBackground;  // 0xFF0F172A light, 0xFF1E293B dark

  // Window colours for widgets: Window = page background, Base = surface, Text/WindowText
  // = on-surface, PlaceholderText = on-surface-variant, Mid = outline variant, Dark =
  // outline, Highlight = primary.
  QPalette palette() const;
};

AppTheme buildAppTheme(const QColor& seed, bool dark);

// The seeds of the two themes: the theme colour while following it, else the fixed
// 0xFF4C758F (light) and 0xFF6B92AB (dark).
QColor themeSeed(const ThemeColorSource* source, bool dark);

// The application font: "PingFang SC" with "Heiti SC", "Microsoft YaHei", "sans-serif".
QFont appFont();

}  // namespace hz::kit
