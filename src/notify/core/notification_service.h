#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "platform/pref_keys.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace hz::platform {
class DesktopNotifier;
class PreferenceStore;
}  // namespace hz::platform

namespace hz::notify {

enum class NotificationCategory { System, AiTask, DailyReview };
QString categoryText(NotificationCategory category);  // "NotificationCategory.system", …

struct NotificationSettings {
  bool enabled = true;
  QTime time{20, 0};
};

// The application's notices on the desktop: the daily review reminder, immediate notices of
// three categories and the automation reminders, gated by the switches in the preference
// store. Notices go to the desktop's notification service, one call each. Scheduled
// reminders are the application's own timers while it runs (re-armed at every start);
// only the engine that owns the schedule (the primary window's) arms them, the others
// store their settings and the owner follows.
class NotificationService : public QObject {
  Q_OBJECT
 public:
  static QString keyEnabled() { return QStringLiteral("notification_enabled"); }
  static QString keyHour() { return QStringLiteral("notification_hour"); }
  static QString keyMinute() { return QStringLiteral("notification_minute"); }
  static QString keySystem() { return platform::prefs::kSystemNotices.key(); }
  static QString keyAiReply() { return platform::prefs::kAiReplyNotices.key(); }

  static constexpr int kDailyReminderId = 0;
  // Immediate notices take ids in [100000, 200000): never the daily reminder's, never an
  // automation reminder's (200000 and above).
  static constexpr int kFirstImmediateId = 100000;
  static constexpr int kImmediateIdCount = 100000;
  static QString dailyTitle() { return QStringLiteral("智能学习复习提醒"); }
  static QString dailyBody() { return QStringLiteral("时间到了！今天有几个知识点等待你的巩固，点击进入复习吧。"); }
  static QString automationPayload() { return QStringLiteral("qeltapp://automation/runs"); }

  using Clock = std::function<QDateTime()>;  // now, in the local zone

  NotificationService(platform::PreferenceStore& prefs, platform::DesktopNotifier& notifier, bool ownsSchedule,
                      QObject* parent = nullptr);
  ~NotificationService() override;

  // Determines the local zone and applies the saved settings.
  base::Task<> init();
  // True when the notice was shown; false when its category is switched off or the
  // notification service did not take it.
  base::Task<bool> showNotification(QString body, NotificationCategory category, QString title, QString payload = {});
  bool isCategoryEnabled(NotificationCategory category) const;

  void scheduleDailyNotification(QTime time);
  void applySavedSettings();
  void cancelAll();
  void cancel(int id);
  void scheduleRepeatingReminder(int id, QString title, QString body, int hour, int minute,
                                 std::optional<int> weekday = std::nullopt);
  void scheduleReminderAt(QDateTime at, QString title, QString body, int id);
  void saveSettings(bool enabled, QTime time);
  NotificationSettings getSettings() const;

  bool ownsSchedule() const { return owner_; }
  // The id of the last immediate notice (-1: none yet).
  int lastImmediateId() const { return lastImmediate_; }
  const QTimeZone& localZone() const { return zone_; }
  // When a scheduled reminder fires next; none when it is not armed.
  std::optional<QDateTime> nextFireTime(int id) const;
  // Tests set the clock and the zone.
  void setClock(Clock clock) { clock_ = std::move(clock); }
  void setLocalZone(QTimeZone zone) { zone_ = std::move(zone); }

 Q_SIGNALS:
  // The user clicked a notice that carries a link.
  void tapped(const QString& payload);

 private:
  enum class Repeat { None, Daily, Weekly };
  struct Reminder {
    QString title;
    QString body;
    QString payload;
    QDateTime next;
    Repeat repeat = Repeat::None;
    std::unique_ptr<QTimer> timer;
  };

  QDateTime now() const;
  void ensureLocalTimeZone();
  void arm(int id, Reminder reminder);
  void onTimer(int id);
  int nextImmediateId();
  base::Task<bool> post(int id, QString title, QString body, QString payload);

  platform::PreferenceStore& prefs_;
  platform::DesktopNotifier& notifier_;
  bool owner_;
  Clock clock_;
  QTimeZone zone_ = QTimeZone::utc();
  std::map<int, Reminder> reminders_;
  QHash<uint, QString> payloads_;  // the service's notice id → its link
  QHash<int, uint> shown_;         // our id → the service's id of its last notice
  int lastImmediate_ = -1;
  base::AsyncScope work_;  // last: ends before what it uses
};

}  // namespace hz::notify
