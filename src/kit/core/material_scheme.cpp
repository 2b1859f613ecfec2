// The tonal-spot scheme: five palettes from the seed's hue and the tone rules of each role,
// with contrast against the role's background and the distance kept between paired roles.
#include "kit/core/material_scheme.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace hz::kit {

namespace {

using R = SchemeRole;
namespace cm = color_math;

struct Curve {
  double low, normal, medium, high;
  double get(double level) const {
    auto lerp = [](double a, double b, double t) { return (1.0 - t) * a + t * b; };
    if (level <= -1.0) return low;
    if (level < 0.0) return lerp(low, normal, level + 1);
    if (level < 0.5) return lerp(normal, medium, level / 0.5);
    if (level < 1.0) return lerp(medium, high, (level - 0.5) / 0.5);
    return high;
  }
};

enum class Pal { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };
// Says what the first role of a Pair is: Nearer puts it closer to the background in both themes,
// while Lighter makes it the lighter one, which is the nearer one only in the light theme.
enum class Polarity { Nearer, Lighter };

// Two roles whose tones must stay at least `delta` apart. Both roles carry an identical Pair, so
// tone() solves the same problem whichever of them is asked for and the two answers agree.
struct Pair {
  R a, b;
  double delta;
  Polarity polarity;
  bool stayTogether;
};

// The rule of one role. Tones are given as (light, dark); a curve-valued tone is a
// surface whose tone itself moves with the contrast level.
struct Spec {
  // The helpers below fill this struct by position, so moving or inserting a field changes the
  // meaning of their initialisers.
  Pal palette;
  double lightTone, darkTone;
  bool isBackground = false;
  std::optional<R> background;       // the highest surface when `onHighestSurface`
  bool onHighestSurface = false;
  std::optional<R> secondBackground;
  // The least contrast ratio against the background. Without it the base tone is used as it
  // stands, whatever lies behind.
  std::optional<Curve> contrast;
  std::optional<Pair> pair;
  std::optional<Curve> lightToneCurve, darkToneCurve;
};

// These four are contrast ratios, unlike the curves passed to surfaceCurves, which are tones.
const Curve kOnText{4.5, 7, 11, 21};
const Curve kAccent{3, 4.5, 7, 7};
const Curve kContainer{1, 1, 3, 4.5};
const Curve kOnContainer{3, 4.5, 7, 11};

// `self` has to be passed in because the pair names both roles. The container is the nearer one,
// so the accent is the first to move when the two come too close.
Spec accent(Pal p, R container, R self) {
  return {p, 40, 80, true, std::nullopt, true, std::nullopt, kAccent, Pair{container, self, 10, Polarity::Nearer, false}};
}
Spec containerOf(Pal p, R container, R accentRole) {
  // Must match the pair built in accent(): same order, distance and polarity, or the container and
  // its accent would be solved differently.
  return {p, 90, 30, true, std::nullopt, true, std::nullopt, kContainer,
          Pair{container, accentRole, 10, Polarity::Nearer, false}};
}
Spec onColor(Pal p, double light, double dark, R bg, Curve c) {
  return {p, light, dark, false, bg, false, std::nullopt, c, std::nullopt};
}
// The base tone is the same in both themes; only the contrast and distance rules can still move
// it.
Spec fixed(Pal p, double tone, R fixedRole, R dimRole) {
  return {p, tone, tone, true, std::nullopt, true, std::nullopt, kContainer,
          Pair{fixedRole, dimRole, 10, Polarity::Lighter, true}};
}
// This text lies on either of two fills, so it is checked against the dim one first and then
// against the other.
Spec onFixed(Pal p, double tone, R dim, R fixedRole, Curve c) {
  return {p, tone, tone, false, dim, false, fixedRole, c, std::nullopt};
}
Spec surface(double light, double dark) { return {Pal::Neutral, light, dark, true}; }
Spec surfaceCurves(Curve light, Curve dark) {
  // The two zero tones are never read, as tone() prefers the curve of the current theme and both
  // curves are set.
  Spec s{Pal::Neutral, 0, 0, true};
  s.lightToneCurve = light;
  s.darkToneCurve = dark;
  return s;
}
Spec plain(Pal p, double light, double dark) { return {p, light, dark, false}; }
Spec onHighest(Pal p, double light, double dark, Curve c) {
  return {p, light, dark, false, std::nullopt, true, std::nullopt, c, std::nullopt};
}

// Built once on first use and indexed by role, so the order of the set calls does not matter. A
// role added to the enum needs its own call: an entry left out would be the primary palette at
// tone 0, with no contrast rule.
const std::array<Spec, static_cast<size_t>(R::Count)>& specs() {
  static const std::array<Spec, static_cast<size_t>(R::Count)> table = [] {
    std::array<Spec, static_cast<size_t>(R::Count)> t{};
    auto set = [&t](R r, Spec s) { t[static_cast<size_t>(r)] = s; };
    set(R::Primary, accent(Pal::Primary, R::PrimaryContainer, R::Primary));
    set(R::OnPrimary, onColor(Pal::Primary, 100, 20, R::Primary, kOnText));
    set(R::PrimaryContainer, containerOf(Pal::Primary, R::PrimaryContainer, R::Primary));
    set(R::OnPrimaryContainer, onColor(Pal::Primary, 30, 90, R::PrimaryContainer, kOnContainer));
    set(R::InversePrimary, onColor(Pal::Primary, 80, 40, R::InverseSurface, kAccent));
    set(R::PrimaryFixed, fixed(Pal::Primary, 90, R::PrimaryFixed, R::PrimaryFixedDim));
    set(R::PrimaryFixedDim, fixed(Pal::Primary, 80, R::PrimaryFixed, R::PrimaryFixedDim));
    set(R::OnPrimaryFixed, onFixed(Pal::Primary, 10, R::PrimaryFixedDim, R::PrimaryFixed, kOnText));
    set(R::OnPrimaryFixedVariant, onFixed(Pal::Primary, 30, R::PrimaryFixedDim, R::PrimaryFixed, kOnContainer));

    set(R::Secondary, accent(Pal::Secondary, R::SecondaryContainer, R::Secondary));
    set(R::OnSecondary, onColor(Pal::Secondary, 100, 20, R::Secondary, kOnText));
    set(R::SecondaryContainer, containerOf(Pal::Secondary, R::SecondaryContainer, R::Secondary));
    set(R::OnSecondaryContainer, onColor(Pal::Secondary, 30, 90, R::SecondaryContainer, kOnContainer));
    set(R::SecondaryFixed, fixed(Pal::Secondary, 90, R::SecondaryFixed, R::SecondaryFixedDim));
    set(R::SecondaryFixedDim, fixed(Pal::Secondary, 80, R::SecondaryFixed, R::SecondaryFixedDim));
    set(R::OnSecondaryFixed, onFixed(Pal::Secondary, 10, R::SecondaryFixedDim, R::SecondaryFixed, kOnText));
    set(R::OnSecondaryFixedVariant, onFixed(Pal::Secondary, 30, R::SecondaryFixedDim, R::SecondaryFixed, kOnContainer));

    set(R::Tertiary, accent(Pal::Tertiary, R::TertiaryContainer, R::Tertiary));
    set(R::OnTertiary, onColor(Pal::Tertiary, 100, 20, R::Tertiary, kOnText));
    set(R::TertiaryContainer, containerOf(Pal::Tertiary, R::TertiaryContainer, R::Tertiary));
    set(R::OnTertiaryContainer, onColor(Pal::Tertiary, 30, 90, R::TertiaryContainer, kOnContainer));
    set(R::TertiaryFixed, fixed(Pal::Tertiary, 90, R::TertiaryFixed, R::TertiaryFixedDim));
    set(R::TertiaryFixedDim, fixed(Pal::Tertiary, 80, R::TertiaryFixed, R::TertiaryFixedDim));
    set(R::OnTertiaryFixed, onFixed(Pal::Tertiary, 10, R::TertiaryFixedDim, R::TertiaryFixed, kOnText));
    set(R::OnTertiaryFixedVariant, onFixed(Pal::Tertiary, 30, R::TertiaryFixedDim, R::TertiaryFixed, kOnContainer));

    set(R::Error, accent(Pal::Error, R::ErrorContainer, R::Error));
    set(R::OnError, onColor(Pal::Error, 100, 20, R::Error, kOnText));
    set(R::ErrorContainer, containerOf(Pal::Error, R::ErrorContainer, R::Error));
    set(R::OnErrorContainer, onColor(Pal::Error, 30, 90, R::ErrorContainer, kOnContainer));

    set(R::Background, surface(98, 6));
    set(R::OnBackground, onColor(Pal::Neutral, 10, 90, R::Background, Curve{3, 3, 4.5, 7}));
    set(R::Surface, surface(98, 6));
    set(R::OnSurface, onHighest(Pal::Neutral, 10, 90, kOnText));
    set(R::SurfaceVariant, {Pal::NeutralVariant, 90, 30, true});
    set(R::OnSurfaceVariant, onHighest(Pal::NeutralVariant, 30, 80, kOnContainer));
    set(R::SurfaceDim, surfaceCurves(Curve{87, 87, 80, 75}, Curve{6, 6, 6, 6}));
    set(R::SurfaceBright, surfaceCurves(Curve{98, 98, 98, 98}, Curve{24, 24, 29, 34}));
    set(R::SurfaceContainerLowest, surfaceCurves(Curve{100, 100, 100, 100}, Curve{4, 4, 2, 0}));
    set(R::SurfaceContainerLow, surfaceCurves(Curve{96, 96, 96, 95}, Curve{10, 10, 11, 12}));
    set(R::SurfaceContainer, surfaceCurves(Curve{94, 94, 92, 90}, Curve{12, 12, 16, 20}));
    set(R::SurfaceContainerHigh, surfaceCurves(Curve{92, 92, 88, 85}, Curve{17, 17, 21, 25}));
    set(R::SurfaceContainerHighest, surfaceCurves(Curve{90, 90, 84, 80}, Curve{22, 22, 26, 30}));
    set(R::InverseSurface, surface(20, 90));
    set(R::InverseOnSurface, onColor(Pal::Neutral, 95, 20, R::InverseSurface, kOnText));
    set(R::Outline, onHighest(Pal::NeutralVariant, 50, 60, Curve{1.5, 3, 4.5, 7}));
    set(R::OutlineVariant, onHighest(Pal::NeutralVariant, 80, 30, kContainer));
    set(R::Shadow, plain(Pal::Neutral, 0, 0));
    set(R::Scrim, plain(Pal::Neutral, 0, 0));
    set(R::SurfaceTint, {Pal::Primary, 40, 80, true});
    return t;
  }();
  return table;
}

const Spec& specOf(R r) { return specs()[static_cast<size_t>(r)]; }

// Rounds half up before comparing, so 59.4 still prefers a light foreground and 59.5 does not.
bool prefersLightForeground(double tone) { return std::floor(tone + 0.5) < 60.0; }

// Picks a tone that reaches `ratio` on the background, trying the preferred side first and the
// other side if that falls short. When neither reaches it, the side with the higher contrast wins.
// At background 50 and ratio 7, white gives about 4.48 and black about 4.68, so the answer is 0.
double foregroundTone(double bgTone, double ratio) {
  // When no tone is light enough, pure white stands in as the best this side can do; the next line
  // does the same with black.
  const double lighter = [&] { double t = cm::lighterTone(bgTone, ratio); return t < 0 ? 100.0 : t; }();
  const double darker = [&] { double t = cm::darkerTone(bgTone, ratio); return t < 0 ? 0.0 : t; }();
  const double lighterRatio = cm::ratioOfTones(lighter, bgTone);
  const double darkerRatio = cm::ratioOfTones(darker, bgTone);
  if (prefersLightForeground(bgTone)) {
    // When both sides miss the ratio by nearly the same amount, the light one is kept, so tiny
    // differences do not flip the text to dark.
    const bool negligible = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighter : darker;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

}  // namespace

// The chroma is a request: where sRGB cannot show it at this tone, Hct::from gives the closest
// displayable colour. Each call solves again, as nothing is cached here.
Argb TonalPalette::tone(double t) const { return Hct::from(hue_, chroma_, t).toArgb(); }

const char* schemeRoleName(SchemeRole role) {
  // Indexed by the enum value, so the names must stand in the order of SchemeRole. The assertion
  // below checks only their number, not their order.
  static const char* const names[] = {
      "primary", "onPrimary", "primaryContainer", "onPrimaryContainer", "inversePrimary",
      "primaryFixed", "primaryFixedDim", "onPrimaryFixed", "onPrimaryFixedVariant",
      "secondary", "onSecondary", "secondaryContainer", "onSecondaryContainer",
      "secondaryFixed", "secondaryFixedDim", "onSecondaryFixed", "onSecondaryFixedVariant",
      "tertiary", "onTertiary", "tertiaryContainer", "onTertiaryContainer",
      "tertiaryFixed", "tertiaryFixedDim", "onTertiaryFixed", "onTertiaryFixedVariant",
      "error", "onError", "errorContainer", "onErrorContainer",
      "background", "onBackground", "surface", "onSurface", "surfaceVariant", "onSurfaceVariant",
      "surfaceDim", "surfaceBright", "surfaceContainerLowest", "surfaceContainerLow", "surfaceContainer",
      "surfaceContainerHigh", "surfaceContainerHighest", "inverseSurface", "inverseOnSurface",
      "outline", "outlineVariant", "shadow", "scrim", "surfaceTint"};
  static_assert(std::size(names) == static_cast<size_t>(SchemeRole::Count));
  return names[static_cast<size_t>(role)];
}

// The five seed palettes start as (0, 0) because the hue is known only in the body. The error
// palette is final at once and does not depend on the seed.
MaterialScheme::MaterialScheme(QColor seed, bool isDark, double contrastLevel)
    : isDark_(isDark),
      contrastLevel_(contrastLevel),
      primary_(0, 0),
      secondary_(0, 0),
      tertiary_(0, 0),
      neutral_(0, 0),
      neutralVariant_(0, 0),
      error_(25.0, 84.0) {
  // The seed is taken opaque, as the colour utilities read only its red, green and blue.
  const Hct source = Hct::fromArgb(seed.rgb() | 0xFF000000u);
  // Only the hue of the seed is used. A dull and a vivid seed of equal hue give the same scheme,
  // since the chromas below are fixed.
  const double hue = source.hue();
  primary_ = TonalPalette(hue, 36.0);
  secondary_ = TonalPalette(hue, 16.0);
  // The remainder keeps the hue within one turn: 330 + 60 becomes 30.
  tertiary_ = TonalPalette(std::fmod(hue + 60.0, 360.0), 24.0);
  neutral_ = TonalPalette(hue, 6.0);
  neutralVariant_ = TonalPalette(hue, 8.0);
}

const TonalPalette& MaterialScheme::palette(SchemeRole role) const {
  switch (specOf(role).palette) {
    case Pal::Primary: return primary_;
    case Pal::Secondary: return secondary_;
    case Pal::Tertiary: return tertiary_;
    case Pal::Neutral: return neutral_;
    case Pal::NeutralVariant: return neutralVariant_;
    case Pal::Error: return error_;
  }
  return neutral_;
}

Argb MaterialScheme::argb(SchemeRole role) const { return palette(role).tone(tone(role)); }

// Starts from the role's base tone and moves it until the contrast and distance rules hold.
// Backgrounds are resolved by calling tone() again, for example OnPrimary, then Primary, then the
// highest surface, which has neither background nor pair and ends the chain. New entries in the
// table must not form a cycle, or the recursion would not end.
double MaterialScheme::tone(SchemeRole role) const {
  const Spec& s = specOf(role);
  auto baseTone = [this](const Spec& sp) {
    if (isDark_ && sp.darkToneCurve) return sp.darkToneCurve->get(contrastLevel_);
    if (!isDark_ && sp.lightToneCurve) return sp.lightToneCurve->get(contrastLevel_);
    return isDark_ ? sp.darkTone : sp.lightTone;
  };
  auto backgroundOf = [this](const Spec& sp) -> std::optional<R> {
    // This is the lightest of the container surfaces in the dark theme and the darkest in the
    // light one, so it is the hardest to contrast with. A tone that passes here also passes on the
    // other surface containers.
    if (sp.onHighestSurface) return isDark_ ? R::SurfaceBright : R::SurfaceDim;
    return sp.background;
  };
  // Below level 0 the tones are recomputed even when they pass, so contrast really drops to the
  // curve's value instead of staying at the higher base contrast.
  const bool decreasing = contrastLevel_ < 0;

  // Solves both tones of the pair and returns the one asked for. Primary in the light theme at
  // level 0: container 90, accent 40, background 87. The accent's contrast is about 4.6 where 4.5
  // is needed and the distance is 50, so 40 stands.
  if (s.pair) {
    const Pair& p = *s.pair;
    const bool aIsNearer = p.polarity == Polarity::Nearer || (p.polarity == Polarity::Lighter && !isDark_);
    const R nearer = aIsNearer ? p.a : p.b;
    const R farther = aIsNearer ? p.b : p.a;
    const bool amNearer = role == nearer;
    // The direction away from the background: lighter in the dark theme, darker in the light one.
    // Multiplying a difference by it makes a correct distance positive in both.
    const double dir = isDark_ ? 1 : -1;
    const Spec& ns = specOf(nearer);
    const Spec& fs = specOf(farther);
    double nTone = baseTone(ns);
    double fTone = baseTone(fs);
    const std::optional<R> bg = backgroundOf(s);
    if (bg && ns.contrast && fs.contrast) {
      const double bgTone = tone(*bg);
      const double nContrast = ns.contrast->get(contrastLevel_);
      const double fContrast = fs.contrast->get(contrastLevel_);
      if (cm::ratioOfTones(bgTone, nTone) < nContrast) nTone = foregroundTone(bgTone, nContrast);
      if (cm::ratioOfTones(bgTone, fTone) < fContrast) fTone = foregroundTone(bgTone, fContrast);
      if (decreasing) {
        nTone = foregroundTone(bgTone, nContrast);
        fTone = foregroundTone(bgTone, fContrast);
      }
    }
    if ((fTone - nTone) * dir < p.delta) {
      // The farther role moves first, which also raises its contrast with the background.
      fTone = std::clamp(nTone + p.delta * dir, 0.0, 100.0);
      // The nearer role gives way only when the farther one hit the end of the scale. In the dark
      // theme with the nearer at 95, the farther stops at 100, so the nearer goes back to 90.
      if ((fTone - nTone) * dir < p.delta) nTone = std::clamp(fTone - p.delta * dir, 0.0, 100.0);
    }
    // Tones 50..59 are avoided: they contrast poorly with both white and black.
    auto avoidMiddle = [&] {
      if (dir > 0) {
        nTone = 60;
        // The farther tone is pushed along to keep the distance, to at least 70 here for a delta
        // of 10, and to at most 39 in the light theme.
        fTone = std::max(fTone, nTone + p.delta * dir);
      } else {
        nTone = 49;
        fTone = std::min(fTone, nTone + p.delta * dir);
      }
    };
    if (50 <= nTone && nTone < 60) {
      avoidMiddle();
    } else if (50 <= fTone && fTone < 60) {
      // Only the farther tone is in the gap. Moving it alone takes it further from the nearer one,
      // so the distance still holds; pairs marked stayTogether shift both.
      if (p.stayTogether) avoidMiddle();
      else fTone = dir > 0 ? 60 : 49;
    }
    return amNearer ? nTone : fTone;
  }

  double answer = baseTone(s);
  const std::optional<R> bg = backgroundOf(s);
  // Roles with no background or no contrast curve end here, which covers the surfaces themselves,
  // the shadow and the scrim.
  if (!bg || !s.contrast) return answer;
  const double bgTone = tone(*bg);
  const double desired = s.contrast->get(contrastLevel_);
  if (cm::ratioOfTones(bgTone, answer) < desired) answer = foregroundTone(bgTone, desired);
  if (decreasing) answer = foregroundTone(bgTone, desired);
  if (s.isBackground && 50 <= answer && answer < 60) {
    answer = cm::ratioOfTones(49, bgTone) >= desired ? 49 : 60;
  }
  if (!s.secondBackground) return answer;
  const double bgTone1 = bgTone;
  const double bgTone2 = tone(*s.secondBackground);
  const double upper = std::max(bgTone1, bgTone2);
  const double lower = std::min(bgTone1, bgTone2);
  // OnPrimaryFixed at level 0 has tone 10 on fills of 80 and 90. Against the darker fill it
  // already gives about 10 where 7 is needed, so it is kept.
  if (cm::ratioOfTones(upper, answer) >= desired && cm::ratioOfTones(lower, answer) >= desired) return answer;
  // A light foreground has to clear the lighter fill and a dark one the darker fill; each then
  // clears the other fill too.
  const double lightOption = cm::lighterTone(upper, desired);
  const double darkOption = cm::darkerTone(lower, desired);
  int available = 0;
  if (lightOption != -1) ++available;
  if (darkOption != -1) ++available;
  // One fill that prefers light text is enough to choose the light side, with white when no tone
  // reaches the ratio.
  if (prefersLightForeground(bgTone1) || prefersLightForeground(bgTone2)) return lightOption < 0 ? 100 : lightOption;
  // With a single workable side that side is taken. With both or neither, the dark side is used,
  // falling back to black.
  if (available == 1) return lightOption != -1 ? lightOption : darkOption;
  return darkOption < 0 ? 0 : darkOption;
}

}  // namespace hz::kit
