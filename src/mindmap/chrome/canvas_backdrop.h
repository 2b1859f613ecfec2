#pragma once

// The map's own canvas colour against the window's light or dark theme: a colour that no
// longer suits the theme after it switched is not shown, and it is kept in the map.
#include "mindmap/model/mind_map_document.h"

#include <optional>

namespace hz::mindmap {

// The relative luminance of a colour, 0 for black to 1 for white (alpha is ignored).
double canvasColorLuminance(Argb color);
// Whether a canvas colour suits a theme that turned dark (luminance below 0.5) or light
// (luminance above 0.4).
bool canvasColorSuitsTheme(Argb color, bool dark);

// Which canvas colour the canvas leaves out after the theme switched to `dark`: the map's
// colour when it does not suit the new theme, else none.
std::optional<Argb> canvasColorHiddenAfterSwitch(const std::optional<Argb>& mapColor, bool dark);

}  // namespace hz::mindmap
