#include "kit/core/system_font_manager.h"

#include "base/log.h"

#include <QFontDatabase>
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
    if (i < 4 || seen.contains(preferred[i])) result << preferred[i];
  }
  for (const QString& name : sorted) {
    if (!result.contains(name)) result << name;
  }
  return result;
}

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
