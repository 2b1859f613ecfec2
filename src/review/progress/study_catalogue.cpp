/*
 * Holds the fixed tables of leagues, tiers and achievement categories and answers lookups by id,
 * XP or tier with short linear scans. The tables are built on first use and then stay in place, so
 * the spans, references and pointers handed out remain valid while the program runs. Lookups by XP
 * depend on the order of the league table, and category ids are part of the unlock ids that
 * archives store.
 */
#include "review/progress/study_catalogue.h"

#include <algorithm>

namespace hz::review {

namespace {

// Rows must ascend by minimum XP, with the entry league first at 0: both XP lookups scan in this
// order, and the first row is the fallback for unknown ids and negative XP.
const std::array<StudyLeague, 10>& leagueTable() {
  static const std::array<StudyLeague, 10> t = {{
      {QStringLiteral("bronze"), QStringLiteral("青铜"), 0, 0xFFD08A4E, 0xFF8C4F22},
      {QStringLiteral("silver"), QStringLiteral("白银"), 200, 0xFFC3CCD6, 0xFF6B7785},
      {QStringLiteral("gold"), QStringLiteral("黄金"), 600, 0xFFF6C443, 0xFFB07A06},
      {QStringLiteral("sapphire"), QStringLiteral("蓝宝石"), 1200, 0xFF4F8DF7, 0xFF1D4ED8},
      {QStringLiteral("ruby"), QStringLiteral("红宝石"), 2000, 0xFFF2545B, 0xFFB91C1C},
      {QStringLiteral("emerald"), QStringLiteral("翡翠"), 3200, 0xFF34D399, 0xFF047857},
      {QStringLiteral("amethyst"), QStringLiteral("紫晶"), 4800, 0xFFA78BFA, 0xFF6D28D9},
      {QStringLiteral("pearl"), QStringLiteral("珍珠"), 7000, 0xFFF1E7DA, 0xFF9C8B78},
      {QStringLiteral("obsidian"), QStringLiteral("黑曜石"), 10000, 0xFF4B5563, 0xFF111827},
      {QStringLiteral("diamond"), QStringLiteral("钻石"), 14000, 0xFF67E8F9, 0xFF0891B2},
  }};
  return t;
}

// Tier n stands at index n - 1; tierAt relies on there being exactly five rows.
const std::array<AchievementTier, 5>& tierTable() {
  static const std::array<AchievementTier, 5> t = {{
      {QStringLiteral("铜"), 0xFFD08A4E, 0xFF9A5B2B},
      {QStringLiteral("银"), 0xFFB8C2CF, 0xFF7B8794},
      {QStringLiteral("金"), 0xFFF6C443, 0xFFC08A0C},
      {QStringLiteral("铂金"), 0xFF7DD3C7, 0xFF2E8F82},
      {QStringLiteral("钻石"), 0xFF7CC8FF, 0xFF3B82F6},
  }};
  return t;
}

// Id and icon are plain ASCII, so Latin-1 is enough; the Chinese texts need UTF-8 or they would
// come out garbled.
AchievementCategory cat(const char* id, const char* title, const char* unit, const char* description, const char* icon,
                        std::array<int, 5> thresholds) {
  return {QString::fromLatin1(id), QString::fromUtf8(title), QString::fromUtf8(unit), QString::fromUtf8(description),
          QString::fromLatin1(icon), thresholds};
}

// Changing an id cuts the tie to unlocks already stored: parseAchievement no longer finds them,
// and evaluation would unlock the tiers anew. The 18 rows of five tiers make the 90 of
// kAchievementCount, so the two change together. Unlock events follow the row order.
const std::array<AchievementCategory, 18>& categoryTable() {
  static const std::array<AchievementCategory, 18> t = {{
      cat("streak", "火力全开", "天连续学习", "连续每天打开衡知册学习", "local_fire_department", {3, 7, 30, 100, 365}),
      cat("days", "日积月累", "天累计学习", "累计学习的天数", "calendar_month", {7, 30, 100, 200, 365}),
      cat("hours", "学海无涯", "小时学习时长", "在衡知册里专心学习的总时长", "hourglass_bottom", {5, 20, 50, 100, 300}),
      cat("goal", "说到做到", "天达成每日目标", "当天学习时长达到自己设定的目标", "flag", {3, 10, 30, 100, 200}),
      cat("goal_streak", "稳扎稳打", "天连续达成目标", "一天不落地连续达成每日目标", "trending_up", {3, 7, 14, 30, 60}),
      cat("perfect", "完美一周", "个完美周", "连续 7 天每天都达成目标", "workspace_premium", {1, 4, 12, 26, 52}),
      cat("marathon", "马拉松", "天单日学满 2 小时", "一天之内学满 2 小时", "directions_run", {1, 5, 20, 50, 100}),
      cat("weekend", "周末战士", "个周末日学满 30 分钟", "周六、周日也不松懈", "weekend", {2, 8, 24, 52, 104}),
      cat("months", "月度全勤", "个月学习满 20 天", "一个月里学习 20 天以上", "event_available", {1, 3, 6, 12, 24}),
      cat("comeback", "王者归来", "次中断 3 天以上后回来学习", "断了也没关系，回来就好", "replay_circle_filled", {1, 3, 5, 10, 20}),
      cat("xp", "经验大师", "经验", "累计获得的经验值", "stars", {500, 2000, 5000, 10000, 20000}),
      cat("flow", "心流时刻", "次连续专注 45 分钟", "中途不离开、不发呆，连续学满 45 分钟", "self_improvement", {1, 5, 20, 50, 100}),
      cat("early", "闻鸡起舞", "次清晨连续学习 30 分钟", "清晨 4~7 点之间连续学满 30 分钟", "wb_twilight", {1, 5, 20, 50, 100}),
      cat("night", "挑灯夜读", "次深夜连续学习 30 分钟", "晚上 11 点~凌晨 4 点之间连续学满 30 分钟", "nightlight", {1, 5, 20, 50, 100}),
      cat("mindmaps", "织网者", "张思维导图", "建立的思维导图数量", "account_tree", {5, 20, 50, 100, 200}),
      cat("subjects", "博采众长", "个学科", "思维导图覆盖的学科数", "school", {2, 5, 10, 20, 40}),
      cat("flashcards", "过目不忘", "张闪卡", "闪卡库里的卡片数量", "style", {20, 100, 300, 1000, 3000}),
      cat("notes", "手不释卷", "篇手写笔记", "下载研读的手写笔记", "edit_note", {1, 5, 15, 30, 60}),
  }};
  return t;
}

}  // namespace

// The tier is not checked; parseAchievement takes back just 1 to 5.
QString AchievementCategory::achievementId(int tier) const { return id + QLatin1Char('_') + QString::number(tier); }

std::span<const StudyLeague> studyLeagues() { return leagueTable(); }
std::span<const AchievementTier> achievementTiers() { return tierTable(); }
std::span<const AchievementCategory> achievementCategories() { return categoryTable(); }

const StudyLeague& leagueById(const QString& id) {
  for (const StudyLeague& l : leagueTable())
    if (l.id == id) return l;
  return leagueTable().front();
}

// Unlike leagueById, this lets a caller tell an unknown id from bronze.
int leagueIndex(const QString& id) {
  for (size_t i = 0; i < leagueTable().size(); ++i)
    if (leagueTable()[i].id == id) return static_cast<int>(i);
  return -1;
}

// Keeps the last row that fits: 1500 XP passes 0, 200, 600 and 1200 but not 2000, which gives
// sapphire.
const StudyLeague& leagueForXp(qint64 xp) {
  const StudyLeague* found = &leagueTable().front();
  for (const StudyLeague& l : leagueTable())
    if (l.minXp <= xp) found = &l;
  return *found;
}

// The comparison is strict, matching leagueForXp: at exactly 200 XP the user is in silver, and the
// next league is gold. On the top league the result is null.
const StudyLeague* nextLeagueForXp(qint64 xp) {
  for (const StudyLeague& l : leagueTable())
    if (l.minXp > xp) return &l;
  return nullptr;
}

// Out-of-range tiers are clamped, so 0 gives the first row and 9 the fifth, and the index stays
// inside the table.
const AchievementTier& tierAt(int tier) { return tierTable()[static_cast<size_t>(std::clamp(tier, 1, 5) - 1)]; }

// Null for an unknown id, so callers have to check before use.
const AchievementCategory* categoryById(const QString& id) {
  for (const AchievementCategory& c : categoryTable())
    if (c.id == id) return &c;
  return nullptr;
}

std::optional<ParsedAchievement> parseAchievement(const QString& id) {
  // Splits at the last underscore because category ids may contain one: "goal_streak_3" is cut at
  // 11 into "goal_streak" and "3", where the first underscore would leave "goal" and "streak_3".
  const qsizetype cut = id.lastIndexOf(QLatin1Char('_'));
  // Covers both a missing underscore (-1) and one at the very start (0), which leaves no category
  // name.
  if (cut <= 0) return std::nullopt;
  bool ok = false;
  const int tier = id.mid(cut + 1).toInt(&ok, 10);
  // The ok flag catches an empty or non-numeric ending such as "streak_" or "streak_x".
  if (!ok || tier < 1 || tier > 5) return std::nullopt;
  const AchievementCategory* c = categoryById(id.left(cut));
  if (!c) return std::nullopt;
  return ParsedAchievement{c, tier};
}

}  // namespace hz::review
