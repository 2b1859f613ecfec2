/*
 * Ranks chapter and node titles through two optional hash tables held as function-local statics,
 * shared by the whole process. Each lookup goes through normalizeTitle, so an entry is found only
 * if its key is already in that form. A title absent from its table ranks as kDefaultRank, behind
 * those with smaller ranks.
 */
#include "notes/core/sort_helper.h"

#include <QRegularExpression>

namespace hz::notes {

namespace {

std::optional<QHash<QString, int>>& chapterTable() {
  static std::optional<QHash<QString, int>> table;
  return table;
}

std::optional<QHash<QString, int>>& nodeTable() {
  static std::optional<QHash<QString, int>> table;
  return table;
}

bool isNumberingChar(QChar c) {
  static const QString kSet = QStringLiteral(".,:;、()（）一二三四五六七八九十");
  return c.isDigit() || c.isSpace() || kSet.contains(c);
}

}  // namespace

void SortHelper::init() {
  if (!chapterTable()) chapterTable().emplace();
  if (!nodeTable()) nodeTable().emplace();
}

void SortHelper::reset() {
  chapterTable().reset();
  nodeTable().reset();
}

// Both "一、Set Theory" and "1. set theory" give "settheory": the leading run of numbering is
// skipped, then white space goes and case is folded. A title made of numbering alone gives an
// empty key.
QString SortHelper::normalizeTitle(const QString& title) {
  qsizetype i = 0;
  // Only ASCII digits count as numbering digits.
  while (i < title.size() && (isNumberingChar(title[i]) && (!title[i].isDigit() || title[i].unicode() < 128))) ++i;
  QString rest = title.mid(i);
  static const QRegularExpression kSpace(QStringLiteral("\\s"));
  rest.remove(kSpace);
  return rest.toLower();
}

int SortHelper::compare(const std::optional<QHash<QString, int>>& table, const QString& a, const QString& b) {
  if (!table) return 0;
  const int ra = table->value(normalizeTitle(a), kDefaultRank);
  const int rb = table->value(normalizeTitle(b), kDefaultRank);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

namespace {
int rankIn(const std::optional<QHash<QString, int>>& table, const QString& title) {
  return table ? table->value(SortHelper::normalizeTitle(title), SortHelper::kDefaultRank) : SortHelper::kDefaultRank;
}
}  // namespace

int SortHelper::chapterRank(const QString& title) { return rankIn(chapterTable(), title); }

int SortHelper::nodeRank(const QString& title) { return rankIn(nodeTable(), title); }

int SortHelper::compareChapters(const QString& a, const QString& b) { return compare(chapterTable(), a, b); }

int SortHelper::compareNodes(const QString& a, const QString& b) { return compare(nodeTable(), a, b); }

// Node ranks decide only between entries whose chapters tie, and chapters missing from the table
// tie with each other.
int SortHelper::compareByOfficialOrder(const QString& ca, const QString& na, const QString& cb, const QString& nb) {
  const int c = compareChapters(ca, cb);
  return c != 0 ? c : compareNodes(na, nb);
}

}  // namespace hz::notes
