#pragma once

#include "workflow/workflow_definition.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace hz::automation {

// The time rule of a timed automation: a wall-clock time of day and the days it applies to.
// Pure value logic: every moment is passed in, and occurrences are built in the time zone of
// the moment given (the local zone in the program, any zone in tests).
class WorkflowSchedule {
 public:
  int hour = 0;
  int minute = 0;
  QSet<int> weekdays;  // 1 = Monday … 7 = Sunday; empty: every day
  int intervalDays = 1;

  // None when the keys make no rule. Throws WorkflowTypeError for a malformed
  // `custom_weekdays` (not an array, or an element that is not a number).
  static std::optional<WorkflowSchedule> parse(const Json& keys);
  // The schedule by which a definition runs on time; `today` decides whether a countdown
  // has ended.
  static std::optional<WorkflowSchedule> of(const WorkflowDefinition& definition, const QDate& today);
  // The first trigger node in stored order.
  static std::optional<WorkflowNode> triggerNodeOf(const WorkflowDefinition& definition);

  bool qualifies(const QDate& date) const;
  // The first occurrence strictly after `from`.
  QDateTime nextOccurrence(const QDateTime& from) const;
  // The latest occurrence at or before `at`.
  QDateTime lastOccurrence(const QDateTime& at) const;
  QString describe() const;

  static qint64 epochDay(const QDate& date);

  friend bool operator==(const WorkflowSchedule&, const WorkflowSchedule&) = default;
};

// What a scheduler pass does with one timed automation. The catch-up rule: however many
// occurrences passed since the last served moment, one run is due.
struct ScheduleDecision {
  enum class Kind { firstSight, served, due };
  Kind kind = Kind::served;
  // firstSight: the moment to store as served (now − lead). due: the occurrence to run for.
  QDateTime moment;
  // due: the run comes before its occurrence (prepared ahead by the lead).
  bool early = false;
};

// `lastServed`: the stored moment of the last on-time run, none at first sight.
// `leadSeconds`: how long before its time an automation is prepared (0 for none).
ScheduleDecision decideRun(const WorkflowSchedule& schedule, const std::optional<QDateTime>& lastServed,
                           const QDateTime& now, int leadSeconds);

}  // namespace hz::automation
