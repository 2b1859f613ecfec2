/*
 * Saves one open document by hand or by timer and tracks the state that statusChanged announces.
 * The repeating timer leads to triggerSmartAutoSave, which either defers while the user types or
 * spawns a save; both kinds of save end in runSave, where isSaving_ lets one run at a time. A run
 * commits pending text, waits a limited time for image uploads, reads the text, stores it and then
 * checks whether the document has changed since. Coroutines keep a copy of alive_ to notice that
 * the session was destroyed during an await.
 */
#include "editing/core/editor_save_session.h"

#include "base/await.h"
#include "base/describe_exception.h"
#include "base/log.h"

#include <exception>
#include <limits>
#include <stdexcept>

namespace hz::editing {

// The typing time starts at half the smallest int64: subtracting it from the clock gives a huge
// gap, whereas subtracting the smallest value itself would overflow.
EditorSaveSession::EditorSaveSession(EditorSaveHost host, EditorSaveOptions options, EditorClock& clock,
                                     QObject* parent)
    : QObject(parent),
      host_(std::move(host)),
      options_(std::move(options)),
      clock_(clock),
      // Nobody has typed yet: as if the last keystroke were long ago.
      lastTypingAtMs_(std::numeric_limits<std::int64_t>::min() / 2),
      saved_(options_.openedWithContent),
      previewPending_(options_.isNewGeneratedPreview),
      lastSavedContent_(options_.openedText) {}

EditorSaveSession::~EditorSaveSession() {
  *alive_ = false;
  stop();
}

QString EditorSaveSession::accountSwitchedMessage(const DocumentKind& kind) {
  return QStringLiteral("保存失败: 当前登录的账号已切换，这份") + kind.noun +
         QStringLiteral("不会存入新账号。请切回打开它时的账号后再保存");
}

QString EditorSaveSession::noSaveTargetMessage(const DocumentKind& kind) {
  return QStringLiteral("保存失败: 这份") + kind.noun + QStringLiteral("没有保存位置，请用「另存为」保存到文件");
}

QString EditorSaveSession::readOnlyMessage() { return QStringLiteral("只读模式下不能保存"); }

bool EditorSaveSession::shown() const { return !host_.isShown || host_.isShown(); }

// Compares the current scope with the one the document was opened under; without a scope callback
// no switch is ever reported.
bool EditorSaveSession::accountSwitched() const {
  return host_.accountScope && host_.accountScope() != options_.backupScope;
}

bool EditorSaveSession::readOnly() const { return host_.isReadOnly && host_.isReadOnly(); }

// An AI preview is autosaved only after the user saved it once by hand, even once kept.
bool EditorSaveSession::previewBlocksAutosave() const {
  return previewPending_ || (options_.isNewGeneratedPreview && !hasSavedThisSession_);
}

void EditorSaveSession::toast(const QString& text, kit::ToastKind kind) const {
  if (host_.toast) host_.toast(text, kind);
}

// Lifts only one half of the autosave block; a generated preview also needs hasSavedThisSession_
// to be true.
void EditorSaveSession::keepPreview() { previewPending_ = false; }

void EditorSaveSession::noteSavedElsewhere() {
  hasSavedThisSession_ = true;
  Q_EMIT statusChanged();
}

void EditorSaveSession::adoptStoredVersion(const QString& text) {
  lastSavedContent_ = text;
  Q_EMIT statusChanged();
}

// Cancels the timers only; a save already running goes on to its end.
void EditorSaveSession::stop() {
  autoSaveTimer_.reset();
  retryTimer_.reset();
}

void EditorSaveSession::setSyncState(SyncState state) {
  if (syncState_ == state) return;
  syncState_ = state;
  Q_EMIT statusChanged();
}

void EditorSaveSession::setCloudSynced(bool synced) {
  if (cloudSynced_ == synced) return;
  cloudSynced_ = synced;
  Q_EMIT statusChanged();
}

// Unlike recordHistorySave, this also stamps the typing time, so the autosave waits for a quiet
// spell after it.
void EditorSaveSession::recordTypingActivity() {
  if (readOnly()) return;
  ++editRevision_;
  saved_ = false;
  lastTypingAtMs_ = clock_.nowMs();
  if (host_.markDraftDirty) host_.markDraftDirty();
  Q_EMIT statusChanged();
}

void EditorSaveSession::recordHistorySave() {
  if (readOnly()) return;
  ++editRevision_;
  saved_ = false;
  Q_EMIT statusChanged();
}

// A snapshot counts only if no edit followed it: one taken at revision 4 and reported when
// editRevision_ is 5 leaves the document unsaved.
void EditorSaveSession::snapshotWritten(int revision) {
  const bool covered = revision == editRevision_;
  if (saved_ == covered) return;
  saved_ = covered;
  Q_EMIT statusChanged();
}

// Replaces the previous timer and drops a pending retry. 30 seconds gives a 30000 ms repeat; zero
// or less leaves autosave off.
void EditorSaveSession::setAutoSaveInterval(int seconds) {
  intervalSeconds_ = seconds;
  stop();
  if (seconds <= 0 || readOnly()) return;
  autoSaveTimer_ = clock_.start(seconds * 1000, true, [this] { triggerSmartAutoSave(); });
}

void EditorSaveSession::triggerSmartAutoSave() {
  if (!shown() || readOnly() || previewBlocksAutosave()) return;
  if (!host_.isModified() || isSaving_) return;
  const std::int64_t sinceTyping = clock_.nowMs() - lastTypingAtMs_;
  // A composition the user has stopped typing into (an input method that hangs) holds the
  // autosave only for a while: its preedit is not part of the document anyway.
  const bool composing = host_.isComposing && host_.isComposing() && sinceTyping < kCompositionHoldMs;
  // Recent typing defers the save even without a composition; an open composition extends the wait
  // up to kCompositionHoldMs after the last keystroke.
  if (composing || sinceTyping < kTypingQuietMs) {
    deferAutoSave();
    return;
  }
  // The session is passed as a parameter, not captured: parameters are copied into the coroutine
  // frame, while the temporary lambda is gone before a suspended save resumes.
  work_.spawn([](EditorSaveSession* self) -> base::Task<> { co_await self->save(true, false); }(this));
}

void EditorSaveSession::deferAutoSave() {
  base::logLine(options_.kind.autoSaveTag() + QStringLiteral("用户正在打字或输入法拼写中，智能延后 1.8 秒..."));
  if (host_.markDraftDirty) host_.markDraftDirty();
  // Assigning the timer cancels an earlier retry, so repeated deferrals leave one pending.
  retryTimer_ = clock_.start(kDeferMs, false, [this] { triggerSmartAutoSave(); });
  Q_EMIT autoSaveDeferred();
}

base::Task<bool> EditorSaveSession::saveAsAutosave() {
  // Text still in a topic's field counts: it is committed first, as the save would.
  if (!readOnly() && host_.flushPendingText) host_.flushPendingText(false);
  // An unmodified document returns true without a save, so true means that nothing is left to
  // store, not that something was written.
  if (host_.isModified && !host_.isModified()) co_return true;
  co_return (co_await save(true, false)) == SaveOutcome::Saved;
}

base::Task<SaveOutcome> EditorSaveSession::save(bool isAutoSave, bool showToast) {
  return runSave(isAutoSave, showToast);
}

// Image uploads run in this session's scope; a save waits for them at most
// kImageUploadLimitMs, so one hung upload cannot hold every later save. An upload still
// running is joined rather than started twice.
base::Task<> EditorSaveSession::waitForImageUploads() {
  // A missing or open gate means that no upload is running, so a new one starts; a closed gate
  // belongs to a running upload, which this save joins.
  if (!uploads_ || uploads_->isOpen()) {
    auto gate = std::make_shared<EditorWaitGate>();
    uploads_ = gate;
    work_.spawn([](std::function<base::Task<int>()> upload, std::shared_ptr<EditorWaitGate> g,
                   std::shared_ptr<bool> alive, QString tag) -> base::Task<> {
      try {
        const int n = co_await upload();
        if (n > 0 && *alive)
          base::logLine(tag + QStringLiteral("保存前自动补齐上传了 ") + QString::number(n) +
                        QStringLiteral(" 张本地图片到云端"));
      } catch (...) {
        base::logLine(tag + QStringLiteral("保存前补齐上传云端图片异常: ") + base::describeException(std::current_exception(), QStringLiteral("未知错误")));
      }
      // Opened after a failure too, since the exception is caught above; otherwise waiting saves
      // would sit until the time limit.
      g->open();
    }(host_.uploadPendingImages, gate, alive_, options_.kind.editorTag()));
  }
  std::shared_ptr<EditorWaitGate> gate = uploads_;
  if (gate->isOpen() || gate->timedOut) co_return;
  // The timer is local, so it is cancelled when the wait ends first. Its weak pointer does not
  // prolong the gate's life.
  auto limit = clock_.start(kImageUploadLimitMs, false, [g = std::weak_ptr<EditorWaitGate>(gate), tag = options_.kind.editorTag()] {
    if (auto strong = g.lock(); strong && !strong->isOpen()) {
      base::logLine(tag + QStringLiteral("保存前补齐上传云端图片超时，先保存文档，图片稍后再传"));
      // Only this wait ends; the upload keeps running and later saves do not wait for it.
      strong->timedOut = true;
      Q_EMIT strong->opened();
    }
  });
  co_await base::nextSignal(gate.get(), &EditorWaitGate::opened, [g = gate.get()] { return g->isOpen(); });
}

base::Task<SaveOutcome> EditorSaveSession::runSave(bool isAutoSave, bool showToast) {
  if (readOnly()) {
    if (!isAutoSave) toast(readOnlyMessage(), kit::ToastKind::Warning);
    co_return SaveOutcome::ReadOnly;
  }
  // Only autosaves stop here; a save by hand goes through and is what sets hasSavedThisSession_.
  if (isAutoSave && previewBlocksAutosave()) co_return SaveOutcome::PreviewGuard;
  if (isSaving_) co_return SaveOutcome::Busy;
  if (accountSwitched()) {
    if (isAutoSave) base::logLine(options_.kind.autoSaveTag() + QStringLiteral("账号已切换，不再自动保存这份") + options_.kind.noun);
    else toast(accountSwitchedMessage(options_.kind), kit::ToastKind::Error);
    co_return SaveOutcome::AccountSwitched;
  }
  if (!options_.onSave) {
    if (!isAutoSave) toast(noSaveTargetMessage(options_.kind), kit::ToastKind::Error);
    co_return SaveOutcome::NoSaveTarget;
  }
  if (!options_.isLocalFile) {
    syncState_ = SyncState::None;
    cloudSynced_ = false;
  }
  // Set before the first await, so a second save started during the upload or the store call
  // returns Busy.
  isSaving_ = true;
  Q_EMIT statusChanged();
  if (host_.flushPendingText) host_.flushPendingText(!isAutoSave);

  const std::shared_ptr<bool> alive = alive_;
  if (host_.uploadPendingImages && host_.isOnline && host_.isOnline()) {
    co_await waitForImageUploads();
    if (!*alive) co_return SaveOutcome::PageGone;
  }

  // Read after the upload wait, so edits made during that wait are stored too.
  const QString text = host_.currentText();
  SaveOutcome outcome = SaveOutcome::Saved;
  // Checked a second time because the account may have switched while the uploads were awaited.
  if (accountSwitched()) {
    outcome = SaveOutcome::AccountSwitched;
    if (!isAutoSave) toast(accountSwitchedMessage(options_.kind), kit::ToastKind::Error);
  } else {
    std::optional<QString> error;
    try {
      error = co_await options_.onSave(text);
    } catch (...) {
      // A thrown exception becomes a reason like a returned one, so both take the same failure
      // path and isSaving_ is cleared.
      error = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
    }
    // Must come before any member is used, since the session may have been destroyed while the
    // store worked.
    if (!*alive) co_return SaveOutcome::PageGone;
    if (!shown()) {
      isSaving_ = false;
      co_return SaveOutcome::PageGone;
    }
    if (error) {
      outcome = SaveOutcome::Failed;
      if (isAutoSave) base::logLine(options_.kind.autoSaveTag() + QStringLiteral("自动保存失败: ") + *error);
      else toast(QStringLiteral("保存失败: ") + *error, kit::ToastKind::Error);
    }
  }

  isSaving_ = false;
  if (outcome == SaveOutcome::Saved) {
    lastSavedContent_ = text;
    // Passes the text that was sent, not the current one. If the user typed during the store call,
    // the document stays modified, the draft is kept and marked dirty, and saved_ stays false.
    host_.markSaved(text);
    const bool stillModified = host_.isModified();
    hasSavedThisSession_ = true;
    if (stillModified) {
      if (host_.markDraftDirty) host_.markDraftDirty();
    } else if (host_.clearDraft) {
      host_.clearDraft();
    }
    saved_ = !stillModified;
    lastSaveWasAuto_ = isAutoSave;
  }
  ++saveCounter_;
  Q_EMIT statusChanged();
  if (outcome == SaveOutcome::Saved) {
    Q_EMIT saved(isAutoSave);
    // A slot connected to saved may destroy the session, so the flag is tested before shown()
    // reads a member.
    if (showToast && !isAutoSave && *alive && shown()) toast(QStringLiteral("文档已保存"), kit::ToastKind::Success);
  }
  co_return outcome;
}

// Returns nothing when the callback refuses, so the caller keeps its state; without a callback the
// toggle succeeds. A current value of true yields false and the removal message.
base::Task<std::optional<FavoriteToggle>> toggleFavorite(bool current,
                                                         std::function<base::Task<bool>(bool)> onToggleFavorite) {
  const bool next = !current;
  if (onToggleFavorite && !(co_await onToggleFavorite(next))) co_return std::nullopt;
  co_return FavoriteToggle{next, next ? QStringLiteral("已添加到书签") : QStringLiteral("已移出书签")};
}

}  // namespace hz::editing
