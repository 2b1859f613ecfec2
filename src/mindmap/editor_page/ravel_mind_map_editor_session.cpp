// The page's session side: the access password (its menu entry and the question before a
// locked map is shown), newer cloud versions of the open note, the backup written when a
// changed map is left, the topic to bring into view on the first frame, and the input
// method's compositions.
#include "base/log.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/core/editor_password_lock.h"
#include "mindmap/core/editor_session.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/ui/editor_password_dialogs.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QTimer>

#include <stdexcept>

namespace hz::mindmap {

namespace {

constexpr int kCompositionGraceMs = 300;

// How well a topic's text answers the text an opener looks for: equal (ignoring case and
// surrounding blanks), or equal once the topic's own numbering ("1.", "一、", "①" …) is
// taken off. Anything else is no match.
int focusSimilarity(const QString& candidate, const QString& search, int depth, bool isStart) {
  if (const int exact = exactMatchScore(candidate, search, depth, isStart)) return exact;
  const QString wanted = search.trimmed();
  const QString bare = stripNumberingPrefix(candidate.trimmed()).trimmed();
  if (wanted.isEmpty() || bare.isEmpty() || bare == candidate.trimmed()) return 0;
  return bare.compare(wanted, Qt::CaseInsensitive) == 0 ? 900000 : 0;
}

}  // namespace

void RavelMindMapEditor::buildSessionSide() {
  lock_ = std::make_unique<EditorPasswordLock>([this](std::optional<QString> hash) {
    // No undo step: the lock is the user's last choice, whatever the history holds.
    document().passwordHash = std::move(hash);
    state_.changedOutsideHistory();
    if (save_) save_->recordHistorySave();
    if (session_) session_->markDirty();
    updateChrome();
  });
  lock_->adoptLoaded(document().passwordHash);
  // A document that replaced the open one brings its own lock (undo and redo keep it).
  connect(&state_, &EditorDocumentState::documentReplaced, this, [this] {
    if (lock_) lock_->adoptLoaded(document().passwordHash);
  });
  if (!openError_ && isLocked(document().passwordHash)) {
    awaitingPassword_ = true;
    // Hidden, yet keeping its place: the title bar stays at the top.
    QSizePolicy policy = canvas_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    canvas_->setSizePolicy(policy);
    canvas_->hide();
  }

  if (!services_.notes.store || params_.isLocalFile) return;
  EditorCloudParams p;
  p.title = params_.title;
  p.nodeTitle = params_.nodeTitle;
  p.bookTitle = params_.bookTitle;
  p.chapterTitle = params_.chapterTitle;
  p.openedContent = params_.content.value_or(QString());
  p.isLocalFile = params_.isLocalFile;
  p.isNewGeneratedPreview = params_.isNewGeneratedPreview;
  p.backupScope = services_.accountScope ? services_.accountScope() : QStringLiteral("guest");
  EditorCloudHost h;
  h.isShown = [this] { return !left_; };
  h.hasUnsavedChanges = [this] { return hasUnsavedWork(); };
  h.isEditingText = [this] { return canvas_ && !canvas_->editingId().isEmpty(); };
  h.appBarTitle = [this] { return title_; };
  h.setAppBarTitle = [this](const QString& title) {
    title_ = title;
    updateChrome();
  };
  h.loadCloudVersion = [this](const QString& map) {
    if (canvas_ && !canvas_->editingId().isEmpty()) canvas_->finishEditing();
    LoadOptions options;
    options.title = params_.title;
    options.fallbackTitle = params_.title;
    options.requestedLayout = initialLayout();
    options.savedState = SavedState::saved;
    const OpenResult result = state_.loadFromContent(map, options);
    if (!result.ok()) throw std::runtime_error(result.error->message().toStdString());
    const MindMapDocument& doc = document();
    if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
    // The note now holds this version: it is what later saves compare with.
    save_->adoptStoredVersion(QString::fromUtf8(state_.currentText()));
    if (canvas_) canvas_->fitViewToCenter();
    updateChrome();
  };
  h.currentScope = [this] { return services_.accountScope ? services_.accountScope() : QStringLiteral("guest"); };
  h.toast = [this](const QString& text, kit::ToastKind kind) { toast(text, kind); };
  cloud_ = std::make_unique<EditorCloudFreshness>(std::move(p), std::move(h), *save_, services_.notes);
  scope_.spawn(cloud_->restoreCloudSaveStatus());
  scope_.spawn(cloud_->healTitleAfterRename());
}

void RavelMindMapEditor::startWritableServices() {
  if (cloud_) cloud_->start();
}

bool RavelMindMapEditor::isPasswordLocked() const { return lock_ && lock_->locked(); }

base::Task<> RavelMindMapEditor::handleDocumentEncryption() {
  if (readOnly_ || awaitingPassword_ || !lock_) co_return;
  const QColor color = QColor::fromRgba(document().customThemeColor.value_or(params_.themeColor.rgba()));
  base::Task<> run = mindmap::handleDocumentEncryption(this, lock_.get(), color);
  co_await std::move(run);
}

// --- the first frame --------------------------------------------------------------------------

void RavelMindMapEditor::startFirstFrame() {
  if (openError_) toast(QStringLiteral("导图内容无法读取，已以只读方式打开: ") + *openError_, kit::ToastKind::Error);
  if (awaitingPassword_) {
    scope_.spawn(askPasswordOnOpen());
    return;
  }
  canvas_->setFocus(Qt::OtherFocusReason);
  // After the first layout, so that a fitted or centred view knows the viewport.
  QPointer<RavelMindMapEditor> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->runFirstFrame();
  });
}

