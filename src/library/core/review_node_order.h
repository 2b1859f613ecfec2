#pragma once

// How the review drill-down's note list is ordered and how old its notes are said to be.
#include "notes/core/storage_service.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace hz::library {

// The stored sort orders of the note lists ("global_sort_preference").
inline const QString kSortTimeDesc = QStringLiteral("timeDesc");
inline const QString kSortTimeAsc = QStringLiteral("timeAsc");
inline const QString kSortNameAsc = QStringLiteral("nameAsc");
inline const QString kSortNameDesc = QStringLiteral("nameDesc");
inline const QString kGlobalSortKey = QStringLiteral("global_sort_preference");

// Pinned notes first; then by `order` (times as ISO-8601 texts compared code unit by code
// unit, names likewise; an unknown order sorts by name ascending). Stable between equals.
void sortReviewNodes(std::vector<notes::NodeEntry>& nodes, const QString& order);

// "刚刚" (under a minute, or in the future), "N分钟前", "N小时前", "N天前" (under a week), else
// "M月D日"; "" for a text that is not a time.
QString reviewTimeText(const QString& isoTime, const QDateTime& now);

}  // namespace hz::library
