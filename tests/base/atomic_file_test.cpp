/*
 * Checks that a file is replaced as a whole or left as it was, that blocks are appended and files
 * emptied in place, and that these writers leave files only their owner can read. The tests that
 * write files work in a fresh temporary folder, and content is read back through plain QFile,
 * apart from the functions being tested. An interruption is played by a hook that runs just before
 * the rename, so no process has to be killed.
 */
#include "base/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {
// A file that cannot be opened reads as "<missing>", so a missing file is not mistaken for an
// empty one.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporary) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("note.json"));
  ASSERT_TRUE(hz::base::writeFileAtomic(path, "old"));
  ASSERT_TRUE(hz::base::writeFileAtomic(path, "new"));
  EXPECT_EQ(readAll(path), QByteArray("new"));
  // The temporary stands beside the target under the same name plus .tmp.
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

TEST(AtomicFile, InterruptedBeforeRenameKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("note.json"));
  ASSERT_TRUE(hz::base::writeFileAtomic(path, "old"));
  hz::base::AtomicWriteOptions crash;
  // Returning false from the hook ends the write at that point, as a crash would: the new content
  // must not show up under the real name.
  crash.beforeRename = [] { return false; };
  QString error;
  EXPECT_FALSE(hz::base::writeFileAtomic(path, "half-written", &error, crash));
  EXPECT_EQ(readAll(path), QByteArray("old"));
}

TEST(AtomicFile, UnwritableFolderReportsAnError) {
  QString error;
  // The folder is missing rather than read-only, because permissions alone would not stop a test
  // run as root.
  EXPECT_FALSE(hz::base::writeFileAtomic(QStringLiteral("/nonexistent-dir/x.json"), "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(AtomicFile, AppendWholeBlocksAndTruncate) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.txt"));
  // The first append creates the file, the second adds after it.
  ASSERT_TRUE(hz::base::appendWholeBlock(path, "a\n"));
  ASSERT_TRUE(hz::base::appendWholeBlock(path, "b\n"));
  EXPECT_EQ(readAll(path), QByteArray("a\nb\n"));
  ASSERT_TRUE(hz::base::truncateFile(path));
  // Empty, not "<missing>": truncating keeps the file itself.
  EXPECT_EQ(readAll(path), QByteArray());
}

// Every writer leaves files its owner alone can read: new ones, ones replaced, and ones an
// earlier version left open to others (a temporary left over, a log appended to).
TEST(AtomicFile, EveryWriterLeavesOwnerOnlyFiles) {
  // Qt keeps owner, user, group and other in four hex digits. The mask drops the owner digit, so a
  // file readable by all gives 0x0644. A missing file gives -1, which matches no mode.
  const auto modeOf = [](const QString& path) { return QFile::exists(path) ? int(QFileInfo(path).permissions() & 0x0777) : -1; };
  const int ownerOnly = int(QFileDevice::ReadUser | QFileDevice::WriteUser);
  // Append mode creates the file if needed and keeps any content it has.
  const auto openToAll = [](const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Append);
    f.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  };
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::function<bool(const QString& path)> write;
    bool openBefore;  // the file (or its temporary) already there, readable by all
  };
  const Case cases[] = {
      {"atomic write, new", [](const QString& p) { return hz::base::writeFileAtomic(p, "x"); }, false},
      {"atomic write over an open file", [](const QString& p) { return hz::base::writeFileAtomic(p, "x"); }, true},
      {"atomic write over a left temporary",
       [&](const QString& p) {
         // If the writer took over this leftover with its permissions, the rename would carry them
         // to the real file. The target itself does not exist yet, hence false for openBefore.
         openToAll(p + QStringLiteral(".tmp"));
         return hz::base::writeFileAtomic(p, "x");
       },
       false},
      {"text write", [](const QString& p) { return hz::base::writeTextFileAtomic(p, QStringLiteral("x")); }, false},
      {"append, new", [](const QString& p) { return hz::base::appendWholeBlock(p, "x\n"); }, false},
      {"append to an open file", [](const QString& p) { return hz::base::appendWholeBlock(p, "x\n"); }, true},
      {"truncate, new", [](const QString& p) { return hz::base::truncateFile(p); }, false},
      {"truncate an open file", [](const QString& p) { return hz::base::truncateFile(p); }, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own name, f1 to f8, so no file or permission is left from the case
    // before.
    const QString path = dir.filePath(QStringLiteral("f%1").arg(++n));
    if (c.openBefore) openToAll(path);
    ASSERT_TRUE(c.write(path)) << c.name;
    EXPECT_EQ(modeOf(path), ownerOnly) << c.name;
  }
}
