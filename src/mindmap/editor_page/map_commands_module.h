#pragma once

// The page's commands: its scope of the window's registry, what a menu entry running now names
// (its topic and its argument), the menu open now, and the building of every module's
// commands in one order. The menu bar's events, the page's keys and its context menus all run
// commands of this scope.
#include "engine/command_registry.h"
#include "kit/ui/context_menu.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace hz::editing { class SelectionOwner; }

namespace hz::mindmap {

class MindMapCanvas;
class MindMapEditorToolbar;
class MapFileCommands;
class MapEditCommands;
class MapAnnotationCards;
class MapStudyCommands;
class MapLearningCommands;
class MapStyleCommands;
class MapRibbonPart;
class MapKeysModule;
class MapOutlineModule;
class MapFloatingToolbars;
class MapCompactPart;
class MapFramePart;
class MapSubMapsModule;
class MapPanelsModule;
class MapSessionSide;
struct MapPageContext;

class MapCommandsModule {
 public:
  // `registry`: the window's; the page has none of its own.
  MapCommandsModule(engine::CommandRegistry& registry, editing::SelectionOwner& selection, MindMapCanvas* const& canvas,
                    QWidget& page, const bool& left);
  ~MapCommandsModule();

  // What of the page its own commands run beside the modules.
  struct PageSide {
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void(bool continuous)> toggleFormatPainter;
    std::function<bool()> painterArmed;
    // A card is being typed (the painter takes its style from it).
    std::function<bool()> typingCard;
    std::function<void()> togglePropertyPane;
    std::function<bool()> propertyPaneShown;
    std::function<void(const QString& nodeId)> editTags;
  };
  // The modules whose commands the page's scope holds, built in this order.
  struct Modules {
    MapFileCommands& files;
    MapEditCommands& edits;
    MapAnnotationCards& cards;
    MapStudyCommands& study;
    MapLearningCommands& learning;
    MapStyleCommands& style;
    MapRibbonPart& ribbon;
    MapKeysModule& keys;
    MapOutlineModule& outline;
    // The menus' own commands (the menus reach this module for their entries).
    std::function<void()> menuCommands;
    MapFloatingToolbars& toolbars;
    MapCompactPart& compact;
    MapFramePart& frame;
    MapSubMapsModule& subMaps;
    MapPanelsModule& panels;
    MapSessionSide& session;
    MindMapEditorToolbar* styleBar = nullptr;
  };
  // Makes the page's scope and registers every command into it, then binds the keys.
  void build(const MapPageContext& page, PageSide side, const Modules& modules);
  // No menu or key runs a command of a page on its way out.
  void close() { scope_.reset(); }

  // The page's scope; null before it is built and once the page is going.
  const std::unique_ptr<engine::CommandScope>& scopePointer() const { return scope_; }
  engine::CommandScope& scope() const { return *scope_; }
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
  // The page's commands are the ones the menus run and the keys find (the page is shown or
  // takes the keys), or no longer; nothing once the page is going.
  void activate() {
    if (scope_) scope_->activate();
  }
  void deactivate() {
    if (scope_) scope_->deactivate();
  }

 private:
  void buildViewCommands(const MapPageContext& page, const PageSide& side, const Modules& m);
  void buildTopicCommands(const MapPageContext& page, const PageSide& side, const Modules& m);
  // Asks the scope as a menu entry naming the subject and the argument would.
  bool namedBy(const QString& subject, const QVariant& argument, const std::function<bool()>& ask);

  engine::CommandRegistry& registry_;
  editing::SelectionOwner& selection_;
  MindMapCanvas* const& canvas_;
  QWidget& page_;
  const bool& left_;
  std::unique_ptr<engine::CommandScope> scope_;
  QString subject_;
  QVariant argument_;
  QPointer<kit::ContextMenu> menu_;
};

}  // namespace hz::mindmap
