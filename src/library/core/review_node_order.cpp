/*
 * Orders the review note list and words how old a note is. Both functions keep no state of their
 * own, and the caller passes in the current time.
 */
#include "library/core/review_node_order.h"

#include <algorithm>

namespace hz::library {

void sortReviewNodes(std::vector<notes::NodeEntry>& nodes, const QString& order) {
  auto byOrder = [&order](const notes::NodeEntry& a, const notes::NodeEntry& b) {
    // The comparisons are strict, as std::stable_sort requires: with equal keys neither note comes
    // before the other.
    if (order == kSortTimeDesc) return a.updatedAt > b.updatedAt;
    if (order == kSortTimeAsc) return a.updatedAt < b.updatedAt;
    if (order == kSortNameDesc) return a.name > b.name;
    return a.name < b.name;
  };
  std::stable_sort(nodes.begin(), nodes.end(), [&](const notes::NodeEntry& a, const notes::NodeEntry& b) {
    if (a.isPinned != b.isPinned) return a.isPinned;
    return byOrder(a, b);
  });
}

QString reviewTimeText(const QString& isoTime, const QDateTime& now) {
  if (isoTime.isEmpty()) return {};
  QDateTime at = QDateTime::fromString(isoTime, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(isoTime, Qt::ISODate);
  if (!at.isValid()) return {};
  // Counts from the note's time to now. The divisions below drop the remainder: 5400 seconds fall
  // under 86400 and 5400 / 3600 = 1, so the text says one hour.
  const qint64 seconds = at.secsTo(now);
  if (seconds < 60) return QStringLiteral("刚刚");
  if (seconds < 3600) return QStringLiteral("%1分钟前").arg(seconds / 60);
  if (seconds < 86400) return QStringLiteral("%1小时前").arg(seconds / 3600);
  if (seconds < 7 * 86400) return QStringLiteral("%1天前").arg(seconds / 86400);
  const QDate local = at.toLocalTime().date();
  return QStringLiteral("%1月%2日").arg(local.month()).arg(local.day());
}

}  // namespace hz::library
