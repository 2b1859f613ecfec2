#pragma once

#include <QColor>
#include <QObject>

namespace hz::kit {

// The user's theme colour, the follow-theme-colour switch and the hero-gradient angle of one
// window. The mind-map preferences own these values and feed them in; until then the
// defaults hold (0xFF4C758F, following on, 45°).
class ThemeColorSource : public QObject {
  Q_OBJECT
 public:
  static constexpr QRgb kDefaultThemeColor = 0xFF4C758F;

  explicit ThemeColorSource(QObject* parent = nullptr) : QObject(parent) {}

  QColor themeColor() const { return themeColor_; }
  bool followThemeColor() const { return follow_; }
  double gradientAngle() const { return angle_; }

  // Setters notify only on a change.
  void setThemeColor(const QColor& c);
  void setFollowThemeColor(bool on);
  void setGradientAngle(double degrees);

 Q_SIGNALS:
  // The theme colour or the follow switch changed (the application theme rebuilds).
  void themeChanged();
  void gradientAngleChanged();

 private:
  QColor themeColor_ = QColor::fromRgba(kDefaultThemeColor);
  bool follow_ = true;
  double angle_ = 45.0;
};

// The window's theme as its widgets look it up: the root sets these on itself and every
// widget below it reads them by walking up its parents. Without a root the defaults hold
// (no source: the default theme colour; light).
void attachThemeColorSource(QObject* root, ThemeColorSource* source);
ThemeColorSource* findThemeColorSource(const QObject* object);
void setThemeIsDark(QObject* root, bool dark);
bool themeIsDark(const QObject* object);
// Marks the widget that hosts a window's toasts and dialogs (the application root).
void markOverlayHost(QObject* root);
bool isOverlayHost(const QObject* object);

}  // namespace hz::kit
