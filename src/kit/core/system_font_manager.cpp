/*
 * Builds the list of font families to offer and tells which family Qt really draws for a name.
 * refreshFonts asks the source, orders the names through buildFontList and stores the result in
 * cached_, which getAvailableFonts then serves. Apart from that cache, installChineseSubstitutes
 * changes Qt's application-wide substitution table, which steers the matching that drawnFamily
 * reads back.
 */
#include "kit/core/system_font_manager.h"

#include "base/log.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSet>

#include <algorithm>

namespace hz::kit {

const QStringList& SystemFontManager::preferredFamilies() {
  static const QStringList families = {QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"),
                                       QStringLiteral("Arial"),           QStringLiteral("Roboto"),
                                       QStringLiteral("Helvetica"),       QStringLiteral("Times New Roman"),
                                       QStringLiteral("Courier New")};
  return families;
}

SystemFontManager::SystemFontManager(Source source, QObject* parent) : QObject(parent), source_(std::move(source)) {
  if (!source_) source_ = [] { return QFontDatabase::families(); };
}

// Preferred families lead in their fixed order and the rest follow alphabetically, ignoring case.
// Names are compared exactly when removing duplicates, so "Arial" and "arial" both stay.
QStringList SystemFontManager::buildFontList(const QStringList& installedRaw) {
  // Families of the same name count once.
  QStringList installed;
  QSet<QString> seen;
  for (const QString& name : installedRaw) {
    if (name.isEmpty() || seen.contains(name)) continue;
    seen.insert(name);
    installed << name;
  }
  if (installed.isEmpty()) return preferredFamilies();
  QStringList sorted = installed;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  QStringList result;
  const QStringList& preferred = preferredFamilies();
  for (int i = 0; i < preferred.size(); ++i) {
    // The first four are listed even when not installed; the other three need to be present. An
    // installed list of just "Ubuntu" gives those four, then "Ubuntu".
    if (i < 4 || seen.contains(preferred[i])) result << preferred[i];
  }
  for (const QString& name : sorted) {
    if (!result.contains(name)) result << name;
  }
  return result;
}

QString SystemFontManager::drawnFamily(const QString& family) {
  if (family.isEmpty() || QFontDatabase::hasFamily(family)) return family;
  const QString drawn = QFontInfo(QFont(family)).family();
  return drawn.isEmpty() ? family : drawn;
}

QString SystemFontManager::familyLabel(const QString& family) {
  const QString drawn = drawnFamily(family);
  if (drawn.compare(family, Qt::CaseInsensitive) == 0) return family;
  return drawn + QStringLiteral(" (") + family + QLatin1Char(')');
}

// The first installed family of the list stands in for each missing name. The check of existing
// substitutes keeps a repeated call from adding it twice.
void SystemFontManager::installChineseSubstitutes() {
  static const QStringList chinese = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                      QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                      QStringLiteral("WenQuanYi Zen Hei")};
  QString installed;
  for (const QString& f : chinese) {
    if (QFontDatabase::hasFamily(f)) {
      installed = f;
      break;
    }
  }
  if (installed.isEmpty()) return;
  for (const QString& missing : {QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC"), QStringLiteral("Heiti SC")}) {
    if (!QFontDatabase::hasFamily(missing) && !QFont::substitutes(missing).contains(installed, Qt::CaseInsensitive))
      QFont::insertSubstitution(missing, installed);
  }
}

// A std::exception from the source leaves the preferred families in the cache, so
// getAvailableFonts does not retry by itself. Newly installed fonts likewise appear only after
// another refresh.
QStringList SystemFontManager::refreshFonts() {
  QStringList result;
  try {
    result = buildFontList(source_());
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("Error getting system fonts: ") + QString::fromUtf8(e.what()));
    result = preferredFamilies();
  }
  cached_ = result;
  return result;
}

QStringList SystemFontManager::getAvailableFonts() {
  if (cached_ && !cached_->isEmpty()) return *cached_;
  return refreshFonts();
}

}  // namespace hz::kit

#include "moc_system_font_manager.cpp"
