#pragma once

#include <QColor>
#include <QPointF>

#include <optional>
#include <utility>

namespace hz::kit {

class ThemeColorSource;

// A linear gradient in alignment space: (-1,-1) top-left, (1,1) bottom-right.
struct HeroGradient {
  QColor first;
  QColor second;
  QPointF begin;
  QPointF end;
};

// One box shadow.
struct BoxShadow {
  QColor color;
  QPointF offset;
  double blurRadius = 0;
};

// Colours derived from the theme colour. Nothing is cached: every call reads the source's
// current values and computes its answer.
class AppColors {
 public:
  // A null source reads the defaults.
  explicit AppColors(const ThemeColorSource* source = nullptr) : source_(source) {}

  QColor primary() const;
  QColor primaryAlpha(double alpha) const;
  QColor borderColor(bool isDark) const { return borderColorByColor(primary(), isDark); }
  QColor cardBackground(bool isDark) const { return cardBackgroundByColor(primary(), isDark); }
  QColor subtleBackground(bool isDark) const { return subtleBackgroundByColor(primary(), isDark); }
  // [top, bottom] of the page gradient.
  std::pair<QColor, QColor> backgroundGradient(bool isDark) const;
  std::pair<QColor, QColor> lightBackgroundGradient() const;
  std::pair<QColor, QColor> darkBackgroundGradient() const;
  HeroGradient heroGradient(std::optional<QColor> customPrimary = std::nullopt,
                            std::optional<double> customAngle = std::nullopt) const;
  BoxShadow heroShadow(bool isDark, std::optional<QColor> customPrimary = std::nullopt) const;

  static QColor borderColorByColor(const QColor& c, bool isDark);
  static QColor cardBackgroundByColor(const QColor& c, bool isDark);
  static QColor subtleBackgroundByColor(const QColor& c, bool isDark);
  // `surface` of the tonal-spot scheme seeded by c.
  static QColor pageBackgroundByColor(const QColor& c, bool isDark);
  static std::pair<QPointF, QPointF> angleToAlignments(double degrees);
  // Channel-wise mix on fractions, clamped to 0..1.
  static QColor lerp(const QColor& a, const QColor& b, double t);
  // The second hero-gradient colour of p: hue +18°, saturation ×0.92, lightness ×1.06.
  static QColor heroSecondColor(const QColor& p);

 private:
  const ThemeColorSource* source_;
};

}  // namespace hz::kit
