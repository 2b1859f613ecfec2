/*
 * Ties one open document to its saving, its watch for newer stored versions, its edit lease with
 * crash drafts, and its leave flow. The constructor builds these parts and gives them callbacks
 * that read the document and the session's flags, so they share one view of whether the page is
 * shown, read-only or changed. start() then opens the watch, follows the store's events and asks
 * for the lease, whose answer sets the autosave interval again. Once leave() has set left_, late
 * store events and rename answers are dropped.
 */
#include "editing/core/document_session.h"

#include "editing/core/edit_lease_client.h"
#include "editing/core/edited_document.h"

#include <QPointer>

namespace hz::editing {

// The order of building matters: the watch, the editor session and the leave flow each receive
// *save_, so the save session comes first.
DocumentSession::DocumentSession(DocumentSessionParams params, EditedDocument& document,
                                 DocumentSessionServices services, QObject* parent)
    : QObject(parent),
      params_(std::move(params)),
      doc_(document),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : EditorClock::system()) {
  // Read once, so that saving, the watch and the drafts all work under the account of the opening,
  // even if another one signs in later.
  openedScope_ = scopeNow();

  EditorSaveHost sh;
  // liveText() includes text still being typed, while recordedText(), used further down, is what
  // the document has recorded.
  sh.currentText = [this] { return doc_.liveText(); };
  sh.isModified = [this] { return hasUnsavedWork(); };
  sh.markSaved = [this](const QString& savedText) {
    doc_.markSaved(savedText);
    Q_EMIT statusChanged();
  };
  sh.isReadOnly = [this] { return isReadOnly(); };
  sh.isShown = [this] { return !left_; };
  sh.isComposing = [this] { return composing_; };
  sh.flushPendingText = [this](bool finish) { doc_.flushPendingText(finish); };
  sh.isOnline = [this] { return !services_.isOnline || services_.isOnline(); };
  sh.accountScope = [this] { return scopeNow(); };
  sh.toast = services_.toast;
  sh.markDraftDirty = [this] { markDraftDirty(); };
  sh.clearDraft = [this] {
    // The editor session is built after the save session that holds this callback, hence the
    // check.
    if (session_) session_->clearDraft();
  };
  EditorSaveOptions so;
  so.kind = params_.kind;
  if (params_.store) {
    std::shared_ptr<DocumentStore> store = params_.store;
    // The callback holds its own share of the store and does not go through the session to reach
    // it. Without a store onSave stays unset.
    so.onSave = [store](QString text) { return store->save(std::move(text)); };
  }
  so.isLocalFile = params_.isLocalFile;
  so.isNewGeneratedPreview = params_.isNewGeneratedPreview;
  so.openedWithContent = params_.openedWithContent;
  so.openedText = params_.openedText;
  so.backupScope = openedScope_;
  save_ = std::make_unique<EditorSaveSession>(std::move(sh), std::move(so), clock_);
  connect(save_.get(), &EditorSaveSession::statusChanged, this, &DocumentSession::statusChanged);

  if (params_.store && !params_.isLocalFile) {
    DocumentWatchParams wp;
    // Copies just the naming part of the parameters: kind, title and the node, book and chapter
    // titles.
    static_cast<DocumentNames&>(wp) = params_;
    wp.openedContent = params_.openedContent;
    wp.isNewGeneratedPreview = params_.isNewGeneratedPreview;
    wp.backupScope = openedScope_;
    DocumentWatchHost wh;
    wh.isShown = [this] { return !left_; };
    wh.hasUnsavedChanges = [this] { return hasUnsavedWork(); };
    wh.isEditingText = [this] { return doc_.isEditingText(); };
    wh.appBarTitle = [this] { return doc_.title(); };
    wh.loadStoredVersion = [this](const QString& text) {
      doc_.loadText(text, LoadedAs::StoredVersion);
      // The store now holds this version: later saves compare with it.
      adoptStored();
    };
    wh.currentScope = [this] { return scopeNow(); };
    wh.toast = services_.toast;
    watch_ = params_.store->watch(std::move(wp), std::move(wh), *save_);
  }

  EditorSessionParams ep;
  static_cast<DocumentNames&>(ep) = params_;
  ep.documentKey = params_.documentKey;
  ep.leaseToken = params_.leaseToken;
  ep.readOnly = params_.readOnly;
  ep.backupScope = openedScope_;
  // The watch's field of the same name gets the opener's exact content; this one gets the text as
  // the document recorded it at opening.
  ep.openedContent = params_.openedText;
  ep.openedContentVersion = params_.openedTextVersion;
  EditorSessionHost eh;
  eh.isShown = [this] { return !left_; };
  eh.currentText = [this] { return doc_.recordedText(); };
  eh.snapshotContent = [this] { return doc_.liveText(); };
  eh.appBarTitle = [this] { return doc_.title(); };
  eh.rootId = [this] { return doc_.identity(); };
  eh.restoreDraft = [this](const QString& content) {
    doc_.loadText(content, LoadedAs::Draft);
    Q_EMIT statusChanged();
  };
  eh.askRestore = services_.askRestore;
  eh.toast = services_.toast;
  eh.startWritableServices = [this] { startWritableServices(); };
  eh.leaseSettled = [this] {
    // The lease decides whether the page is read-only, and with it whether autosave runs, so the
    // interval is set before the page hears the answer.
    applyAutoSaveInterval();
    Q_EMIT readOnlyChanged(isReadOnly());
  };
  session_ = std::make_unique<EditorSession>(std::move(ep), std::move(eh), *save_, services_.lease, services_.recovery);

  EditorLeaveHost lh;
  lh.isShown = [this] { return !left_; };
  lh.isReadOnly = [this] { return isReadOnly(); };
  lh.hasUnsavedChanges = [this] { return hasUnsavedWork(); };
  lh.currentText = [this] { return doc_.recordedText(); };
  lh.snapshotContent = [this] { return doc_.liveText(); };
  lh.dialogName = [this] { return doc_.displayName(); };
  lh.askSave = services_.askSave;
  lh.closePage = [this](const std::optional<QString>&) { Q_EMIT closeRequested(); };
  lh.clearDraft = [this] { session_->clearDraft(); };
  if (params_.store || params_.onAfterExit) {
    // Captures the store and the opener's callback by value and not the session, so it does not
    // depend on the session still existing. The store goes first, then the opener.
    lh.afterExit = [store = params_.store, afterExit = params_.onAfterExit] {
      if (store) store->afterLeave();
      if (afterExit) afterExit();
    };
  }
  lh.startBackup = [this](QString content) { startLeaveBackup(content); };
  // The opened text is what the document records now: a large map is not written again.
  leave_ = std::make_unique<EditorLeaveFlow>(std::move(lh), *save_, params_.openedText);
}