void RavelMindMapEditor::runFirstFrame() {
  if (left_ || !canvas_) return;
  const QString focus = params_.focusNodeText.value_or(QString());
  if (focus.trimmed().isEmpty() || !focusNodeByText(focus)) {
    if (!restoreView()) canvas_->fitViewToCenter();
  }
  // A draft left by a run that ended without saving.
  if (!session_) return;
  scope_.spawn([](QPointer<RavelMindMapEditor> page) -> base::Task<> {
    if (!page) co_return;
    base::Task<RecoveryOutcome> check = page->session_->checkDisasterRecovery();
    co_await std::move(check);
  }(QPointer<RavelMindMapEditor>(this)));
}

base::Task<> RavelMindMapEditor::askPasswordOnOpen() {
  QPointer<RavelMindMapEditor> self(this);
  base::Task<bool> ask = askDocumentPassword(this, document().passwordHash.value_or(QString()));
  const bool opened = co_await std::move(ask);
  if (!self || left_) co_return;
  if (!opened) {
    // Given up: the page goes without having shown anything of the map.
    base::logLine(QStringLiteral("[MindMapEditor] 未输入正确的访问密码，已关闭导图"));
    leave();
    co_return;
  }
  awaitingPassword_ = false;
  canvas_->show();
  updateChrome();
  startFirstFrame();
}

bool RavelMindMapEditor::focusNodeByText(const QString& text) {
  if (!canvas_ || awaitingPassword_) return false;
  const bool wasStored = !hasUnsavedWork();
  RavelNode* found = findAndExpandNode(document().rootNode, text, focusSimilarity);
  if (!found) return false;
  const QString id = found->id;
  if (wasStored && hasUnsavedWork()) {
    // Unfolding the way to a topic is looking, not editing: a map opened this way has
    // nothing to save and nothing to ask about on leaving.
    state_.markSaved();
    save_->adoptStoredVersion(QString::fromUtf8(state_.currentText()));
  }
  canvas_->documentChanged();
  canvas_->selectSingleNode(id);
  // Centred once the expanded path is laid out.
  QPointer<RavelMindMapEditor> self(this);
  QTimer::singleShot(0, this, [self, id] {
    if (self && self->canvas_ && self->document().findNode(id)) self->canvas_->fitViewToCenter(id);
  });
  return true;
}

// --- leaving ----------------------------------------------------------------------------------

void RavelMindMapEditor::startLeaveBackup(const QString& content) {
  if (!services_.startLeaveBackup) return;
  LeaveBackupRequest request;
  request.book = params_.bookTitle.value_or(QString());
  request.chapter = params_.chapterTitle.value_or(QString());
  request.nodeTitle = params_.title.isEmpty() ? title_ : params_.title;
  request.content = content;
  // The account the page was opened under: a backup never goes to another one.
  request.scope = save_->backupScope();
  services_.startLeaveBackup(std::move(request));
}

// --- input method -----------------------------------------------------------------------------

void RavelMindMapEditor::trackComposition(QEvent* event) {
  const auto* e = static_cast<QInputMethodEvent*>(event);
  if (!e->preeditString().isEmpty()) {
    imeComposing_ = true;
    ++compositionSerial_;
    if (save_) save_->recordTypingActivity();
    return;
  }
  const bool ended = imeComposing_;
  if (ended) {
    // The composition ended; its text settles for a moment before it counts as typed.
    const int serial = ++compositionSerial_;
    QPointer<RavelMindMapEditor> self(this);
    QTimer::singleShot(kCompositionGraceMs, this, [self, serial] {
      if (self && self->compositionSerial_ == serial) self->imeComposing_ = false;
    });
  }
  // An input method's empty notice (a reset on focus) is no typing.
  if ((ended || !e->commitString().isEmpty()) && save_) save_->recordTypingActivity();
}

}  // namespace hz::mindmap
