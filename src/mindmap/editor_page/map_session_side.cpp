// The page's session side: the access password, the first frame and the input method's
// compositions.
#include "base/log.h"
#include "editing/core/editor_leave.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor/title_similarity.h"
#include "mindmap/lock_ui/editor_password_dialogs.h"
#include "editing/core/document_session.h"
#include "mindmap/editor_page/map_session_side.h"
#include "notes/core/note_version_watch.h"
#include "platform/preference_store.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QTimer>

namespace hz::mindmap {

MapSessionSide::MapSessionSide(const MapPageContext& page, PageSide side) : page_(page), side_(std::move(side)) {}

MapSessionSide::~MapSessionSide() = default;

void MapSessionSide::build() {
  lock_ = std::make_unique<EditorPasswordLock>([this](std::optional<QString> hash) {
    page_.document().passwordHash = std::move(hash);
    page_.changedOutsideHistory();
    side_.updateChrome();
  });
  lock_->adoptLoaded(page_.document().passwordHash);
  // A document that replaced the open one brings its own lock (undo and redo keep it).
  connect(&page_.state, &EditorDocumentState::documentReplaced, this, [this] {
    if (lock_) lock_->adoptLoaded(page_.document().passwordHash);
  });
  if (!side_.openError && mindmap::isLocked(page_.document().passwordHash)) {
    side_.awaitingPassword = true;
    // Hidden, yet keeping its place: the title bar stays at the top.
    QSizePolicy policy = page_.canvas->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    page_.canvas->setSizePolicy(policy);
    page_.canvas->hide();
  }
}

bool MapSessionSide::isLocked() const { return lock_ && lock_->locked(); }

base::Task<> MapSessionSide::encrypt() {
  if (page_.readOnly || page_.awaitingPassword || !lock_) co_return;
  const QColor color = page_.themeColor();
  base::Task<> run = mindmap::handleDocumentEncryption(&page_.page, lock_.get(), color);
  co_await std::move(run);
}

// --- the first frame --------------------------------------------------------------------------

void MapSessionSide::startFirstFrame() {
  if (side_.openError) page_.say(QStringLiteral("导图内容无法读取，已以只读方式打开: ") + *side_.openError, kit::ToastKind::Error);
  if (page_.awaitingPassword) {
    page_.scope.spawn(askPasswordOnOpen());
    return;
  }
  page_.canvas->setFocus(Qt::OtherFocusReason);
  // After the first layout, so that a fitted or centred view knows the viewport.
  QPointer<MapSessionSide> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->runFirstFrame();
  });
}

void MapSessionSide::runFirstFrame() {
  if (page_.left || !page_.canvas) return;
  const QString focus = side_.focusNodeText.value_or(QString());
  if (focus.trimmed().isEmpty() || !focusNodeByText(focus)) {
    // Without a stored view the root is centred at the current scale, without a word.
    if (!restoreView()) page_.canvas->fitViewToCenter(page_.document().rootNode.id);
  }
  side_.showTour();
  // A draft left by a run that ended without saving.
  if (!side_.session()) return;
  page_.scope.spawn([](QPointer<MapSessionSide> self) -> base::Task<> {
    if (!self) co_return;
    editing::DocumentSession* session = self->side_.session();
    if (!session) co_return;
    base::Task<editing::RecoveryOutcome> check = session->checkDraft();
    co_await std::move(check);
  }(QPointer<MapSessionSide>(this)));
}

base::Task<> MapSessionSide::askPasswordOnOpen() {
  QPointer<MapSessionSide> self(this);
  base::Task<bool> ask = askDocumentPassword(&page_.page, page_.document().passwordHash.value_or(QString()));
  const bool opened = co_await std::move(ask);
  if (!self || page_.left) co_return;
  if (!opened) {
    // Given up: the page goes without having shown anything of the map.
    base::logLine(QStringLiteral("[MindMapEditor] 未输入正确的访问密码，已关闭导图"));
    side_.leave();
    co_return;
  }
  side_.awaitingPassword = false;
  page_.canvas->show();
  side_.updateChrome();
  startFirstFrame();
}

bool MapSessionSide::focusNodeByText(const QString& text) {
  if (!page_.canvas || page_.awaitingPassword) return false;
  const bool wasStored = !side_.hasUnsavedWork();
  RavelNode* found = findAndExpandNode(page_.document().rootNode, text, titleSimilarity);
  if (!found) return false;
  const QString id = found->id;
  if (wasStored && side_.hasUnsavedWork()) {
    // Unfolding the way to a topic is looking, not editing: a map opened this way has
    // nothing to save and nothing to ask about on leaving.
    page_.state.markSaved();
    if (editing::DocumentSession* session = side_.session()) session->adoptStored();
  }
  page_.canvas->documentChanged();
  page_.canvas->selectSingleNode(id);
  // Centred once the expanded path is laid out.
  QPointer<MapSessionSide> self(this);
  QTimer::singleShot(0, this, [self, id] {
    if (self && self->page_.canvas && self->page_.document().findNode(id)) self->page_.canvas->fitViewToCenter(id);
  });
  return true;
}

// --- input method -----------------------------------------------------------------------------

void MapSessionSide::trackComposition(QEvent* event) {
  const auto* e = static_cast<QInputMethodEvent*>(event);
  if (editing::DocumentSession* session = side_.session())
    session->inputMethodEvent(!e->preeditString().isEmpty(), !e->commitString().isEmpty());
}

bool MapSessionSide::isComposing() const {
  editing::DocumentSession* session = side_.session();
  return session && session->isComposing();
}

notes::NoteVersionWatch* MapSessionSide::cloudFreshness() const {
  editing::DocumentSession* session = side_.session();
  return session ? dynamic_cast<notes::NoteVersionWatch*>(session->watch()) : nullptr;
}

// --- the view ----------------------------------------------------------------------------------

namespace {
QString viewKey(const char* prefix, const QString& rootId) { return QString::fromLatin1(prefix) + rootId; }
}  // namespace

void MapSessionSide::storeView() {
  // A locked map that was never shown has no view of its own.
  if (!side_.prefs || !page_.canvas || page_.awaitingPassword) return;
  const scene::ViewTransform& v = page_.canvas->viewTransform();
  const QString id = page_.document().rootNode.id;
  side_.prefs->setDouble(viewKey("map_scale_", id), v.s);
  side_.prefs->setDouble(viewKey("map_dx_", id), v.tx);
  side_.prefs->setDouble(viewKey("map_dy_", id), v.ty);
}

bool MapSessionSide::restoreView() {
  if (!side_.prefs || !page_.canvas) return false;
  const QString id = page_.document().rootNode.id;
  const auto scale = side_.prefs->getDouble(viewKey("map_scale_", id));
  const auto dx = side_.prefs->getDouble(viewKey("map_dx_", id));
  const auto dy = side_.prefs->getDouble(viewKey("map_dy_", id));
  if (!scale || !dx || !dy) return false;
  // The canvas clamps a scale that is zero, not a number or out of range.
  page_.canvas->restoreView(*scale, *dx, *dy);
  return true;
}

}  // namespace hz::mindmap
