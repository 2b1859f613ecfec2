#pragma once

// One part of an editor page plugged into the editor-page frame (a text area with its history,
// a preview drawer, a ribbon, a panel). A module declares in its own header the context it is
// made with: the document state it reads and edits (the area's core objects), the frame's
// selection, the view it works on, and the frame (its session, commands and toasts). It never
// includes its page; modules talk through those objects and through the commands of the scope.
#include "base/task.h"

namespace hz::engine { class CommandScope; }

namespace hz::editing {

class EditorModule {
 public:
  virtual ~EditorModule() = default;

  // Adds the module's commands to the page's scope; the frame asks each module once, in the
  // order they were added.
  virtual void addCommands(engine::CommandScope& scope) { (void)scope; }
  // What the scope's commands answer may have changed (their keys, the user's own included,
  // whether they may run, whether they are checked): the module's buttons show it.
  virtual void showCommands(const engine::CommandScope& scope) { (void)scope; }
  // The session's save state changed (the save chip's values).
  virtual void statusChanged() {}
  // The page turned read-only or writable (the edit lease was answered).
  virtual void readOnlyChanged(bool readOnly) { (void)readOnly; }
  // The page's first showing, before the frame checks for a crash draft.
  virtual base::Task<> firstShown() { co_return; }
  // The page leaves: timers stop, nothing goes on.
  virtual void leaving() {}
};

}  // namespace hz::editing
