/*
 * Builds the notification settings page and carries each change to its store. The daily reminder
 * lives in enabled_ and reminder_, which load() fills from the notification service and which
 * setDaily and setReminderTime save back as a pair. The system and AI switches go straight to
 * preferences through their gates. Switching any of the three on first probes the desktop's
 * notification service, and the time row runs a replaceable picker that reports back through a
 * callback.
 */
#include "personal/ui/notifications_page.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/settings_rows.h"
#include "notify/core/notification_service.h"
#include "personal/ui/settings_scaffold.h"
#include "platform/desktop_notifier.h"
#include "platform/pref_keys.h"

#include <QPointer>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

QString timeText(QTime t) { return t.toString(QStringLiteral("HH:mm")); }

// Holds the widget by QPointer because the picker suspends for as long as the user takes. The
// callback runs only if a time came back and the widget still exists.
base::Task<> pickTime(QPointer<QWidget> context, QTime initial, std::function<void(QTime)> picked) {
  QWidget* where = context.data();
  if (!where) co_return;
  const std::optional<QTime> t = co_await kit::showGlassTimePicker(where, initial);
  if (t && context) picked(*t);
}

}  // namespace

NotificationsPage::NotificationsPage(engine::Engine& engine, engine::ui::WindowUi& ui, ServiceProbe probe, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), notices_(engine.find<notify::NotificationService>()), probe_(std::move(probe)) {
  setObjectName(QStringLiteral("NotificationsPage"));
  if (!probe_) probe_ = [] { return platform::DesktopNotifier::serviceAvailable(); };
  // The default picker starts a coroutine and returns at once, so the result arrives through
  // picked and not as a return value.
  picker_ = [this](QWidget* context, QTime initial, std::function<void(QTime)> picked) {
    engine_.spawn(pickTime(context, initial, std::move(picked)), this);
  };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("消息与通知"), this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();

  frame->column()->addWidget(kit::settingsSectionTitle(QStringLiteral("学习与复习提醒"), holder));
  auto* study = new kit::SettingsGroup(holder);
  daily_ = study->add(new kit::SwitchRow(QStringLiteral("每日复习提醒"), QStringLiteral("每天定时提醒您完成今日学习任务与闪卡复习")));
  daily_->setObjectName(QStringLiteral("dailyReminderRow"));
  daily_->setGate([this](bool wanted) { setDaily(wanted); });
  time_ = study->addRow(QStringLiteral("提醒时间"));
  time_->setObjectName(QStringLiteral("reminderTimeRow"));
  time_->setChevron(true);
  time_->setAction([this] {
    // The picker may answer after the page is gone, so the callback holds a guarded pointer
    // instead of this.
    QPointer<NotificationsPage> self(this);
    picker_(this, reminder_, [self](QTime t) {
      if (self) self->setReminderTime(t);
    });
  });
  frame->column()->addWidget(study);

  frame->column()->addWidget(kit::settingsSectionTitle(QStringLiteral("系统与 AI 通知"), holder));
  auto* others = new kit::SettingsGroup(holder);
  system_ = others->add(new kit::SwitchRow(QStringLiteral("系统通知"), QStringLiteral("接收活动推送、内容推荐及版本更新通知")));
  system_->setObjectName(QStringLiteral("systemNoticeRow"));
  ai_ = others->add(new kit::SwitchRow(QStringLiteral("AI 处理完成通知"), QStringLiteral("当随身 AI 后台处理完成长文本或闪卡提取时通知我")));
  ai_->setObjectName(QStringLiteral("aiReplyNoticeRow"));
  for (auto [row, key] : {std::pair{system_, platform::prefs::kSystemNotices}, std::pair{ai_, platform::prefs::kAiReplyNotices}}) {
    row->bind(engine_.preferences(), key);
    // Plain copies for the lambda: structured bindings cannot be captured before C++20, and the
    // loop variables end with each pass while the gate stays on the row.
    kit::SwitchRow* r = row;
    const platform::PrefKey<bool> k = key;
    // The gate receives the wanted state and must move the switch and store the value itself.
    r->setGate([this, r, k](bool wanted) {
      if (wanted) ensureService();
      r->setOn(wanted);
      platform::setPref(engine_.preferences(), k, wanted);
    });
  }
  frame->column()->addWidget(others);
  frame->column()->addStretch(1);
  load();
}

// Without a notification service the member defaults stand: reminder on, at 20:00. The rows are
// set directly because setDaily would save again and show a toast.
void NotificationsPage::load() {
  if (notices_) {
    const notify::NotificationSettings s = notices_->getSettings();
    enabled_ = s.enabled;
    reminder_ = s.time;
  }
  daily_->setOn(enabled_);
  time_->setVisible(enabled_);
  time_->setValue(timeText(reminder_));
}

bool NotificationsPage::ensureService() {
  if (probe_ && probe_()) return true;
  kit::openAppGlassDialog(this, [](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassDialogRoute* r = &route;
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("我知道了"), [r] { r->close(); }, true);
    return new kit::AppGlassAlertDialog(
        QStringLiteral("系统通知权限未开启"),
        QStringLiteral("应用需要桌面的通知服务以向您推送复习提醒与任务完成状态。请在桌面环境的设置中开启通知服务。"),
        QList<QWidget*>{ok});
  });
  return false;
}

// The time row is visible just while the reminder is on. reminder_ keeps its value when switched
// off, so switching on again brings the same time back.
void NotificationsPage::setDaily(bool on) {
  if (on) ensureService();
  enabled_ = on;
  daily_->setOn(on);
  time_->setVisible(on);
  if (notices_) notices_->saveSettings(on, reminder_);
  ui_.showToast(on ? QStringLiteral("已开启每日复习提醒") : QStringLiteral("已关闭每日复习提醒"), kit::ToastKind::Success);
}

void NotificationsPage::setReminderTime(QTime time) {
  // An invalid time, such as QTime(25, 0), changes nothing and keeps the last good value.
  if (!time.isValid()) return;
  reminder_ = time;
  time_->setValue(timeText(time));
  // The service takes both settings in one call, so the current on/off state goes along unchanged.
  if (notices_) notices_->saveSettings(enabled_, reminder_);
  ui_.showToast(QStringLiteral("提醒时间已更新为 ") + timeText(time), kit::ToastKind::Success);
}

}  // namespace hz::personal
