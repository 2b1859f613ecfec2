#pragma once

#include "kit/core/app_colors.h"
#include "kit/ui/widget_style.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

class QAbstractScrollArea;
class QPainter;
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

// A blurred box shadow behind a rounded rectangle.
void paintBoxShadow(QPainter& p, const QRectF& rect, double radius, const QColor& color, QPointF offset, double blur);
QPainterPath roundedPath(const QRectF& rect, double radius);

// The card of a dialog that draws its own panel: the theme's card colour over the whole
// widget, rounded, with the card border in the dark theme.
void paintDialogCard(QPainter& p, const QWidget* w, double radius);

// The frosted backdrop under a glass surface: the window content behind `self` (captured
// when its overlay opened), blurred with about `sigma`. Draws nothing outside an overlay.
void paintGlassBackdrop(QPainter& p, const QWidget* self, const QPainterPath& clip, double sigma);

// Gives a scroll area the kit's thin scroll bar: a rounded thumb on a clear track.
void useThinScrollBars(QAbstractScrollArea* area);

// Icons of the kit, drawn as vector shapes.
enum class KitIcon {
  Info, CheckCircle, Error, Warning, Check, ArrowForward, ExpandMore, School,
  CheckBox, CheckBoxBlank, Close, Search, Visibility, VisibilityOff, Star, Folder, Settings,
  AlignLeft, AlignCenter, AlignRight, AlignJustify, Copy, PaintBucket, Card
};
void paintKitIcon(QPainter& p, KitIcon icon, const QRectF& box, const QColor& color);
// The icon's shapes straight onto `p`, on a 24-unit grid; the painter's state is kept.
void paintKitIconShapes(QPainter& p, KitIcon icon, const QColor& color);
QPixmap kitIconPixmap(KitIcon icon, int size, const QColor& color, qreal dpr = 1.0);

}  // namespace hz::kit
