#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "channel/messenger.h"
#include "engine/crash_log.h"
#include "engine/launch_args.h"
#include "engine/service_registry.h"
#include "engine/startup_sequence.h"

#include <QObject>
#include <QTimer>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace hz::platform {
class PreferenceStore;
class ProfileFolders;
}  // namespace hz::platform
namespace hz::base { class Executor; }

namespace hz::engine {

class Process;

// The application's lifecycle as every window sees it.
enum class AppLifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

// One window's copy of the application: its launch arguments, its messenger to the host
// and every per-window service. Nothing here is shared with another window's engine
// except what the process hands in (the preference store, the crash log's location).
class Engine : public QObject {
  Q_OBJECT
 public:
  Engine(Process& process, LaunchInfo launch, std::unique_ptr<channel::BinaryMessenger> messenger);
  ~Engine() override;

  Process& process() { return process_; }
  platform::PreferenceStore& preferences();
  // The computer's folders (data, documents, cache), as the process was given them.
  const platform::ProfileFolders& folders() const;
  channel::BinaryMessenger& messenger() { return *messenger_; }
  const LaunchInfo& launch() const { return launch_; }
  bool isPrimary() const { return launch_.isPrimary(); }
  bool isReadOnlyWindow() const { return launch_.isReadOnlyWindow; }

  ServiceRegistry& services() { return services_; }
  template <class T> T& get() { return services_.get<T>(*this); }
  template <class T> T* find() { return services_.find<T>(*this); }
  // The service when this window provides it, else null, with no wiring report: for what a
  // reduced engine leaves out or a later area may add.
  template <class T> T* tryGet() { return services_.isProvided<T>() ? &services_.get<T>(*this) : nullptr; }

  // The window's background lanes (also the service base::Executor).
  base::Executor& executor();

  StartupSteps& startup() { return startup_; }

  // Runs the window's start-up; `ready` is emitted when the root may be built.
  void start();
  bool isStarted() const { return started_; }

  // Starts a coroutine nobody awaits; what escapes it is a dispatcher error. The work
  // ends with the engine, and with `owner` when one is given (a page running its own work).
  void spawn(base::Task<> task, QObject* owner = nullptr);
  // A one-shot timer owned by this engine.
  void after(int ms, std::function<void()> fn);

  // Crash hooks of main-type windows.
  void installCrashHooks();
  bool crashHooksInstalled() const { return crashHooks_; }
  void reportUncaught(CrashLog::Source source, const QString& errorText, const QStringList& trace);
  void reportException(CrashLog::Source source, std::exception_ptr error);

  // When a flush runs: documents first, then what follows from their saves (uploads).
  enum class FlushStage { documents, afterDocuments };
  // Drafts of open editors reach disk; areas add their flush here.
  void addEmergencyFlush(std::function<base::Task<>()> flush, FlushStage stage = FlushStage::documents);
  base::Task<> emergencyFlushAll();

  // Called by the window's root on every lifecycle change; areas listen to the signal.
  void notifyLifecycle(AppLifecycleState state) { Q_EMIT lifecycleChanged(state); }

 Q_SIGNALS:
  void ready();
  void lifecycleChanged(hz::engine::AppLifecycleState state);

 private:
  Process& process_;
  LaunchInfo launch_;
  std::unique_ptr<channel::BinaryMessenger> messenger_;
  StartupSteps startup_;
  std::vector<std::pair<FlushStage, std::function<base::Task<>()>>> flushes_;
  bool started_ = false;
  bool crashHooks_ = false;
  // Before the services: pending work is destroyed while what it uses still exists.
  base::AsyncScope scope_;
  // Last member: services go first, while the rest of the engine still exists.
  ServiceRegistry services_;
};

QString describeException(std::exception_ptr error);

}  // namespace hz::engine
