#pragma once

// What every module of the map page shares: the document with its edits (the area's core),
// the frame's one selection, the canvas (the page's view), the editor-page frame (the page's
// session, work, toasts and the parent of what a module shows) and the page's commands. The
// page owns what it names and outlives every module's work; the canvas reads null once the
// page is going.
#include "base/async_scope.h"
#include "editing/core/selection_owner.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "kit/core/toast_kind.h"
#include "mindmap/editor/editor_document_state.h"
#include "mindmap/editor/map_document_editing.h"
#include "mindmap/page_modules/map_commands_module.h"

#include <QColor>
#include <QString>

namespace hz::mindmap {

class MindMapCanvas;

struct MapPageContext {
  // --- the document and its edits
  EditorDocumentState& state;
  MapDocumentEditing& editing;
  // --- the frame's selection
  editing::SelectionOwner& selection;
  // --- the view: null before it is made and once the page is going
  MindMapCanvas* const& canvas;
  // --- the frame: the session, the work under way, the toasts, the page's widget
  editing::EditorPageFrame& frame;
  // --- the page's commands, what a menu entry running now names, the menu open now
  MapCommandsModule& commandsModule;
  // The page's colour (the map's own theme colour goes over it where it has one).
  QColor pageTheme;

  MindMapDocument& document() const { return state.document(); }
  QWidget& page() const { return frame; }
  base::AsyncScope& scope() const { return frame.work(); }
  bool readOnly() const { return editing.isReadOnly(); }
  // A locked map waits for its password: none of it is shown or changed until then.
  bool awaitingPassword() const { return editing.isAwaitingPassword(); }
  // The page has left (or is leaving): answers that come back change nothing.
  bool left() const { return frame.hasLeft(); }
  // Files, exports and the view also serve a read-only page; edits do not.
  bool open() const { return canvas && !awaitingPassword(); }
  bool writable() const { return open() && !readOnly(); }
  void say(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal) const { frame.toast(text, kind); }
  // The map's theme colour, else the page's.
  QColor themeColor() const { return QColor::fromRgba(document().customThemeColor.value_or(pageTheme.rgba())); }

  // Runs one editing command with the selection: a change is one undo step.
  EditOutcome applyEdit(const EditCommand& command) const { return editing.apply(command); }
  // The page's scope of the command registry; null once the page is going.
  engine::CommandScope* commands() const { return commandsModule.scopeOrNull(); }
  // The topic a command acts on, and whether a topic is being typed (see MapCommandsModule).
  QString target() const { return commandsModule.target(); }
  bool typing() const { return commandsModule.typing(); }
  bool runOn(const QString& id, const QString& subject) const { return commandsModule.runOn(id, subject); }

  // One command into the page's scope.
  void add(QString id, QString label, std::function<bool()> enabled, std::function<void()> run,
           std::function<bool()> checked = {}, QList<QKeySequence> keys = {}) const {
    engine::Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.shortcuts = std::move(keys);
    c.enabled = std::move(enabled);
    c.checked = std::move(checked);
    c.run = std::move(run);
    if (engine::CommandScope* scope = commands()) scope->add(std::move(c));
  }
  // Tells the menus that what the commands answer may have changed.
  void commandsChanged() const { commandsModule.changed(); }
};

}  // namespace hz::mindmap
