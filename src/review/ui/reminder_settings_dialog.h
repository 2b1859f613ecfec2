#pragma once

// The daily review reminder's settings: on or off, and the time of day. Nothing is stored
// before "保存".
#include "base/task.h"

#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace hz::base { class AsyncScope; }
namespace hz::kit { class GlassDialogRoute; }

namespace hz::review {

struct ReminderHooks {
  // The stored switch and time.
  std::function<std::pair<bool, QTime>()> load;
  // Stores both and arms (or cancels) the reminder; throws when it cannot.
  std::function<void(bool enabled, QTime time)> save;
  std::function<base::Task<std::optional<QTime>>(QWidget* context, QTime initial)> pickTime;
  // The offset from UTC, in seconds, of the zone the reminder fires in (none: Beijing time).
  std::function<int()> zoneOffsetSeconds;
};

// "复习提醒已开启：每天 07:05 (北京时间 UTC+8)" or "每日复习提醒已关闭". A reminder that fires in
// another zone names that zone's offset, "(本地时间 UTC-5)", so the time shown is the one it rings at.
QString reminderSavedText(bool enabled, QTime time, int zoneOffsetSeconds = 8 * 3600);

class ReminderSettingsView : public QWidget {
  Q_OBJECT
 public:
  ReminderSettingsView(ReminderHooks hooks, QWidget* parent = nullptr);
  ~ReminderSettingsView() override;

  bool workingEnabled() const { return enabled_; }
  QTime workingTime() const { return time_; }
  QCheckBox* toggle() const { return switch_; }
  QWidget* timeRow() const { return timeRow_; }
  QString timeText() const;
  void setRoute(kit::GlassDialogRoute* route) { route_ = route; }
  void pickTime();
  // "保存": stores, closes, and tells what was set; stays open when storing fails.
  void save();
  QList<QWidget*> actions() const { return actions_; }

 private:
  void redraw();
  ReminderHooks hooks_;
  bool enabled_ = true;
  QTime time_{20, 0};
  QCheckBox* switch_ = nullptr;
  QWidget* timeRow_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  kit::GlassDialogRoute* route_ = nullptr;
  QList<QWidget*> actions_;
  std::unique_ptr<base::AsyncScope> scope_;
};

kit::GlassDialogRoute* openReminderSettings(QWidget* context, ReminderHooks hooks);

}  // namespace hz::review
