#pragma once

#include "base/task.h"

#include <QString>

#include <array>
#include <functional>

namespace hz::engine {

class Engine;

// The fixed steps of a window's start-up. An area fills the slot of its own service in
// its registration function; an empty slot is skipped.
enum class StartupStep {
  DeviceHelperInit,
  NativeMenuInit,
  BackendClientInit,
  PurgeLegacyCredentials,
  AuthListener,
  AiModelsLoad,
  GlassInit,
  NotificationServiceInit,
  MindMapPreferencesInit,
  EditorPreferencesInit,
  RecentFilesInit,
  FileOpenServiceInit,
  DeepLinkServiceInit,
  ConnectivityInit,
  NetworkRestoredSyncListener,
  CurrentAccount,
  // Primary main window only.
  ExtensionContentSync,     // after 5 s
  WorkflowSchedulerStart,   // after 6 s
  FlashcardCloudSync,       // after 7 s
  RecordAppLaunch,
  ClientInfoInit,
  StudyActivityTracker,
  RewardNotifications,
  PushRegistration,
  Count
};

using StepFn = std::function<base::Task<>(Engine&)>;

class StartupSteps {
 public:
  void set(StartupStep step, StepFn fn) { steps_[static_cast<size_t>(step)] = std::move(fn); }
  bool has(StartupStep step) const { return static_cast<bool>(steps_[static_cast<size_t>(step)]); }
  const StepFn& get(StartupStep step) const { return steps_[static_cast<size_t>(step)]; }

 private:
  std::array<StepFn, static_cast<size_t>(StartupStep::Count)> steps_;
};

}  // namespace hz::engine
