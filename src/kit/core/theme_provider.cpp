/*
 * Keeps the light, dark or system choice in step with the preference store, and decides from a
 * version text whether glass effects apply. The load runs from the event loop after construction,
 * while later changes go through setThemeMode(). The words modeText() writes have to stay the ones
 * loadThemeMode() reads.
 */
#include "kit/core/theme_provider.h"

#include "platform/preference_store.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

namespace hz::kit {

ThemeProvider::ThemeProvider(platform::PreferenceStore& prefs, QObject* parent) : QObject(parent), prefs_(prefs) {
  // The zero delay gives the creator time to connect to changed() before the load emits it.
  QTimer::singleShot(0, this, &ThemeProvider::loadThemeMode);
}

void ThemeProvider::loadThemeMode() {
  if (const auto stored = prefs_.getString(kKey)) {
    if (*stored == QLatin1String("light")) mode_ = ThemeMode::Light;
    else if (*stored == QLatin1String("dark")) mode_ = ThemeMode::Dark;
    else mode_ = ThemeMode::System;
  }
  loaded_ = true;
  // Emitted even when the mode stays as it was, since isLoaded() may have just become true.
  Q_EMIT changed();
}

void ThemeProvider::setThemeMode(ThemeMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Q_EMIT changed();
  prefs_.setString(kKey, modeText(mode));
}

QString ThemeProvider::modeText(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    case ThemeMode::System: break;
  }
  return QStringLiteral("system");
}

bool checkGlassPlatformSupport(const QString& osVersionText) {
  // "Version 26.1" gives 26 through the first group, "15.4" gives 15 through the second; a bare
  // "26" matches neither and counts as 0.
  static const QRegularExpression re(QStringLiteral("Version (\\d+)|(\\d+)\\."));
  const QRegularExpressionMatch m = re.match(osVersionText);
  QString digits = QStringLiteral("0");
  if (m.hasMatch()) {
    if (!m.captured(1).isEmpty()) digits = m.captured(1);
    else if (!m.captured(2).isEmpty()) digits = m.captured(2);
  }
  bool ok = false;
  const int major = digits.toInt(&ok);
  return ok && major >= 26;
}

QString glassOsVersionText() {
  if (QSysInfo::productType() == QLatin1String("macos")) {
    // The prefix lets a version without a dot, such as "26", still match.
    return QStringLiteral("Version ") + QSysInfo::productVersion();
  }
  return {};
}

}  // namespace hz::kit

#include "moc_theme_provider.cpp"
