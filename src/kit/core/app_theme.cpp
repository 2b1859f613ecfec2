#include "kit/core/app_theme.h"

#include "kit/core/app_colors.h"
#include "kit/core/kit_style.h"
#include "kit/core/theme_color_source.h"

#include <algorithm>

namespace hz::kit {

AppTheme buildAppTheme(const QColor& seed, bool dark) {
  const MaterialScheme s(seed, dark);
  AppTheme t;
  t.dark = dark;
  t.seed = seed;
  // The seed itself is the primary colour of both themes.
  t.primary = seed;
  t.onPrimary = s.color(SchemeRole::OnPrimary);
  t.surface = dark ? AppColors::cardBackgroundByColor(seed, true) : s.color(SchemeRole::Surface);
  t.onSurface = dark ? QColor(Qt::white) : s.color(SchemeRole::OnSurface);
  t.onSurfaceVariant = s.color(SchemeRole::OnSurfaceVariant);
  t.outline = s.color(SchemeRole::Outline);
  t.outlineVariant = s.color(SchemeRole::OutlineVariant);
  t.surfaceContainerHighest = s.color(SchemeRole::SurfaceContainerHighest);
  t.inverseSurface = s.color(SchemeRole::InverseSurface);
  t.onInverseSurface = s.color(SchemeRole::InverseOnSurface);
  t.error = s.color(SchemeRole::Error);
  t.pageBackground = dark ? AppColors::pageBackgroundByColor(seed, true) : s.color(SchemeRole::Surface);
  t.snackBarBackground = QColor::fromRgba(dark ? 0xFF1E293B : 0xFF0F172A);
  return t;
}

QPalette AppTheme::palette() const {
  // Text in the primary colour (plain and flat buttons, links) lies on the page and on a
  // button's fill, which the style draws a little lighter than the button colour in the dark
  // theme and a little darker in the light one: where the seed would not read on them it is
  // deepened or lightened.
  const QColor buttonFace = dark ? surfaceContainerHighest.lighter(160) : surfaceContainerHighest.darker(110);
  const QColor primaryText =
      readableOn(readableOn(readableOn(primary, pageBackground), surfaceContainerHighest), buttonFace);
  QPalette p;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, pageBackground);
    p.setColor(group, QPalette::WindowText, onSurface);
    p.setColor(group, QPalette::Base, surface);
    p.setColor(group, QPalette::AlternateBase, surfaceContainerHighest);
    p.setColor(group, QPalette::Text, onSurface);
    p.setColor(group, QPalette::PlaceholderText, onSurfaceVariant);
    p.setColor(group, QPalette::Button, surfaceContainerHighest);
    p.setColor(group, QPalette::ButtonText, primaryText);
    p.setColor(group, QPalette::Highlight, primary);
    p.setColor(group, QPalette::HighlightedText, onPrimary);
    p.setColor(group, QPalette::Mid, outlineVariant);
    p.setColor(group, QPalette::Dark, outline);
    p.setColor(group, QPalette::Link, primaryText);
    p.setColor(group, QPalette::ToolTipBase, inverseSurface);
    p.setColor(group, QPalette::ToolTipText, onInverseSurface);
    p.setColor(group, QPalette::BrightText, error);
  }
  QColor disabledText = onSurface;
  disabledText.setAlphaF(0.38f);
  p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
  p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
  // A button that cannot be pressed looks it, its text as faint as other disabled text.
  p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
  return p;
}

QColor themeSeed(const ThemeColorSource* source, bool dark) {
  if (source && source->followThemeColor()) return source->themeColor();
  if (!source) return QColor::fromRgba(ThemeColorSource::kDefaultThemeColor);
  return QColor::fromRgba(dark ? 0xFF6B92AB : 0xFF4C758F);
}

QFont appFont() {
  QFont f;
  f.setFamilies({QStringLiteral("PingFang SC"), QStringLiteral("Heiti SC"), QStringLiteral("Microsoft YaHei"),
                 QStringLiteral("sans-serif")});
  return f;
}

}  // namespace hz::kit
