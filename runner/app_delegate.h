#pragma once

#include "edit_lease_registry.h"
#include "app_updater.h"
#include "host_channels.h"
#include "host_engine.h"
#include "host_window.h"
#include "push_host.h"

#include <QApplication>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

#include <unistd.h>

class QLocalServer;

namespace hz::runner {

class HostWindow;

// The host's application object: errors that escape an event handler go to the crash log
// of the window they happened in instead of ending the process.
class HostApplication : public QApplication {
  Q_OBJECT
 public:
  HostApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  std::function<void(QObject* receiver, bool framework, const QString& what)> onUncaught;
};

// Owns the process's engines and windows and answers their host channels.
class AppDelegate : public QObject {
  Q_OBJECT
 public:
  AppDelegate(AppLibrary& lib, HzProcess* process);
  ~AppDelegate() override;

  // The main window's frame with its launch cover, placed and shown: at launch it shows
  // before the application library loads.
  static HostWindow* showMainFrame();
  // Creates the main window with its engine (in `frame` when given, else in a new frame),
  // the engine given `arguments`.
  void launch(HostWindow* frame = nullptr, const QStringList& arguments = {});
  // Files and links given on the command line or forwarded by a second launch.
  void openItems(const QStringList& items);
  // The host's menu command: asks the key window's engine (else the main one) for a
  // read-only main window.
  void newReadOnlyMainWindow();
  // A launch with nothing to open: bring the main window back.
  void reopen();
  // Closes every window (each lets its engine flush first), then ends the program.
  void quitApplication();

  // A further window for the argument text of the multi-window facility, hidden, with
  // its frame and channels.
  HostWindow* createFurtherWindow(const QString& argumentText);

  HostWindow* mainWindow() const { return mainWindow_; }
  QList<HostWindow*> windows() const;
  HostWindow* windowForObject(QObject* object) const;
  FileOpenHost* fileOpenHost() const { return fileOpen_.get(); }
  EditLeaseRegistry& editLeases() { return leases_; }
  AppUpdater& updater() { return *updater_; }
  PushHost* pushHost() const { return push_.get(); }

  // Starts listening for later launches; false when another instance already listens.
  // Connections from a process of another user than `owner` are closed unread.
  bool listenForLaunches(const QString& serverName, uid_t owner = ::getuid());
  // Hands `items` to a running instance; true when one took them. A listener of another
  // user than `owner` gets nothing.
  static bool forwardToRunningInstance(const QString& serverName, const QStringList& items, uid_t owner = ::getuid());

 private:
  HostWindow* createWindow(const QStringList& arguments, bool isMain, HostWindow* frame = nullptr);
  void setupCommonChannels(HostWindow* window);
  void handOverLink(const QString& url);
  void openFile(const QString& path);

  AppLibrary& lib_;
  HzProcess* process_;
  QPointer<HostWindow> mainWindow_;
  std::unique_ptr<FileOpenHost> fileOpen_;
  std::unique_ptr<PushHost> push_;  // the main engine's push channel, once per process
  std::unique_ptr<ProcessedCallbacks> processed_;
  // Shared by every window of the process.
  EditLeaseRegistry leases_;
  // One installer for every window.
  std::unique_ptr<AppUpdater> updater_;
  QHash<int, QPointer<HostWindow>> windows_;
  int nextWindowId_ = 1;
  QLocalServer* server_ = nullptr;
};

}  // namespace hz::runner
