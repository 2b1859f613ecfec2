/*
 * Checks how an automation's time rule is read, worded and turned into dates, and how a run is
 * decided from it, with fixed moments so that no clock is read. Rules start as JSON text and go
 * through WorkflowSchedule::parse, or through WorkflowDefinition::fromJson and
 * WorkflowSchedule::of where a whole automation is asked. Results are compared with the Chinese
 * wording from describe or with exact moments. The tests share two constant time zones and
 * otherwise keep no state between them.
 */
#include "automation/core/workflow_schedule.h"

#include "base/json.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace hz::automation;
using hz::base::Json;

namespace {

// A named zone keeps expected moments independent of the computer's own zone. Shanghai has no
// clock change on the dates used here, so these cases test the day rules alone.
const QTimeZone kShanghai("Asia/Shanghai");
// Berlin goes from 02:00 to 03:00 on 29 March 2026 and from 03:00 back to 02:00 on 25 October
// 2026; the clock-change cases are built around those two nights.
const QTimeZone kBerlin("Europe/Berlin");

QDateTime at(const QTimeZone& zone, int y, int mo, int d, int h, int mi) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi), zone);
}

// Throws with the JSON in the message when a rule gives no schedule, so a mistyped rule fails its
// test instead of dereferencing an empty optional.
WorkflowSchedule rule(const char* json) {
  std::optional<WorkflowSchedule> s = WorkflowSchedule::parse(Json::parse(json));
  if (!s) throw std::runtime_error(std::string("no schedule: ") + json);
  return *s;
}

