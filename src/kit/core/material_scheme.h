#pragma once

#include "kit/core/hct.h"

#include <QColor>

#include <array>

namespace hz::kit {

// A palette of one hue and chroma over every tone.
class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  Argb tone(double t) const;
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

 private:
  double hue_;
  double chroma_;
};

// The colour roles of a Material 3 scheme.
enum class SchemeRole {
  Primary, OnPrimary, PrimaryContainer, OnPrimaryContainer, InversePrimary,
  PrimaryFixed, PrimaryFixedDim, OnPrimaryFixed, OnPrimaryFixedVariant,
  Secondary, OnSecondary, SecondaryContainer, OnSecondaryContainer,
  SecondaryFixed, SecondaryFixedDim, OnSecondaryFixed, OnSecondaryFixedVariant,
  Tertiary, OnTertiary, TertiaryContainer, OnTertiaryContainer,
  TertiaryFixed, TertiaryFixedDim, OnTertiaryFixed, OnTertiaryFixedVariant,
  Error, OnError, ErrorContainer, OnErrorContainer,
  Background, OnBackground, Surface, OnSurface, SurfaceVariant, OnSurfaceVariant,
  SurfaceDim, SurfaceBright, SurfaceContainerLowest, SurfaceContainerLow, SurfaceContainer,
  SurfaceContainerHigh, SurfaceContainerHighest, InverseSurface, InverseOnSurface,
  Outline, OutlineVariant, Shadow, Scrim, SurfaceTint,
  Count
};

// The role's name as the Material colour utilities write it (for example "onPrimaryContainer").
const char* schemeRoleName(SchemeRole role);

// The Material 3 dynamic colour scheme of a seed colour, tonal-spot variant (2021 rules),
// light or dark. Every role is computed when asked.
class MaterialScheme {
 public:
  MaterialScheme(QColor seed, bool isDark, double contrastLevel = 0.0);

  Argb argb(SchemeRole role) const;
  QColor color(SchemeRole role) const { return QColor::fromRgba(argb(role)); }
  double tone(SchemeRole role) const;

  bool isDark() const { return isDark_; }
  double contrastLevel() const { return contrastLevel_; }
  const TonalPalette& palette(SchemeRole role) const;

 private:
  bool isDark_;
  double contrastLevel_;
  TonalPalette primary_, secondary_, tertiary_, neutral_, neutralVariant_, error_;
};

}  // namespace hz::kit
