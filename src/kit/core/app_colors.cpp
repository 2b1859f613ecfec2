/*
 * Computes theme colours from one primary colour, read from the source or from a default when
 * there is none. Surface colours blend a fixed base with a small share of the given colour through
 * lerp(), except the page background, which comes from a MaterialScheme, and the light card, which
 * is plain white. The page gradient shades that background, and the hero gradient pairs the
 * primary with a colour shifted in HSL. The static functions need no source, so a theme can be
 * built from a bare seed.
 */
#include "kit/core/app_colors.h"

#include "kit/core/material_scheme.h"
#include "kit/core/theme_color_source.h"

#include <algorithm>
#include <cmath>

namespace hz::kit {

namespace {
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kBlack = QColor::fromRgba(0xFF000000);
}  // namespace

QColor AppColors::primary() const {
  return source_ ? source_->themeColor() : QColor::fromRgba(ThemeColorSource::kDefaultThemeColor);
}

QColor AppColors::primaryAlpha(double alpha) const {
  QColor c = primary();
  c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return c;
}

// Alpha is mixed like the other channels, so a translucent input gives a translucent result.
// Rounding to 8 bits comes last: 226 mixed towards 0 at t = 0.16 gives 189.84, stored as 190.
QColor AppColors::lerp(const QColor& a, const QColor& b, double t) {
  auto mix = [t](double x, double y) { return std::clamp(x + (y - x) * t, 0.0, 1.0); };
  auto channel = [](double f) { return static_cast<int>(std::lround(f * 255.0)); };
  return QColor(channel(mix(a.redF(), b.redF())), channel(mix(a.greenF(), b.greenF())),
                channel(mix(a.blueF(), b.blueF())), channel(mix(a.alphaF(), b.alphaF())));
}

QColor AppColors::borderColorByColor(const QColor& c, bool isDark) {
  return isDark ? lerp(QColor::fromRgba(0xFF282C38), c, 0.2) : lerp(QColor::fromRgba(0xFFE2E8F0), c, 0.16);
}

QColor AppColors::cardBackgroundByColor(const QColor& c, bool isDark) {
  return isDark ? lerp(QColor::fromRgba(0xFF141720), c, 0.14) : kWhite;
}

QColor AppColors::subtleBackgroundByColor(const QColor& c, bool isDark) {
  return isDark ? lerp(QColor::fromRgba(0xFF1C1F28), c, 0.15) : lerp(QColor::fromRgba(0xFFF3F5F8), c, 0.1);
}

QColor AppColors::pageBackgroundByColor(const QColor& c, bool isDark) {
  return MaterialScheme(c, isDark).color(SchemeRole::Surface);
}

std::pair<QColor, QColor> AppColors::lightBackgroundGradient() const {
  const QColor s = pageBackgroundByColor(primary(), false);
  return {s, lerp(s, primary(), 0.04)};
}

// The dark page deepens towards black at the bottom, where the light one leans towards the
// primary.
std::pair<QColor, QColor> AppColors::darkBackgroundGradient() const {
  const QColor s = pageBackgroundByColor(primary(), true);
  return {s, lerp(s, kBlack, 0.08)};
}

std::pair<QColor, QColor> AppColors::backgroundGradient(bool isDark) const {
  return isDark ? darkBackgroundGradient() : lightBackgroundGradient();
}

QColor AppColors::heroSecondColor(const QColor& p) {
  // HSL from the colour's fractions, at full precision.
  const double rf = p.redF(), gf = p.greenF(), bf = p.blueF();
  const double mx = std::max({rf, gf, bf});
  const double mn = std::min({rf, gf, bf});
  const double l = (mx + mn) / 2;
  const double d = mx - mn;
  // Greys have d = 0 and take saturation 0, which also avoids 0 / 0 for black and white. Their hue
  // then has no effect and only the lightness changes.
  const double s = d == 0 ? 0.0 : d / (1 - std::abs(2 * l - 1));
  double hue = 0;
  if (d != 0) {
    // Adding 6 before the modulo keeps reds that lean to blue positive: (gf - bf) / d = -1 becomes
    // 5, a hue of 300°.
    if (mx == rf) hue = 60 * std::fmod((gf - bf) / d + 6.0, 6.0);
    else if (mx == gf) hue = 60 * ((bf - rf) / d + 2);
    else hue = 60 * ((rf - gf) / d + 4);
  }
  // Wraps past the full circle, 350° becoming 8°, so hp below stays under 6 and picks one of the
  // six sectors.
  const double hue2 = std::fmod(hue + 18.0, 360.0);
  const double s2 = std::clamp(s * 0.92, 0.0, 1.0);
  const double l2 = std::clamp(l * 1.06, 0.0, 1.0);
  // Converting back by hand keeps full precision (QColor's HSL storage is 16-bit).
  const double c = (1 - std::abs(2 * l2 - 1)) * s2;
  const double hp = hue2 / 60.0;
  const double x = c * (1 - std::abs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1) { r = c; g = x; }
  else if (hp < 2) { r = x; g = c; }
  else if (hp < 3) { g = c; b = x; }
  else if (hp < 4) { g = x; b = c; }
  else if (hp < 5) { r = x; b = c; }
  else { r = c; b = x; }
  // Shifts the channels to the wanted lightness. Pure red ends with c = 0.865, x = 0.259 and m =
  // 0.098, giving (245, 91, 25).
  const double m = l2 - c / 2;
  auto channel = [](double f) { return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * 255.0)); };
  return QColor(channel(r + m), channel(g + m), channel(b + m), p.alpha());
}

// Colour and angle fall back independently, so a caller may override just one.
HeroGradient AppColors::heroGradient(std::optional<QColor> customPrimary, std::optional<double> customAngle) const {
  const QColor p = customPrimary.value_or(primary());
  const double angle = customAngle.value_or(source_ ? source_->gradientAngle() : 45.0);
  const auto [begin, end] = angleToAlignments(angle);
  return {p, heroSecondColor(p), begin, end};
}

// The ends are opposite points on the unit circle: 0° runs left to right, 90° top to bottom. At
// 45° they are about (-0.71, -0.71) and (0.71, 0.71), short of the box corners.
std::pair<QPointF, QPointF> AppColors::angleToAlignments(double degrees) {
  const double r = degrees * M_PI / 180.0;
  return {QPointF(-std::cos(r), -std::sin(r)), QPointF(std::cos(r), std::sin(r))};
}

BoxShadow AppColors::heroShadow(bool isDark, std::optional<QColor> customPrimary) const {
  QColor c = customPrimary.value_or(primary());
  // Replaces any alpha the custom colour had.
  c.setAlphaF(isDark ? 0.35f : 0.25f);
  return {c, QPointF(0, 6), 14};
}

}  // namespace hz::kit
