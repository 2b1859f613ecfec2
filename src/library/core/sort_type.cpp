/*
 * Translates between the stored preference text and SortType, in both directions. Reading has no
 * test for "timeDesc": it reaches newToOld through the same fallback as an absent or unknown
 * value.
 */
#include "library/core/sort_type.h"

namespace hz::library {

SortType sortTypeFromPreference(const std::optional<QString>& value) {
  if (value == QStringLiteral("timeAsc")) return SortType::oldToNew;
  if (value == QStringLiteral("nameAsc")) return SortType::nameAsc;
  if (value == QStringLiteral("nameDesc")) return SortType::nameDesc;
  return SortType::newToOld;
}

QString sortPreferenceValue(SortType sort) {
  switch (sort) {
    case SortType::oldToNew: return QStringLiteral("timeAsc");
    case SortType::nameAsc: return QStringLiteral("nameAsc");
    case SortType::nameDesc: return QStringLiteral("nameDesc");
    case SortType::newToOld: break;
  }
  return QStringLiteral("timeDesc");
}

}  // namespace hz::library
