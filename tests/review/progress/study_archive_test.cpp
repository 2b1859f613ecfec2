// The study archive's figures from its stored days, the catalogue's thresholds and lookups,
// the stored JSON form and the merge of two copies.
#include "base/json.h"
#include "review/progress/study_archive.h"
#include "review/progress/study_catalogue.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::review;

namespace {

// The parsed day is dereferenced without a check, so a key passed here must be a real date.
QDate d(const char* key) { return *parseStudyDay(QString::fromLatin1(key)); }

// Consecutive day keys from `first`, `count` of them.
QStringList run(const char* first, int count) {
  QStringList out;
  // Stepping with addDays carries over month ends: run("2026-01-01", 40) ends at 2026-02-09. These
  // are calendar days and not instants, so a clock change inside the run neither drops nor doubles
  // a key.
  for (int i = 0; i < count; ++i) out << studyDateKey(d(first).addDays(i));
  return out;
}

// Insert replaces, so a day that occurs twice in the list still holds `each` and not the sum.
QMap<QString, int> minutes(const QStringList& days, int each) {
  QMap<QString, int> out;
  for (const QString& k : days) out.insert(k, each);
  return out;
}

// Fields not named here keep their defaults, in particular the server XP, which is why xp() equals
// localXp() for the archives built here.
StudyArchiveData make(QStringList checkins, QStringList frozen = {}, QMap<QString, int> mins = {}, int goal = 30) {
  StudyArchiveFields f;
  f.checkinDates = std::move(checkins);
  f.frozenDates = std::move(frozen);
  f.dailyMinutes = std::move(mins);
  f.dailyGoalMinutes = goal;
  return StudyArchiveData(std::move(f));
}

}  // namespace

TEST(StudyArchive, DayKeysAreLocalCalendarDays) {
  EXPECT_EQ(studyDateKey(QDate(2025, 3, 7)), QStringLiteral("2025-03-07"));
  EXPECT_EQ(parseStudyDay(QStringLiteral("2025-3-7")), QDate(2025, 3, 7));
  // Missing leading zeros are accepted, a wrong shape is not: the list has too few and too many
  // parts, an empty part, a foreign separator, a letter for the year and a day February does not
  // have.
  for (const char* bad : {"", "2025-03", "2025-02-30", "2025/03/07", "x-1-2", "2025-03-07-1", "2025--07"})
    EXPECT_FALSE(parseStudyDay(QString::fromLatin1(bad))) << bad;
  // The local day of an instant: one microsecond before local midnight is still the old day,
  // midnight itself the new one.
  const base::Timestamp midnight = base::Timestamp::fromLocal(2026, 3, 29);
  EXPECT_EQ(studyDateKey((midnight + std::chrono::microseconds(-1)).localDate()), QStringLiteral("2026-03-28"));
  EXPECT_EQ(studyDateKey(midnight.localDate()), QStringLiteral("2026-03-29"));
}

