#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace hz::kit {

// The font families offered by the font pickers: the preferred families first, then
// every installed family in case-insensitive order.
class SystemFontManager : public QObject {
  Q_OBJECT
 public:
  using Source = std::function<QStringList()>;

  // "Microsoft YaHei", "PingFang SC", "Arial", "Roboto" always; the last three only when installed.
  static const QStringList& preferredFamilies();

  // Without a source the system's font database is asked.
  explicit SystemFontManager(Source source = {}, QObject* parent = nullptr);

  // The cached list when it has a name, else refreshFonts().
  QStringList getAvailableFonts();
  // Rebuilds and caches the list; any failure gives the seven preferred families.
  QStringList refreshFonts();

  // The list for a given set of installed names (empty: the seven preferred families).
  static QStringList buildFontList(const QStringList& installed);

 private:
  Source source_;
  std::optional<QStringList> cached_;
};

}  // namespace hz::kit
