#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace hz::engine { class Engine; }

namespace hz::automation {

class CustomBlockService;
class WorkflowEngine;
class WorkflowRunStore;
class WorkflowScheduler;

// The window's automations for the signed-in account: its run store, the engine that runs
// them and the scheduler. An account switch drops all three (ending their runs); the next
// use opens the new account's.
class AutomationArea {
 public:
  explicit AutomationArea(engine::Engine& engine);
  ~AutomationArea();

  WorkflowRunStore& runs();
  WorkflowEngine& engine();
  WorkflowScheduler& scheduler();
  // The account's library of custom blocks, loaded on first use.
  CustomBlockService& customBlocks();
  // The automations' time (the computer's unless the launch set it).
  QDateTime now();
  // Starts the scheduler, now and again after each account switch.
  void startScheduler();
  void closeForAccountSwitch();
  // After a sign-in or sign-out in this window: opened for another account than the one
  // signed in now, the area closes and opens that account's (its scheduler started again
  // when it was running).
  void followAccount();

 private:
  void open();

  engine::Engine& window_;
  std::function<QDateTime()> clock_;
  QString scope_;  // the account the area was opened for
  std::unique_ptr<QObject> authFollower_;
  bool schedulerWanted_ = false;
  std::shared_ptr<WorkflowRunStore> runs_;  // shared with the account's other windows
  std::unique_ptr<WorkflowEngine> engine_;
  std::unique_ptr<WorkflowScheduler> scheduler_;
  std::unique_ptr<CustomBlockService> customBlocks_;
};

// The automations' clock: the computer's, or with "--automation-clock=<local date and time>"
// (ISO, e.g. 2026-12-21T06:58:00) one that starts there and runs on, so that schedules and the
// catch-up can be tried at a chosen hour. Taken only while the backend is the stand-in on this
// computer.
std::function<QDateTime()> automationClock(const QStringList& arguments, bool loopbackBackend);

// Registers the area's services, its scheduler start and its account switch.
void registerCore(engine::Engine& engine);

}  // namespace hz::automation
