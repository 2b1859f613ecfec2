#pragma once

// What the map page's command modules work against: the document with its history, the one
// selection, the canvas's view, the page's session state and its commands. The page owns it
// and outlives every module; the references follow the page's own fields, so a module sees
// the canvas go and the page turn read-only as the page does.
#include "base/async_scope.h"
#include "editing/core/selection_owner.h"
#include "engine/command_registry.h"
#include "kit/core/toast_kind.h"
#include "kit/ui/context_menu.h"
#include "mindmap/edit/edit_common.h"
#include "mindmap/editor/editor_document_state.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace hz::kit { class ContextMenu; }

namespace hz::mindmap {

class MindMapCanvas;

struct MapPageContext {
  // --- document state
  EditorDocumentState& state;
  // --- selection
  editing::SelectionOwner& selection;
  // --- canvas view: null before it is made and once the page is going
  MindMapCanvas* const& canvas;
  // --- session
  const bool& readOnly;
  // A locked map waits for its password: none of it is shown or changed until then.
  const bool& awaitingPassword;
  // The page has left (or is leaving): answers that come back change nothing.
  const bool& left;
  // The page, the parent of what a module shows.
  QWidget& page;
  // The page's work under way; it ends first when the page goes.
  base::AsyncScope& scope;
  // The page's scope of the command registry; null once the page is going.
  const std::unique_ptr<engine::CommandScope>& commands;
  // The menu the page opened last, while it is shown.
  QPointer<kit::ContextMenu>& menu;

  // The page's toast.
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Runs a command for the topic a menu or a panel names.
  std::function<bool(const QString& id, const QString& subject)> runOn;
  // Ends the typing of a topic.
  std::function<void()> finishEditing;
  // The map's theme colour, else the page's.
  std::function<QColor()> themeColor;
  // Runs one editing command with the page's selection: a change is one undo step.
  std::function<EditOutcome(const EditCommand& command)> applyEdit;
  // Records one undo step of the document as it now stands.
  std::function<void()> commit;
  // Writes the text being typed into its topic.
  std::function<void()> storeTyping;
  // The document changed beside its history (the lock, the sub-map table): no undo step, but
  // the map is changed, its history step recorded and its draft due.
  std::function<void()> changedOutsideHistory;
  // What the store was last given; empty when nothing was saved.
  std::function<QString()> savedText;
  // The topic a command acts on: a context menu's topic while one of its entries runs, else
  // the topic being typed, else the current one.
  std::function<QString()> target;
  // A topic is being typed and no context menu names another one.
  std::function<bool()> typing;
  // Whether a command may run for the topic a menu names.
  std::function<bool(const QString& id, const QString& subject)> enabledOn;
  // A menu entry that runs the page's command for the topic it names, with what else it names
  // (a colour, a style) as the command's argument: the command's label unless one is given,
  // its key, and whether it may run.
  std::function<kit::ContextMenuItem(const QString& id, const QString& subject, const QString& label,
                                     const QVariant& argument)>
      menuEntry;
  // What the menu entry running now names beside its topic; invalid when none.
  std::function<QVariant()> argument;

  MindMapDocument& document() const { return state.document(); }
  // Files, exports and the view also serve a read-only page; edits do not.
  bool open() const { return canvas && !awaitingPassword; }
  bool writable() const { return open() && !readOnly; }
  void say(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal) const { toast(text, kind); }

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
    commands->add(std::move(c));
  }
  // Tells the menus that what the commands answer may have changed.
  void commandsChanged() const {
    if (commands && commands->isActive()) commands->notifyChanged();
  }
};

}  // namespace hz::mindmap
