/*
 * Holds one window's theme colour settings and lets widgets find them through their parents.
 * Setters emit only when a value differs, and the gradient angle has a signal of its own. The free
 * functions keep their values as dynamic properties on a root, and the two walking lookups return
 * the first one met on the way up.
 */
#include "kit/core/theme_color_source.h"

#include <QVariant>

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

namespace {
constexpr const char* kSourceProperty = "hzThemeColorSource";
constexpr const char* kDarkProperty = "hzThemeDark";
constexpr const char* kOverlayHostProperty = "hzOverlayHost";
}  // namespace

void attachThemeColorSource(QObject* root, ThemeColorSource* source) {
  // Stored as QObject*, the type the lookup asks for. The property owns nothing, so the source has
  // to outlive its lookups.
  root->setProperty(kSourceProperty, QVariant::fromValue(static_cast<QObject*>(source)));
}

ThemeColorSource* findThemeColorSource(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    const QVariant v = o->property(kSourceProperty);
    // The nearest object with the property decides, even when the source it holds is null.
    if (v.isValid()) return qobject_cast<ThemeColorSource*>(v.value<QObject*>());
  }
  return nullptr;
}

void setThemeIsDark(QObject* root, bool dark) { root->setProperty(kDarkProperty, dark); }

bool themeIsDark(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    const QVariant v = o->property(kDarkProperty);
    if (v.isValid()) return v.toBool();
  }
  return false;
}

void markOverlayHost(QObject* root) { root->setProperty(kOverlayHostProperty, true); }

// Reads the object alone, not its parents; an unset property counts as false.
bool isOverlayHost(const QObject* object) { return object->property(kOverlayHostProperty).toBool(); }

}  // namespace hz::kit

#include "moc_theme_color_source.cpp"
