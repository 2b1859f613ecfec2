#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace hz::scene {

// Small vector symbols of the canvas and its menus, drawn into a square box.
enum class CanvasIcon {
  minus, plus, playCircle, checkBox, checkBoxBlank, link, zoomIn, photoSize, swap, trash, brokenImage,
  cloudOff, eyeOff, touch, rotate, restore, close, centerFocus, palette, undo, sweep, magicWand, cleaning,
  lightbulb, layers, warning, check, arrowDown
};

void paintCanvasIcon(QPainter& p, CanvasIcon icon, const QRectF& box, const QColor& color);

}  // namespace hz::scene
