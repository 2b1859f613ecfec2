/*
 * Shows three permission rows, of which two are fixed texts and one reflects a live probe. The
 * notification row's value comes from refresh(), which runs at the end of construction, at every
 * show event and when the row is clicked. A click goes through explain(), which also shows a toast
 * with the result. Nothing is cached, so each reading asks the probe again.
 */
#include "personal/ui/permissions_page.h"

#include "engine/ui/window_ui.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "personal/ui/settings_scaffold.h"
#include "platform/desktop_notifier.h"

#include <QLabel>
#include <QVBoxLayout>

namespace hz::personal {

PermissionsPage::PermissionsPage(engine::ui::WindowUi& ui, ServiceProbe probe, QWidget* parent)
    : QWidget(parent), ui_(ui), probe_(std::move(probe)) {
  setObjectName(QStringLiteral("PermissionsPage"));
  // A caller can pass its own probe to replace the desktop query; an empty one falls back to the
  // real check.
  if (!probe_) probe_ = [] { return platform::DesktopNotifier::serviceAvailable(); };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("权限管理"), this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();
  frame->column()->addWidget(kit::settingsSectionTitle(QStringLiteral("衡知册 相关的设备权限列表"), holder));
  auto* group = new kit::SettingsGroup(holder);
  camera_ = group->addRow(QStringLiteral("相机权限"), QStringLiteral("本程序不使用相机；更换头像或添加图片时从文件中选择"));
  camera_->setObjectName(QStringLiteral("cameraPermission"));
  camera_->setValue(QStringLiteral("无需授权"));
  photos_ = group->addRow(QStringLiteral("相册权限"), QStringLiteral("图片只通过文件选择窗口读取，您选中的文件才会被读取"));
  photos_->setObjectName(QStringLiteral("photosPermission"));
  photos_->setValue(QStringLiteral("无需授权"));
  notifications_ = group->addRow(QStringLiteral("通知权限"), QStringLiteral("用于接收每日学习提醒与复习通知"));
  notifications_->setObjectName(QStringLiteral("notificationPermission"));
  notifications_->setAction([this] { explain(); });
  notifications_->setChevron(true);
  frame->column()->addWidget(group);
  auto* note = new QLabel(QStringLiteral("Linux 上的通知由桌面的通知服务显示，是否弹出、是否静音请在桌面环境的通知设置中调整。"), holder);
  note->setObjectName(QStringLiteral("permissionNote"));
  note->setWordWrap(true);
  note->setTextFormat(Qt::PlainText);
  note->setFont(kit::kitFont(kit::FontSpec{13}));
  kit::followTextColor(note, [](const kit::KitStyle& s) { return s.colors.pageTextSecondary; });
  frame->column()->addWidget(note);
  frame->column()->addStretch(1);
  // Must come after notifications_ has been created, since it writes that row's value.
  refresh();
}

void PermissionsPage::refresh() {
  const bool available = probe_ && probe_();
  notifications_->setValue(available ? QStringLiteral("已授权") : QStringLiteral("通知服务不可用"));
}

// The user may have changed the desktop's settings while the page was hidden, so the value is read
// anew on every show.
void PermissionsPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  refresh();
}

// Updates the row first, so that its value is current when the toast appears. The probe is asked a
// second time for the toast's text.
void PermissionsPage::explain() {
  refresh();
  ui_.showToast(probe_ && probe_() ? QStringLiteral("桌面通知服务已就绪，可在桌面环境的通知设置中调整")
                                   : QStringLiteral("未找到桌面通知服务，请在桌面环境中启用通知"),
                kit::ToastKind::Normal);
}

}  // namespace hz::personal
