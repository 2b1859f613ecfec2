// The host program: owns the process and the windows and starts one engine per window.
#include "app_delegate.h"
#include "host_channels.h"
#include "host_window.h"
#include "instance_socket.h"
#include "library_preload.h"
#include "platform/package_info.h"
#include "qt_translations.h"
#include "relaunch.h"

#include <QFontDatabase>
#include <QIcon>
#include <QPointer>


int main(int argc, char** argv) {
  hz::runner::setFontFallbackLanguage();
  hz::runner::setDateLanguage();
  // A Runner started by an update waits here until the version it replaces has ended.
  QStringList given;
  for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  const QStringList kept = hz::runner::waitForPredecessor(given);
  std::vector<QByteArray> keptBytes;
  for (const QString& a : kept) keptBytes.push_back(a.toLocal8Bit());
  std::vector<char*> keptArgv;
  for (QByteArray& a : keptBytes) keptArgv.push_back(a.data());
  keptArgv.push_back(nullptr);
  int keptArgc = static_cast<int>(keptBytes.size());
  argv = keptArgv.data();

  hz::runner::HostApplication app(keptArgc, argv);
  QApplication::setApplicationName(QStringLiteral("hengzhice"));
  QApplication::setApplicationDisplayName(QStringLiteral("衡知册"));
  QApplication::setApplicationVersion(QStringLiteral(HZ_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("hengzhice"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/hengzhice.svg")));
  hz::runner::installQtTranslations(app);
  const hz::platform::PackageInfo package = hz::platform::PackageInfo::current();
  qInfo().noquote() << "[Runner] 衡知册" << package.versionAndBuild()
                    << (package.installed ? package.versionDir : QStringLiteral("(开发构建)"));

  const QStringList items = app.arguments().mid(1);
  // In a folder only this user can write to, never a shared one such as the temp folder.
  const QString serverName = qEnvironmentVariableIsSet("HZ_INSTANCE_NAME")
                                 ? hz::runner::instanceSocketPath(qEnvironmentVariable("HZ_INSTANCE_NAME"))
                                 : hz::runner::profileInstanceSocketPath();
  // A second launch hands its files and links to the running one and exits.
  if (hz::runner::AppDelegate::forwardToRunningInstance(serverName, items)) return 0;

  // The main window shows its launch cover at once; the application library loads beneath it.
  // Its own libraries load on a thread meanwhile, and the font list the first page needs is read.
  const QString libraryFile = hz::runner::AppLibrary::fileFor(qEnvironmentVariable("HZ_APP_LIBRARY"));
  hz::runner::LibraryPreload preload(libraryFile);
  QPointer<QWidget> frame = hz::runner::AppDelegate::showMainFrame();
  QCoreApplication::processEvents();
  QFontDatabase::families();
  preload.wait();
  hz::runner::AppLibrary lib;
  if (!lib.load(libraryFile)) {
    qCritical().noquote() << "[Runner] 无法加载应用库:" << lib.errorString();
    delete frame.data();
    return 1;
  }
  HzProcess* process = lib.processCreate(nullptr, nullptr);
  int rc = 0;
  {
    hz::runner::AppDelegate delegate(lib, process);
    delegate.listenForLaunches(serverName);
    delegate.launch(qobject_cast<hz::runner::HostWindow*>(frame.data()), hz::runner::mainWindowArguments(items));
    QStringList toOpen;
    bool readOnly = false;
    for (const QString& item : items) {
      if (item == QLatin1String("--new-read-only-window")) readOnly = true;
      else if (!item.startsWith(QLatin1Char('-'))) toOpen << item;
    }
    delegate.openItems(toOpen);
    if (readOnly) delegate.newReadOnlyMainWindow();
    rc = QApplication::exec();
  }
  lib.processDestroy(process);
  return rc;
}
