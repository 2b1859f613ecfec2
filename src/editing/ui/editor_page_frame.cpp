#include "editing/ui/editor_page_frame.h"

#include "editing/core/edited_document.h"
#include "editing/ui/save_status_chip.h"
#include "editing/ui/session_chrome.h"
#include "engine/window_registry.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/widget_style.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace hz::editing {

namespace {

std::size_t slotIndex(FrameSlot slot) { return static_cast<std::size_t>(slot); }

base::AsyncScope::ErrorHandler errorsOf(const QString& tag) {
  return tag.isEmpty() ? base::AsyncScope::ErrorHandler() : base::AsyncScope::loggingAs(tag);
}

}  // namespace

EditorPageFrame::EditorPageFrame(EditorFrameParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), work_(errorsOf(params_.logTag)) {
  const QByteArray name = params_.scopeName.toUtf8();
  commands_ = std::make_unique<engine::CommandScope>(engine::windowRegistry(params_.commands, name.constData()),
                                                     params_.scopeName);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  middle_ = new QHBoxLayout;
  middle_->setContentsMargins(0, 0, 0, 0);
  middle_->setSpacing(0);
  column_->addLayout(middle_, 1);
}

EditorPageFrame::~EditorPageFrame() { closeFrame(); }

void EditorPageFrame::closeFrame() {
  if (closed_) return;
  closed_ = true;
  // The page's tasks first: none resumes against a session or a module on its way out.
  work_.close();
  if (commands_ && commands_->registryAlive() && keyListener_) commands_->registry().removeListener(keyListener_);
  keyListener_ = 0;
  // No menu or key runs a command of a page that is going.
  commands_.reset();
  // Work that is not stored keeps its draft for the next opening of the document.
  if (session_) session_->dispose(!left_ && session_->hasUnsavedWork());
  session_.reset();
}

// --- chrome ---------------------------------------------------------------------------------------

void EditorPageFrame::setSlot(FrameSlot slot, QWidget* widget) {
  QPointer<QWidget>& held = slots_[slotIndex(slot)];
  if (held == widget) return;
  if (held) {
    // Out of the layout at once: until its deferred deletion it would keep its room.
    held->hide();
    held->setParent(nullptr);
    held->deleteLater();
  }
  held = widget;
  if (!widget) return;
  if (slot == FrameSlot::body) {
    middle_->insertWidget(0, widget, 1);
    return;
  }
  if (slot == FrameSlot::side) {
    middle_->addWidget(widget);
    return;
  }
  // Above the body: after the slots above it that are filled; below it: after the body's row.
  int at = 0;
  if (slot == FrameSlot::toolbar && slots_[slotIndex(FrameSlot::titleBar)]) at = 1;
  if (slot == FrameSlot::statusBar || slot == FrameSlot::dock) {
    at = column_->indexOf(middle_) + 1;
    if (slot == FrameSlot::dock && slots_[slotIndex(FrameSlot::statusBar)]) ++at;
  }
  column_->insertWidget(at, widget);
}

QWidget* EditorPageFrame::slotWidget(FrameSlot slot) const { return slots_[slotIndex(slot)].data(); }

