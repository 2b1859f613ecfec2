#pragma once

// The map's editing commands: adding, deleting, cutting, copying and pasting topics, summaries,
// numbering, select all, dropping dragged topics, and the topic and canvas menus. Every change
// runs through applyEdit, so each command is one undo step. The module owns the node clipboard
// and the topic an add has just made.
#include "mindmap/edit/edit_clipboard.h"
#include "mindmap/editor/editor_add_commands.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace hz::kit {
class ContextMenu;
struct ContextMenuItem;
}  // namespace hz::kit

namespace hz::mindmap {

struct CanvasHooks;
struct EditorPageServices;
class MapMenus;
struct SnapTarget;
enum class PasteFormatMode;
enum class NumberingStyle;

class MapEditCommands : public QObject, public editing::EditorModule {
 public:
  struct Context {
    const MapPageContext& page;
    // The system clipboard's text (pasted when no topics are copied).
    const EditorPageServices& services;
    // The entries of the topic menu's groups.
    MapMenus& menus;
  };
  // New sibling and floating topics take the page's colour.
  explicit MapEditCommands(Context context);

  // The adding, clipboard and deleting commands into the page's scope.
  void addCommands(engine::CommandScope& scope) override;
  // The canvas's drop, add and menu hooks.
  void wireHooks(CanvasHooks& hooks);

  // Topics added to the selected (or given) topic, selected and opened for typing.
  void addChild(const QString& nodeId);
  void addSibling(const QString& nodeId);
  void addSiblingOfParent(const QString& nodeId);
  // Opens a topic for typing (a bold topic as a text marked bold), selected and in view; a
  // caret position, else at the end.
  void startEditing(const QString& nodeId, std::optional<int> caret = std::nullopt);
  // A new parent above the topic, or above the selected branches when it is one of them.
  void addParent(const QString& nodeId);
  void addFloatingTopic(QPointF scene);
  // Runs an add on the page's selection inside one batch of it: the topic it made shown,
  // selected, one step, opened for typing; its listeners hear of it after the step.
  void placeNewTopic(const AddCommand& add);
  // Escape on the topic an add just made while it is still empty: the add is taken back (its
  // step undone). False when there is none to take back.
  bool dropFreshTopic();
  // Another undo step stands over that add: Escape no longer takes it back.
  void forgetFreshTopic();

  // The selected topics (the root excepted) removed with what lies inside them; one step.
  void deleteSelection();
  void deleteNodes(const QStringList& nodeIds);
  void deleteParentTheme(const QString& nodeId);
  void cutSelection();
  void copySelection();
  // The node clipboard (or the system clipboard's text) onto the current topic.
  void paste(PasteFormatMode mode);
  // The node clipboard as floating topics at a scene point.
  void pasteAt(QPointF scene);
  // The paste of Ctrl+V under a topic (the current one when none is named): the copied
  // topics, else the system clipboard's text.
  void pasteOnto(const QString& nodeId);
  void addSummary();
  void applyNumbering(NumberingStyle style);
  void selectAll();
  // Dragged topics dropped on a target: one undo step.
  void dropNodes(const QStringList& nodeIds, const SnapTarget& target);
  // The node and canvas menus at a global position.
  void showNodeMenu(QPoint global, const QString& nodeId);
  void showCanvasMenu(QPoint global, QPointF scene);
  NodeClipboard& nodeClipboard() { return clipboard_; }

  // Runs one editing command on the page's selection (MapDocumentEditing::apply).
  EditOutcome applyEdit(const EditCommand& command);

 private:
  const MapPageContext& page_;
  const EditorPageServices& services_;
  MapMenus& menus_;
  QColor themeColor_;
  NodeClipboard clipboard_;
};

}  // namespace hz::mindmap
