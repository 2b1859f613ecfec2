/*
 * Weighs a canvas colour's luminance against the dark or light theme: the hiding check rests on
 * the suiting check, which rests on the luminance.
 */
#include "mindmap/chrome/canvas_backdrop.h"

#include "kit/core/hct.h"

namespace hz::mindmap {

double canvasColorLuminance(Argb color) {
  using kit::color_math::linearized;
  const double y = 0.2126 * linearized(static_cast<int>((color >> 16) & 255)) +
                   0.7152 * linearized(static_cast<int>((color >> 8) & 255)) +
                   0.0722 * linearized(static_cast<int>(color & 255));
  return y / 100.0;
}

bool canvasColorSuitsTheme(Argb color, bool dark) {
  // The ranges overlap: a colour of luminance 0.45 passes both tests and stays shown either way.
  const double l = canvasColorLuminance(color);
  return dark ? l < 0.5 : l > 0.4;
}

std::optional<Argb> canvasColorHiddenAfterSwitch(const std::optional<Argb>& mapColor, bool dark) {
  if (!mapColor || canvasColorSuitsTheme(*mapColor, dark)) return std::nullopt;
  return mapColor;
}

}  // namespace hz::mindmap
