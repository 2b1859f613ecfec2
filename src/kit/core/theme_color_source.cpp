#include "kit/core/theme_color_source.h"

namespace hz::kit {

void ThemeColorSource::setThemeColor(const QColor& c) {
  if (c.rgba() == themeColor_.rgba()) return;
  themeColor_ = c;
  Q_EMIT themeChanged();
}

void ThemeColorSource::setFollowThemeColor(bool on) {
  if (on == follow_) return;
  follow_ = on;
  Q_EMIT themeChanged();
}

void ThemeColorSource::setGradientAngle(double degrees) {
  if (degrees == angle_) return;
  angle_ = degrees;
  Q_EMIT gradientAngleChanged();
}

}  // namespace hz::kit
