/*
 * Works out the zone reminders run in and their next fire times. The time functions build
 * wall-clock times in the zone of `now`, so the caller passes `now` in the wanted zone.
 */
#include "notify/core/reminder_schedule.h"

namespace hz::notify {

std::optional<QTimeZone> resolveLocalZone(const QByteArray& systemZoneName, int offsetSeconds) {
  if (!systemZoneName.isEmpty() && QTimeZone::isTimeZoneIdAvailable(systemZoneName)) return QTimeZone(systemZoneName);
  if (offsetSeconds == 8 * 3600) return QTimeZone(QByteArrayLiteral("Asia/Shanghai"));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
    const QTimeZone zone(id);
    if (zone.isValid() && zone.offsetFromUtc(now) == offsetSeconds) return zone;
  }
  return std::nullopt;
}

QDateTime nextDailyAt(const QDateTime& now, int hour, int minute) {
  QDateTime candidate(now.date(), QTime(hour, minute), now.timeZone());
  if (candidate < now) candidate = QDateTime(now.date().addDays(1), QTime(hour, minute), now.timeZone());
  return candidate;
}

QDateTime nextRepeatingAt(const QDateTime& now, int hour, int minute, std::optional<int> weekday) {
  QDate day = now.date();
  // Days until `weekday`, 0 to 6: on a Friday (5), Tuesday (2) gives (2 + 7 - 5) % 7 = 4.
  if (weekday) day = day.addDays((*weekday + 7 - day.dayOfWeek()) % 7);
  QDateTime candidate(day, QTime(hour, minute), now.timeZone());
  // At exactly 20:00 a 20:00 reminder moves on, so one that has just fired is not set for the same
  // instant again.
  if (candidate <= now) candidate = QDateTime(day.addDays(weekday ? 7 : 1), QTime(hour, minute), now.timeZone());
  return candidate;
}

}  // namespace hz::notify
