#pragma once

#include "engine/engine_fwd.h"

#include <QString>

namespace hz::personal {

// The settings pages this area adds to the window's settings list.
namespace pages {
inline const QString kAccountData = QStringLiteral("account_data");
inline const QString kPreferences = QStringLiteral("preferences");
inline const QString kNotifications = QStringLiteral("notifications");
inline const QString kStorageSpace = QStringLiteral("storage_space");
inline const QString kPermissions = QStringLiteral("permissions");
inline const QString kBackupSync = QStringLiteral("backup_sync");
// The personal centre's entries.
inline const QString kStudyArchives = QStringLiteral("study_archives");
inline const QString kCollections = QStringLiteral("my_qelt");
inline const QString kBookmarks = QStringLiteral("bookmarks");
inline const QString kHelpFeedback = QStringLiteral("help_feedback");
}  // namespace pages

// Registers the personal centre as the 我的 tab, the settings index (also as the page the menu's 偏好设置 opens), the about page
// and the settings pages of this area. After the account and notes areas, whose settings
// pages the index lists too.
void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::personal
