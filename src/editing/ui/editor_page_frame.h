#pragma once

// The editor-page frame: what every document editor's page stands on. It owns the page's
// document session with its store, the page's scope of the window's commands (active while
// the page is shown), the chrome slots, the routing of keys to the commands and of input-method
// events to the session, the one selection of the open document, the leave roads, and the
// modules the editor is made of.
//
// How a page is composed on it:
//  1. The page derives from EditorPageFrame and hands it the window's command registry, a
//     scope name and how it closes (EditorFrameParams).
//  2. It makes its document's core objects: the model with its operations, and the
//     EditedDocument the session drives (a core adapter over the model, or the module that
//     holds the text being typed).
//  3. It fills the slots: title bar, ribbon or toolbar row, body, side panel, status row,
//     compact dock. The save chip goes into its title bar (addSessionChips).
//  4. openSession(): the frame follows the session's save state, read-only state and close
//     request, and tells the modules.
//  5. addModule(): each module is made with the context its own header declares (document
//     state, selection(), its view, and this frame for the session, commands and toasts),
//     never with the page; modules talk through those objects and through commands.
//  6. finish(): every module's commands go into the scope in the order the modules were
//     added, their buttons show them, and each module is shown the session's state.
//  Keys: routeKeys() for each field that types text; keys that reach the page itself go to its
//  commands too. Leaving: handleExit() is the back command's road; with askOnEveryRoad every
//  other road (a pop of the page's navigator, its window closing) runs the same leave flow,
//  and the page goes only once the flow lets it.
//
// A page whose EditedDocument or modules' objects are members of its own calls closeFrame()
// first in its destructor: the session is disposed while they still exist.
#include "base/async_scope.h"
#include "base/task.h"
#include "editing/core/document_session.h"
#include "editing/core/selection_owner.h"
#include "editing/ui/editor_module.h"
#include "engine/command_registry.h"
#include "kit/core/toast_kind.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace hz::editing {

class SaveStatusChip;

// What the frame is made with.
struct EditorFrameParams {
  // The window's commands (required): the page's own live in a scope of them.
  engine::CommandRegistry* commands = nullptr;
  // The scope's name, and the page's name where a missing registry is refused.
  QString scopeName;
  // The prefix of the log line of a failed task of the page ("[AutomationCanvas] ").
  QString logTag;
  // Whether the page asks the recovery service about a crash draft once it is first shown.
  bool checkDraftOnShow = true;
  // Every road away asks about unsaved work, not only the back command: a pop of the page's
  // navigator and the closing of its window wait for the leave flow's answer.
  bool askOnEveryRoad = false;
  // The page takes the keyboard focus whenever it is shown (a canvas without a text field).
  bool focusOnShow = false;
  // Removes the page once it has left (its navigator pops it); none: nothing does.
  std::function<void(QWidget* page)> close;
  // The page's toasts; without it they go to the kit's toast of the page.
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
};

// The places of the page's chrome, from top to bottom; the side panel stands right of the body.
enum class FrameSlot { titleBar, toolbar, body, side, statusBar, dock };

class EditorPageFrame : public QWidget {
  Q_OBJECT
 public:
  explicit EditorPageFrame(EditorFrameParams params, QWidget* parent = nullptr);
  ~EditorPageFrame() override;

  // --- chrome
  // Puts `widget` in its slot (a widget already there goes); null empties the slot.
  void setSlot(FrameSlot slot, QWidget* widget);
  QWidget* slotWidget(FrameSlot slot) const;
  // The save chip and the "只读" chip added to a row of the title bar; they show the session's
  // state from then on (the save chip while writable, the read-only chip with its reason).
  struct SessionChips {
    SaveStatusChip* chip = nullptr;
    QLabel* readOnly = nullptr;
  };
  SessionChips addSessionChips(QBoxLayout* row);

