#pragma once

#include "kit/core/argb.h"

namespace hz::kit {

// Perceptual colour in hue (CAM16, degrees), chroma (CAM16) and tone (L*, 0..100), as the
// Material colour system defines it, always backed by an sRGB colour it can display.
class Hct {
 public:
  // The displayable colour closest to the asked hue, chroma and tone.
  static Hct from(double hue, double chroma, double tone);
  static Hct fromArgb(Argb argb);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  Argb toArgb() const { return argb_; }

 private:
  explicit Hct(Argb argb);
  Argb argb_ = 0;
  double hue_ = 0;
  double chroma_ = 0;
  double tone_ = 0;
};

namespace color_math {
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(Argb argb);
double linearized(int component);
// The displayable colour of the given hue, chroma and tone (see Hct::from).
Argb solveToArgb(double hueDegrees, double chroma, double lstar);
// Contrast ratio of two tones (WCAG, from their relative luminance).
double ratioOfTones(double toneA, double toneB);
// A tone lighter / darker than `tone` with at least `ratio` contrast, or -1 when none exists.
double lighterTone(double tone, double ratio);
double darkerTone(double tone, double ratio);
}  // namespace color_math

}  // namespace hz::kit
