#pragma once

// The names of the pages this area registers, below the pages that open one another.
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

}  // namespace hz::personal
