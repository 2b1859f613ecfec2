#pragma once

#include "engine/crash_log.h"
#include "platform/app_paths.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::engine {

class Engine;

// What the host holds once for the whole process and hands to every engine it starts:
// the preference store and the crash log's location.
class Process {
 public:
  struct Options {
    QString preferenceStorePath;  // empty: the standard location
    QString crashLogPath;         // empty: the standard location
    // The computer's own folder for its data, documents and cache; empty: the standard
    // folders. The two paths above default to places inside it.
    QString profileDir;
  };

  explicit Process(const Options& options);
  ~Process();

  platform::PreferenceStore& preferences() { return *prefs_; }
  const CrashLog& crashLog() const { return crashLog_; }
  // Where the engines of this process keep their files.
  const platform::ProfileFolders& folders() const { return folders_; }

  // How an attached window takes an uncaught error: whether its crash hooks are installed,
  // and the report itself. The engine hands it in when it attaches.
  struct CrashPort {
    std::function<bool()> hooksInstalled;
    std::function<void(CrashLog::Source, const QString&, const QStringList&)> deliver;
  };
  void attach(Engine* engine, CrashPort port);
  void detach(Engine* engine);
  QList<Engine*> engines() const;

  // Reports an error that escaped the event loop in a window: to that window's engine,
  // else to the first main-type engine with crash hooks installed.
  void reportUncaught(Engine* engine, CrashLog::Source source, const QString& errorText, const QStringList& trace);

  // Writes a dispatcher block for fatal signals and std::terminate, once per process.
  void installFatalSignalHandlers();

 private:
  platform::ProfileFolders folders_;
  std::unique_ptr<platform::PreferenceStore> prefs_;
  CrashLog crashLog_;
  std::vector<std::pair<Engine*, CrashPort>> engines_;
};

}  // namespace hz::engine