TEST(WorkflowSchedule, ParsesTimesAndDayRules) {
  struct Case {
    const char* keys;
    std::optional<QString> described;  // none: no schedule
  };
  // The hour may have one digit but the minute needs two, outer spaces are dropped, and a
  // full-width digit or a capital in the repeat name gives no schedule. Custom days come out
  // sorted, without duplicates and with fractions cut: [1.9,3,3] reads as Monday and Wednesday.
  // Days outside 1 to 7 do not count, so [0,8] leaves none and therefore no schedule.
  const std::vector<Case> cases = {
      {R"({"time":"7:30"})", QStringLiteral("每天 07:30")},
      {R"({"time":"  07:30 ","repeat":"daily"})", QStringLiteral("每天 07:30")},
      {R"({"time":"24:00"})", std::nullopt},
      {R"({"time":"07:60"})", std::nullopt},
      {R"({"time":"7:5"})", std::nullopt},
      {R"({"time":"07:30:00"})", std::nullopt},
      {R"({"time":"0730"})", std::nullopt},
      {R"({"time":"０7:30"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"time":"20:30","repeat":"Daily"})", std::nullopt},
      {R"({"time":"20:30","repeat":"workday"})", QStringLiteral("工作日 20:30")},
      {R"({"time":"20:30","repeat":"weekend"})", QStringLiteral("周末 20:30")},
      {R"({"time":"20:30","repeat":"every_2_days"})", QStringLiteral("每隔 2 天 20:30")},
      {R"({"time":"21:00","repeat":"weekly_sunday"})", QStringLiteral("每周日 21:00")},
      {R"({"time":"21:00","repeat":"weekly_funday"})", std::nullopt},
      {R"({"time":"07:00","repeat":"custom","custom_weekdays":[5,1,3]})", QStringLiteral("每周一、三、五 07:00")},
      {R"({"time":"07:00","repeat":"custom","custom_weekdays":[1.9,3,3]})", QStringLiteral("每周一、三 07:00")},
      {R"({"time":"07:00","repeat":"custom","custom_weekdays":[]})", std::nullopt},
      {R"({"time":"07:00","repeat":"custom","custom_weekdays":[0,8]})", std::nullopt},
      {R"({"time":"07:00","repeat":"custom"})", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<WorkflowSchedule> s = WorkflowSchedule::parse(Json::parse(c.keys));
    // Must be an ASSERT: it stops before the next line could dereference an empty described. The
    // first mismatch therefore also ends the whole table.
    ASSERT_EQ(s.has_value(), c.described.has_value()) << c.keys;
    if (s) EXPECT_EQ(s->describe(), *c.described) << c.keys;
  }
  // A malformed day list is an error of the definition, not a rule without days.
  EXPECT_THROW(WorkflowSchedule::parse(Json::parse(R"({"time":"07:00","repeat":"custom","custom_weekdays":"1"})")),
               WorkflowTypeError);
  // The element type matters as well as the list: the text "1" throws, while the out-of-range
  // numbers above just give no schedule.
  EXPECT_THROW(WorkflowSchedule::parse(Json::parse(R"({"time":"07:00","repeat":"custom","custom_weekdays":["1"]})")),
               WorkflowTypeError);
}

TEST(WorkflowSchedule, NextAndLastOccurrences) {
  struct Case {
    const char* name;
    const char* keys;
    QDateTime moment;
    // next is strictly after moment, while last may equal it: at exactly 07:30 a daily 07:30 rule
    // gives tomorrow as next and now as last.
    QDateTime next, last;
  };
  const QTimeZone& z = kShanghai;
  // 2026-01-07 is a Wednesday.
  const std::vector<Case> cases = {
      {"daily exactly at its time", R"({"time":"07:30"})", at(z, 2026, 1, 7, 7, 30), at(z, 2026, 1, 8, 7, 30),
       at(z, 2026, 1, 7, 7, 30)},
      {"daily a minute before", R"({"time":"07:30"})", at(z, 2026, 1, 7, 7, 29), at(z, 2026, 1, 7, 7, 30),
       at(z, 2026, 1, 6, 7, 30)},
      {"weekend on a Wednesday", R"({"time":"10:00","repeat":"weekend"})", at(z, 2026, 1, 7, 12, 0),
       at(z, 2026, 1, 10, 10, 0), at(z, 2026, 1, 4, 10, 0)},
      {"weekdays on a Friday evening", R"({"time":"08:00","repeat":"workday"})", at(z, 2026, 1, 9, 9, 0),
       at(z, 2026, 1, 12, 8, 0), at(z, 2026, 1, 9, 8, 0)},
      {"custom Monday, Wednesday, Friday on a Tuesday", R"({"time":"07:00","repeat":"custom","custom_weekdays":[1,3,5]})",
       at(z, 2026, 1, 6, 8, 0), at(z, 2026, 1, 7, 7, 0), at(z, 2026, 1, 5, 7, 0)},
      {"weekly Sunday across a year end", R"({"time":"21:00","repeat":"weekly_sunday"})", at(z, 2025, 12, 29, 0, 0),
       at(z, 2026, 1, 4, 21, 0), at(z, 2025, 12, 28, 21, 0)},
      {"every two days across a year end", R"({"time":"07:00","repeat":"every_2_days"})", at(z, 2025, 12, 31, 6, 0),
       at(z, 2026, 1, 1, 7, 0), at(z, 2025, 12, 30, 7, 0)},
      {"daily across the spring change", R"({"time":"08:00"})", at(kBerlin, 2026, 3, 28, 8, 0),
       at(kBerlin, 2026, 3, 29, 8, 0), at(kBerlin, 2026, 3, 28, 8, 0)},
      {"daily across the autumn change", R"({"time":"08:00"})", at(kBerlin, 2026, 10, 25, 7, 0),
       at(kBerlin, 2026, 10, 25, 8, 0), at(kBerlin, 2026, 10, 24, 8, 0)},
  };
  for (const Case& c : cases) {
    const WorkflowSchedule s = rule(c.keys);
    EXPECT_EQ(s.nextOccurrence(c.moment), c.next) << c.name << ": " << s.nextOccurrence(c.moment).toString(Qt::ISODate).toStdString();
    EXPECT_EQ(s.lastOccurrence(c.moment), c.last) << c.name << ": " << s.lastOccurrence(c.moment).toString(Qt::ISODate).toStdString();
  }
  // Wall-clock times keep their place across a change: the spring day is 23 hours long.
  const WorkflowSchedule daily = rule(R"({"time":"08:00"})");
  // 08:00 on the 28th is 07:00 UTC and 08:00 on the 29th is 06:00 UTC, hence 23 hours. Adding 24
  // hours would land on 09:00.
  EXPECT_EQ(at(kBerlin, 2026, 3, 28, 8, 0).secsTo(daily.nextOccurrence(at(kBerlin, 2026, 3, 28, 8, 0))), 23 * 3600);
}

// The rule counts days from 1970 and fires on even ones: 1 January 2026 is day 20454, so 30
// December (20452) fires and 31 December (20453) does not. Parity by day of the year would break
// here, because day 365 and day 1 are both odd and adjacent.
TEST(WorkflowSchedule, EveryTwoDaysNeverFiresOnConsecutiveDates) {
  EXPECT_EQ(WorkflowSchedule::epochDay(QDate(2026, 1, 1)), 20454);
  EXPECT_EQ(WorkflowSchedule::epochDay(QDate(1969, 12, 31)), -1);
  const WorkflowSchedule s = rule(R"({"time":"07:00","repeat":"every_2_days"})");
  // Thirty occurrences from here run from 20 December to 16 February, so the year end lies well
  // inside the range.
  QDateTime t = at(kShanghai, 2025, 12, 20, 0, 0);
  QDate previous;
  for (int i = 0; i < 30; ++i) {
    // Feeding each result back in moves forward only because nextOccurrence never returns the
    // moment it was given.
    t = s.nextOccurrence(t);
    // A default QDate is invalid, so the first turn has nothing to compare.
    if (previous.isValid()) EXPECT_EQ(previous.daysTo(t.date()), 2) << t.toString(Qt::ISODate).toStdString();
    previous = t.date();
  }
}

TEST(WorkflowSchedule, TimesThatAChangeSkipsOrRepeatsOccurOncePerDay) {
  const WorkflowSchedule s = rule(R"({"time":"02:30"})");
  // 02:30 does not exist on 29 March 2026 in Berlin: the occurrence comes after the gap, that day.
  const QDateTime spring = s.nextOccurrence(at(kBerlin, 2026, 3, 29, 0, 0));
  EXPECT_EQ(spring.date(), QDate(2026, 3, 29));
  // 01:30 UTC is 03:30 on the Berlin clock: the missing 02:30 is moved on by the hour that was
  // skipped.
  EXPECT_EQ(spring.toUTC(), QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC));
  EXPECT_EQ(s.nextOccurrence(spring).date(), QDate(2026, 3, 30));
  // Looking back must find the same shifted moment that looking forward gave; otherwise one
  // occurrence would have two different times.
  EXPECT_EQ(s.lastOccurrence(spring), spring);
  // 02:30 comes twice on 25 October 2026: it fires once.
  const QDateTime autumn = s.nextOccurrence(at(kBerlin, 2026, 10, 25, 0, 0));
  EXPECT_EQ(autumn.date(), QDate(2026, 10, 25));
  EXPECT_EQ(s.nextOccurrence(autumn).date(), QDate(2026, 10, 26));
  // If autumn is the first 02:30 (00:30 UTC), 1800 seconds later the clock shows 02:00 again with
  // the second 02:30 still ahead. That one must not count as a new occurrence.
  EXPECT_EQ(s.nextOccurrence(autumn.addSecs(1800)).date(), QDate(2026, 10, 26));
}

