// Later launches hand their files to the running host, with the real application library.
#include "app_delegate.h"
#include "host_window.h"
#include "support/test_env.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace hz::runner;

namespace {

class RunnerRoad : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  AppLibrary lib;
  HzProcess* process = nullptr;

  void SetUp() override {
    ASSERT_TRUE(lib.load(QStringLiteral(HZ_APP_LIBRARY_PATH))) << lib.errorString().toStdString();
    process = lib.processCreate(dir.filePath(QStringLiteral("prefs.sqlite")).toUtf8().constData(),
                                dir.filePath(QStringLiteral("crash.txt")).toUtf8().constData());
  }
  void TearDown() override { lib.processDestroy(process); }
};

}  // namespace

TEST_F(RunnerRoad, LaterLaunchesHandTheirFilesToTheRunningOne) {
  AppDelegate delegate(lib, process);
  const QString name = QStringLiteral("hz-test-%1").arg(QCoreApplication::applicationPid());
  ASSERT_TRUE(delegate.listenForLaunches(name));
  delegate.launch();
  // The application asks for its initial file during start-up; from then on files go out at once.
  ASSERT_TRUE(hz::test::waitUntil([&] { return delegate.fileOpenHost()->isAppReady(); }));
  static QStringList* log = nullptr;
  QStringList lines;
  log = &lines;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (log) *log << text;
  });
  bool forwarded = false;
  // The forwarding side blocks, so it runs once the event loop spins.
  QTimer::singleShot(0, [&] {
    forwarded = AppDelegate::forwardToRunningInstance(name, {QStringLiteral("/tmp/a.qmind")});
  });
  const bool arrived = hz::test::waitUntil(
      [&] { return lines.contains(QStringLiteral("[FileOpenService] 收到系统运行时打开文件事件: /tmp/a.qmind")); });
  qInstallMessageHandler(nullptr);
  log = nullptr;
  EXPECT_TRUE(arrived);
  EXPECT_TRUE(forwarded);
  EXPECT_FALSE(AppDelegate::forwardToRunningInstance(QStringLiteral("hz-nobody-listens"), {}));
}

// A running instance takes nothing from a process of another user (simulated: the instance
// is told another user id is its own).
TEST_F(RunnerRoad, ARunningInstanceTakesNothingFromAnotherUser) {
  AppDelegate delegate(lib, process);
  const QString name = dir.filePath(QStringLiteral("instance"));
  ASSERT_TRUE(delegate.listenForLaunches(name, ::getuid() + 1));
  delegate.launch();
  ASSERT_TRUE(hz::test::waitUntil([&] { return delegate.fileOpenHost()->isAppReady(); }));
  static QStringList* log = nullptr;
  QStringList lines;
  log = &lines;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (log) *log << text;
  });
  QTimer::singleShot(0, [&] { AppDelegate::forwardToRunningInstance(name, {QStringLiteral("/tmp/b.qmind")}); });
  const bool refused = hz::test::waitUntil([&] { return lines.contains(QStringLiteral("[Runner] 拒绝其他用户的启动连接")); });
  // Give a wrongly taken file the time to arrive.
  hz::test::waitUntil([] { return false; }, 300);
  qInstallMessageHandler(nullptr);
  log = nullptr;
  EXPECT_TRUE(refused);
  EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("/tmp/b.qmind")));
}
