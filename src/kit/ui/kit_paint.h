#pragma once

#include "kit/ui/widget_style.h"
#include "kit/ui/widget_theme.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

class QAbstractScrollArea;
class QPainter;
class QWidget;

namespace hz::kit {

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