// An occurrence counts as served once it is no later than lastServed plus the lead. With a lead of
// 300 seconds, a run at 06:56 covers times up to 07:01, so 07:00 is not run again. First sight
// stores 08:55 at 09:00 for the same reason: a time just after 09:00 stays open.
TEST(WorkflowSchedule, ACatchUpRunsOnceForManyMissedOccurrences) {
  const WorkflowSchedule daily = rule(R"({"time":"07:00"})");
  using K = ScheduleDecision::Kind;
  struct Case {
    const char* name;
    std::optional<QDateTime> lastServed;
    QDateTime now;
    int lead;
    K kind;
    // For firstSight this is the mark to store; for due it is the occurrence being run, which may
    // lie ahead of now when early is set.
    QDateTime moment;
    bool early;
  };
  const QTimeZone& z = kShanghai;
  const std::vector<Case> cases = {
      {"first sight stores now", std::nullopt, at(z, 2026, 1, 8, 9, 0), 0, K::firstSight, at(z, 2026, 1, 8, 9, 0), false},
      {"first sight of an AI automation stores now less the lead", std::nullopt, at(z, 2026, 1, 8, 9, 0), 300,
       K::firstSight, at(z, 2026, 1, 8, 8, 55), false},
      {"closed for three days: one run for the latest time", at(z, 2026, 1, 5, 7, 0), at(z, 2026, 1, 8, 9, 0), 0, K::due,
       at(z, 2026, 1, 8, 7, 0), false},
      {"served after today's time", at(z, 2026, 1, 8, 9, 0), at(z, 2026, 1, 8, 9, 1), 0, K::served, {}, false},
      {"before today's time", at(z, 2026, 1, 7, 7, 0), at(z, 2026, 1, 8, 6, 59), 0, K::served, {}, false},
      {"at its time", at(z, 2026, 1, 7, 7, 0), at(z, 2026, 1, 8, 7, 0), 0, K::due, at(z, 2026, 1, 8, 7, 0), false},
      {"an AI automation is prepared ahead", at(z, 2026, 1, 7, 6, 56), at(z, 2026, 1, 8, 6, 56), 300, K::due,
       at(z, 2026, 1, 8, 7, 0), true},
      {"and not again at its time", at(z, 2026, 1, 8, 6, 56), at(z, 2026, 1, 8, 7, 1), 300, K::served, {}, false},
      {"an AI automation missed ahead runs after", at(z, 2026, 1, 7, 6, 56), at(z, 2026, 1, 8, 7, 30), 300, K::due,
       at(z, 2026, 1, 8, 7, 0), false},
  };
  for (const Case& c : cases) {
    const ScheduleDecision d = decideRun(daily, c.lastServed, c.now, c.lead);
    EXPECT_EQ(d.kind, c.kind) << c.name;
    // The served rows leave moment null, so it is not compared for them.
    if (c.kind != K::served) EXPECT_EQ(d.moment, c.moment) << c.name;
    EXPECT_EQ(d.early, c.early) << c.name;
  }
  // A pass after the catch-up, with its moment stored, finds nothing more to do.
  const QDateTime now = at(z, 2026, 1, 8, 9, 0);
  EXPECT_EQ(decideRun(daily, at(z, 2026, 1, 5, 7, 0), now, 0).kind, K::due);
  EXPECT_EQ(decideRun(daily, now, now.addSecs(60), 0).kind, K::served);
}

