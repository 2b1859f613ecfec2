/*
 * Converts exam schedules between stored JSON records and the dialog's form, plans their review
 * windows, and orders and lays them out for the list and the calendar. A stored record becomes a
 * form, the form is checked for completeness, and only then may it be turned back into a record,
 * which plans the window on the way. The calendar first sorts the records by start and then asks
 * for the bars of each day from that same sorted vector. Unreadable stored values become empty
 * optionals instead of errors, and each caller decides what a missing value means.
 */
#include "review/plan/exam_schedule.h"

#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_record.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace hz::review {

ReviewWindow planReviewWindow(QDate today, QDate examDay, ReviewPlanning mode, std::optional<QDate> chosenStart,
                              std::optional<QDate> chosenEnd) {
  ReviewWindow w;
  if (mode == ReviewPlanning::manual) {
    w.end = chosenEnd ? *chosenEnd : examDay.addDays(-1);
    w.start = chosenStart ? *chosenStart : today;
  } else {
    const qint64 days = today.daysTo(examDay);
    // Also taken when the exam is today or already past; for a past exam the clamp below then
    // leaves a single day, the exam day itself.
    if (days <= 1) {
      w = {today, examDay};
    } else if (days == 2) {
      w = {today, examDay.addDays(-1)};
    } else {
      // With today on May 7 and the exam on May 10, three days are left and the window is May 8 to
      // May 9.
      w = {today.addDays(1), examDay.addDays(-1)};
    }
  }
  // Keeps start <= end for chosen dates too: a chosen start of May 12 for an exam on May 10 with
  // no chosen end becomes May 9, a window of one day.
  if (w.start > w.end) w.start = w.end;
  return w;
}

