// The window's start-up: the steps its areas filled, in the order and with the failure rules
// of a main-type or a secondary window.
#include "engine/engine.h"

#include "base/log.h"
#include "engine/process.h"
#include "engine/startup_sequence.h"
#include "platform/heap_trim.h"

namespace hz::engine {

namespace {

// Runs one slot; an empty slot does nothing. Exceptions pass to the caller.
base::Task<> run(Engine& engine, StartupStep step) {
  const StepFn& fn = engine.startup().get(step);
  if (fn) co_await fn(engine);
}

// Runs one slot and logs a failure as "<prefix><error>".
base::Task<> runLogged(Engine& engine, StartupStep step, QString prefix) {
  try {
    co_await run(engine, step);
  } catch (...) {
    stopOnWiringError(std::current_exception());
    base::logLine(prefix + describeException(std::current_exception()));
  }
}

base::Task<> runSilent(Engine& engine, StartupStep step) {
  try {
    co_await run(engine, step);
  } catch (...) {
    stopOnWiringError(std::current_exception());
  }
}

// Starts a slot without waiting; what escapes it is a dispatcher error.
void launch(Engine& engine, StartupStep step) {
  if (engine.startup().has(step)) engine.spawn(engine.startup().get(step)(engine));
}

void launchAfter(Engine& engine, int ms, StartupStep step) {
  if (!engine.startup().has(step)) return;
  Engine* e = &engine;
  engine.after(ms, [e, step]() { launch(*e, step); });
}

base::Task<> runMainSequence(Engine& engine) {
  co_await runLogged(engine, StartupStep::DeviceHelperInit, QStringLiteral("DeviceHelper.init error: "));
  co_await runLogged(engine, StartupStep::NativeMenuInit, QStringLiteral("NativeMenu.init error: "));

  engine.process().crashLog().truncate();
  engine.installCrashHooks();

  // Every later step needs the backend client. A failure is reported as an uncaught
  // error and the window goes on without a session.
  try {
    co_await run(engine, StartupStep::BackendClientInit);
  } catch (...) {
    engine.reportException(CrashLog::Source::Dispatcher, std::current_exception());
  }

  co_await runLogged(engine, StartupStep::PurgeLegacyCredentials, QStringLiteral("清理遗留明文凭证失败: "));
  co_await runLogged(engine, StartupStep::AuthListener, QStringLiteral("AuthListener error: "));
  co_await runLogged(engine, StartupStep::AiModelsLoad, QStringLiteral("AiModels.load error: "));
  co_await runLogged(engine, StartupStep::GlassInit, QStringLiteral("GlassEffect.init error: "));
  co_await runLogged(engine, StartupStep::NotificationServiceInit, QStringLiteral("NotificationService.init error: "));

  try {
    co_await run(engine, StartupStep::MindMapPreferencesInit);
    co_await run(engine, StartupStep::EditorPreferencesInit);
    co_await run(engine, StartupStep::RecentFilesInit);
    co_await run(engine, StartupStep::FileOpenServiceInit);
    co_await run(engine, StartupStep::DeepLinkServiceInit);
    co_await run(engine, StartupStep::ConnectivityInit);
    co_await run(engine, StartupStep::NetworkRestoredSyncListener);
  } catch (...) {
    stopOnWiringError(std::current_exception());
    base::logLine(QStringLiteral("Preferences/FileOpenService init error: ") +
                  describeException(std::current_exception()));
  }

  co_await runLogged(engine, StartupStep::CurrentAccount, QStringLiteral("CurrentAccount error: "));

  if (engine.isPrimary()) {
    launchAfter(engine, 5000, StartupStep::ExtensionContentSync);
    launchAfter(engine, 6000, StartupStep::WorkflowSchedulerStart);
    launchAfter(engine, 7000, StartupStep::FlashcardCloudSync);
    launch(engine, StartupStep::RecordAppLaunch);
    co_await runLogged(engine, StartupStep::ClientInfoInit, QStringLiteral("ClientInfo.init error: "));
    co_await runLogged(engine, StartupStep::StudyActivityTracker, QStringLiteral("StudyActivityTracker.start error: "));
    co_await runLogged(engine, StartupStep::RewardNotifications, QStringLiteral("RewardNotificationService.init error: "));
    co_await runLogged(engine, StartupStep::PushRegistration, QStringLiteral("PushRegistrationService.init error: "));
    // What the start built and dropped (parsed files, first layouts) goes back to the system
    // once the delayed steps have run, and again after the study assets are counted.
    engine.after(8000, [] { platform::returnFreeHeapToSystem(); });
    engine.after(22000, [] { platform::returnFreeHeapToSystem(); });
  }
}

base::Task<> runSecondarySequence(Engine& engine) {
  co_await runSilent(engine, StartupStep::NativeMenuInit);
  co_await runSilent(engine, StartupStep::DeviceHelperInit);
  co_await runSilent(engine, StartupStep::BackendClientInit);
  co_await runSilent(engine, StartupStep::MindMapPreferencesInit);
  co_await runSilent(engine, StartupStep::AiModelsLoad);
  co_await runSilent(engine, StartupStep::GlassInit);
  co_await runSilent(engine, StartupStep::CurrentAccount);
}

}  // namespace

void Engine::start() {
  if (started_) return;
  started_ = true;
  spawn([](Engine* self) -> base::Task<> {
    if (self->launch_.isMainType()) co_await runMainSequence(*self);
    else co_await runSecondarySequence(*self);
    Q_EMIT self->ready();
  }(this));
}

}  // namespace hz::engine
