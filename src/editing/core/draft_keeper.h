#pragma once

#include "base/json.h"
#include "base/task.h"
#include "base/time.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::editing {

// One document open for editing, as its editor registers it for crash drafts.
struct DraftSession {
  QString sessionId;
  QString docType;
  QString title;
  std::function<base::Task<QString>()> getContent;
  std::function<base::Task<bool>(QString content)> save;
  base::Json metadata = base::Json::object();
  std::function<std::optional<QString>()> getBaseVersion;
  std::function<void(const QString& content)> onSnapshotWritten;
};

// A draft kept for a session.
struct KeptDraft {
  base::Timestamp updatedAt;
  QString content;
  std::optional<QString> baseVersion;
  bool isBasedOn(const QString& version) const { return baseVersion && *baseVersion == version; }
};

// Crash drafts of open documents, kept by the window.
class DraftKeeper {
 public:
  virtual ~DraftKeeper() = default;
  virtual void registerSession(DraftSession session) = 0;
  virtual void unregisterSession(const QString& sessionId, bool clearSnapshot) = 0;
  virtual void markDirty(const QString& sessionId) = 0;
  virtual base::Task<std::optional<KeptDraft>> keptDraft(QString sessionId) = 0;
  virtual base::Task<> clearRecoverySnapshot(QString sessionId) = 0;

  // The version a draft records of the text it is based on.
  static QString contentVersion(const QString& content);
};

}  // namespace hz::editing