  // --- the session
  // Opens the session of `document` and starts it. Without a leave question of its own the
  // page asks the leave dialog's; without toasts of its own the session's are the page's. A
  // second call puts another document in the page: the first session's lease is returned and
  // its draft dropped (it is stored by then), and the modules are shown the new session's
  // state. `document` outlives the session (see closeFrame).
  DocumentSession& openSession(DocumentSessionParams params, EditedDocument& document, DocumentSessionServices services);
  bool hasSession() const { return session_ != nullptr; }
  DocumentSession& session() const { return *session_; }
  bool isReadOnly() const { return session_ && session_->isReadOnly(); }
  bool hasLeft() const { return left_; }

  // --- leaving
  // The back command's road: the text being typed is brought in, then the session's leave
  // flow asks about unsaved work and the page leaves when it lets it. Stays while the page has
  // left or a leave question is open.
  base::Task<LeaveOutcome> handleExit();
  // The page leaves: the session stops, the modules stop, `left` is signalled and the page
  // is closed.
  void leave();
  // The session is disposed (the lease returned, a draft kept only for unsaved work) and the
  // page's commands and work end; once only. The frame's destructor calls it too.
  void closeFrame();

  // --- commands
  // The page's scope; it is active while the page is shown.
  engine::CommandScope& commands() const { return *commands_; }
  // One command into the scope; refused ones are logged by the registry.
  bool addCommand(QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                  std::function<bool()> enabled = {}, std::function<bool()> checked = {});
  // What the commands answer (enabled, checked) may have changed.
  void commandsChanged();

  // --- keys
  // The keys typed into `field` that a command of the scope binds run the command (the
  // field never sees them, nor the window's shortcuts); its input-method events go to the
  // session (an open composition defers the autosave).
  void routeKeys(QWidget* field, engine::KeyStep step = {});

  // --- selection
  SelectionOwner& selection() { return selection_; }

  // --- modules
  // The frame owns its modules; they go after the session is disposed.
  template <class Module>
  Module& addModule(std::unique_ptr<Module> module) {
    Module& added = *module;
    modules_.push_back(std::move(module));
    return added;
  }
  // The page is composed: every module's commands into the scope (in the order the modules
  // were added), their buttons drawn (and again whenever the commands change), and each
  // module shown the session's read-only state and save state as they stand.
  void finish();

  // --- the page's work and messages
  // The page's tasks; they end before the session and the modules go.
  base::AsyncScope& work() { return work_; }
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);

 Q_SIGNALS:
  // The page has left (its session stopped) and asked to be closed.
  void left();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The page may go by a road other than the back command now; otherwise the leave flow is
  // asked (once) and `go` runs after it lets the page go.
  bool mayGoOrAsk(std::function<void()> go);
  base::Task<LeaveOutcome> runLeaveFlow();
  void onCloseRequested();
  // The page's state of having left, without closing it (a road that closes it itself).
  void markLeft();
  void watchWindow();
  void showSessionState();
  // Each module shown the session's read-only state and save state as they stand.
  void showStateToModules();
  void checkDraftOnce();

  EditorFrameParams params_;
  std::unique_ptr<engine::CommandScope> commands_;
  quint64 keyListener_ = 0;
  SelectionOwner selection_;
  std::vector<std::unique_ptr<EditorModule>> modules_;
  EditedDocument* document_ = nullptr;
  std::unique_ptr<DocumentSession> session_;
  struct HeldChips {
    QPointer<SaveStatusChip> chip;
    QPointer<QLabel> readOnly;
  };
  std::vector<HeldChips> chips_;
  std::array<QPointer<QWidget>, 6> slots_;
  QVBoxLayout* column_ = nullptr;
  QHBoxLayout* middle_ = nullptr;
  struct Routed {
    QPointer<QWidget> field;
    engine::KeyStep step;
  };
  std::vector<Routed> routed_;
  QPointer<QWidget> watchedWindow_;
  bool left_ = false;
  bool closed_ = false;
  bool finished_ = false;
  bool draftChecked_ = false;
  // A leave question is open.
  bool asking_ = false;
  // The leave flow let the page go: the closes that follow pass.
  bool leaveConfirmed_ = false;
  // What the road that asked does once the flow lets the page go; the road that is asking
  // right now (within its own close event) needs nothing done.
  std::function<void()> pendingRoad_;
  bool roadAskingNow_ = false;
  base::AsyncScope work_;  // last: the page's tasks end before the rest goes
};

}  // namespace hz::editing
