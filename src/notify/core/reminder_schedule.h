#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace hz::notify {

// The local time zone the reminders are computed in: the computer's zone when its name is
// a zone of the time-zone database, else "Asia/Shanghai" for +8:00, else the first zone of
// the database with the computer's offset now; none when nothing fits.
std::optional<QTimeZone> resolveLocalZone(const QByteArray& systemZoneName, int offsetSeconds);

// The next daily reminder at hour:minute: today when that time is not before `now`, else
// tomorrow (same wall-clock time).
QDateTime nextDailyAt(const QDateTime& now, int hour, int minute);

// The next repeating reminder at hour:minute, on `weekday` (1 Monday .. 7 Sunday) when
// given: strictly after `now`; a time already reached today moves one day (or one week) on.
QDateTime nextRepeatingAt(const QDateTime& now, int hour, int minute, std::optional<int> weekday);

}  // namespace hz::notify
