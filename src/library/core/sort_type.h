#pragma once

// The order of note lists, one preference shared by every page that sorts notes.
#include <QString>

#include <optional>

namespace hz::library {

enum class SortType { newToOld, oldToNew, nameAsc, nameDesc };

inline const QString kSortPreferenceKey = QStringLiteral("global_sort_preference");

// An unknown or absent value is newest first.
SortType sortTypeFromPreference(const std::optional<QString>& value);
QString sortPreferenceValue(SortType sort);

}  // namespace hz::library