DocumentSession::~DocumentSession() {
  // The timer's callback writes to this object, so it goes first; saving is stopped before the
  // parts are destroyed.
  compositionTimer_.reset();
  if (save_) save_->stop();
}

QString DocumentSession::scopeNow() const {
  return services_.accountScope ? services_.accountScope() : QStringLiteral("guest");
}

void DocumentSession::start() {
  if (watch_) watch_->opened();
  if (params_.store) {
    // The store is shared and may outlive this session; the guarded pointer turns a late event
    // into nothing.
    QPointer<DocumentSession> self(this);
    DocumentStoreEvents events;
    events.renamed = [self](const QString& title) {
      if (self) self->followStoreRename(title);
    };
    events.removed = [self] {
      if (self) self->storeRemoved();
    };
    params_.store->follow(std::move(events));
    work_.spawn(followRename());
  }
  // Until the lease is granted the page is read-only; a page opened by a holder of the
  // lease gets it back at once.
  if (session_->leaseState() == LeaseState::Pending) work_.spawn(session_->acquireLease());
  session_->start();
  // Covers a page that needs no lease answer; leaseSettled sets the interval again when one
  // arrives.
  applyAutoSaveInterval();
}

base::Task<RecoveryOutcome> DocumentSession::checkDraft() { return session_->checkDisasterRecovery(); }

void DocumentSession::startWritableServices() {
  if (watch_) watch_->start();
}

void DocumentSession::applyAutoSaveInterval() {
  if (left_) return;
  // 0 switches autosave off. A setting of 30 gives 30 on a writable page, and 0 once the page is
  // read-only or its stored document is removed.
  save_->setAutoSaveInterval(isReadOnly() || removed_ || !services_.autoSaveSeconds ? 0 : services_.autoSaveSeconds());
}

// The parts can ask before session_ exists, while the constructor still runs; the way the page was
// opened answers then.
bool DocumentSession::isReadOnly() const { return session_ ? session_->isReadOnly() : params_.readOnly; }

// The recorded flag is asked first, so the full text is built and compared only when that flag is
// clear.
bool DocumentSession::hasUnsavedWork() {
  // Text still being typed is not recorded yet: compare what would be written.
  return doc_.isModified() || doc_.liveText() != save_->lastSavedContent();
}

SaveStatusInputs DocumentSession::statusInputs() const {
  return saveStatusInputs(*save_, doc_.isModified(), !services_.isOnline || services_.isOnline());
}

QString DocumentSession::readOnlyTooltip() const {
  const QString tip = session_->readOnlyTooltip();
  if (!tip.isEmpty()) return tip;
  return QStringLiteral("此") + params_.kind.noun + QStringLiteral("已在另一个窗口中编辑；关闭后重新打开可编辑");
}

void DocumentSession::recordTyping() { save_->recordTypingActivity(); }

void DocumentSession::recordHistoryStep() { save_->recordHistorySave(); }

