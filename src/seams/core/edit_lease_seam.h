#pragma once

// The host's edit leases as the shell's openers reach them: a document is edited in one
// window at a time, the others open it read-only. The mind-map area provides it.
#include "base/task.h"

#include <QString>

#include <optional>

class QObject;

namespace hz::seams {

class EditLeaseSeam {
 public:
  virtual ~EditLeaseSeam() = default;
  // Takes the lease of `key` with a fresh token: the token when granted, else nothing (the
  // document opens read-only).
  virtual base::Task<std::optional<QString>> acquireNew(QString key) = 0;
  // Gives a lease back without waiting.
  virtual void releaseLater(const QString& key, const QString& token) = 0;
  // Holds a granted lease while `page` exists; without a page it is released at once.
  virtual void holdWhile(QObject* page, const QString& key, const QString& token) = 0;
};

}  // namespace hz::seams
