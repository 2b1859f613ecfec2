#pragma once

// The ink layer's names as the canvas and its editor use them.
#include "ink/core/drawing_stroke.h"
#include "ink/core/ink_controller.h"
#include "ink/ui/ink_surface.h"

namespace hz::mindmap {

using ink::DrawingStroke;
using ink::DrawingTool;
using ink::InkController;
using ink::InkSurface;
using ink::isPointInPolygon;
using ink::readStrokes;
using ink::StrokeList;
using ink::StrokePaint;
using ink::strokePaint;
using ink::StrokeRead;
using ink::writeStrokes;

}  // namespace hz::mindmap
