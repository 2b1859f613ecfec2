/*
 * Decides whether an editor page may write, and keeps its crash draft tied to the version last
 * stored. A page with a lease key starts out Pending, so start() does nothing and acquireLease()
 * later takes the same steps: register the draft session, start the writable services, then check
 * for a left-over draft. Registration hands the draft keeper callbacks that read the page and the
 * save session. Waits can outlast the page, so continuations test the shared alive_ flag and
 * whether the page is shown. dispose() gives back the lease and the registration.
 */
#include "editing/core/editor_session.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "editing/core/editor_save_session.h"
#include "editing/core/edit_lease_client.h"
#include "editing/core/draft_keeper.h"
#include "seams/core/edit_lease_key.h"

#include <QUuid>

#include <exception>

namespace hz::editing {

namespace {

// The draft callbacks must answer with a task; these two wrap a value that is already known.
base::Task<QString> readyText(QString text) { co_return text; }
base::Task<bool> readyFlag(bool flag) { co_return flag; }

QString nonEmpty(const std::optional<QString>& value) { return value.value_or(QString()); }

}  // namespace

// An empty document key or book title counts as absent. The node title falls back to the page
// title only when it is unset; one set to an empty string goes into the key as it is.
std::optional<QString> documentEditKey(const EditorSessionParams& params) {
  if (params.documentKey && !params.documentKey->isEmpty()) return *params.documentKey;
  if (params.bookTitle && !params.bookTitle->isEmpty())
    return seams::cloudNoteLeaseKey(*params.bookTitle, nonEmpty(params.chapterTitle),
                                    params.nodeTitle ? *params.nodeTitle : params.title);
  return std::nullopt;
}

// Empty parts keep their separators: prefix "p", scope "u1", no book or chapter and title "Plan"
// give "p_u1___Plan".
QString recoverySessionId(const EditorSessionParams& params, const QString& appBarTitle, const QString& rootId) {
  QString name = params.title;
  if (name.isEmpty()) name = appBarTitle;
  if (name.isEmpty()) name = rootId;
  return params.kind.sessionPrefix + QLatin1Char('_') + params.backupScope + QLatin1Char('_') + nonEmpty(params.bookTitle) +
         QLatin1Char('_') + nonEmpty(params.chapterTitle) + QLatin1Char('_') + name;
}

EditorSession::EditorSession(EditorSessionParams params, EditorSessionHost host, EditorSaveSession& save,
                             EditLeaseClient* lease, DraftKeeper* recovery, QObject* parent)
    : QObject(parent),
      params_(std::move(params)),
      host_(std::move(host)),
      save_(save),
      leaseClient_(lease),
      recovery_(recovery),
      baseVersion_(params_.openedContentVersion.isEmpty()
                       ? DraftKeeper::contentVersion(params_.openedContent)
                       : params_.openedContentVersion) {
  // Without a lease client nobody is asked: the page would otherwise wait read-only forever.
  if (!params_.readOnly && leaseClient_) {
    leaseKey_ = documentEditKey(params_);
    // Pending makes the page read-only until acquireLease() has its answer.
    if (leaseKey_) lease_ = LeaseState::Pending;
  }
  if (params_.leaseToken) token_ = *params_.leaseToken;
  // Drafts are based on the last stored version.
  connect(&save_, &EditorSaveSession::saved, this,
          [this] { baseVersion_ = DraftKeeper::contentVersion(save_.lastSavedContent()); });
}

// Suspended coroutines hold their own copy of this pointer, so they can still read the flag once
// the session is gone.
EditorSession::~EditorSession() { *alive_ = false; }

bool EditorSession::isReadOnly() const {
  return params_.readOnly || lease_ == LeaseState::Pending || lease_ == LeaseState::Denied;
}

QString EditorSession::readOnlyTooltip() const {
  if (params_.readOnly) return QStringLiteral("只读模式");
  if (lease_ == LeaseState::Denied) return QStringLiteral("此") + params_.kind.noun + QStringLiteral("已在另一个窗口中编辑；关闭后重新打开可编辑");
  if (lease_ == LeaseState::Pending) return QStringLiteral("正在确认是否有其他窗口在编辑此") + params_.kind.noun + QStringLiteral("…");
  return {};
}

// Made on first use and then kept, so the release names the same token as the request.
const QString& EditorSession::leaseToken() {
  if (token_.isEmpty()) token_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  return token_;
}

// Fixed at the first call: a later change of the app-bar title must not move the draft to another
// id between registering, marking dirty and clearing.
const QString& EditorSession::sessionId() {
  if (!sessionId_)
    sessionId_ = recoverySessionId(params_, host_.appBarTitle ? host_.appBarTitle() : QString(),
                                   host_.rootId ? host_.rootId() : QString());
  return *sessionId_;
}

void EditorSession::start() {
  if (isReadOnly()) return;
  registerEditingSession();
  if (host_.startWritableServices) host_.startWritableServices();
}

base::Task<> EditorSession::acquireLease() {
  // The flag is set before the first wait, so a second call made meanwhile returns here.
  if (leaseAsked_ || lease_ != LeaseState::Pending || !leaseKey_) co_return;
  leaseAsked_ = true;
  const std::shared_ptr<bool> alive = alive_;
  // Key, token and client are copied because the release below may run after this object is
  // destroyed.
  const QString key = *leaseKey_;
  const QString token = leaseToken();
  EditLeaseClient* client = leaseClient_;
  bool granted = false;
  if (client) granted = co_await client->acquire(key, token);
  if (!*alive || (host_.isShown && !host_.isShown())) {
    // Nobody will edit with it: hand it back at once.
    if (granted) co_await client->release(key, token);
    // The release was another wait, so the flag is tested again before a member is written.
    if (*alive) lease_ = LeaseState::Denied;
    co_return;
  }
  // Set before the callback and the signal, whose receivers may ask isReadOnly();
  // registerEditingSession() also returns early unless the lease is Held by then.
  lease_ = granted ? LeaseState::Held : LeaseState::Denied;
  if (host_.leaseSettled) host_.leaseSettled();
  Q_EMIT readOnlyChanged(!granted);
  if (!granted) co_return;
  registerEditingSession();
  if (host_.startWritableServices) host_.startWritableServices();
  co_await checkDisasterRecovery();
}

void EditorSession::registerEditingSession() {
  if (registered_ || isReadOnly() || !recovery_) return;
  registered_ = true;
  DraftSession s;
  s.sessionId = sessionId();
  s.docType = params_.kind.docType;
  s.title = params_.title.isEmpty() && host_.appBarTitle ? host_.appBarTitle() : params_.title;
  // The keeper holds these callbacks, so each one locks the weak flag first and answers with an
  // empty value or does nothing once the session is gone.
  std::weak_ptr<bool> weak = alive_;
  s.getContent = [this, weak]() {
    const auto alive = weak.lock();
    if (!alive || !*alive) return readyText(QString());
    // Remembers which revision the draft covers. If the content is taken at revision 7 and an edit
    // makes it 8 during the write, 7 is reported and the newer edit still counts as not covered.
    snapshotRevision_ = save_.editRevision();
    return readyText(host_.snapshotContent ? host_.snapshotContent() : host_.currentText());
  };
  // The text handed in is ignored; the save session reads the document itself.
  s.save = [this, weak](QString) {
    const auto alive = weak.lock();
    if (!alive || !*alive) return readyFlag(false);
    return save_.saveAsAutosave();
  };
  base::Json meta = base::Json::object();
  meta["bookTitle"] = params_.bookTitle ? base::Json(base::toStd(*params_.bookTitle)) : base::Json();
  meta["chapterTitle"] = params_.chapterTitle ? base::Json(base::toStd(*params_.chapterTitle)) : base::Json();
  meta["fallbackRootText"] = base::toStd(params_.title);
  s.metadata = meta;
  // Read at each call, so drafts written after a save carry the new base version.
  s.getBaseVersion = [this, weak]() -> std::optional<QString> {
    const auto alive = weak.lock();
    if (!alive || !*alive) return std::nullopt;
    return baseVersion_;
  };
  s.onSnapshotWritten = [this, weak](const QString&) {
    const auto alive = weak.lock();
    if (!alive || !*alive) return;
    if (!host_.isShown || host_.isShown()) save_.snapshotWritten(snapshotRevision_);
  };
  recovery_->registerSession(std::move(s));
}

void EditorSession::markDirty() {
  if (registered_ && recovery_) recovery_->markDirty(sessionId());
}

void EditorSession::clearDraft() {
  if (!recovery_) return;
  work_.spawn(recovery_->clearRecoverySnapshot(sessionId()));
}

base::Task<RecoveryOutcome> EditorSession::checkDisasterRecovery() {
  // A read-only call returns before the flag is set and so does not use up the single check;
  // acquireLease() can still run it once the lease is granted.
  if (isReadOnly() || !recovery_ || recoveryChecked_) co_return RecoveryOutcome::NoDraft;
  recoveryChecked_ = true;
  const std::shared_ptr<bool> alive = alive_;
  // The flag is tested first because host_ belongs to the session.
  const auto shown = [this, alive] { return *alive && (!host_.isShown || host_.isShown()); };
  try {
    const QString id = sessionId();
    const auto snapshot = co_await recovery_->keptDraft(id);
    if (!snapshot || !shown()) co_return RecoveryOutcome::NoDraft;
    if (snapshot->content.isEmpty() || snapshot->content == host_.currentText())
      co_return RecoveryOutcome::SameAsDocument;
    // Nothing newer was stored since this draft was written, so restoring it overwrites no other
    // version and needs no question.
    if (snapshot->isBasedOn(baseVersion_)) {
      co_await restore(snapshot->content);
      co_return RecoveryOutcome::Restored;
    }
    if (!host_.askRestore) co_return RecoveryOutcome::Undecided;
    const std::optional<bool> choice = co_await host_.askRestore(snapshot->updatedAt);
    if (!shown()) co_return RecoveryOutcome::Undecided;
    if (!choice) co_return RecoveryOutcome::Undecided;
    // Only an explicit refusal deletes the draft; a closed dialog leaves it in place.
    if (!*choice) {
      co_await recovery_->clearRecoverySnapshot(id);
      co_return RecoveryOutcome::KeptCurrent;
    }
    co_await restore(snapshot->content);
    co_return RecoveryOutcome::RestoredAsked;
  } catch (...) {
    base::logLine(params_.kind.editorTag() + QStringLiteral("检查容灾恢复快照异常: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
  }
  co_return RecoveryOutcome::Failed;
}

// Takes the text by value so that the coroutine frame owns it.
base::Task<> EditorSession::restore(QString content) {
  base::logLine(params_.kind.editorTag() + QStringLiteral("检测到异常退出未保存的容灾快照，已自动为用户完整恢复"));
  host_.restoreDraft(content);
  if (host_.toast) host_.toast(QStringLiteral("已为您自动恢复上次意外退出未保存的") + params_.kind.noun + QStringLiteral("内容"), kit::ToastKind::Success);
  co_return;
}

void EditorSession::dispose(bool hasUnsavedChanges) {
  if (lease_ == LeaseState::Held && leaseKey_ && leaseClient_) leaseClient_->releaseLater(*leaseKey_, token_);
  // Denied keeps a second call from releasing again and leaves the page read-only.
  if (lease_ == LeaseState::Held) lease_ = LeaseState::Denied;
  if (registered_ && recovery_) {
    // With unsaved changes the flag passed is false, so the draft stays for the next recovery
    // check.
    recovery_->unregisterSession(sessionId(), !hasUnsavedChanges);
    registered_ = false;
  }
}

}  // namespace hz::editing
