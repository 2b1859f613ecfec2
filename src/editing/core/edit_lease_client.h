#pragma once

#include "base/task.h"

#include <QString>

namespace hz::editing {

// The window's edit leases as an editor asks for them: one writer per document across
// windows. The host side lives with the area that talks to the host.
class EditLeaseClient {
 public:
  virtual ~EditLeaseClient() = default;
  // True when the editor holding `token` now holds the lease of `key`; any failure refuses.
  virtual base::Task<bool> acquire(QString key, QString token) = 0;
  // Waits for the host's answer; every failure is ignored.
  virtual base::Task<> release(QString key, QString token) = 0;
  // The same without waiting (a page going away).
  virtual void releaseLater(const QString& key, const QString& token) = 0;
};

}  // namespace hz::editing
