#pragma once

// Compares chapters and topics by an official order table. The tables this build installs are
// empty, so every title has the same rank and every comparison is equal.
#include <QHash>
#include <QString>

#include <optional>

namespace hz::notes {

class SortHelper {
 public:
  static constexpr int kDefaultRank = 999999;
  // Installs both tables (empty) unless they are installed.
  static void init();
  static int compareChapters(const QString& a, const QString& b);
  static int compareNodes(const QString& a, const QString& b);
  static int compareByOfficialOrder(const QString& chapterA, const QString& nodeA, const QString& chapterB,
                                    const QString& nodeB);
  // The lookup key: leading numbering removed, no white space, lower case.
  static QString normalizeTitle(const QString& title);
  // The rank a comparison uses (kDefaultRank for a title the tables do not know), so that a
  // long list is sorted by ranks read once per entry.
  static int chapterRank(const QString& title);
  static int nodeRank(const QString& title);
  // Forgets the tables (tests).
  static void reset();

 private:
  static int compare(const std::optional<QHash<QString, int>>& table, const QString& a, const QString& b);
};

}  // namespace hz::notes
