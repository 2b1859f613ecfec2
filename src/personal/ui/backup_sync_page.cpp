/*
 * Builds up to three sections, each only when the service behind it is there, so the pointer to a
 * section's widgets stays null when the section is left out. Removing downloaded content runs
 * straight through in one call. The content check runs as a coroutine that may outlive the page,
 * and the status row is drawn from the service's own state through its change signal, not from the
 * result of the check.
 */
#include "personal/ui/backup_sync_page.h"

#include "engine/engine.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/hot_update_service.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "personal/ui/settings_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

// A free function, not a member, so that it can finish without the page. Its parameters are copied
// into the coroutine frame; the service is a plain pointer and must outlive the check. The toast
// takes an error flag, hence the inverted success.
base::Task<> runCheck(QPointer<BackupSyncPage> page, extensions::HotUpdateService* service,
                      std::function<void(const QString&, bool)> toast) {
  auto checking = service->checkAndApplyUpdates(true);
  const extensions::HotUpdateResult r = co_await checking;
  if (page && toast) toast(r.message, !r.success);  // only while the page is shown
}

}  // namespace

BackupSyncPage::BackupSyncPage(engine::Engine& engine, Deps deps, QWidget* parent)
    : QWidget(parent), engine_(&engine), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("BackupSyncPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("备份与同步"), this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();
  if (auto* dialogs = engine.find<mindmap::MindMapFileDialogs>()) {
    frame->column()->addWidget(kit::settingsSectionTitle(QStringLiteral("思维导图备份"), holder));
    backups_ = dialogs->createBackupSettings(holder);
    frame->column()->addWidget(backups_);
  }
  if (deps_.extensions) {
    frame->column()->addWidget(kit::settingsSectionTitle(QStringLiteral("已获取内容"), holder));
    auto* group = new kit::SettingsGroup(holder);
    reset_ = group->addRow(QStringLiteral("清除已下载的专项工具内容"), QStringLiteral("删除本地的题库与资料缓存，下次打开时重新获取最新版"));
    reset_->setChevron(false);
    reset_->setAction([this] { resetDownloadedContent(); });
    frame->column()->addWidget(group);
  }
  if (deps_.hotUpdate) {
    // Comes before showStatus below, which reads the version, the last check time and the checking
    // state from the service.
    deps_.hotUpdate->init();
    frame->column()->addWidget(kit::settingsSectionTitle(QStringLiteral("在线内容同步"), holder));
    auto* group = new kit::SettingsGroup(holder);
    status_ = group->addRow(QStringLiteral("在线内容状态"));
    status_->setChevron(false);
    check_ = new QPushButton(QStringLiteral("检查最新资源"));
    check_->setCursor(Qt::PointingHandCursor);
    connect(check_, &QPushButton::clicked, this, [this] { checkForNewContent(); });
    status_->setTrailingControl(check_);
    frame->column()->addWidget(group);
    auto* note = kit::sizedLabel(QStringLiteral("💡 同步扩展中心的最新内容（专项工具题库、芮可技能、自动化流程）以及「精选笔记专栏」。"), 12,
                                 false, holder);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("hotUpdateNote"));
    kit::followTextColor(note, [](const kit::KitStyle& st) { return st.colors.textCaption; });
    frame->column()->addWidget(note);
    // A check started elsewhere in this window shows here too.
    connect(deps_.hotUpdate, &extensions::HotUpdateService::changed, this, &BackupSyncPage::showStatus);
    // Fills the row once by hand, since the signal connected above reports only later changes.
    showStatus();
  }
  frame->column()->addStretch(1);
}

// Needs deps_.hotUpdate, status_ and check_, which holds because it is called only from the
// section that sets them up. The button is enabled again here alone, so it depends on the service
// signalling the end of a check.
void BackupSyncPage::showStatus() {
  const extensions::HotUpdateService& s = *deps_.hotUpdate;
  const QString checked = s.lastCheckedAt() ? s.lastCheckedAt()->toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("尚未检查");
  status_->setSubtitle(QStringLiteral("本地内容版本：") + s.currentVersion() + QStringLiteral("\n最后同步时间：") + checked);
  check_->setEnabled(!s.isChecking());
  check_->setText(s.isChecking() ? QStringLiteral("正在检查…") : QStringLiteral("检查最新资源"));
}

void BackupSyncPage::resetDownloadedContent() {
  // The flag turns away a nested call while the cache is being reset; the disabled row does the
  // same for taps. Without an extension manager nothing happens, not even a toast.
  if (resetting_ || !deps_.extensions) return;
  resetting_ = true;
  reset_->setEnabled(false);
  deps_.extensions->resetOfficialPluginsCache();
  resetting_ = false;
  reset_->setEnabled(true);
  if (deps_.toast) deps_.toast(QStringLiteral("已清除，下次打开时重新获取"), false);
}

void BackupSyncPage::checkForNewContent() {
  // Also covers direct calls of this public method, which the disabled button cannot stop.
  if (!deps_.hotUpdate || deps_.hotUpdate->isChecking()) return;
  // In the window's scope: the check goes on (and ends) when the page closes first.
  engine_->spawn(runCheck(QPointer<BackupSyncPage>(this), deps_.hotUpdate, deps_.toast));
}

}  // namespace hz::personal
