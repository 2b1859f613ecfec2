#pragma once

// The map's editing commands: adding, deleting, cutting, copying and pasting topics, summaries,
// numbering, select all, dropping dragged topics, and the topic and canvas menus. Every change
// runs through applyEdit, so each command is one undo step. The module owns the node clipboard
// and the topic an add has just made.
#include "mindmap/edit/edit_clipboard.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor_page/map_page_context.h"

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
struct SnapTarget;
enum class PasteFormatMode;
enum class NumberingStyle;

class MapEditCommands : public QObject {
 public:
  // What the module asks of the page beyond the context.
  struct PageSide {
    // Records one undo step; with a set, only those topics' own fields may have changed.
    std::function<void(const QSet<QString>* changedTopics)> commit;
    std::function<void(const QString& nodeId)> startEditing;
    // One step of the text history of the topic being typed.
    std::function<void()> recordTextStep;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    // The topic a context menu's entry runs for; empty when no menu names one.
    std::function<QString()> menuSubject;
    // The system clipboard: its plain text (none when it holds none), and a text put there.
    std::function<std::optional<QString>()> clipboardText;
    std::function<void(const QString& text)> copyText;
    // The menus' parts: an entry of a page command for a topic, and the node menu's groups.
    std::function<kit::ContextMenuItem(const QString& id, const QString& subject, const QString& label, bool also,
                                       const QVariant& argument)>
        menuCommand;
    std::function<QList<kit::ContextMenuItem>(const QString& x)> pasteModeEntries;
    std::function<QList<kit::ContextMenuItem>(const std::vector<NumberingStyle>& styles,
                                              const std::function<QString(NumberingStyle)>& label)>
        numberingEntries;
    std::function<QList<kit::ContextMenuItem>(const QString& x)> modeEntries;
    std::function<kit::ContextMenuItem(const QString& x, QPoint global)> colorEntry;
    std::function<kit::ContextMenuItem(const QString& x, bool many, int n)> paragraphEntry;
    std::function<QList<kit::ContextMenuItem>(const QString& x, bool many, const QStringList& targets)> tagEntries;
    std::function<QList<kit::ContextMenuItem>(const QString& x, bool many, int n, int targets)> aiEntries;
  };

  // `themeColor`: the colour new sibling and floating topics take.
  MapEditCommands(const MapPageContext& page, QColor themeColor, PageSide side);

  // The adding, clipboard and deleting commands into the page's scope.
  void buildCommands();
  // The canvas's drop, add and menu hooks.
  void wireHooks(CanvasHooks& hooks);

  // Topics added to the selected (or given) topic, selected and opened for typing.
  void addChild(const QString& nodeId);
  void addSibling(const QString& nodeId);
  void addSiblingOfParent(const QString& nodeId);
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

  // Runs one editing command on the page's selection, inside one batch of it: a change is one
  // undo step, topics it removed leave the selection (and the typing), its toast is shown and
  // its copied text put on the clipboard. Nothing runs on a read-only page.
  EditOutcome applyEdit(const EditCommand& command);

 private:
  const MapPageContext& page_;
  QColor themeColor_;
  PageSide side_;
  NodeClipboard clipboard_;
  // The topic an add just made and opened for typing, and the topic selected before it.
  QString freshTopic_;
  QString freshTopicFrom_;
};

}  // namespace hz::mindmap
