// The page's session side: the access password, the first frame and the input method's
// compositions.
#include "base/await.h"
#include "base/log.h"
#include "editing/core/editor_leave.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/lock/editor_password_lock.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor/title_similarity.h"
#include "mindmap/lock_ui/editor_password_dialogs.h"
#include "editing/core/document_session.h"
#include "mindmap/page_modules/map_session_side.h"
#include "notes/core/note_version_watch.h"
#include "platform/preference_store.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace hz::mindmap {

MapSessionSide::MapSessionSide(Context context) : page_(context.page), context_(std::move(context)) {
  lock_ = std::make_unique<EditorPasswordLock>([this](std::optional<QString> hash) {
    page_.document().passwordHash = std::move(hash);
    page_.editing.changedOutsideHistory();
    page_.editing.updateChrome();
  });
  lock_->adoptLoaded(page_.document().passwordHash);
  // A document that replaced the open one brings its own lock (undo and redo keep it).
  connect(&page_.state, &EditorDocumentState::documentReplaced, this, [this] {
    if (lock_) lock_->adoptLoaded(page_.document().passwordHash);
  });
  if (!context_.openError && mindmap::isLocked(page_.document().passwordHash)) {
    page_.editing.setAwaitingPassword(true);
    // Hidden, yet keeping its place: the title bar stays at the top.
    QSizePolicy policy = page_.canvas->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    page_.canvas->setSizePolicy(policy);
    page_.canvas->hide();
  }
}

MapSessionSide::~MapSessionSide() = default;

void MapSessionSide::addCommands(engine::CommandScope&) {
  const MapPageContext* ctx = &page_;
  ctx->add(QStringLiteral("document_password"), QStringLiteral("加密"), [ctx] { return ctx->writable(); },
           [this] { page_.scope().spawn(encrypt()); });
}

bool MapSessionSide::isLocked() const { return lock_ && lock_->locked(); }

base::Task<> MapSessionSide::encrypt() {
  if (page_.readOnly() || page_.awaitingPassword() || !lock_) co_return;
  const QColor color = page_.themeColor();
  base::Task<> run = mindmap::handleDocumentEncryption(&page_.page(), lock_.get(), color);
  co_await std::move(run);
}

bool MapSessionSide::hasUnsavedWork() const {
  return page_.frame.hasSession() ? page_.frame.session().hasUnsavedWork() : page_.state.isModified();
}

// --- the first frame --------------------------------------------------------------------------

base::Task<> MapSessionSide::firstShown() {
  QPointer<MapSessionSide> self(this);
  if (context_.openError)
    page_.say(QStringLiteral("导图内容无法读取，已以只读方式打开: ") + *context_.openError, kit::ToastKind::Error);
  if (page_.awaitingPassword()) {
    base::Task<bool> ask = askDocumentPassword(&page_.page(), page_.document().passwordHash.value_or(QString()));
    const bool opened = co_await std::move(ask);
    if (!self || page_.left()) co_return;
    if (!opened) {
      // Given up: the page goes without having shown anything of the map.
      base::logLine(QStringLiteral("[MindMapEditor] 未输入正确的访问密码，已关闭导图"));
      page_.frame.leave();
      co_return;
    }
    page_.editing.setAwaitingPassword(false);
    page_.canvas->show();
    page_.editing.updateChrome();
  }
  // The canvas takes the keys, unless a field of the page took them before this first frame.
  QWidget* focused = QApplication::focusWidget();
  if (!focused || focused == &page_.page() || !page_.page().isAncestorOf(focused)) page_.canvas->setFocus(Qt::OtherFocusReason);
  // The frame runs this once the page is up and laid out: a fitted or centred view knows the
  // viewport.
  placeFirstView();
}

void MapSessionSide::placeFirstView() {
  if (page_.left() || !page_.canvas) return;
  const QString focus = context_.focusNodeText.value_or(QString());
  if (focus.trimmed().isEmpty() || !focusNodeByText(focus)) {
    // Without a stored view the root is centred at the current scale, without a word.
    if (!restoreView()) page_.canvas->fitViewToCenter(page_.document().rootNode.id);
  }
}

bool MapSessionSide::focusNodeByText(const QString& text) {
  if (!page_.canvas || page_.awaitingPassword()) return false;
  const bool wasStored = !hasUnsavedWork();
  RavelNode* found = findAndExpandNode(page_.document().rootNode, text, titleSimilarity);
  if (!found) return false;
  const QString id = found->id;
  if (wasStored && hasUnsavedWork()) {
    // Unfolding the way to a topic is looking, not editing: a map opened this way has
    // nothing to save and nothing to ask about on leaving.
    page_.state.markSaved();
    if (page_.frame.hasSession()) page_.frame.session().adoptStored();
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

bool MapSessionSide::isComposing() const { return page_.frame.hasSession() && page_.frame.session().isComposing(); }

notes::NoteVersionWatch* MapSessionSide::cloudFreshness() const {
  return page_.frame.hasSession() ? dynamic_cast<notes::NoteVersionWatch*>(page_.frame.session().watch()) : nullptr;
}

// --- the view ----------------------------------------------------------------------------------

namespace {
QString viewKey(const char* prefix, const QString& rootId) { return QString::fromLatin1(prefix) + rootId; }
}  // namespace

void MapSessionSide::storeView() {
  // A locked map that was never shown has no view of its own.
  if (!context_.prefs || !page_.canvas || page_.awaitingPassword()) return;
  const scene::ViewTransform& v = page_.canvas->viewTransform();
  const QString id = page_.document().rootNode.id;
  context_.prefs->setDouble(viewKey("map_scale_", id), v.s);
  context_.prefs->setDouble(viewKey("map_dx_", id), v.tx);
  context_.prefs->setDouble(viewKey("map_dy_", id), v.ty);
}

bool MapSessionSide::restoreView() {
  if (!context_.prefs || !page_.canvas) return false;
  const QString id = page_.document().rootNode.id;
  const auto scale = context_.prefs->getDouble(viewKey("map_scale_", id));
  const auto dx = context_.prefs->getDouble(viewKey("map_dx_", id));
  const auto dy = context_.prefs->getDouble(viewKey("map_dy_", id));
  if (!scale || !dx || !dy) return false;
  // The canvas clamps a scale that is zero, not a number or out of range.
  page_.canvas->restoreView(*scale, *dx, *dy);
  return true;
}

}  // namespace hz::mindmap
