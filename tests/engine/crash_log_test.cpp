/*
 * Checks the text of a crash block and how blocks reach the log file. The layout tests call
 * formatBlock with a fixed time and generated frames, whose numbers show which lines were kept or
 * cut. Only the last test writes, appending to a log in a temporary directory and reading it back.
 */
#include "engine/crash_log.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using hz::engine::CrashLog;

namespace {

// Frame i belongs to the app when i is a multiple of appEvery, so trace(3, 2) marks 0 and 2. The
// default of 0 marks none, and the test for it also keeps the modulo from dividing by zero.
QStringList trace(int n, int appEvery = 0) {
  QStringList lines;
  for (int i = 0; i < n; ++i) {
    const bool app = appEvery > 0 && i % appEvery == 0;
    lines << QStringLiteral("#%1 %2/frame%1()").arg(i).arg(app ? QStringLiteral("App") : QStringLiteral("Qt6Core"));
  }
  return lines;
}

// Returns the text between a header and the next one. The + 1 keeps the newline before that next
// header, so counting newlines counts lines. A missing header gives a marker text, which cannot be
// mistaken for an empty section.
QString section(const QString& block, const QString& header) {
  const int start = block.indexOf(header);
  if (start < 0) return QStringLiteral("<none>");
  const int from = start + header.size();
  const int next = block.indexOf(QStringLiteral("\n=== "), from);
  return block.mid(from, next < 0 ? -1 : next - from + 1);
}

// Built on use: the test process sets its time zone in main().
hz::base::Timestamp kTimeValue() { return hz::base::Timestamp::fromLocal(2025, 3, 1, 9, 15, 2, 123456); }
#define kTime kTimeValue()

}  // namespace

TEST(CrashLog, FrameworkBlockLayout) {
  const QString block = CrashLog::formatBlock(CrashLog::Source::Framework, kTime, QStringLiteral("boom"),
                                              trace(3, 2), QStringLiteral("App"));
  EXPECT_EQ(block, QStringLiteral("\n########## 2025-03-01 09:15:02.123456 ##########\n"
                                  "=== FRAMEWORK ERROR ===\n"
                                  "boom\n"
                                  "=== TOTAL FRAMES: 3 ===\n"
                                  "=== APP FRAMES (App) ===\n"
                                  "#0 App/frame0()\n#2 App/frame2()\n"
                                  "=== STACK TOP 200 ===\n"
                                  "#0 App/frame0()\n#1 Qt6Core/frame1()\n#2 App/frame2()\n"
                                  "=== STACK BOTTOM 60 ===\n"
                                  "(同上，总帧数不足 260)\n"));
}

// Up to 200 lines the top section already holds everything and the bottom is only a note. With 201
// lines the last 60 are written out: 201 - 60 = 141, so frames 141 to 200, most of which also
// appear at the top.
TEST(CrashLog, BottomSectionSwitchesAbove200Lines) {
  const QString at200 = CrashLog::formatBlock(CrashLog::Source::Framework, kTime, QStringLiteral("e"), trace(200),
                                              QStringLiteral("App"));
  EXPECT_TRUE(at200.endsWith(QStringLiteral("=== STACK BOTTOM 60 ===\n(同上，总帧数不足 260)\n")));
  const QString at201 = CrashLog::formatBlock(CrashLog::Source::Framework, kTime, QStringLiteral("e"), trace(201),
                                              QStringLiteral("App"));
  const QString bottom = section(at201, QStringLiteral("=== STACK BOTTOM 60 ===\n"));
  EXPECT_EQ(bottom.count(QLatin1Char('\n')), 60);
  EXPECT_TRUE(bottom.startsWith(QStringLiteral("#141 ")));
  EXPECT_TRUE(bottom.endsWith(QStringLiteral("#200 Qt6Core/frame200()\n")));
  const QString top = section(at201, QStringLiteral("=== STACK TOP 200 ===\n"));
  EXPECT_EQ(top.count(QLatin1Char('\n')), 200);
  EXPECT_TRUE(at201.contains(QStringLiteral("=== TOTAL FRAMES: 201 ===")));
}

// Without app frames the header stays, followed by an empty line.
TEST(CrashLog, AppFramesAreCappedAt40AndMayBeEmpty) {
  const QString none = CrashLog::formatBlock(CrashLog::Source::Framework, kTime, QStringLiteral("e"), trace(5),
                                             QStringLiteral("App"));
  EXPECT_TRUE(none.contains(QStringLiteral("=== APP FRAMES (App) ===\n\n=== STACK TOP 200 ===")));
  const QString many = CrashLog::formatBlock(CrashLog::Source::Framework, kTime, QStringLiteral("e"), trace(100, 1),
                                             QStringLiteral("App"));
  EXPECT_EQ(section(many, QStringLiteral("=== APP FRAMES (App) ===\n")).count(QLatin1Char('\n')), 40);
}

// Of 300 frames only 0 to 199 are kept, so the end of the stack is lost in this kind of block.
TEST(CrashLog, DispatcherBlockHasNoBottomSection) {
  const QString block = CrashLog::formatBlock(CrashLog::Source::Dispatcher, kTime, QStringLiteral("async"),
                                              trace(300), QStringLiteral("App"));
  EXPECT_TRUE(block.contains(QStringLiteral("=== DISPATCHER ERROR ===\nasync\n")));
  EXPECT_FALSE(block.contains(QStringLiteral("STACK BOTTOM")));
  EXPECT_TRUE(block.endsWith(QStringLiteral("#199 Qt6Core/frame199()\n")));
}

TEST(CrashLog, AppendsWholeBlocksAndTruncates) {
  QTemporaryDir dir;
  CrashLog log(dir.filePath(QStringLiteral("crash.txt")));
  log.append(CrashLog::Source::Framework, QStringLiteral("one"), trace(2));
  log.append(CrashLog::Source::Dispatcher, QStringLiteral("two"), trace(2));
  QFile f(log.path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  f.close();
  // Each block has the marker on both sides of its time, so two blocks give 4.
  EXPECT_EQ(text.count(QStringLiteral("##########")), 4);
  EXPECT_LT(text.indexOf(QStringLiteral("one")), text.indexOf(QStringLiteral("two")));
  // The log is its owner's alone, as it was written and after it was emptied.
  EXPECT_EQ(int(QFileInfo(log.path()).permissions() & 0x0777), int(QFileDevice::ReadUser | QFileDevice::WriteUser));
  log.truncate();
  // size() is 0 for a missing file too; the permission check after it shows that the file is still
  // there.
  EXPECT_EQ(QFile(log.path()).size(), 0);
  // The mask drops the owner bits that Qt reports separately and keeps user, group and others, so
  // access for anyone else would fail the comparison.
  EXPECT_EQ(int(QFileInfo(log.path()).permissions() & 0x0777), int(QFileDevice::ReadUser | QFileDevice::WriteUser));
  // An unwritable log loses the block silently.
  CrashLog("/nonexistent-dir/crash.txt").append(CrashLog::Source::Framework, QStringLiteral("x"), trace(1));
}
