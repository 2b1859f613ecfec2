// The page's session side: saving and leaving, the access password (its menu entry and the
// question before a locked map is shown), the topic to bring into view on the first frame,
// and the input method's compositions handed to the document session.
#include "base/log.h"
#include "editing/core/editor_leave.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor/title_similarity.h"
#include "mindmap/lock_ui/editor_password_dialogs.h"
#include "mindmap/editor_page/map_page_context.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QTimer>

namespace hz::mindmap {

void RavelMindMapEditor::buildSessionSide() {
  lock_ = std::make_unique<EditorPasswordLock>([this](std::optional<QString> hash) {
    document().passwordHash = std::move(hash);
    context_->changedOutsideHistory();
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
    // Without a stored view the root is centred at the current scale, without a word.
    if (!restoreView()) canvas_->fitViewToCenter(document().rootNode.id);
  }
  showEditorTour();
  // A draft left by a run that ended without saving.
  if (!session_) return;
  scope_.spawn([](QPointer<RavelMindMapEditor> page) -> base::Task<> {
    if (!page) co_return;
    base::Task<editing::RecoveryOutcome> check = page->session_->checkDraft();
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
  RavelNode* found = findAndExpandNode(document().rootNode, text, titleSimilarity);
  if (!found) return false;
  const QString id = found->id;
  if (wasStored && hasUnsavedWork()) {
    // Unfolding the way to a topic is looking, not editing: a map opened this way has
    // nothing to save and nothing to ask about on leaving.
    state_.markSaved();
    session_->adoptStored();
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

// --- input method -----------------------------------------------------------------------------

void RavelMindMapEditor::trackComposition(QEvent* event) {
  const auto* e = static_cast<QInputMethodEvent*>(event);
  if (session_) session_->inputMethodEvent(!e->preeditString().isEmpty(), !e->commitString().isEmpty());
}

// --- saving -----------------------------------------------------------------------------------

base::Task<bool> RavelMindMapEditor::save(bool showToast) {
  const editing::SaveOutcome outcome = co_await session_->save(false, showToast);
  co_return outcome == editing::SaveOutcome::Saved;
}

base::Task<> RavelMindMapEditor::emergencyFlush() {
  if (readOnly_ || !params_.store || left_) co_return;
  if (!hasUnsavedWork()) co_return;
  co_await session_->save(true, false);
}

base::Task<> RavelMindMapEditor::handleExitAttempt() {
  // Held in a local before it is awaited: no temporary lives across the wait.
  base::Task<editing::LeaveOutcome> flow = session_->handleExitAttempt();
  co_await std::move(flow);
}

void RavelMindMapEditor::leave() {
  if (left_) return;
  if (!selection_.editingId().isEmpty()) canvas_->finishEditing();
  left_ = true;
  session_->leave();
  Q_EMIT left();
  if (services_.close) services_.close(this);
  else if (window() == this) close();
}

// --- replacing the document -------------------------------------------------------------------

void RavelMindMapEditor::replaceDocument(MindMapDocument doc, bool savedIntoNote) {
  if (!selection_.editingId().isEmpty()) canvas_->finishEditing();
  if (doc.title && !doc.title->trimmed().isEmpty()) title_ = *doc.title;
  else doc.title = title_;
  // An opened file or an import is not in the note yet: it stays modified until saved.
  state_.replaceDocument(std::move(doc), savedIntoNote ? SavedState::saved : SavedState::unsaved);
  canvas_->selectSingleNode(document().rootNode.id);
  canvas_->fitViewToCenter();
  updateChrome();
}

}  // namespace hz::mindmap
