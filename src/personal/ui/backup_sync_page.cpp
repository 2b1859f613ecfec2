#include "personal/ui/backup_sync_page.h"

#include "engine/engine.h"
#include "kit/ui/settings_rows.h"
#include "mindmap/area_ui/mindmap_ui.h"
#include "personal/ui/settings_scaffold.h"

#include <QVBoxLayout>

namespace hz::personal {

BackupSyncPage::BackupSyncPage(engine::Engine& engine, QWidget* parent) : QWidget(parent) {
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
  frame->column()->addStretch(1);
}

}  // namespace hz::personal
