#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "base/time.h"
#include "editing/core/document_kind.h"
#include "kit/core/toast_kind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace hz::editing {

class DraftKeeper;
class EditLeaseClient;
class EditorSaveSession;

// The page parameters that name the document for the lease and the recovery draft.
struct EditorSessionParams : DocumentNames {
  std::optional<QString> documentKey;
  // The token of a lease the opener already holds for the page (asked again, it is granted).
  std::optional<QString> leaseToken;
  bool readOnly = false;
  // The account scope the page was opened under.
  QString backupScope;
  // The content the page was opened with (the draft's base version until the first save).
  QString openedContent;
  // Its version (DraftKeeper::contentVersion) when the opener took it already;
  // empty: taken here.
  QString openedContentVersion;
};

// The lease key: the explicit document key, else the compact JSON array of "cloud", book,
// chapter and node title for a cloud note, else none (no lease needed).
std::optional<QString> documentEditKey(const EditorSessionParams& params);
// The kind's session prefix + "_" + scope + "_" + book + "_" + chapter + "_" + the first non-empty of title,
// app-bar title and root id.
QString recoverySessionId(const EditorSessionParams& params, const QString& appBarTitle, const QString& rootId);

// What the session needs of the page.
struct EditorSessionHost {
  std::function<bool()> isShown;
  // The document JSON now.
  std::function<QString()> currentText;
  // The document JSON including text still open in an editor (the draft's content).
  std::function<QString()> snapshotContent;
  std::function<QString()> appBarTitle;
  std::function<QString()> rootId;
  // Loads a draft into the page; afterwards the document counts as modified against the
  // content last stored.
  std::function<void(const QString& content)> restoreDraft;
  // The recovery dialog for a draft written at the given time: true restores, false keeps
  // the current version, nothing when it was closed otherwise.
  std::function<base::Task<std::optional<bool>>(base::Timestamp written)> askRestore;
  // Optional.
  std::function<void(const QString& message, kit::ToastKind kind)> toast;
  // The lease answer arrived (read-only state may have changed).
  std::function<void()> leaseSettled;
  // The page became writable: start autosave, cloud freshness and the like.
  std::function<void()> startWritableServices;
};

enum class LeaseState { NoKey, Pending, Held, Denied };

// How the recovery check ended.
enum class RecoveryOutcome {
  NoDraft,           // nothing stored, or the page is read-only or gone
  SameAsDocument,    // the draft equals the open document
  Restored,          // based on the version the page opened: restored without asking
  RestoredAsked,     // another base version; the user chose the draft
  KeptCurrent,       // the user kept the current version; the draft is deleted
  Undecided,         // the dialog closed without a choice; the draft stays
  Failed,            // reading or restoring failed (logged)
};

// The editing session of one editor page: the edit lease (one writer per document across
// windows), the crash-recovery draft registered with the recovery service, and the check
// for a draft left by a run that ended without saving.
class EditorSession : public QObject {
  Q_OBJECT
 public:
  // `lease` and `recovery` may be null (not wired: no lease is asked, no draft kept).
  EditorSession(EditorSessionParams params, EditorSessionHost host, EditorSaveSession& save, EditLeaseClient* lease,
                DraftKeeper* recovery, QObject* parent = nullptr);
  ~EditorSession() override;

  // Initialisation: registers the draft session of a writable page without a lease key and
  // starts its writable services; with a key the page stays read-only until `acquireLease`.
  void start();
  // Asks the host for the lease (once). A page that gets it registers its session, starts
  // its writable services and runs the recovery check.
  base::Task<> acquireLease();
  // The draft check (after the first frame for pages without a lease key).
  base::Task<RecoveryOutcome> checkDisasterRecovery();
  // The page closes: releases a held lease and unregisters the draft session, deleting the
  // draft when nothing is unsaved.
  void dispose(bool hasUnsavedChanges);

  bool isReadOnly() const;
  LeaseState leaseState() const { return lease_; }
  const std::optional<QString>& leaseKey() const { return leaseKey_; }
  const QString& leaseToken();
  bool sessionRegistered() const { return registered_; }
  const QString& sessionId();
  const QString& recoveryBaseVersion() const { return baseVersion_; }
  // The read-only chip's tooltip (empty on a writable page).
  QString readOnlyTooltip() const;

  // The draft is out of date / not needed.
  void markDirty();
  void clearDraft();

 Q_SIGNALS:
  void readOnlyChanged(bool readOnly);

 private:
  void registerEditingSession();
  base::Task<> restore(QString content);

  EditorSessionParams params_;
  EditorSessionHost host_;
  EditorSaveSession& save_;
  EditLeaseClient* leaseClient_;
  DraftKeeper* recovery_;
  std::optional<QString> leaseKey_;
  QString token_;
  LeaseState lease_ = LeaseState::NoKey;
  bool registered_ = false;
  bool leaseAsked_ = false;
  bool recoveryChecked_ = false;
  std::optional<QString> sessionId_;
  QString baseVersion_;
  int snapshotRevision_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  base::AsyncScope work_;  // last
};

}  // namespace hz::editing
