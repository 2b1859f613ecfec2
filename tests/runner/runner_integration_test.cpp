// The host program's road with the real application library: the main window's engine,
// a read-only window asked for through the host's menu command, and later launches.
#include "app_delegate.h"
#include "host_window.h"
#include "support/test_env.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::runner;

namespace {

QList<HostWindow*> visibleHostWindows() {
  QList<HostWindow*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* h = qobject_cast<HostWindow*>(w); h && h->isVisible()) out << h;
  }
  return out;
}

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

TEST_F(RunnerRoad, ReadOnlyWindowRunsItsOwnEngine) {
  {
    AppDelegate delegate(lib, process);
    delegate.launch();
    ASSERT_NE(delegate.mainWindow(), nullptr);
    ASSERT_TRUE(hz::test::waitUntil([] { return visibleHostWindows().size() == 1; }));
    ASSERT_NE(delegate.mainWindow()->cover(), nullptr);

    delegate.newReadOnlyMainWindow();
    ASSERT_TRUE(hz::test::waitUntil([] { return visibleHostWindows().size() == 2; }, 10000));
    HostWindow* second = nullptr;
    for (HostWindow* w : visibleHostWindows()) {
      if (w != delegate.mainWindow()) second = w;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->engine().handle(), delegate.mainWindow()->engine().handle());
    EXPECT_EQ(second->cover(), nullptr);
    ASSERT_TRUE(hz::test::waitUntil([second] {
      auto* chip = second->findChild<QLabel*>(QStringLiteral("readOnlyChip"));
      return chip && chip->text() == QStringLiteral("只读窗口");
    }));
    EXPECT_EQ(delegate.mainWindow()->findChild<QLabel*>(QStringLiteral("readOnlyChip")), nullptr);

    // Closing the further window leaves the main window running.
    second->close();
    ASSERT_TRUE(hz::test::waitUntil([] { return visibleHostWindows().size() == 1; }));
    EXPECT_TRUE(delegate.mainWindow()->isVisible());
  }
  QApplication::processEvents();
}

TEST_F(RunnerRoad, LaterLaunchesHandTheirFilesToTheRunningOne) {
  AppDelegate delegate(lib, process);
  const QString name = QStringLiteral("hz-test-%1").arg(QCoreApplication::applicationPid());
  ASSERT_TRUE(delegate.listenForLaunches(name));
  delegate.launch();
  bool forwarded = false;
  // The forwarding side blocks, so it runs once the event loop spins.
  QTimer::singleShot(0, [&] {
    forwarded = AppDelegate::forwardToRunningInstance(name, {QStringLiteral("/tmp/a.qmind")});
  });
  ASSERT_TRUE(hz::test::waitUntil([&] {
    return delegate.fileOpenHost() && delegate.fileOpenHost()->pendingPath().has_value();
  }));
  EXPECT_TRUE(forwarded);
  EXPECT_EQ(*delegate.fileOpenHost()->pendingPath(), QStringLiteral("/tmp/a.qmind"));
  EXPECT_FALSE(AppDelegate::forwardToRunningInstance(QStringLiteral("hz-nobody-listens"), {}));
}
