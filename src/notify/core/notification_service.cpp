/*
 * Shows desktop notices and keeps timers for daily, weekly and single reminders. Immediate notices
 * pass the category switches in showNotification(), while reminders go from arm() through
 * onTimer(); both end in post(), which talks to the desktop. Two maps tie things together:
 * `shown_` leads from this service's ids to those of the desktop, and `payloads_` from desktop ids
 * to the text emitted on a tap. Scheduling works just in an instance that owns the schedule.
 */
#include "notify/core/notification_service.h"

#include "base/log.h"
#include "notify/core/reminder_schedule.h"
#include "platform/desktop_notifier.h"
#include "platform/preference_store.h"

#include <algorithm>

namespace hz::notify {

namespace {

// A timer wakes at least this often, so that a suspended computer or a changed clock does
// not make a reminder late by more than this.
constexpr qint64 kLongestWaitMs = 60000;

}  // namespace

QString categoryText(NotificationCategory category) {
  switch (category) {
    case NotificationCategory::System: return QStringLiteral("NotificationCategory.system");
    case NotificationCategory::AiTask: return QStringLiteral("NotificationCategory.aiTask");
    case NotificationCategory::DailyReview: return QStringLiteral("NotificationCategory.dailyReview");
  }
  return {};
}

NotificationService::NotificationService(platform::PreferenceStore& prefs, platform::DesktopNotifier& notifier,
                                         bool ownsSchedule, QObject* parent)
    : QObject(parent), prefs_(prefs), notifier_(notifier), owner_(ownsSchedule) {
  connect(&notifier_, &platform::DesktopNotifier::actionInvoked, this, [this](uint id, const QString&) {
    // A notice posted without a payload has no entry here, so a tap on it emits nothing.
    const QString payload = payloads_.value(id);
    if (!payload.isEmpty()) Q_EMIT tapped(payload);
  });
  connect(&notifier_, &platform::DesktopNotifier::closed, this, [this](uint id, uint) {
    payloads_.remove(id);
    // The map is keyed by this service's own ids, so the desktop's id has to be searched for by
    // value.
    for (auto it = shown_.begin(); it != shown_.end();) it = it.value() == id ? shown_.erase(it) : std::next(it);
  });
  if (owner_) {
    // Settings saved in another window reach the schedule here.
    connect(&prefs_, &platform::PreferenceStore::changed, this, [this](const QString& key) {
      if (key == keyEnabled() || key == keyHour() || key == keyMinute()) applySavedSettings();
    });
  }
}

NotificationService::~NotificationService() = default;

QDateTime NotificationService::now() const {
  return clock_ ? clock_() : QDateTime::currentDateTime().toTimeZone(zone_);
}

void NotificationService::ensureLocalTimeZone() {
  // With a replacement clock set, the zone is left as it is. It also stays when no zone can be
  // resolved or the lookup throws.
  if (clock_) return;
  try {
    const QDateTime local = QDateTime::currentDateTime();
    if (auto zone = resolveLocalZone(QTimeZone::systemTimeZoneId(), local.offsetFromUtc())) zone_ = *zone;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[NotificationService] 初始化本地时区异常: ") + QString::fromUtf8(e.what()));
  }
}

base::Task<> NotificationService::init() {
  ensureLocalTimeZone();
  applySavedSettings();
  co_return;
}

bool NotificationService::isCategoryEnabled(NotificationCategory category) const {
  // Just a stored false blocks here; a missing value counts as enabled, matching the default in
  // getSettings().
  if (prefs_.getBool(keyEnabled()) == false) return false;
  switch (category) {
    case NotificationCategory::System: return prefs_.getBool(keySystem()).value_or(true);
    // AI task notices stay off until the user's setting turns them on, whereas system notices are
    // on by default. The daily review has no switch of its own.
    case NotificationCategory::AiTask: return prefs_.getBool(keyAiReply()).value_or(false);
    case NotificationCategory::DailyReview: return true;
  }
  return false;
}

int NotificationService::nextImmediateId() {
  int id = kFirstImmediateId + static_cast<int>(QDateTime::currentMSecsSinceEpoch() % kImmediateIdCount);
  // Two notices in one millisecond get ids of their own.
  if (id == lastImmediate_ || shown_.contains(id)) {
    // A negative `lastImmediate_` means that none was given yet. Otherwise the id after the last
    // one is taken, wrapping from the end of the range to its start, and ids still on show are
    // stepped over.
    id = lastImmediate_ < 0 ? id : kFirstImmediateId + (lastImmediate_ - kFirstImmediateId + 1) % kImmediateIdCount;
    while (shown_.contains(id)) id = kFirstImmediateId + (id - kFirstImmediateId + 1) % kImmediateIdCount;
  }
  lastImmediate_ = id;
  return id;
}

base::Task<bool> NotificationService::post(int id, QString title, QString body, QString payload) {
  platform::DesktopNotice notice;
  notice.summary = title;
  notice.body = body;
  // Desktop notifications list actions as pairs of key and label; "default" is the key for a click
  // on the notice itself.
  if (!payload.isEmpty()) notice.actions = {QStringLiteral("default"), QStringLiteral("打开")};
  // A reminder shown again replaces its earlier notice instead of piling up.
  notice.replacesId = shown_.value(id, 0);
  try {
    const uint serviceId = co_await notifier_.notify(notice);
    // The desktop's id is known once the call has returned, so the maps are filled here. A failed
    // call leaves them unchanged.
    shown_.insert(id, serviceId);
    if (!payload.isEmpty()) payloads_.insert(serviceId, payload);
    co_return true;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[NotificationService] 桌面通知发送异常: ") + QString::fromUtf8(e.what()));
  }
  co_return false;
}

base::Task<bool> NotificationService::showNotification(QString body, NotificationCategory category, QString title,
                                                       QString payload) {
  // The switches are checked for immediate notices here. Reminders call post() directly and are
  // held back when they are scheduled instead.
  if (!isCategoryEnabled(category)) {
    base::logLine(QStringLiteral("通知已被用户开关设置拦截 (category: ") + categoryText(category) + QStringLiteral("): ") +
                  title);
    co_return false;
  }
  co_return co_await post(nextImmediateId(), title, body, payload);
}

void NotificationService::arm(int id, Reminder reminder) {
  // Drops an earlier reminder with this id, and its notice if one is showing, so an id has one
  // timer at most.
  cancel(id);
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  connect(timer.get(), &QTimer::timeout, this, [this, id]() { onTimer(id); });
  // A time already past gives 0 and fires from the event loop at once. One 150 seconds away is
  // reached in waits of about 60, 60 and 30 seconds.
  const qint64 wait = std::clamp<qint64>(now().msecsTo(reminder.next), 0, kLongestWaitMs);
  timer->start(static_cast<int>(wait));
  // The reminder owns its timer, so erasing the map entry also stops it.
  reminder.timer = std::move(timer);
  reminders_[id] = std::move(reminder);
}

void NotificationService::onTimer(int id) {
  auto it = reminders_.find(id);
  if (it == reminders_.end()) return;
  Reminder& r = it->second;
  const QDateTime current = now();
  // Woken before the time is reached: wait for the next stretch and post nothing.
  if (current < r.next) {
    r.timer->start(static_cast<int>(std::clamp<qint64>(current.msecsTo(r.next), 0, kLongestWaitMs)));
    return;
  }
  // The texts are passed by value, so the running task does not depend on the reminder, which may
  // be erased just below.
  work_.spawn([](NotificationService* self, int id, QString title, QString body, QString payload) -> base::Task<> {
    co_await self->post(id, title, body, payload);
  }(this, id, r.title, r.body, r.payload));
  if (r.repeat == Repeat::None) {
    reminders_.erase(it);
    return;
  }
  // The planned time, not the moment of waking, supplies hour, minute and weekday. A 20:00
  // reminder that wakes at 20:00:40 stays at 20:00, while the next date is sought from the current
  // moment.
  const QDateTime fired = r.next;
  const int weekday = fired.date().dayOfWeek();
  r.next = nextRepeatingAt(current, fired.time().hour(), fired.time().minute(),
                           r.repeat == Repeat::Weekly ? std::optional<int>(weekday) : std::nullopt);
  r.timer->start(static_cast<int>(std::clamp<qint64>(current.msecsTo(r.next), 0, kLongestWaitMs)));
}

void NotificationService::cancel(int id) {
  reminders_.erase(id);
  // Zero stands for no notice on show. Otherwise it is taken down and its payload forgotten along
  // with it.
  if (const uint serviceId = shown_.value(id, 0)) {
    notifier_.close(serviceId);
    payloads_.remove(serviceId);
    shown_.remove(id);
  }
}

void NotificationService::cancelAll() {
  // The ids are copied first because cancel() erases from the map being walked. Notices without a
  // pending reminder are not touched.
  const auto ids = [this] {
    std::vector<int> out;
    for (const auto& [id, r] : reminders_) out.push_back(id);
    return out;
  }();
  for (int id : ids) cancel(id);
}

void NotificationService::scheduleDailyNotification(QTime time) {
  if (!owner_) return;
  cancel(kDailyReminderId);
  ensureLocalTimeZone();
  // No payload is set, so the daily notice gets no action to open anything.
  Reminder r;
  r.title = dailyTitle();
  r.body = dailyBody();
  r.next = nextDailyAt(now(), time.hour(), time.minute());
  r.repeat = Repeat::Daily;
  base::logLine(QStringLiteral("Scheduled daily review notification for: ") + r.next.toString(Qt::ISODate) +
                QStringLiteral(" (Timezone: ") + QString::fromUtf8(zone_.id()) + QLatin1Char(')'));
  arm(kDailyReminderId, std::move(r));
}

NotificationSettings NotificationService::getSettings() const {
  NotificationSettings s;
  s.enabled = prefs_.getBool(keyEnabled()).value_or(true);
  const int hour = static_cast<int>(prefs_.getInt(keyHour()).value_or(20));
  const int minute = static_cast<int>(prefs_.getInt(keyMinute()).value_or(0));
  // Clamping gives a valid time whatever is stored: 27 and 75 become 23:59. With nothing stored it
  // is 20:00.
  s.time = QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
  return s;
}

void NotificationService::applySavedSettings() {
  if (!owner_) return;
  const NotificationSettings s = getSettings();
  // Switching off cancels every pending reminder, not just the daily one. Switching on again
  // brings back the daily one alone; the others have to be scheduled anew by their callers.
  if (s.enabled) scheduleDailyNotification(s.time);
  else cancelAll();
}

void NotificationService::saveSettings(bool enabled, QTime time) {
  prefs_.setBool(keyEnabled(), enabled);
  prefs_.setInt(keyHour(), time.hour());
  prefs_.setInt(keyMinute(), time.minute());
  // Applying the same settings twice does no harm, since scheduling begins by cancelling the daily
  // id.
  applySavedSettings();
}

void NotificationService::scheduleRepeatingReminder(int id, QString title, QString body, int hour, int minute,
                                                    std::optional<int> weekday) {
  if (!owner_) return;
  // With notifications off, an earlier reminder under this id is removed as well as the new one
  // refused.
  if (prefs_.getBool(keyEnabled()) == false) {
    cancel(id);
    return;
  }
  ensureLocalTimeZone();
  Reminder r;
  r.title = std::move(title);
  r.body = std::move(body);
  r.payload = automationPayload();
  r.next = nextRepeatingAt(now(), hour, minute, weekday);
  r.repeat = weekday ? Repeat::Weekly : Repeat::Daily;
  arm(id, std::move(r));
}

void NotificationService::scheduleReminderAt(QDateTime at, QString title, QString body, int id) {
  if (!owner_) return;
  if (prefs_.getBool(keyEnabled()) == false) {
    cancel(id);
    return;
  }
  ensureLocalTimeZone();
  // Changes the zone in which the time is expressed, not the instant.
  const QDateTime local = at.toTimeZone(zone_);
  // A time that is not in the future is ignored, and a reminder already held under this id stays.
  if (local <= now()) return;
  Reminder r;
  r.title = std::move(title);
  r.body = std::move(body);
  r.payload = automationPayload();
  r.next = local;
  arm(id, std::move(r));
}

std::optional<QDateTime> NotificationService::nextFireTime(int id) const {
  auto it = reminders_.find(id);
  // Nothing is returned for an unknown id, a cancelled reminder or a single one that has fired.
  if (it == reminders_.end()) return std::nullopt;
  return it->second.next;
}

}  // namespace hz::notify

#include "moc_notification_service.cpp"
