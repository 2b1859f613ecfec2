/*
 * Checks that Timestamp and dateText() write and read times exactly. Texts go out in the local,
 * offset and UTC forms and come back through parse(), with micros() as the measure, so two texts
 * are equal when they name the same instant. The zone test changes the process's TZ variable and
 * puts it back, because whatever runs later in the process shares it.
 */
#include "base/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using hz::base::Timestamp;

TEST(Timestamp, LocalTextsShowMicrosecondsOnlyWhenNotZero) {
  const auto t = Timestamp::fromLocal(2025, 3, 1, 9, 15, 2, 123456);
  EXPECT_EQ(t.toLocalText(), QStringLiteral("2025-03-01 09:15:02.123456"));
  EXPECT_EQ(t.toLocalIso8601(), QStringLiteral("2025-03-01T09:15:02.123456"));
  // 123000 microseconds are exactly 123 milliseconds, so the last three digits are dropped.
  const auto ms = Timestamp::fromLocal(2025, 3, 1, 9, 15, 2, 123000);
  EXPECT_EQ(ms.toLocalText(), QStringLiteral("2025-03-01 09:15:02.123"));
}

TEST(Timestamp, ParseRoundTripsAndHonoursOffsets) {
  // Seven microseconds would be lost by a round trip that kept milliseconds only.
  const auto t = Timestamp::fromLocal(2024, 12, 31, 23, 59, 58, 7);
  const auto back = Timestamp::parse(t.toLocalIso8601());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->micros(), t.micros());

  const auto utc = Timestamp::parse(QStringLiteral("2025-01-01T00:00:00Z"));
  // 08:00 at +08:00 is 00:00 UTC, the same instant as the line above.
  const auto plus8 = Timestamp::parse(QStringLiteral("2025-01-01T08:00:00+08:00"));
  ASSERT_TRUE(utc && plus8);
  EXPECT_EQ(utc->micros(), plus8->micros());
  EXPECT_EQ(utc->toUtcIso8601(), QStringLiteral("2025-01-01T00:00:00.000Z"));

  const auto dateOnly = Timestamp::parse(QStringLiteral("2025-03-07"));
  ASSERT_TRUE(dateOnly);
  EXPECT_EQ(dateOnly->localDate(), QDate(2025, 3, 7));

  // Month 13, a day February doesn't have, a word, unpadded parts and an empty text.
  for (const char* bad : {"2025-13-01", "2025-02-30", "yesterday", "2025-3-7", ""}) {
    EXPECT_FALSE(Timestamp::parse(QString::fromLatin1(bad))) << bad;
  }
}

TEST(Timestamp, ATextWithItsOffsetNamesTheSameInstantInAnotherZone) {
  struct Case {
    const char* zone;
    const char* expected;
  };
  const char* tz = getenv("TZ");
  // Copied into a string, because the pointer from getenv() may not survive the setenv() calls
  // below.
  const std::optional<std::string> before = tz ? std::optional<std::string>(tz) : std::nullopt;
  const auto instant = Timestamp::parse(QStringLiteral("2025-01-15T04:30:00.250Z"));
  ASSERT_TRUE(instant);
  // 04:30 UTC less five hours is 23:30 on the day before, so the date changes too; Kolkata covers
  // an offset with minutes.
  for (const Case& c : {Case{"Asia/Shanghai", "2025-01-15T12:30:00.250+08:00"}, Case{"America/New_York", "2025-01-14T23:30:00.250-05:00"},
                        Case{"Asia/Kolkata", "2025-01-15T10:00:00.250+05:30"}, Case{"UTC", "2025-01-15T04:30:00.250+00:00"}}) {
    setenv("TZ", c.zone, 1);
    // Makes the C library read the changed TZ.
    tzset();
    const QString text = instant->toLocalIso8601WithOffset();
    EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.zone;
    // Read back under a different zone: still the same instant.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const auto back = Timestamp::parse(text);
    ASSERT_TRUE(back) << c.zone;
    EXPECT_EQ(back->micros(), instant->micros()) << c.zone;
  }
  if (before) setenv("TZ", before->c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(Timestamp, DateTextPadsMonthAndDay) {
  EXPECT_EQ(hz::base::dateText(QDate(2025, 3, 7)), QStringLiteral("2025-03-07"));
  // The year is written without padding, unlike month and day.
  EXPECT_EQ(hz::base::dateText(QDate(987, 11, 20)), QStringLiteral("987-11-20"));
}