WorkflowDefinition definition(const char* json) { return WorkflowDefinition::fromJson(Json::parse(json)); }

// A valid scheduleTime config is taken first, then the trigger nodes, which are recognised by type
// even without a category. A countdown still runs on its exam day and ends the day after, even
// when the time comes from the legacy config; an unreadable date never ends it. Without a time of
// their own, countdown uses 08:00 and clerkship 21:00.
TEST(WorkflowSchedule, WhichAutomationsRunOnTime) {
  struct Case {
    const char* name;
    const char* definition;
    QDate today;
    std::optional<QString> described;
  };
  const QDate today(2026, 12, 20);
  const std::vector<Case> cases = {
      {"schedule node", R"({"nodes":[{"type":"trigger_schedule","category":"trigger","params":{"time":"20:30"}}]})", today,
       QStringLiteral("每天 20:30")},
      {"invalid schedule node", R"({"nodes":[{"type":"trigger_schedule","params":{"time":"25:00"}}]})", today,
       std::nullopt},
      {"a later schedule node after a manual one",
       R"({"nodes":[{"type":"trigger_manual","category":"trigger"},{"type":"trigger_schedule","params":{"time":"06:00","repeat":"weekend"}}]})",
       today, QStringLiteral("周末 06:00")},
      {"countdown on its exam day", R"({"nodes":[{"type":"trigger_countdown","params":{"examDate":"2026-12-20"}}]})",
       today, QStringLiteral("每天 08:00")},
      {"countdown the day after", R"({"nodes":[{"type":"trigger_countdown","params":{"examDate":"2026-12-20"}}]})",
       today.addDays(1), std::nullopt},
      {"countdown with an unreadable date", R"({"nodes":[{"type":"trigger_countdown","params":{"examDate":"下周","time":"09:15"}}]})",
       today.addDays(400), QStringLiteral("每天 09:15")},
      {"clerkship", R"({"nodes":[{"type":"trigger_clerkship","params":{}}]})", today, QStringLiteral("每天 21:00")},
      {"mistake trigger", R"({"nodes":[{"type":"trigger_mistake_event","category":"trigger"}]})", today, std::nullopt},
      {"legacy config wins", R"({"triggerType":"scheduleTime","triggerConfig":{"time":"12:30"},
         "nodes":[{"type":"trigger_schedule","params":{"time":"06:00"}}]})", today, QStringLiteral("每天 12:30")},
      {"invalid legacy config leaves it to the nodes", R"({"triggerType":"scheduleTime","triggerConfig":{"time":"x"},
         "nodes":[{"type":"trigger_schedule","params":{"time":"06:00"}}]})", today, QStringLiteral("每天 06:00")},
      {"a canvas copy is decided by its node", R"({"triggerType":"manual","triggerConfig":{"time":"07:00"},
         "nodes":[{"type":"trigger_clerkship","params":{}}]})", today, QStringLiteral("每天 21:00")},
      {"a legacy countdown stops after its exam", R"({"triggerType":"scheduleTime","triggerConfig":{"time":"07:00","repeat":"daily"},
         "nodes":[{"type":"trigger_countdown","params":{"examDate":"2026-12-20"}}]})", today.addDays(1), std::nullopt},
      {"and runs at its legacy time until then", R"({"triggerType":"scheduleTime","triggerConfig":{"time":"07:00","repeat":"daily"},
         "nodes":[{"type":"trigger_countdown","params":{"examDate":"2026-12-20"}}]})", today, QStringLiteral("每天 07:00")},
  };
  for (const Case& c : cases) {
    const std::optional<WorkflowSchedule> s = WorkflowSchedule::of(definition(c.definition), c.today);
    ASSERT_EQ(s.has_value(), c.described.has_value()) << c.name;
    if (s) EXPECT_EQ(s->describe(), *c.described) << c.name;
  }
  // The trigger stands second here, so taking the first node would return "a" and fail.
  const auto trigger = WorkflowSchedule::triggerNodeOf(
      definition(R"({"nodes":[{"id":"a","type":"learning_flashcard"},{"id":"t","type":"trigger_mistake_event","category":"trigger"}]})"));
  ASSERT_TRUE(trigger.has_value());
  EXPECT_EQ(trigger->id, QStringLiteral("t"));
  EXPECT_FALSE(WorkflowSchedule::triggerNodeOf(definition("{}")).has_value());
}

}  // namespace
