#include "base/atomic_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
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
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

TEST(AtomicFile, InterruptedBeforeRenameKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("note.json"));
  ASSERT_TRUE(hz::base::writeFileAtomic(path, "old"));
  hz::base::AtomicWriteOptions crash;
  crash.beforeRename = [] { return false; };
  QString error;
  EXPECT_FALSE(hz::base::writeFileAtomic(path, "half-written", &error, crash));
  EXPECT_EQ(readAll(path), QByteArray("old"));
}

TEST(AtomicFile, UnwritableFolderReportsAnError) {
  QString error;
  EXPECT_FALSE(hz::base::writeFileAtomic(QStringLiteral("/nonexistent-dir/x.json"), "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(AtomicFile, AppendWholeBlocksAndTruncate) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.txt"));
  ASSERT_TRUE(hz::base::appendWholeBlock(path, "a\n"));
  ASSERT_TRUE(hz::base::appendWholeBlock(path, "b\n"));
  EXPECT_EQ(readAll(path), QByteArray("a\nb\n"));
  ASSERT_TRUE(hz::base::truncateFile(path));
  EXPECT_EQ(readAll(path), QByteArray());
}
