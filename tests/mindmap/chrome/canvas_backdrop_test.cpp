// The map's canvas colour after the theme switched: what is left out, and the boundaries.
#include "mindmap/chrome/canvas_backdrop.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;

namespace {

TEST(CanvasBackdrop, LuminanceRunsFromBlackToWhite) {
  EXPECT_DOUBLE_EQ(canvasColorLuminance(0xFF000000), 0.0);
  EXPECT_NEAR(canvasColorLuminance(0xFFFFFFFF), 1.0, 1e-9);
  // Green weighs most, blue least; alpha does not count.
  EXPECT_GT(canvasColorLuminance(0xFF00FF00), canvasColorLuminance(0xFFFF0000));
  EXPECT_GT(canvasColorLuminance(0xFFFF0000), canvasColorLuminance(0xFF0000FF));
  EXPECT_DOUBLE_EQ(canvasColorLuminance(0x40808080), canvasColorLuminance(0xFF808080));
}

TEST(CanvasBackdrop, ColoursThatNoLongerSuitTheNewThemeAreLeftOut) {
  struct Case {
    const char* name;
    std::optional<Argb> color;
    bool dark;  // the theme switched to
    bool hidden;
  };
  const Case cases[] = {
      {"no colour", std::nullopt, true, false},
      // Greys around the boundaries: 187 is just under 0.5, 188 just over; 169 just under
      // 0.4, 170 just over.
      {"grey 187 to dark", 0xFFBBBBBB, true, false},
      {"grey 188 to dark", 0xFFBCBCBC, true, true},
      {"grey 170 to light", 0xFFAAAAAA, false, false},
      {"grey 169 to light", 0xFFA9A9A9, false, true},
      // The canvas colour tiles.
      {"纯净白 to dark", 0xFFFFFFFF, true, true},
      {"极简灰 to dark", 0xFFF1F5F9, true, true},
      {"护眼绿 to dark", 0xFFE8F5E9, true, true},
      {"米麦黄 to dark", 0xFFFEF9E7, true, true},
      {"柔粉色 to dark", 0xFFFDF2F4, true, true},
      {"玄武岩 to dark", 0xFF1E293B, true, false},
      {"极客黑 to dark", 0xFF121212, true, false},
      {"纯净白 to light", 0xFFFFFFFF, false, false},
      {"柔粉色 to light", 0xFFFDF2F4, false, false},
      {"玄武岩 to light", 0xFF1E293B, false, true},
      {"极客黑 to light", 0xFF121212, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Argb> hidden = canvasColorHiddenAfterSwitch(c.color, c.dark);
    EXPECT_EQ(hidden.has_value(), c.hidden);
    if (c.hidden) {
      EXPECT_EQ(hidden, c.color);
    }
    if (c.color) {
      EXPECT_EQ(canvasColorSuitsTheme(*c.color, c.dark), !c.hidden);
    }
  }
  EXPECT_LT(canvasColorLuminance(0xFFBBBBBB), 0.5);
  EXPECT_GE(canvasColorLuminance(0xFFBCBCBC), 0.5);
  EXPECT_GT(canvasColorLuminance(0xFFAAAAAA), 0.4);
  EXPECT_LE(canvasColorLuminance(0xFFA9A9A9), 0.4);
}

}  // namespace
