#pragma once

// The theme and the window as a widget finds them around itself: the lowest layer of the
// kit's widget side, so styles and painters above it can both ask.
#include "kit/core/app_colors.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace hz::kit {

// The theme as a widget sees it: dark flag and the colours of its window's theme colour.
bool isDark(const QWidget* w);
AppColors colorsFor(const QWidget* w);

// Where a window's toasts and dialogs live: the marked application root around `w`, else
// its top-level window.
QWidget* overlayHost(QWidget* w);
// The glass flag of the window around `w` (false without a root that decided it).
bool glassEnabled(const QWidget* w);
// Wider than 800 logical pixels: the desktop layout.
bool shouldUseDesktopLayout(const QWidget* w);
// The `surface` colour of the theme active around `w`.
QColor pageBackground(const QWidget* w);

// The application font at a pixel size and weight (400 regular, 500 medium, 600, 700 bold).
QFont kitFont(double pixelSize, int weight = 400);

}  // namespace hz::kit
