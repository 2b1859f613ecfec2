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

  // The family text is really drawn in: `family` when it is installed, else the one the
  // font matching puts in its place ("Noto Sans CJK SC" for "Microsoft YaHei" on Linux).
  static QString drawnFamily(const QString& family);
  // A family as the font boxes show it: the drawn family, followed by the stored name in
  // brackets when that one is not installed. The stored name itself never changes.
  static QString familyLabel(const QString& family);
  // Lets the Chinese families the maps name ("Microsoft YaHei", "PingFang SC", "Heiti SC")
  // draw in the installed Simplified Chinese family where they are missing, so that Han
  // characters get their Chinese forms whatever the desktop's language. Safe to call again.
  static void installChineseSubstitutes();

 private:
  Source source_;
  std::optional<QStringList> cached_;
};

}  // namespace hz::kit
