#pragma once

#include "ink/core/ink_controller.h"

namespace hz::ink {

// A surface that takes ink (a map's canvas, later a page): its tools and strokes, the looks
// the ink controls follow, and the two actions on all of its strokes.
class InkSurface {
 public:
  virtual InkController& ink() = 0;
  virtual bool inkDarkTheme() const = 0;
  // The accent of the controls: the surface's theme colour.
  virtual Argb inkAccent() const = 0;
  virtual void undoLastStroke() = 0;
  // Asks first.
  virtual void clearAllStrokes() = 0;

 protected:
  ~InkSurface() = default;
};

}  // namespace hz::ink
