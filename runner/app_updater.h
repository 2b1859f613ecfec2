#pragma once

#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "update_intake.h"

#include <QObject>

#include <functional>

namespace hz::runner {

inline const QString kAppUpdateChannel = QStringLiteral("com.dravemo.qelt/app_update");

// The process's one installer of application updates, answering `installUpdate` on the
// update channel of every window's engine. One install at a time ("BUSY" otherwise); the
// work runs off the main thread; on success the new version is started once this process
// has ended, and the application quits.
class AppUpdater : public QObject {
  Q_OBJECT
 public:
  struct Options {
    InstallSite site;
    // Starts the new Runner after this process has ended; false when it could not.
    std::function<bool(const QString& runner)> relaunch;
    // Closes every window (their drafts are flushed) and ends the program.
    std::function<void()> quit;
  };

  explicit AppUpdater(Options options);

  // Installs the channel's handler on one engine's messenger.
  void attach(channel::BinaryMessenger& messenger);
  bool installing() const { return installing_; }

  // The standard parts for this process: its update folder, its installed version folder
  // (none for a development build), the built-in key; relaunch through
  // startAfterThisProcessEnds.
  static InstallSite defaultSite();

 Q_SIGNALS:
  // An install ended without success (tests wait for it).
  void failed(const QString& message);

 private:
  void handle(const channel::MethodCall& call, channel::MethodReply reply);

  Options options_;
  bool installing_ = false;
};

}  // namespace hz::runner
