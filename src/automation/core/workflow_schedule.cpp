/*
 * Turns the stored settings of a timed automation into a rule of days plus a time of day, and
 * works out from that rule when a run is due. A definition goes through of, which picks a trigger
 * node or the legacy configuration and hands the keys to parse; daysRule supplies the days and
 * parse adds the time. nextOccurrence and lastOccurrence walk day by day and test candidates with
 * qualifies. decideRun builds on lastOccurrence. Nothing here reads the clock.
 */
#include "automation/core/workflow_schedule.h"

#include "base/time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace hz::automation {

namespace {

// A wall-clock moment on `date` in the zone of `ref`. A time that a daylight-saving change
// skips is taken as it would read without the change, which lands after the gap.
QDateTime atTime(const QDate& date, int hour, int minute, const QDateTime& ref) {
  const QTime time(hour, minute);
  QDateTime out;
  switch (ref.timeSpec()) {
    case Qt::TimeZone: out = QDateTime(date, time, ref.timeZone()); break;
    case Qt::UTC: out = QDateTime(date, time, Qt::UTC); break;
    case Qt::OffsetFromUTC: out = QDateTime(date, time, Qt::OffsetFromUTC, ref.offsetFromUtc()); break;
    default: out = QDateTime(date, time); break;
  }
  if (!out.isValid()) {
    // In the gap: the same wall time before the change, moved on by the elapsed minutes.
    const QDateTime before = atTime(date.addDays(-1), hour, minute, ref);
    // With a change that skips 02:00 to 03:00, 02:30 is invalid; 02:30 of the day before plus 24
    // elapsed hours reads 03:30.
    out = before.addSecs(24 * 3600);
  }
  return out;
}

// Leaves hour and minute at 0 for parse to fill in. An unknown repeat value gives none rather than
// a daily rule.
std::optional<WorkflowSchedule> daysRule(const QString& repeat, const Json& keys) {
  WorkflowSchedule s;
  if (repeat == QLatin1String("daily")) return s;
  if (repeat == QLatin1String("workday")) {
    s.weekdays = {1, 2, 3, 4, 5};
    return s;
  }
  if (repeat == QLatin1String("weekend")) {
    s.weekdays = {6, 7};
    return s;
  }
  if (repeat == QLatin1String("every_2_days")) {
    s.intervalDays = 2;
    return s;
  }
  if (repeat == QLatin1String("custom")) {
    const Json days = readArray(keys, "custom_weekdays");
    for (const Json& d : days) {
      if (!d.is_number()) throw WorkflowTypeError("\"custom_weekdays\" holds a value that is not a number");
      // Fractions are cut off before the range check: 3.9 counts as 3, while 0.5 becomes 0 and is
      // dropped.
      const double v = std::trunc(d.get<double>());
      if (v >= 1 && v <= 7) s.weekdays.insert(static_cast<int>(v));
    }
    // qualifies takes an empty set as every day, so a custom rule without one usable day must end
    // here instead of running daily.
    if (s.weekdays.isEmpty()) return std::nullopt;
    return s;
  }
  if (repeat.startsWith(QLatin1String("weekly_"))) {
    static const QStringList names = {QStringLiteral("monday"), QStringLiteral("tuesday"),
                                      QStringLiteral("wednesday"), QStringLiteral("thursday"),
                                      QStringLiteral("friday"), QStringLiteral("saturday"),
                                      QStringLiteral("sunday")};
    // The prefix has 7 characters, so "weekly_wednesday" looks up "wednesday", finds index 2 and
    // gives day 3.
    const int at = names.indexOf(repeat.mid(7));
    if (at < 0) return std::nullopt;
    s.weekdays = {at + 1};
    return s;
  }
  return std::nullopt;
}

// Copies the time alone into fresh keys, so parse finds no repeat and makes a daily rule. The
// fallback covers a missing or null time; a malformed one still gives none.
std::optional<WorkflowSchedule> dailyAt(const Json& params, const char* fallbackTime) {
  Json keys = Json::object();
  auto it = params.find("time");
  keys["time"] = (it == params.end() || it->is_null()) ? Json(fallbackTime) : *it;
  return WorkflowSchedule::parse(keys);
}

}  // namespace

std::optional<WorkflowSchedule> WorkflowSchedule::parse(const Json& keys) {
  if (!keys.is_object()) return std::nullopt;
  auto timeIt = keys.find("time");
  const QString time = timeIt == keys.end() ? QString() : base::jsonValueText(*timeIt).trimmed();
  // The hour may have one digit, the minute needs two: 7:05 passes and 7:5 does not. The range
  // check below turns away 24:00.
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
  const QRegularExpressionMatch m = pattern.match(time);
  if (!m.hasMatch()) return std::nullopt;
  const int hour = m.captured(1).toInt();
  const int minute = m.captured(2).toInt();
  if (hour > 23 || minute > 59) return std::nullopt;
  auto repeatIt = keys.find("repeat");
  const QString repeat = (repeatIt == keys.end() || repeatIt->is_null()) ? QStringLiteral("daily")
                                                                         : base::jsonValueText(*repeatIt);
  std::optional<WorkflowSchedule> s = daysRule(repeat, keys);
  if (!s) return std::nullopt;
  s->hour = hour;
  s->minute = minute;
  return s;
}

