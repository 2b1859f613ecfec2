#pragma once

#include <QObject>
#include <QString>

namespace hz::platform { class PreferenceStore; }

namespace hz::kit {

enum class ThemeMode { Light, Dark, System };

// The user's choice of light, dark or system appearance for one window, stored under
// `theme_mode_preference`. Loads the stored choice right after creation (not awaited).
class ThemeProvider : public QObject {
  Q_OBJECT
 public:
  static inline const QString kKey = QStringLiteral("theme_mode_preference");

  explicit ThemeProvider(platform::PreferenceStore& prefs, QObject* parent = nullptr);

  ThemeMode themeMode() const { return mode_; }
  bool isLoaded() const { return loaded_; }
  // A new mode notifies at once and is stored; the current mode does nothing.
  void setThemeMode(ThemeMode mode);
  // Reads the stored choice ("light", "dark"; anything else is system) and marks loaded.
  void loadThemeMode();

  static QString modeText(ThemeMode mode);

 Q_SIGNALS:
  void changed();

 private:
  platform::PreferenceStore& prefs_;
  ThemeMode mode_ = ThemeMode::System;
  bool loaded_ = false;
};

// Whether the glass effects of the newer system design apply: the major version found in
// the operating system's version text ("Version (\d+)|(\d+)\.") is 26 or more.
bool checkGlassPlatformSupport(const QString& osVersionText);
// The operating-system version text the glass rule reads: the macOS version text, empty
// on other systems (so glass stays off here and the plain look is used).
QString glassOsVersionText();

// Layout choice of one window; `init` marks it ready for the home frame.
class DeviceHelper : public QObject {
  Q_OBJECT
 public:
  void init() { initialized_ = true; }
  bool isInitialized() const { return initialized_; }
  // Wider than 800 logical pixels uses the desktop layout; exactly 800 is narrow.
  static bool shouldUseDesktopLayout(double windowWidth) { return windowWidth > 800; }

 private:
  bool initialized_ = false;
};

}  // namespace hz::kit
