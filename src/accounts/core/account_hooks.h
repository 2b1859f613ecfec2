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
  // The same, for a caller that must know: throws one error naming every job that failed
  // (after all of them ran).
  base::Task<> runAccountSwitchHooksChecked();

  // Seam: gives the account its starter mind map (force = write it again). Unset: logged, skipped.
  std::function<base::Task<>(bool force)> injectStarterMindMap;
  // Seam: forgets the workspace's cached recent lists. Unset: nothing to clear.
  std::function<void()> clearRecentLists;
  // Seam of the note store: how many notes still wait for their upload, and the upload,
  // both asked before a sign-out. Unset: there is nothing to upload.
  std::function<base::Task<int>()> pendingSyncCount;
  std::function<base::Task<>()> syncLocalToCloud;

 private:
  std::vector<Job> switchHooks_;
};

}  // namespace hz::accounts
