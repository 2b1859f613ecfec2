#pragma once

#include "base/task.h"

#include <QString>

#include <functional>
#include <vector>

namespace hz::accounts {

// Jobs of later areas that must run when the account changes, and seams they fill in.
// One per engine.
class AccountHooks {
 public:
  using Job = std::function<base::Task<>()>;

  // Adds a job run on every sign-out, e.g. closing a per-account database.
  void addAccountSwitchHook(Job job) { switchHooks_.push_back(std::move(job)); }
  // Runs every account-switch job in order; a failing job is logged and the rest still run.
  base::Task<> runAccountSwitchHooks();

  // A job of the account data purge (scope, user id): closes what the area holds open for the
  // account and removes what it keeps for it outside the databases folder and the purge's
  // own preference keys.
  using PurgeJob = std::function<base::Task<>(QString scope, QString userId)>;
  void addAccountPurgeHook(PurgeJob job) { purgeHooks_.push_back(std::move(job)); }
  // Runs every purge job, all of them even when some fail; then throws the first failure.
  base::Task<> runAccountPurgeHooks(QString scope, QString userId);

  // Seam: gives the account its starter mind map (force = write it again). Unset: logged, skipped.
  std::function<base::Task<>(bool force)> injectStarterMindMap;
  // Seam: forgets the workspace's cached recent lists. Unset: nothing to clear.
  std::function<void()> clearRecentLists;

 private:
  std::vector<Job> switchHooks_;
  std::vector<PurgeJob> purgeHooks_;
};

}  // namespace hz::accounts
