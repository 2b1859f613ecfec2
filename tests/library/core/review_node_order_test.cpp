// The review note list's order and its "how long ago" texts.
#include "library/core/review_node_order.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::library;

namespace {

notes::NodeEntry node(const char* name, const char* at, bool pinned = false) {
  return notes::NodeEntry{QString::fromUtf8(name), QStringLiteral("第一章"), pinned, QString::fromUtf8(at)};
}

QStringList names(const std::vector<notes::NodeEntry>& nodes) {
  QStringList out;
  for (const auto& n : nodes) out << n.name;
  return out;
}

// Pinned notes lead under every order and keep the order among themselves.
TEST(ReviewNodeOrder, PinnedFirstThenTheChosenOrder) {
  // The notes are given out of order under every sort. Note c has an empty time, which counts as
  // older than any date: it ends the unpinned notes in descending time and starts them in
  // ascending time.
  const std::vector<notes::NodeEntry> given = {node("b", "2026-03-02T08:00:00Z"), node("pin-old", "2026-01-01T00:00:00Z", true),
                                               node("a", "2026-03-05T08:00:00Z"), node("c", ""),
                                               node("pin-new", "2026-02-01T00:00:00Z", true)};
  // The last order matches no known sort and gives the same list as kSortTimeDesc.
  const struct {
    QString order;
    QStringList want;
  } cases[] = {
      {kSortTimeDesc, {"pin-new", "pin-old", "a", "b", "c"}},
      {kSortTimeAsc, {"pin-old", "pin-new", "c", "b", "a"}},
      {kSortNameAsc, {"pin-new", "pin-old", "a", "b", "c"}},
      {kSortNameDesc, {"pin-old", "pin-new", "c", "b", "a"}},
      {QStringLiteral("whatever"), {"pin-new", "pin-old", "a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order.toStdString());
    // Sorting works in place, so each order starts from a fresh copy of the given list.
    auto nodes = given;
    sortReviewNodes(nodes, c.order);
    EXPECT_EQ(names(nodes), c.want);
  }
}

TEST(ReviewNodeOrder, TimeTextsSayHowLongAgo) {
  const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-13T12:00:00Z"), Qt::ISODate);
  // A negative argument gives a time ahead of now. Elapsed time is cut down to whole units: 310
  // seconds read as 5 minutes and 5400 seconds as 1 hour.
  auto before = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODateWithMs); };
  // Six days back still counts in days, eight days back shows a date. That date is taken in local
  // time, so the expected text follows the machine's time zone.
  const QDate eightDaysAgo = now.addDays(-8).toLocalTime().date();
  const struct {
    QString at;
    QString want;
  } cases[] = {
      {before(30), QStringLiteral("刚刚")},
      {before(-3600), QStringLiteral("刚刚")},  // a time in the future
      {before(5 * 60 + 10), QStringLiteral("5分钟前")},
      {before(90 * 60), QStringLiteral("1小时前")},
      {before(6 * 86400), QStringLiteral("6天前")},
      {before(8 * 86400), QStringLiteral("%1月%2日").arg(eightDaysAgo.month()).arg(eightDaysAgo.day())},
      {QStringLiteral("not a time"), QString()},
      {QString(), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.toStdString());
    EXPECT_EQ(reviewTimeText(c.at, now), c.want);
  }
}

}  // namespace