TEST(StudyArchive, FiguresFromATableOfDays) {
  // Among the figures compared below, the current streak alone is handed today; the others are
  // asked of the stored days without a date.
  struct Row {
    const char* name;
    StudyArchiveData archive;
    const char* today;
    int streak, best, goalDays, goalStreak, perfect, totalCheckins;
    qint64 localXp;
  };
  const QStringList week = run("2026-03-01", 7);
  // XP adds up by day: 10 for a day that was checked in or studied, its minutes up to 120, and 20
  // when the goal is met. So 200 minutes give 10 + 120 + 20 = 150, and 29 minutes against a goal
  // of 30 give 39. A frozen day lengthens a streak but earns nothing, and a key that is no date
  // still counts as a check-in worth 10.
  const Row rows[] = {
      {"empty", make({}), "2026-03-10", 0, 0, 0, 0, 0, 0, 0},
      {"yesterday keeps the streak", make(run("2026-03-07", 3)), "2026-03-10", 3, 3, 0, 0, 0, 3, 30},
      {"a whole day missed breaks it", make(run("2026-03-06", 3)), "2026-03-10", 0, 3, 0, 0, 0, 3, 30},
      {"a frozen day bridges the gap", make({"2026-03-07", "2026-03-09", "2026-03-10"}, {"2026-03-08"}), "2026-03-10", 4, 4,
       0, 0, 0, 3, 30},
      {"the streak crosses the clock change", make(run("2026-03-27", 5)), "2026-03-31", 5, 5, 0, 0, 0, 5, 50},
      {"a day listed twice counts once", make({"2026-03-09", "2026-03-09", "2026-03-10"}), "2026-03-10", 2, 2, 0, 0, 0, 2, 20},
      {"13 goal days are one perfect week", make(run("2026-03-01", 13), {}, minutes(run("2026-03-01", 13), 30)),
       "2026-03-13", 13, 13, 13, 13, 1, 13, 13 * (10 + 30 + 20)},
      {"14 goal days are two", make(run("2026-03-01", 14), {}, minutes(run("2026-03-01", 14), 30)), "2026-03-14", 14,
       14, 14, 14, 2, 14, 14 * 60},
      {"goal missed by a minute", make(week, {}, minutes(week, 29)), "2026-03-07", 7, 7, 0, 0, 0, 7, 7 * 39},
      {"a goal of 0 is never met", make(week, {}, minutes(week, 45), 0), "2026-03-07", 7, 7, 0, 0, 0, 7, 7 * 55},
      {"minutes beyond 120 earn no XP", make({"2026-03-01"}, {}, {{"2026-03-01", 200}}), "2026-03-01", 1, 1, 1, 1, 0, 1,
       150},
      {"a studied day without check-in still earns", make({}, {}, {{"2026-03-01", 5}}), "2026-03-01", 0, 0, 0, 0, 0, 0, 15},
      {"a foreign key is ignored by the day figures", make({"garbage", "2026-03-01"}), "2026-03-01", 1, 1, 0, 0, 0, 2, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QDate today = d(r.today);
    // A streak may end yesterday, since today can still be checked in: days 7 to 9 seen on the
    // 10th give 3, days 6 to 8 give 0 while the best streak stays 3.
    EXPECT_EQ(r.archive.consecutiveDays(today), r.streak);
    EXPECT_EQ(r.archive.bestStreak(), r.best);
    EXPECT_EQ(r.archive.goalDays(), r.goalDays);
    EXPECT_EQ(r.archive.goalStreak(), r.goalStreak);
    // Full sevens within a run of goal days: 13 days hold one, 14 hold two.
    EXPECT_EQ(r.archive.perfectWeeks(), r.perfect);
    EXPECT_EQ(r.archive.totalCheckinDays(), r.totalCheckins);
    EXPECT_EQ(r.archive.localXp(), r.localXp);
    EXPECT_EQ(r.archive.xp(), r.localXp);
  }
}

// Each figure is tested on both sides of its limit. For the goal at the end: three days of 40
// minutes earn 3 × 70 = 210 XP against a goal of 30, but 3 × 50 = 150 against 60, because the 20
// for the goal falls away.
TEST(StudyArchive, CountsOfDaysMonthsAndComebacks) {
  // 2026-03-07 is a Saturday, 03-08 a Sunday, 03-06 a Friday.
  const StudyArchiveData a = make({"2026-03-01", "2026-03-05", "2026-03-08"}, {"2026-03-02", "2026-03-03", "2026-03-04"},
                                  {{"2026-03-06", 30}, {"2026-03-07", 30}, {"2026-03-08", 29}, {"2026-03-09", 119},
                                   {"2026-03-10", 120}});
  // Saturday's 30 minutes count and Sunday's 29 do not. Sunday 03-01 was checked in without any
  // minutes, so a check-in alone is not enough either.
  EXPECT_EQ(a.weekendDays(), 1);
  // 120 minutes make a marathon day, 119 do not.
  EXPECT_EQ(a.marathonDays(), 1);
  // Frozen days take no part in comebacks: 03-01 → 03-05 is 4 days, 03-05 → 03-08 three.
  EXPECT_EQ(a.comebacks(), 1);
  // Frozen days are left out of the check-in total, though they do count for the streak below.
  EXPECT_EQ(a.totalCheckinDays(), 3);
  // 03-01 to 03-05 is unbroken because the three days between the two check-ins are frozen.
  EXPECT_EQ(a.bestStreak(), 5);
  // Twenty check-ins make a full month, whatever the month's length; nineteen in April do not.
  EXPECT_EQ(make(run("2026-04-01", 19)).fullMonths(), 0);
  EXPECT_EQ(make(run("2026-04-01", 20)).fullMonths(), 1);
  // Three days from one check-in to the next are no comeback; it takes four, as in the archive
  // above.
  EXPECT_EQ(make({"2026-04-01", "2026-04-04"}).comebacks(), 0);
  // Raising the goal lowers what the past days earn.
  EXPECT_GT(make(run("2026-03-01", 3), {}, minutes(run("2026-03-01", 3), 40), 30).localXp(),
            make(run("2026-03-01", 3), {}, minutes(run("2026-03-01", 3), 40), 60).localXp());
}

TEST(StudyCatalogue, ThresholdsGiveTheLevels) {
  // Asserted rather than expected: the loop below indexes the catalogue by row number and would
  // run past the end of a shorter one.
  ASSERT_EQ(achievementCategories().size(), 18u);
  ASSERT_EQ(kAchievementCount, 18 * 5);
  struct Row {
    const char* id;
    std::array<int, 5> thresholds;
  };
  // The order of the rows is part of the test, as row i is compared with category i.
  const Row rows[] = {{"streak", {3, 7, 30, 100, 365}},     {"days", {7, 30, 100, 200, 365}},
                      {"hours", {5, 20, 50, 100, 300}},     {"goal", {3, 10, 30, 100, 200}},
                      {"goal_streak", {3, 7, 14, 30, 60}},  {"perfect", {1, 4, 12, 26, 52}},
                      {"marathon", {1, 5, 20, 50, 100}},    {"weekend", {2, 8, 24, 52, 104}},
                      {"months", {1, 3, 6, 12, 24}},        {"comeback", {1, 3, 5, 10, 20}},
                      {"xp", {500, 2000, 5000, 10000, 20000}}, {"flow", {1, 5, 20, 50, 100}},
                      {"early", {1, 5, 20, 50, 100}},       {"night", {1, 5, 20, 50, 100}},
                      {"mindmaps", {5, 20, 50, 100, 200}},  {"subjects", {2, 5, 10, 20, 40}},
                      {"flashcards", {20, 100, 300, 1000, 3000}}, {"notes", {1, 5, 15, 30, 60}}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const AchievementCategory& c = achievementCategories()[i];
    EXPECT_EQ(c.id, QString::fromLatin1(rows[i].id));
    EXPECT_EQ(c.thresholds, rows[i].thresholds) << rows[i].id;
  }
  // The level follows the metric across each threshold (counts the archive stores itself).
  const AchievementCategory& cards = *categoryById(QStringLiteral("flashcards"));
  // A level is the number of thresholds reached, the threshold itself included: 19 cards give 0,
  // 20 give 1, and 299 stay at 2 because the third needs 300.
  for (const auto& [count, level] : std::vector<std::pair<int, int>>{{0, 0}, {19, 0}, {20, 1}, {299, 2}, {3000, 5}}) {
    StudyArchiveFields f;
    f.flashcardCount = count;
    EXPECT_EQ(StudyArchiveData(f).levelFor(cards), level) << count;
  }
  StudyArchiveFields hours;
  // The thresholds of this category are hours but the archive holds minutes, so 299 minutes must
  // still be level 0 and 300 level 1. The undated legacy minutes count towards it like those of a
  // day.
  hours.legacyMinutes = 5 * 60 - 1;
  EXPECT_EQ(StudyArchiveData(hours).levelFor(*categoryById(QStringLiteral("hours"))), 0);
  hours.legacyMinutes = 5 * 60;
  EXPECT_EQ(StudyArchiveData(hours).levelFor(*categoryById(QStringLiteral("hours"))), 1);
  // An id the catalogue does not know measures 0 and does not fail.
  EXPECT_EQ(StudyArchiveData().metricFor(QStringLiteral("unknown")), 0);
}

TEST(StudyCatalogue, LeagueAndAchievementLookups) {
  struct Xp {
    qint64 xp;
    const char* league;
    const char* next;
  };
  // A league begins exactly at its own figure: 199 is still bronze, 200 is silver. The next league
  // is the first one that starts above the XP, hence bronze for -5, and none from 14000 on.
  for (const Xp& r : {Xp{-5, "bronze", "bronze"}, Xp{0, "bronze", "silver"}, Xp{199, "bronze", "silver"},
                      Xp{200, "silver", "gold"}, Xp{650, "gold", "sapphire"}, Xp{13999, "obsidian", "diamond"},
                      Xp{14000, "diamond", nullptr}, Xp{99999, "diamond", nullptr}}) {
    EXPECT_EQ(leagueForXp(r.xp).id, QString::fromLatin1(r.league)) << r.xp;
    const StudyLeague* next = nextLeagueForXp(r.xp);
    // The absence of a next league is compared as an empty string on both sides, so the null
    // pointer is never read.
    EXPECT_EQ(next ? next->id : QString(), r.next ? QString::fromLatin1(r.next) : QString()) << r.xp;
  }
  EXPECT_EQ(leagueById(QStringLiteral("ruby")).name, QStringLiteral("红宝石"));
  // An unknown or empty id falls back to the lowest league.
  EXPECT_EQ(leagueById(QStringLiteral("nope")).id, QStringLiteral("bronze"));
  EXPECT_EQ(leagueById(QString()).id, QStringLiteral("bronze"));
  struct Parse {
    const char* id;
    const char* category;
    int tier;
  };
  // The tier is what follows the last underscore, since category ids contain underscores
  // themselves: "goal_streak_3" is tier 3 of "goal_streak", while "goal_streak" ends in no number.
  // Tiers run from 1 to 5, so 0 and 6 are refused, and so is an empty or unknown category.
  for (const Parse& r : {Parse{"goal_streak_3", "goal_streak", 3}, Parse{"xp_5", "xp", 5}, Parse{"xp_0", nullptr, 0},
                         Parse{"streak_6", nullptr, 0}, Parse{"_3", nullptr, 0}, Parse{"goal_streak", nullptr, 0},
                         Parse{"unknown_1", nullptr, 0}, Parse{"streak", nullptr, 0}}) {
    const auto p = parseAchievement(QString::fromLatin1(r.id));
    // Stops on a mismatch, so inside the branch below the row's category is known not to be null.
    ASSERT_EQ(p.has_value(), r.category != nullptr) << r.id;
    if (p) {
      EXPECT_EQ(p->category->id, QString::fromLatin1(r.category));
      EXPECT_EQ(p->tier, r.tier);
    }
  }
}

TEST(StudyArchive, JsonRoundTripAndOlderForms) {
  StudyArchiveFields f;
  f.checkinDates = {"2026-03-01", "2026-03-02"};
  f.dailyMinutes = {{"2026-03-02", 45}};
  f.dailyGoalMinutes = 20;
  f.freezes = 1;
  f.legacyMinutes = 70;
  // The later unlock stands first on purpose of the comparison further down: the list must come
  // back in its own order, not sorted by time.
  f.achievements = {{"streak_1", 1700000000123}, {"days_1", 1700000000000}};
  f.serverXp = 0;
  f.serverLeague = QStringLiteral("gold");
  const StudyArchiveData a(f);
  EXPECT_EQ(a.xp(), 0);  // the server's 0 is a figure, not "none"
  const base::Timestamp now = base::Timestamp::fromLocal(2026, 3, 2, 10, 0, 0, 5);
  const base::Json json = a.toJson(QDate(2026, 3, 2), now);
  EXPECT_EQ(json["v"], 2);
  // The 70 undated minutes plus the 45 of 2026-03-02; the total is derived on writing.
  EXPECT_EQ(json["total_focus_minutes"], 115);
  EXPECT_EQ(json["today_focus_minutes"], 45);
  EXPECT_EQ(json["consecutive_days"], 2);
  EXPECT_EQ(json["last_active_date"], "2026-03-02");
  EXPECT_EQ(json["updated_at"], base::toStd(now.toLocalIso8601()));
  // The key order is checked because the object keeps the order of insertion; one sorted by name
  // would not begin with "v".
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.front(), "v");
  EXPECT_EQ(keys[1], "checkin_dates");
  EXPECT_EQ(keys.back(), "updated_at");

  const StudyArchiveData back = StudyArchiveData::fromJson(json);
  EXPECT_EQ(back.stored().checkinDates, f.checkinDates);
  EXPECT_EQ(back.stored().dailyMinutes, f.dailyMinutes);
  // The legacy share comes back as 70 and not as the written total of 115, which would count the
  // 45 dated minutes twice.
  EXPECT_EQ(back.stored().legacyMinutes, 70);
  EXPECT_EQ(back.stored().achievements, f.achievements);
  EXPECT_EQ(back.stored().serverXp, 0);
  EXPECT_EQ(back.stored().serverLeague, QStringLiteral("gold"));

  // An older record kept the whole total in "total_focus_minutes"; lists may be JSON text.
  const auto old = StudyArchiveData::fromJson(*base::parseJson(
      QStringLiteral(R"({"total_focus_minutes": 90.7, "checkin_dates": "[\"2026-01-01\"]", "daily_minutes": {"2026-01-01": 3, "x": "a"}})")));
  // The fraction is cut off, not rounded, and the 3 dated minutes are not subtracted from the
  // total.
  EXPECT_EQ(old.stored().legacyMinutes, 90);
  EXPECT_EQ(old.stored().checkinDates, QStringList{QStringLiteral("2026-01-01")});
  // The entry whose value is no number is dropped and the rest of the map survives.
  EXPECT_EQ(old.stored().dailyMinutes.size(), 1);
  // Absent keys take the defaults: -1 for no server figure, and a goal of 30.
  EXPECT_EQ(old.stored().serverXp, -1);
  EXPECT_EQ(old.stored().dailyGoalMinutes, 30);
  // In contrast to a bad entry among the minutes, a figure of the wrong type rejects the whole
  // record.
  EXPECT_THROW(StudyArchiveData::fromJson(*base::parseJson(QStringLiteral(R"({"freezes": "2"})"))), std::invalid_argument);
}

TEST(StudyArchive, MergeOfTwoCopies) {
  StudyArchiveFields local;
  local.checkinDates = {"2026-03-01", "2026-03-03"};
  local.dailyMinutes = {{"2026-03-01", 40}, {"2026-03-03", 10}};
  local.achievements = {{"streak_1", 2000}};
  local.dailyGoalMinutes = 30;
  local.freezes = 2;
  local.flashcardCount = 50;
  local.serverXp = 300;
  local.serverLeague = QStringLiteral("silver");
  local.updatedAt = QStringLiteral("2026-03-03T10:00:00.000");
  StudyArchiveFields cloud;
  cloud.checkinDates = {"2026-03-02", "2026-03-03"};
  cloud.frozenDates = {"2026-02-28"};
  cloud.dailyMinutes = {{"2026-03-01", 25}, {"2026-03-02", 60}};
  cloud.achievements = {{"streak_1", 1000}, {"days_1", 3000}};
  cloud.dailyGoalMinutes = 60;
  cloud.freezes = 0;
  cloud.flashcardCount = 20;
  cloud.serverXp = -1;
  // One hour later than the local copy; this difference alone decides whose goal and freezes win.
  cloud.updatedAt = QStringLiteral("2026-03-03T11:00:00.000");
  const base::Timestamp now = base::Timestamp::fromLocal(2026, 3, 3, 12);

  const StudyArchiveData m = StudyArchiveData::merge(StudyArchiveData(local), StudyArchiveData(cloud), now);
  // The union of both lists in date order, with the shared 03-03 once.
  EXPECT_EQ(m.stored().checkinDates, (QStringList{"2026-03-01", "2026-03-02", "2026-03-03"}));
  EXPECT_EQ(m.stored().frozenDates, QStringList{"2026-02-28"});
  // The larger figure of a day wins, so 03-01 has 40 and not 65: adding up would count the same
  // minutes again at every merge.
  EXPECT_EQ(m.stored().dailyMinutes, (QMap<QString, int>{{"2026-03-01", 40}, {"2026-03-02", 60}, {"2026-03-03", 10}}));
  // The earlier unlock time is kept.
  EXPECT_EQ(m.stored().achievementTime("streak_1"), 1000);
  EXPECT_EQ(m.stored().achievementTime("days_1"), 3000);
  // The newer (cloud) copy's goal and freezes; the larger counts; the local league when the
  // newer copy has none.
  EXPECT_EQ(m.stored().dailyGoalMinutes, 60);
  // The newer copy's 0 stands against the older 2, because taking the larger would give back
  // freezes already spent.
  EXPECT_EQ(m.stored().freezes, 0);
  EXPECT_EQ(m.stored().flashcardCount, 50);
  EXPECT_EQ(m.stored().serverXp, 300);
  EXPECT_EQ(m.stored().serverLeague, QStringLiteral("silver"));
  // The result carries the time of the merge, not that of either copy.
  EXPECT_EQ(m.stored().updatedAt, now.toLocalIso8601());
  // A tie keeps the local goal.
  cloud.updatedAt = local.updatedAt;
  EXPECT_EQ(StudyArchiveData::merge(StudyArchiveData(local), StudyArchiveData(cloud), now).stored().dailyGoalMinutes, 30);
}

// The text stored at every minute is the compact dump of the JSON form, byte for byte, for
// day keys and for texts the dump escapes (a copy from elsewhere may hold anything).
TEST(StudyArchive, StoredTextIsTheDumpOfTheJsonForm) {
  // The null string, characters JSON must escape, control characters, text outside ASCII, half a
  // surrogate pair, and a plain day key for comparison.
  const QString odd[] = {QString(), QStringLiteral("带\"引号\"与\\斜杠"), QStringLiteral("tab\there\nline"),
                         QString(QChar(0x7f)) + QChar(0x1f), QStringLiteral("内科学"), QString(QChar(0xd800)),
                         QStringLiteral("2026-03-02")};
  std::vector<StudyArchiveData> cases;
  cases.emplace_back();
  // The ordinary case: 40 check-ins up to 02-09, two frozen days after them, and minutes that run
  // on to 02-19.
  cases.push_back(make(run("2026-01-01", 40), run("2026-02-10", 2), minutes(run("2026-01-01", 50), 45)));
  {
    StudyArchiveFields f;
    for (const QString& s : odd) {
      f.checkinDates << s;
      f.frozenDates << s;
      f.earlyDates << s;
      f.nightDates << s;
      // Negative values go through too, so the writer cannot rely on counts being positive.
      f.dailyMinutes.insert(s, -7);
      f.achievements.emplace_back(s.isEmpty() ? QStringLiteral("streak_1") : s, -1);
    }
    f.serverLeague = odd[1];
    // Too large for 32 bits, which a writer with a narrower integer would cut.
    f.serverXp = 123456789012LL;
    f.legacyMinutes = -3;
    f.updatedAt = odd[2];
    cases.emplace_back(std::move(f));
  }
  const base::Timestamp at = base::Timestamp::fromLocal(2026, 3, 2, 9);
  for (size_t i = 0; i < cases.size(); ++i) {
    const StudyArchiveData& a = cases[i];
    // Both forms get the same day and instant, since the streak, today's minutes and the time
    // stamp depend on them.
    EXPECT_EQ(a.toJsonText(at.localDate(), at), base::dumpJsonText(a.toJson(at.localDate(), at))) << "case " << i;
  }
}