QString examTimeText(QTime time) {
  return QString::number(time.hour()) + QLatin1Char(':') + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QTime> examTimeOf(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  // Exactly two parts are accepted, so "9:05:00" is refused, while "09:05" and "9:5" both read as
  // 9:05. A value out of range such as "24:00" passes toInt and is caught by isValid.
  if (parts.size() != 2) return std::nullopt;
  bool okHour = false, okMinute = false;
  const int hour = parts[0].trimmed().toInt(&okHour);
  const int minute = parts[1].trimmed().toInt(&okMinute);
  if (!okHour || !okMinute) return std::nullopt;
  const QTime t(hour, minute);
  if (!t.isValid()) return std::nullopt;
  return t;
}

QString examDateText(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"); }

std::optional<QDate> examDateOf(const QString& text) {
  // Anchored at the start only, so whatever follows the date is ignored. The pattern checks
  // digits, not the calendar: "2025-02-30" matches and is refused by QDate.
  static const QRegularExpression datePart(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
  const auto m = datePart.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return std::nullopt;
  return d;
}

namespace {

// Gives nothing for a record that is no object, a missing key or a value that is not a string, so
// callers can pass stored data unchecked.
std::optional<QString> textOf(const base::Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

ExamScheduleForm examScheduleFormOf(const base::Json& record) {
  ExamScheduleForm f;
  // Manual mode makes the stored start and end count as chosen dates. In automatic mode, saving an
  // old schedule again would replan its window from the current day.
  f.mode = ReviewPlanning::manual;
  if (auto s = textOf(record, "subject")) f.subject = *s;
  if (auto s = textOf(record, "examDate")) f.examDay = examDateOf(*s);
  if (auto s = textOf(record, "examStartTime")) f.examStart = examTimeOf(*s);
  if (auto s = textOf(record, "examEndTime")) f.examEnd = examTimeOf(*s);
  if (auto s = textOf(record, "segment")) f.segment = *s;
  if (auto s = textOf(record, "startDate")) f.reviewStart = examDateOf(*s);
  if (auto s = textOf(record, "endDate")) f.reviewEnd = examDateOf(*s);
  return f;
}

// Must hold before examScheduleRecord is called, which dereferences these four optionals without a
// check. The review dates may be missing, because planReviewWindow supplies them.
bool examScheduleFormComplete(const ExamScheduleForm& f) {
  return f.subject && !f.subject->isEmpty() && f.examDay && f.examStart && f.examEnd;
}

base::Json examScheduleRecord(const ExamScheduleForm& f, QDate today, const base::Json& edited) {
  // Starting from a copy of the edited record is what carries over the keys the form knows nothing
  // about.
  base::Json r = edited.is_object() ? edited : base::Json::object();
  const ReviewWindow w = planReviewWindow(today, *f.examDay, f.mode, f.reviewStart, f.reviewEnd);
  // Erased first so that the keys the dialog sets follow the kept ones in a fixed order.
  for (const char* key : {"subject", "examDate", "examStartTime", "examEndTime", "startDate", "endDate", "segment"}) r.erase(key);
  r["subject"] = f.subject->toStdString();
  r["examDate"] = examDateText(*f.examDay).toStdString();
  r["examStartTime"] = examTimeText(*f.examStart).toStdString();
  r["examEndTime"] = examTimeText(*f.examEnd).toStdString();
  r["startDate"] = examDateText(w.start).toStdString();
  r["endDate"] = examDateText(w.end).toStdString();
  r["segment"] = f.segment.toStdString();
  return r;
}

std::optional<QDateTime> examDateTimeOf(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) {
    // A date alone, or a fraction of six digits.
    if (auto d = examDateOf(text)) {
      // 23 characters reach to the third digit of the fraction: "2025-05-10T00:00:00.123456" is
      // cut to "2025-05-10T00:00:00.123". If that is unreadable as well, midnight of the leading
      // date is used.
      t = QDateTime::fromString(text.left(23), Qt::ISODateWithMs);
      if (!t.isValid()) t = QDateTime(*d, QTime(0, 0));
    }
  }
  if (!t.isValid()) return std::nullopt;
  return t;
}

std::vector<base::Json> schedulesByExamDate(const base::Json& list) {
  std::vector<std::pair<std::optional<QDateTime>, base::Json>> keyed;
  if (list.is_array())
    for (const base::Json& r : list) {
      const auto s = textOf(r, "examDate");
      keyed.emplace_back(s ? examDateTimeOf(*s) : std::nullopt, r);
    }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // A dated record goes before an undated one, and two undated ones are equal, so the stable
    // sort leaves them in list order: [none, May 12, May 10] becomes [May 10, May 12, none].
    if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
    return *a.first < *b.first;
  });
  std::vector<base::Json> out;
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

std::vector<base::Json> schedulesByStartDate(const base::Json& list) {
  struct Keyed {
    std::optional<QDateTime> start;
    QString subject;
    base::Json record;
  };
  std::vector<Keyed> keyed;
  if (list.is_array())
    for (const base::Json& r : list) {
      const auto s = textOf(r, "startDate");
      keyed.push_back({s ? examDateTimeOf(*s) : std::nullopt, textOf(r, "subject").value_or(QString()), r});
    }
  // Records without a start are kept where they stand and compare equal to all: a plain
  // insertion sort keeps that rule a strict weak order would not.
  for (size_t i = 1; i < keyed.size(); ++i) {
    for (size_t j = i; j > 0; --j) {
      const Keyed& a = keyed[j - 1];
      const Keyed& b = keyed[j];
      bool before = false;
      if (a.start && b.start && *a.start != *b.start) before = *b.start < *a.start;
      else if (a.start && b.start) before = b.subject < a.subject;
      // Stopping at the first neighbour that need not move makes an undated record a barrier: [May
      // 12, none, May 10] stays as it is, since May 10 is never compared with May 12.
      if (!before) break;
      std::swap(keyed[j - 1], keyed[j]);
    }
  }
  std::vector<base::Json> out;
  for (auto& k : keyed) out.push_back(std::move(k.record));
  return out;
}

QStringList scheduleSubjects(const QStringList& bookTitles, const base::Json& edited) {
  static const QRegularExpression latinOnly(QStringLiteral("^[a-zA-Z\\s]+$"));
  QStringList out;
  QSet<QString> seen;
  for (const QString& t : bookTitles) {
    if (t.isEmpty() || latinOnly.match(t).hasMatch() || seen.contains(t)) continue;
    // A book of one kind of document (Word notes, card notes, answers) is no subject.
    if (t == notes::kWordNotesBook || notes::CloudStorageService::isSystemFolder(t)) continue;
    seen.insert(t);
    out << t;
  }
  // The edited record's subject is offered even if the loop filtered it out: a Latin-only one
  // never enters `seen`, so it is added here and the dialog can still show it.
  if (auto s = textOf(edited, "subject"); s && !seen.contains(*s)) out << *s;
  return out;
}

std::array<std::optional<DayBar>, kCalendarLanes> dayBars(QDate day, const std::vector<base::Json>& sorted) {
  std::array<std::optional<DayBar>, kCalendarLanes> lanes;
  // The lane is the place in the sorted list, not the next free one. A schedule therefore keeps
  // its height from day to day, and a lane stays empty where its window does not reach.
  for (int i = 0; i < kCalendarLanes && i < static_cast<int>(sorted.size()); ++i) {
    const auto startText = textOf(sorted[i], "startDate");
    const auto endText = textOf(sorted[i], "endDate");
    const auto start = startText ? examDateOf(*startText) : std::nullopt;
    const auto end = endText ? examDateOf(*endText) : std::nullopt;
    if (!start || !end || day < *start || day > *end) continue;
    // For a window from Saturday to Tuesday, Saturday is rounded left and labelled, Sunday is
    // plain, Monday is labelled again, and Tuesday is rounded right.
    lanes[i] = DayBar{i, day == *start, day == *end, day == *start || day.dayOfWeek() == Qt::Monday};
  }
  return lanes;
}

int subjectColorIndex(const QString& subject) {
  // FNV-1a over the UTF-16 units: the same on every run, unlike the seeded qHash.
  quint32 h = 2166136261u;
  for (QChar c : subject) {
    h ^= c.unicode();
    h *= 16777619u;
  }
  // The remainder is taken while the hash is unsigned, so the result lies in 0 to 6 and the cast
  // cannot make it negative.
  return static_cast<int>(h % 7u);
}

}  // namespace hz::review
