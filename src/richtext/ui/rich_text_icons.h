#pragma once

// Icons of the rich-text area's dialogs and pages, drawn as vector shapes.
#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace hz::richtext {

enum class RichIcon { Formula, Sweep, PaintBucket, Plus, Minus, Card, Grid, Sparkle, ArrowBack, Check, Close, Error };

void paintRichIcon(QPainter& p, RichIcon icon, const QRectF& box, const QColor& color);

}  // namespace hz::richtext