std::optional<WorkflowSchedule> WorkflowSchedule::of(const WorkflowDefinition& definition, const QDate& today) {
  // The first of the three timed trigger types decides among the nodes.
  std::optional<WorkflowSchedule> byNode;
  bool countdownEnded = false;
  for (const WorkflowNode& n : definition.nodes) {
    if (n.type == QLatin1String("trigger_schedule")) {
      // The loop stops here even when parse gives none, so a later timed trigger does not step in.
      byNode = parse(n.params);
      break;
    }
    if (n.type == QLatin1String("trigger_countdown")) {
      auto it = n.params.find("examDate");
      const QString text = it == n.params.end() ? QString() : base::jsonValueText(*it).trimmed();
      const std::optional<base::Timestamp> exam = base::Timestamp::parse(text);
      // The exam day itself still counts: with an exam on 10 June the schedule ends on 11 June. A
      // date that does not parse leaves the daily rule in force.
      if (exam && exam->localDate() < today) {
        countdownEnded = true;
      } else {
        byNode = dailyAt(n.params, "08:00");
      }
      break;
    }
    if (n.type == QLatin1String("trigger_clerkship")) {
      byNode = dailyAt(n.params, "21:00");
      break;
    }
  }
  // A countdown stops after its exam, also when a legacy configuration carries its time.
  if (countdownEnded) return std::nullopt;
  if (definition.triggerType == QLatin1String("scheduleTime")) {
    // A legacy time that parses wins over the node's rule; one that gives none falls through to
    // it.
    if (std::optional<WorkflowSchedule> legacy = parse(definition.triggerConfig)) return legacy;
  }
  return byNode;
}

std::optional<WorkflowNode> WorkflowSchedule::triggerNodeOf(const WorkflowDefinition& definition) {
  for (const WorkflowNode& n : definition.nodes)
    if (n.category == WorkflowNodeCategory::trigger) return n;
  return std::nullopt;
}

qint64 WorkflowSchedule::epochDay(const QDate& date) {
  return QDate(1970, 1, 1).daysTo(QDate(date.year(), date.month(), date.day()));
}

bool WorkflowSchedule::qualifies(const QDate& date) const {
  if (!weekdays.isEmpty() && !weekdays.contains(date.dayOfWeek())) return false;
  if (intervalDays >= 2) {
    // The phase hangs on the epoch, not on when the rule was made. With an interval of 2, 3
    // January 1970 is day 2 and qualifies; 4 January is day 3 and does not.
    const qint64 r = ((epochDay(date) % intervalDays) + intervalDays) % intervalDays;
    if (r != 0) return false;
  }
  return true;
}

QDateTime WorkflowSchedule::nextOccurrence(const QDateTime& from) const {
  const QDate start = from.date();
  // Day 0 takes part because today's time may still lie ahead. A rule from parse recurs within 7
  // days, well inside the loop: for Mondays at 08:00, asked on a Monday at exactly 08:00, day 0 is
  // not later and day 7 is returned.
  for (int i = 0; i <= 14; ++i) {
    const QDate d = start.addDays(i);
    const QDateTime candidate = atTime(d, hour, minute, from);
    if (candidate <= from || !qualifies(d)) continue;
    return candidate;
  }
  return atTime(start.addDays(15), hour, minute, from);
}

QDateTime WorkflowSchedule::lastOccurrence(const QDateTime& at) const {
  const QDate start = at.date();
  for (int i = 0; i <= 14; ++i) {
    const QDate d = start.addDays(-i);
    const QDateTime candidate = atTime(d, hour, minute, at);
    if (candidate > at || !qualifies(d)) continue;
    return candidate;
  }
  return atTime(start.addDays(-15), hour, minute, at);
}

QString WorkflowSchedule::describe() const {
  const QString t = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
  if (intervalDays > 1) return QStringLiteral("每隔 %1 天 ").arg(intervalDays) + t;
  if (weekdays.isEmpty()) return QStringLiteral("每天 ") + t;
  if (weekdays == QSet<int>{1, 2, 3, 4, 5}) return QStringLiteral("工作日 ") + t;
  if (weekdays == QSet<int>{6, 7}) return QStringLiteral("周末 ") + t;
  static const QStringList names = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                    QStringLiteral("日")};
  // QSet has no order, so the days are sorted before naming: 5 and 1 at 08:05 read 每周一、五 08:05.
  QList<int> days(weekdays.begin(), weekdays.end());
  std::sort(days.begin(), days.end());
  QStringList parts;
  for (int d : days) parts << names[d - 1];
  return QStringLiteral("每周") + parts.join(QStringLiteral("、")) + QLatin1Char(' ') + t;
}

ScheduleDecision decideRun(const WorkflowSchedule& schedule, const std::optional<QDateTime>& lastServed,
                           const QDateTime& now, int leadSeconds) {
  ScheduleDecision out;
  if (!lastServed) {
    out.kind = ScheduleDecision::Kind::firstSight;
    // Setting the mark back by the lead skips an occurrence that has already come but keeps one
    // just ahead. With a 300-second lead and a rule for 08:00, first sight at 08:03 stores 07:58,
    // past the 07:55 threshold, so 08:00 counts as served; first sight at 07:58 stores 07:53 and
    // leaves 08:00 due.
    out.moment = now.addSecs(-leadSeconds);
    return out;
  }
  // Looking ahead by the lead brings an occurrence into view early: at 07:55 with 300 seconds,
  // 08:00 is found. Just the latest occurrence is compared, so three missed days still give one
  // run.
  const QDateTime occurrence = schedule.lastOccurrence(now.addSecs(leadSeconds));
  if (*lastServed >= occurrence.addSecs(-leadSeconds)) {
    out.kind = ScheduleDecision::Kind::served;
    return out;
  }
  out.kind = ScheduleDecision::Kind::due;
  out.moment = occurrence;
  out.early = now < occurrence;
  return out;
}

}  // namespace hz::automation
