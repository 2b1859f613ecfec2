// The host with the real application library: further windows, each with its own engine.
#include "app_delegate.h"
#include "host_window.h"
#include "support/test_env.h"

#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::runner;

namespace {

QStringList* capturedLog = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (capturedLog) *capturedLog << text;
}

// Counts the paints of a widget and of everything in it.
struct PaintCounter : QObject {
  explicit PaintCounter(QWidget* w) : widget(w) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* painted = qobject_cast<QWidget*>(o);
      if (painted && (painted == widget || widget->isAncestorOf(painted))) ++count;
    }
    return false;
  }
  QPointer<QWidget> widget;
  int count = 0;
};

}  // namespace

TEST(RunnerWithApp, FurtherWindowsRunTheirOwnEnginesAndCloseAlone) {
  QTemporaryDir dir;
  AppLibrary lib;
  ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
  HzProcess* process = lib.processCreate(dir.filePath(QStringLiteral("prefs.sqlite")).toUtf8().constData(),
                                         dir.filePath(QStringLiteral("crash.txt")).toUtf8().constData());
  {
    AppDelegate delegate(lib, process);
    delegate.launch();
    ASSERT_NE(delegate.mainWindow(), nullptr);
    // Beneath the opaque launch cover nothing paints, though it is laid out at its size (pages
    // made meanwhile are made for it): the content shows when the fade begins.
    QWidget* content = delegate.mainWindow()->findChild<QWidget*>(QStringLiteral("EngineView"));
    ASSERT_NE(content, nullptr);
    LaunchCover* cover = delegate.mainWindow()->cover();
    ASSERT_NE(cover, nullptr);
    PaintCounter paints(content);
    int paintedBeforeFade = -1;
    QObject::connect(cover, &LaunchCover::revealed, [&] { paintedBeforeFade = paints.count; });
    ASSERT_TRUE(hz::test::waitUntil([&] { return paintedBeforeFade >= 0; }, 3000));
    EXPECT_EQ(paintedBeforeFade, 0);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->size(), delegate.mainWindow()->size());
    EXPECT_TRUE(hz::test::waitUntil([&] { return paints.count > 0; }));
    ASSERT_TRUE(hz::test::waitUntil(
        [&] { return delegate.mainWindow()->findChild<QWidget*>(QStringLiteral("AppMenuBar")) != nullptr; }));
    // The application has asked for its initial file: from now on files go out at once.
    ASSERT_TRUE(hz::test::waitUntil([&] { return delegate.fileOpenHost()->isAppReady(); }));

    // A file and a link handed over while the application runs reach the main engine's
    // file-open and deep-link services (which hold them until the home frame is ready).
    const QString file = dir.filePath(QStringLiteral("心脏.qmind"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
    f.close();
    QStringList log;
    capturedLog = &log;
    qInstallMessageHandler(capture);
    delegate.openItems({file, QStringLiteral("qeltapp://review")});
    const bool handed = hz::test::waitUntil([&] {
      return log.contains(QStringLiteral("[FileOpenService] 应用底层主页面未就绪，文件先暂存等待 AppReady: ") + file) &&
             log.contains(QStringLiteral("[DeepLinkService] ⏳ 主界面尚未挂载完成，已加入复习等待队列"));
    });
    qInstallMessageHandler(nullptr);
    capturedLog = nullptr;
    EXPECT_TRUE(handed) << log.join(QLatin1Char('\n')).toStdString();

    // The host's menu command goes to the main engine, which opens a read-only main window.
    delegate.newReadOnlyMainWindow();
    ASSERT_TRUE(hz::test::waitUntil([&] { return delegate.windows().size() == 2; }));
    HostWindow* readOnly = nullptr;
    for (HostWindow* w : delegate.windows()) {
      if (w != delegate.mainWindow()) readOnly = w;
    }
    ASSERT_NE(readOnly, nullptr);
    ASSERT_TRUE(hz::test::waitUntil([&] { return readOnly->isVisible(); }));
    ASSERT_TRUE(hz::test::waitUntil([&] { return readOnly->findChild<QWidget*>(QStringLiteral("readOnlyChip")); }));
    EXPECT_EQ(delegate.mainWindow()->findChild<QWidget*>(QStringLiteral("readOnlyChip")), nullptr);
    EXPECT_EQ(readOnly->cover(), nullptr);  // only the main window has the launch cover

    // A mind-map window's title reaches its frame.
    HostWindow* map = delegate.createFurtherWindow(QStringLiteral(R"({"type":"mind_map","title":"心衰"})"));
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->isVisible());  // created hidden; the application asks to show it
    map->show();
    ASSERT_TRUE(hz::test::waitUntil([&] { return map->windowTitle() == QStringLiteral("心衰 - 衡知册"); }));
    EXPECT_EQ(map->findChild<QWidget*>(QStringLiteral("AppMenuBar")), nullptr);

    // Closing a further window ends its engine and leaves the others alone.
    QPointer<HostWindow> mapRef(map);
    map->close();
    ASSERT_TRUE(hz::test::waitUntil([&] { return mapRef.isNull(); }));
    ASSERT_TRUE(hz::test::waitUntil([&] { return delegate.windows().size() == 2; }));
    EXPECT_TRUE(delegate.mainWindow()->isVisible());
    EXPECT_TRUE(readOnly->isVisible());
  }
  lib.processDestroy(process);
}