// An open preedit marks the composition and returns. An event without one ends a running
// composition or reports committed text; if neither applies, it has no effect.
void DocumentSession::inputMethodEvent(bool preedit, bool committed) {
  if (preedit) {
    composing_ = true;
    // A new composition inside the grace time cancels the pending end; otherwise composing_ would
    // turn false in the middle of it.
    compositionTimer_.reset();
    save_->recordTypingActivity();
    return;
  }
  const bool ended = composing_;
  if (ended) {
    // The composition ended; its text settles for a moment before it counts as typed.
    compositionTimer_ = clock_.start(kCompositionGraceMs, false, [this] { composing_ = false; });
  }
  // An input method's empty notice (a reset on focus) is no typing.
  if (ended || committed) save_->recordTypingActivity();
}

void DocumentSession::markDraftDirty() { session_->markDirty(); }

// Uses the recorded text, so typing not yet recorded still counts as unsaved.
void DocumentSession::adoptStored() { save_->adoptStoredVersion(doc_.recordedText()); }

base::Task<SaveOutcome> DocumentSession::save(bool isAutoSave, bool showToast) {
  return save_->save(isAutoSave, showToast);
}

base::Task<LeaveOutcome> DocumentSession::handleExitAttempt() { return leave_->handleExitAttempt(); }

// From here the parts see the page as no longer shown. The parts themselves stay until dispose()
// or destruction.
void DocumentSession::leave() {
  left_ = true;
  compositionTimer_.reset();
  save_->stop();
}

// Saving and timers stop first, then the watch goes, and the session is disposed last with the
// caller's word on unsaved work.
void DocumentSession::dispose(bool hasUnsavedWork) {
  save_->stop();
  compositionTimer_.reset();
  watch_.reset();
  // A page that goes with unsaved work keeps its draft for the next opening.
  leave_->onDispose();
  session_->dispose(hasUnsavedWork);
}

base::Task<> DocumentSession::followRename() {
  // A document renamed elsewhere shows the name its store keeps it under.
  const QString shown = doc_.title();
  if (shown.isEmpty() || shown == params_.title) co_return;
  // The local copy keeps the store alive while the coroutine is suspended.
  const std::shared_ptr<DocumentStore> store = params_.store;
  const std::optional<QString> stored = co_await store->renamedTitle(shown);
  // The page may have left or been retitled during the wait, so both are checked again. If "B" was
  // asked about and the title is now "C", the answer is dropped.
  if (!stored || left_ || doc_.title() != shown || *stored == shown) co_return;
  doc_.setTitle(*stored);
}

void DocumentSession::followStoreRename(const QString& title) {
  if (left_ || title.isEmpty()) return;
  // startLeaveBackup() prefers this title, so a later backup carries the new name.
  params_.title = title;
  params_.nodeTitle = title;
  doc_.setTitle(title);
  // The stored copy was renamed with its name inside (a map's root topic): the open document
  // takes the same name, so that its next save keeps the note where it now is.
  const QString live = doc_.liveText();
  const QString named = params_.store ? params_.store->retitled(live) : live;
  if (named != live) {
    // Taken before the reload, which replaces the text that this check compares.
    const bool unsaved = hasUnsavedWork();
    try {
      // With unsaved work the renamed text is loaded as a draft and not adopted, so the work still
      // counts as unsaved. Otherwise it becomes the new base for comparing, and the rename alone
      // does not make the document look changed.
      doc_.loadText(named, unsaved ? LoadedAs::Draft : LoadedAs::StoredVersion);
      if (!unsaved) adoptStored();
    } catch (...) {
      // The title follows; the store names the text on its next save.
    }
  }
  if (services_.toast) services_.toast(QStringLiteral("已重命名为「%1」").arg(title), kit::ToastKind::Normal);
  Q_EMIT statusChanged();
}

void DocumentSession::storeRemoved() {
  if (left_ || removed_) return;
  // Set before the interval is applied, which reads it and gives 0. It also keeps a repeated event
  // from warning twice.
  removed_ = true;
  applyAutoSaveInterval();
  if (services_.toast)
    services_.toast(QStringLiteral("「%1」已被删除，这里的修改不会再保存").arg(doc_.displayName()), kit::ToastKind::Warning);
  Q_EMIT statusChanged();
}

void DocumentSession::startLeaveBackup(const QString& content) {
  if (!services_.startLeaveBackup) return;
  LeaveBackupRequest request;
  request.book = params_.bookTitle.value_or(QString());
  request.chapter = params_.chapterTitle.value_or(QString());
  // The session's title wins; the document's own title stands in when that is empty. A missing
  // book or chapter is sent as an empty string.
  request.nodeTitle = params_.title.isEmpty() ? doc_.title() : params_.title;
  request.content = content;
  // The account the page was opened under: a backup never goes to another one.
  request.scope = save_->backupScope();
  services_.startLeaveBackup(std::move(request));
}

}  // namespace hz::editing
