/*
 * Shows a small settings form for a daily reminder and hands the result to the caller's hooks. The
 * opener builds the view, gives it the dialog route and passes its two buttons to the alert
 * dialog. The view keeps a working copy of switch and time: the checkbox and the time picker
 * change only that copy, and redraw() brings the time row in line with it. Saving passes the copy
 * to the save hook, then closes the route and shows a toast; cancelling just closes, so the edits
 * are dropped.
 */
#include "review/ui/reminder_settings_dialog.h"

#include "base/async_scope.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cstdlib>

namespace hz::review {

namespace {

QString twoDigits(QTime t) { return t.toString(QStringLiteral("HH:mm")); }

// The box around the settings: a border with rounded corners.
class SettingsBox : public QWidget {
 public:
  // The colours are looked up on every paint, so a repaint is all a theme change needs.
  explicit SettingsBox(QWidget* parent) : QWidget(parent) { kit::onThemeChange(this, [this] { update(); }); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.colors.textFaint, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on pixel centres and keeps the whole line inside
    // the widget.
    p.drawPath(kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12));
  }
};

}  // namespace

// The time is printed as given and never converted; the offset only selects the zone label.
QString reminderSavedText(bool enabled, QTime time, int zoneOffsetSeconds) {
  if (!enabled) return QStringLiteral("每日复习提醒已关闭");
  const QString prefix = QStringLiteral("复习提醒已开启：每天 ") + twoDigits(time);
  if (zoneOffsetSeconds == 8 * 3600) return prefix + QStringLiteral(" (北京时间 UTC+8)");
  // The sign is written separately from the magnitude, because whole hours alone would lose it:
  // -1800 gives 30 minutes, 0 hours, and still reads "UTC-0:30".
  const int minutes = std::abs(zoneOffsetSeconds) / 60;
  QString offset = QStringLiteral("UTC") + (zoneOffsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                   QString::number(minutes / 60);
  // Minutes appear only when the offset is not a whole hour, padded to two digits: 20700 is 345
  // minutes, so "UTC+5:45", while -18000 stays "UTC-5".
  if (minutes % 60) offset += QStringLiteral(":%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
  return prefix + QStringLiteral(" (本地时间 ") + offset + QStringLiteral(")");
}

ReminderSettingsView::ReminderSettingsView(ReminderHooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[ReviewReminder] ")))) {
  setObjectName(QStringLiteral("ReminderSettingsView"));
  if (!hooks_.pickTime) hooks_.pickTime = [](QWidget* c, QTime t) { return kit::showGlassTimePicker(c, t); };
  // Without a load hook the member defaults stay: switched on, 20:00.
  if (hooks_.load) std::tie(enabled_, time_) = hooks_.load();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new SettingsBox(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 10, 14, 10);
  auto* switchRow = new QHBoxLayout();
  auto* texts = new QVBoxLayout();
  auto* title = kit::sizedLabel(QStringLiteral("开启每日复习推送"), 14, true, box);
  kit::followTextColor(title, [](const kit::KitStyle& s) { return s.colors.text; });
  auto* hint = kit::sizedLabel(QStringLiteral("每天定时提醒你复习遗忘曲线"), 12, false, box);
  kit::followTextColor(hint, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  texts->addWidget(title);
  texts->addWidget(hint);
  switchRow->addLayout(texts, 1);
  switch_ = new QCheckBox(box);
  switch_->setObjectName(QStringLiteral("reminderSwitch"));
  // Set before the signal is connected: toggled would call redraw(), which dereferences the time
  // row and label, and both are still null here.
  switch_->setChecked(enabled_);
  connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
    enabled_ = on;
    redraw();
  });
  switchRow->addWidget(switch_);
  column->addLayout(switchRow);
  auto* row = new kit::TapCard([this] { pickTime(); }, box);
  row->setObjectName(QStringLiteral("reminderTimeRow"));
  auto* rh = new QHBoxLayout(row);
  rh->setContentsMargins(0, 8, 0, 4);
  auto* rowTitle = kit::sizedLabel(QStringLiteral("推送时间"), 14, false, row);
  kit::followTextColor(rowTitle, [](const kit::KitStyle& s) { return s.colors.text; });
  rh->addWidget(rowTitle, 1);
  timeLabel_ = kit::sizedLabel(QString(), 15, true, row);
  timeLabel_->setObjectName(QStringLiteral("reminderTime"));
  kit::followTextColor(timeLabel_, [](const kit::KitStyle& s) { return s.colors.primaryText; });
  rh->addWidget(timeLabel_);
  timeRow_ = row;
  column->addWidget(row);
  outer->addWidget(box);

  actions_ << new kit::AppGlassDialogAction(QStringLiteral("取消"), [this] {
    if (route_) route_->close();
  });
  actions_ << new kit::AppGlassDialogAction(QStringLiteral("保存"), [this] { save(); }, true);
  // Fills the empty time label and hides the row if the reminder was loaded as off.
  redraw();
}

// Closes the scope while the members its picker tasks use still exist.
ReminderSettingsView::~ReminderSettingsView() { scope_->close(); }

QString ReminderSettingsView::timeText() const { return twoDigits(time_); }

void ReminderSettingsView::redraw() {
  timeRow_->setVisible(enabled_);
  timeLabel_->setText(timeText());
}

void ReminderSettingsView::pickTime() {
  // The lambda captures nothing; its arguments are kept in the coroutine frame, whereas captures
  // would die with the temporary lambda at the first suspension.
  scope_->spawn([](ReminderSettingsView* self, QPointer<ReminderSettingsView> guard) -> base::Task<> {
    const auto picked = co_await self->hooks_.pickTime(self, self->time_);
    // The view may be destroyed while the picker is open, so the guard is tested before self is
    // touched again. A cancelled picker leaves the time as it was.
    if (!guard || !picked) co_return;
    self->time_ = *picked;
    self->redraw();
  }(this, QPointer<ReminderSettingsView>(this)), this);
}

void ReminderSettingsView::save() {
  try {
    if (hooks_.save) hooks_.save(enabled_, time_);
  } catch (...) {
    base::logLine(QStringLiteral("[ReviewReminder] ") + base::describeException(std::current_exception()));
    return;
  }
  // The toast is shown over the window, not over the closing dialog.
  QWidget* window = this->window();
  // Without a zone hook the default offset of 8 hours applies, giving the Beijing wording.
  const QString text = hooks_.zoneOffsetSeconds ? reminderSavedText(enabled_, time_, hooks_.zoneOffsetSeconds())
                                                : reminderSavedText(enabled_, time_);
  // Copied, like the window and the text, before the route closes, so nothing after that reads a
  // member of the view.
  const bool on = enabled_;
  if (route_) route_->close();
  if (on) kit::AppToast::showSuccess(window, text);
  else kit::AppToast::showInfo(window, text);
}

kit::GlassDialogRoute* openReminderSettings(QWidget* context, ReminderHooks hooks) {
  return kit::openAppGlassDialog(context, [&](kit::GlassDialogRoute& route) -> QWidget* {
    auto* view = new ReminderSettingsView(hooks);
    view->setRoute(&route);
    return new kit::AppGlassAlertDialog(QStringLiteral("复习提醒设置"), view, view->actions());
  });
}

}  // namespace hz::review