EditorPageFrame::SessionChips EditorPageFrame::addSessionChips(QBoxLayout* row) {
  QWidget* parent = row->parentWidget() ? row->parentWidget() : this;
  SessionChips chips;
  chips.chip = new SaveStatusChip(parent);
  row->addWidget(chips.chip);
  chips.readOnly = new QLabel(QStringLiteral("只读"), parent);
  chips.readOnly->setTextFormat(Qt::PlainText);
  QFont font = kit::kitFont(kit::styleFor(this).fonts.body);
  font.setPixelSize(11);
  chips.readOnly->setFont(font);
  kit::followTextColor(chips.readOnly, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  row->addWidget(chips.readOnly);
  chips_.push_back({chips.chip, chips.readOnly});
  showSessionState();
  return chips;
}

void EditorPageFrame::showSessionState() {
  if (!session_) return;
  for (const HeldChips& c : chips_)
    if (c.chip && c.readOnly) editing::showSessionState(*session_, *c.chip, *c.readOnly);
}

// --- the session ------------------------------------------------------------------------------------

DocumentSession& EditorPageFrame::openSession(DocumentSessionParams params, EditedDocument& document,
                                              DocumentSessionServices services) {
  if (!services.toast) services.toast = [this](const QString& text, kit::ToastKind kind) { toast(text, kind); };
  if (!services.askSave) editing::addLeaveDialog(services, this);
  if (session_) {
    // The document it held is stored by now: its lease goes back and its draft is dropped.
    session_->disconnect(this);
    session_->dispose(false);
    session_.reset();
  }
  document_ = &document;
  session_ = std::make_unique<DocumentSession>(std::move(params), document, std::move(services));
  connect(session_.get(), &DocumentSession::statusChanged, this, [this] {
    showSessionState();
    for (const auto& m : modules_) m->statusChanged();
  });
  connect(session_.get(), &DocumentSession::readOnlyChanged, this, [this](bool readOnly) {
    showSessionState();
    for (const auto& m : modules_) m->readOnlyChanged(readOnly);
    commandsChanged();
  });
  connect(session_.get(), &DocumentSession::closeRequested, this, &EditorPageFrame::onCloseRequested);
  session_->start();
  if (finished_) showStateToModules();
  else showSessionState();
  return *session_;
}

// --- leaving ---------------------------------------------------------------------------------------

base::Task<LeaveOutcome> EditorPageFrame::handleExit() {
  if (left_ || asking_ || !session_) co_return LeaveOutcome::Stayed;
  co_return co_await runLeaveFlow();
}

base::Task<LeaveOutcome> EditorPageFrame::runLeaveFlow() {
  QPointer<EditorPageFrame> self(this);
  asking_ = true;
  // A gesture or a text still being typed belongs to what the flow asks about.
  document_->flushPendingText(true);
  base::Task<LeaveOutcome> flow = session_->handleExitAttempt();
  const LeaveOutcome outcome = co_await std::move(flow);
  if (!self) co_return outcome;
  asking_ = false;
  if (outcome == LeaveOutcome::Stayed) pendingRoad_ = {};
  co_return outcome;
}

void EditorPageFrame::onCloseRequested() {
  leaveConfirmed_ = true;
  if (roadAskingNow_) {
    // The close event that asked passes: it closes the page itself.
    pendingRoad_ = {};
    markLeft();
    return;
  }
  if (std::function<void()> go = std::exchange(pendingRoad_, {})) {
    markLeft();
    // Never inside the close event or the pop that asked (a nested close is ignored there).
    QTimer::singleShot(0, this, std::move(go));
    return;
  }
  leave();
}

void EditorPageFrame::markLeft() {
  if (left_) return;
  left_ = true;
  if (session_) session_->leave();
  for (const auto& m : modules_) m->leaving();
  Q_EMIT left();
}

void EditorPageFrame::leave() {
  if (left_) return;
  markLeft();
  if (params_.close) params_.close(this);
}

bool EditorPageFrame::mayGoOrAsk(std::function<void()> go) {
  if (leaveConfirmed_ || left_ || !session_) return true;
  if (asking_) return false;  // the question is open already
  document_->flushPendingText(true);
  // With nothing to ask about the flow lets the page go at once and the close that asked
  // passes; otherwise the close waits, and the road is taken again once the answer lets it.
  const bool asks = !session_->isReadOnly() && session_->hasUnsavedWork();
  if (asks) pendingRoad_ = std::move(go);
  else roadAskingNow_ = true;
  work_.spawn([](EditorPageFrame* frame) -> base::Task<> { co_await frame->runLeaveFlow(); }(this), this);
  roadAskingNow_ = false;
  return !asks && leaveConfirmed_;
}

void EditorPageFrame::closeEvent(QCloseEvent* event) {
  if (!params_.askOnEveryRoad) return QWidget::closeEvent(event);
  // A close event reaches the page when its navigator pops it or its own window closes.
  const bool go = mayGoOrAsk([this] {
    if (isWindow()) close();
    else if (params_.close) params_.close(this);
  });
  if (go) event->accept();
  else event->ignore();
}

void EditorPageFrame::watchWindow() {
  if (!params_.askOnEveryRoad) return;
  QWidget* w = window();
  if (w == watchedWindow_.data()) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = w == this ? nullptr : w;
  if (watchedWindow_) watchedWindow_->installEventFilter(this);
}

// --- commands --------------------------------------------------------------------------------------

bool EditorPageFrame::addCommand(QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                                 std::function<bool()> enabled, std::function<bool()> checked) {
  return commands_->add(engine::Command{.id = std::move(id),
                                        .label = std::move(label),
                                        .shortcuts = std::move(keys),
                                        .enabled = std::move(enabled),
                                        .checked = std::move(checked),
                                        .run = std::move(run)});
}

void EditorPageFrame::commandsChanged() {
  if (commands_) commands_->notifyChanged();
}

void EditorPageFrame::finish() {
  for (const auto& m : modules_) m->addCommands(*commands_);
  for (const auto& m : modules_) m->showCommands(*commands_);
  keyListener_ = commands_->registry().onChanged([this] {
    if (!commands_) return;
    for (const auto& m : modules_) m->showCommands(*commands_);
  });
  finished_ = true;
  showStateToModules();
}

void EditorPageFrame::showStateToModules() {
  if (!session_) return;
  const bool readOnly = session_->isReadOnly();
  for (const auto& m : modules_) m->readOnlyChanged(readOnly);
  for (const auto& m : modules_) m->statusChanged();
  showSessionState();
  commandsChanged();
}

// --- keys and events ------------------------------------------------------------------------------

void EditorPageFrame::routeKeys(QWidget* field, engine::KeyStep step) {
  if (!field) return;
  field->installEventFilter(this);
  routed_.push_back({field, std::move(step)});
}

bool EditorPageFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Close && params_.askOnEveryRoad) {
    QPointer<QWidget> w = watchedWindow_;
    const bool go = mayGoOrAsk([w] {
      if (w) w->close();
    });
    if (!go) {
      event->ignore();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  const auto routed = std::find_if(routed_.begin(), routed_.end(), [watched](const Routed& r) { return r.field == watched; });
  if (routed != routed_.end()) {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
        // The page's keys go to its commands, not to the field (nor to the window's shortcuts).
        if (const engine::KeyStep step = routed->step; commands_ && commands_->takeKey(static_cast<QKeyEvent*>(event), step)) return true;
        break;
      case QEvent::InputMethod: {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        if (session_) session_->inputMethodEvent(!im->preeditString().isEmpty(), !im->commitString().isEmpty());
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void EditorPageFrame::keyPressEvent(QKeyEvent* event) {
  // A key no child took, or the page's own while it has the focus; a held key repeats.
  if (commands_ && commands_->takeKey(event)) return;
  QWidget::keyPressEvent(event);
}

void EditorPageFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchWindow();
  if (commands_) commands_->activate();
  if (params_.focusOnShow) setFocus(Qt::OtherFocusReason);
  checkDraftOnce();
}

void EditorPageFrame::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (commands_) commands_->deactivate();
}

void EditorPageFrame::checkDraftOnce() {
  if (draftChecked_) return;
  draftChecked_ = true;
  // Once the page is up: the modules' own first steps, then a draft left by a run that ended
  // without saving.
  QPointer<EditorPageFrame> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || self->left_) return;
    self->work_.spawn([](QPointer<EditorPageFrame> frame) -> base::Task<> {
      for (std::size_t i = 0; frame && i < frame->modules_.size(); ++i) {
        base::Task<> step = frame->modules_[i]->firstShown();
        co_await std::move(step);
      }
      if (!frame || !frame->params_.checkDraftOnShow || !frame->session_ || frame->left_) co_return;
      base::Task<RecoveryOutcome> check = frame->session_->checkDraft();
      co_await std::move(check);
    }(self));
  });
}

// --- messages --------------------------------------------------------------------------------------

void EditorPageFrame::toast(const QString& text, kit::ToastKind kind) {
  if (params_.toast) params_.toast(text, kind);
  else kit::AppToast::show(this, text, kind);
}

}  // namespace hz::editing
