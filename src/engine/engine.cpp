#include "engine/engine.h"

#include "base/describe_exception.h"
#include "base/lanes.h"
#include "base/log.h"
#include "base/stack_trace.h"
#include "engine/command_registry.h"
#include "engine/custom_shortcuts.h"
#include "engine/mistake_sources.h"
#include "engine/operation_registry.h"
#include "engine/process.h"

namespace hz::engine {

// The engine's own logs name a failure without a text "unknown exception".
QString describeException(std::exception_ptr error) {
  return base::describeException(error, QStringLiteral("unknown exception"));
}

Engine::Engine(Process& process, LaunchInfo launch, std::unique_ptr<channel::BinaryMessenger> messenger)
    : process_(process), launch_(std::move(launch)), messenger_(std::move(messenger)),
      scope_([this](std::exception_ptr error) { reportException(CrashLog::Source::Dispatcher, error); }) {
  process_.attach(this, {[this] { return crashHooks_; },
                         [this](CrashLog::Source source, const QString& errorText, const QStringList& trace) {
                           reportUncaught(source, errorText, trace);
                         }});
  // The window's background lanes, made first so that they go last: every service still has
  // them while it is destroyed, and they stop and drain when the engine goes.
  services_.provide<base::Executor>([](Engine&) { return std::make_unique<base::Executor>(); });
  services_.get<base::Executor>(*this);
  // Every window has its own commands: the menu bar's and those of the pages it shows, with
  // the keys the user chose in place of their defaults.
  services_.provide<CommandRegistry>([](Engine& e) {
    auto registry = std::make_unique<CommandRegistry>();
    followCustomShortcuts(e.preferences(), *registry, &e);
    return registry;
  });
  // And its own operations, which the areas register and automations and extensions call.
  services_.provide<OperationRegistry>([](Engine&) { return std::make_unique<OperationRegistry>(); });
  // The mistake book's trainer folders, which the trainers' areas register.
  services_.provide<MistakeSourceRegistry>([](Engine&) { return std::make_unique<MistakeSourceRegistry>(); });
}

Engine::~Engine() {
  scope_.close();
  services_.clear();
  process_.detach(this);
}

base::Executor& Engine::executor() { return get<base::Executor>(); }

platform::PreferenceStore& Engine::preferences() { return process_.preferences(); }

const platform::ProfileFolders& Engine::folders() const { return process_.folders(); }

void Engine::spawn(base::Task<> task, QObject* owner) { scope_.spawn(std::move(task), owner); }

void Engine::after(int ms, std::function<void()> fn) {
  QTimer::singleShot(ms, this, std::move(fn));
}

void Engine::installCrashHooks() {
  crashHooks_ = true;
  process_.installFatalSignalHandlers();
}

void Engine::reportUncaught(CrashLog::Source source, const QString& errorText, const QStringList& trace) {
  base::logLine(QStringLiteral("[Engine] 未捕获的错误: ") + errorText);
  if (!crashHooks_) return;
  process_.crashLog().append(source, errorText, trace);
  if (source == CrashLog::Source::Dispatcher) {
    // Drafts of open editors should reach disk; failures here are swallowed.
    spawn([](Engine* self) -> base::Task<> {
      try {
        co_await self->emergencyFlushAll();
      } catch (...) {
      }
    }(this));
  }
}

void Engine::reportException(CrashLog::Source source, std::exception_ptr error) {
  stopOnWiringError(error);
  reportUncaught(source, describeException(error), base::lastThrowStackTrace());
}

void Engine::addEmergencyFlush(std::function<base::Task<>()> flush, FlushStage stage) {
  flushes_.emplace_back(stage, std::move(flush));
}

base::Task<> Engine::emergencyFlushAll() {
  const auto all = flushes_;  // an area may add one while these run
  for (const FlushStage stage : {FlushStage::documents, FlushStage::afterDocuments}) {
    for (const auto& [when, flush] : all) {
      if (when != stage) continue;
      try {
        co_await flush();
      } catch (...) {
        base::logLine(QStringLiteral("[Engine] 紧急保存失败: ") + describeException(std::current_exception()));
      }
    }
  }
}

}  // namespace hz::engine

#include "moc_engine.cpp"
