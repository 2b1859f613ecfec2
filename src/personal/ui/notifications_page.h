#pragma once

#include "engine/engine_fwd.h"

#include <QTime>
#include <QWidget>

#include <functional>

namespace hz::kit {
class SettingsRow;
class SwitchRow;
}  // namespace hz::kit
namespace hz::notify { class NotificationService; }

namespace hz::personal {

// "消息与通知": the daily review reminder and its time, system notices and the notices of
// finished AI work. Turning a switch on checks that the desktop has a notification service
// and explains when it has none; the choice is stored either way.
class NotificationsPage : public QWidget {
  Q_OBJECT
 public:
  using ServiceProbe = std::function<bool()>;
  using TimePicker = std::function<void(QWidget* context, QTime initial, std::function<void(QTime)> picked)>;
  NotificationsPage(engine::Engine& engine, engine::ui::WindowUi& ui, ServiceProbe notificationsAvailable = {},
                    QWidget* parent = nullptr);

  void setTimePicker(TimePicker picker) { picker_ = std::move(picker); }
  kit::SwitchRow* dailyRow() const { return daily_; }
  kit::SettingsRow* timeRow() const { return time_; }
  kit::SwitchRow* systemRow() const { return system_; }
  kit::SwitchRow* aiRow() const { return ai_; }
  void setReminderTime(QTime time);

 private:
  void load();
  void setDaily(bool on);
  // Whether notices can be shown; explains when not.
  bool ensureService();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  notify::NotificationService* notices_ = nullptr;
  ServiceProbe probe_;
  TimePicker picker_;
  bool enabled_ = true;
  QTime reminder_{20, 0};
  kit::SwitchRow* daily_ = nullptr;
  kit::SettingsRow* time_ = nullptr;
  kit::SwitchRow* system_ = nullptr;
  kit::SwitchRow* ai_ = nullptr;
};

}  // namespace hz::personal
