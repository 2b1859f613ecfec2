#pragma once

// The page's commands: the frame's scope of the window's registry, what a menu entry running
// now names (its topic and its argument) and the menu open now. The menu bar's events, the
// page's keys and its context menus all run commands of this scope; every module adds its own.
#include "editing/ui/editor_module.h"
#include "engine/command_registry.h"
#include "kit/ui/context_menu.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace hz::editing { class EditorPageFrame; }

namespace hz::mindmap {

class MindMapCanvas;

class MapCommandsModule : public QObject, public editing::EditorModule {
 public:
  // `canvas`: the page's, made before the modules; it reads null once the page is going.
  MapCommandsModule(editing::EditorPageFrame& frame, MindMapCanvas* const& canvas);

  // The page's scope; null once the page is going (no menu or key runs a command then).
  engine::CommandScope* scopeOrNull() const { return scope_; }
  engine::CommandScope& scope() const { return *scope_; }
  void close() { scope_ = nullptr; }
  // The menu the page opened last while it is shown (the one slot every module writes).
  QPointer<kit::ContextMenu>& menuSlot() { return menu_; }
  kit::ContextMenu* openMenu() const;

  // The topic a command acts on: the context menu's topic while one of its entries runs,
  // else the topic being typed, else the current one.
  QString target() const;
  // A topic is being typed and no context menu names another one.
  bool typing() const;
  // The topic the menu entry running now names; empty when none does.
  const QString& subject() const { return subject_; }
  // What the entry running now names beside its topic; invalid when none.
  const QVariant& argument() const { return argument_; }
  // Runs a command, or asks whether it may run, for the topic a context menu was opened on;
  // what else the entry names (a tag, a point, a style) is the command's argument.
  bool runOn(const QString& id, const QString& subject, const QVariant& argument = {});
  bool enabledOn(const QString& id, const QString& subject, const QVariant& argument = {});
  // A menu entry that runs the command for the topic it names once the menu has closed: the
  // command's label unless one is given, its key, and whether it may run (`also` besides).
  kit::ContextMenuItem entry(const QString& id, const QString& subject, const QString& label = {}, bool also = true,
                             const QVariant& argument = {});
  // Runs the page's own command of an id as the window's menu bar does while the page is
  // shown (open_file, save_file, undo, insert_child_node, …); an id the page has no command
  // for does nothing.
  void handleMenuEvent(const QString& name);
  // Tells the menus that what the commands answer may have changed.
  void changed();
  // The page's commands are the ones the menus run and the keys find (the page takes the keys).
  void activate() {
    if (scope_) scope_->activate();
  }

  // The menus follow the page's selection and the topic being typed.
  void addCommands(engine::CommandScope& scope) override;

 private:
  // Asks the scope as a menu entry naming the subject and the argument would.
  template <class Ask>
  bool namedBy(const QString& subject, const QVariant& argument, const Ask& ask);

  editing::EditorPageFrame& frame_;
  MindMapCanvas* const& canvas_;
  engine::CommandScope* scope_;
  QString subject_;
  QVariant argument_;
  QPointer<kit::ContextMenu> menu_;
};

}  // namespace hz::mindmap
