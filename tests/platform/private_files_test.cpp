/*
 * Checks permission bits on disk: 0700 for the application's folders, 0600 for a preference
 * database and the write-ahead file beside it.
 */
#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives the permission bits without the file type, so a regular file with st_mode 0100600 yields
// 0600. A path that cannot be read gives -1, which equals no expected mode.
int modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

}  // namespace

// Other users of the machine read nothing of the application's data.
TEST(PrivateFiles, AppFoldersAndThePreferenceDatabaseAreOwnerOnly) {
  for (const QString& dir : {hz::platform::AppPaths::dataDir(), hz::platform::AppPaths::cacheDir(),
                             hz::platform::AppPaths::tempDir()}) {
    EXPECT_EQ(modeOf(dir), 0700) << dir.toStdString();
  }
  QTemporaryDir home;
  const QString db = home.filePath(QStringLiteral("p/preferences.sqlite"));
  {
    hz::platform::PreferenceStore store(db);
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(modeOf(db), 0600);
    // Checked while the store is open and after a write, since SQLite normally deletes the -wal
    // file when the last connection closes.
    EXPECT_EQ(modeOf(db + QStringLiteral("-wal")), 0600) << "the journal takes the database's mode";
  }
}
