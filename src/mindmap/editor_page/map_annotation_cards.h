#pragma once

// The study annotation cards on the map: adding, editing, removing and moving cards, the table
// editor over a table card, undo and redo inside a card's text and a table, the card menu and
// the cards' commands. Every document change is one step through the page's edit entry; a
// read-only page changes nothing. The module owns the card being edited and its table editor.
#include "base/task.h"
#include "mindmap/annotations/annotation_kinds.h"
#include "mindmap/annotations/annotation_resize.h"
#include "mindmap/editor_page/map_page_context.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QEvent;

namespace hz::kit { struct ContextMenuItem; }
namespace hz::richtext { class MarkdownColorTextEditingController; }

namespace hz::mindmap {

class AnnotationTextEditor;
class MapSubMapsModule;
class MindMapRibbon;
class QeltTableEditor;

class MapAnnotationCards : public QObject {
 public:
  // What the module asks of the page beyond the context.
  struct PageSide {
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> updateChrome;
    std::function<void()> refreshPropertyPanel;
    // Typing that changed the document beside its history (the draft is due).
    std::function<void()> recordTyping;
    // The ribbon, while it is shown.
    std::function<MindMapRibbon*()> ribbon;
    // The card being typed (not a table), and what follows its text's selection and format.
    std::function<AnnotationTextEditor*()> typedCard;
    std::function<void()> cardSelectionChanged;
    std::function<void()> hideCardTextToolbar;
    std::function<void(QPoint global)> showCardTextMenu;
    // Formats the selection of the card being typed; false when no card is typed.
    std::function<bool(const std::function<void(richtext::MarkdownColorTextEditingController&)>& format)> formatCard;
    // The topic a context menu's entry runs for; empty when no menu names one.
    std::function<QString()> menuSubject;
    // An entry of a page command for a topic.
    std::function<kit::ContextMenuItem(const QString& id, const QString& subject, const QString& label)> menuCommand;
  };

  MapAnnotationCards(const MapPageContext& page, MapSubMapsModule& subMaps, PageSide side);
  ~MapAnnotationCards() override;

  // The canvas's card signals, and the selection's.
  void wire();
  // The cards' commands into the page's scope, and the card typing's format keys in a scope of
  // their own below it.
  void buildCommands();

  // A card of the kind on the topic: its card of that kind, else a new one (one step), opened
  // for editing; a logic card asks for its sub-map instead.
  void addAnnotation(const QString& nodeId, QeltType type, bool asTable = false);
  // The topic's table opened for editing, else the size picker: a picked size adds a table of
  // that many rows and columns (one step), the AI choice asks the AI to write one.
  base::Task<> insertOrEditTable(QString nodeId);
  // Opens a card for editing (ending a topic's or another card's editing first).
  // A table opens on the given cell (row none: the header row), else on its first body cell.
  void startEditingAnnotation(const QString& nodeId, const QString& annotationId,
                              std::optional<int> focusRow = std::nullopt, std::optional<int> focusCol = std::nullopt);
  // A click on a table card at a scene point: the table opens on the cell there.
  void startEditingTableAt(const QString& nodeId, const QString& annotationId, QPointF scenePoint);
  // Ends the card's editing: a changed text is one step; a card left empty goes (no step of
  // its own) unless `keepEmpty`.
  void finishEditingAnnotation(bool keepEmpty = false);
  void removeAnnotation(const QString& nodeId, const QString& annotationId);
  // The table editor over the card being edited: placed on the card, or shown the stored
  // table again after an undo or redo.
  void placeTableEditor();
  void reloadTableEditor();
  // Puts the table being edited into the document, without a step, so that a save or a
  // draft holds what is typed in its cells.
  void syncEditingAnnotation();
  void clearAnnotations(const QString& nodeId);
  // One step for all of them; `toast` says what went.
  void clearAnnotations(const QStringList& nodeIds, const QString& toast);
  // A card moved to another topic by a drop; one step and a toast.
  void moveAnnotation(const QString& fromNodeId, const QString& toNodeId, const QString& annotationId);
  // A double click on a handle of the topic's card box: the sizes it sets follow the cards
  // again (one step, and the handle's toast).
  void resetAnnotationBoxSize(const QString& nodeId, boxresize::Handle handle);
  // Inside a card being typed: one step of its own text history; past its start the editing
  // ends (one step when the text changed) and one document step follows. False when no card
  // is being typed.
  bool undoInAnnotationText();
  bool redoInAnnotationText();
  // Inside a table being edited: what was typed since the last step, then the steps made
  // while it is edited; past them the editing ends and one document step follows. False
  // when no table is being edited (redo: nothing of the table's to redo).
  bool undoInTable();
  bool redoInTable();
  void showAnnotationMenu(QPoint global, const QString& nodeId, const QString& annotationId);
  QString editingAnnotationId() const;
  // The commands of the card being typed (its character formats and their keys).
  const engine::CommandScope* typingCommands() const { return cardCommands_.get(); }
  // The card the property panel formats for a topic: the card being typed, else the card last
  // clicked on that topic; empty when none.
  QString focusedAnnotationId(const QString& nodeId) const;
  // The table editor over the card being edited; null when no table is edited.
  QeltTableEditor* tableEditor() const;
  // The whole document was replaced: a card being typed belongs to the document that went; a
  // table being edited stays open when its topic still holds it.
  void documentReplaced();
  // The card typing's format keys, before the field and any window shortcut; true when taken.
  bool typingKey(QObject* watched, QEvent* event);

 private:
  // Ends the table's editor: with `write`, what it holds becomes a step.
  void dropTableEditor(bool write);
  // Ends a card's editing without writing what it shows.
  void dropEditing();

  const MapPageContext& page_;
  MapSubMapsModule& subMaps_;
  PageSide side_;
  // The text of the card being typed when its editing began.
  QString annotationStartText_;
  // The edited table as last committed (a step is measured against it).
  QString tableCommitted_;
  // The steps made while the table is edited and not undone, and those undone since.
  int tableSteps_ = 0;
  int tableRedoSteps_ = 0;
  // The card last clicked (and its topic), and the card a card menu's entries act on.
  QString focusedAnnotationId_;
  QString focusedAnnotationNodeId_;
  QString menuAnnotation_;
  QPointer<QWidget> tableEditor_;
  AnnotationPlainText plainAnnotationText_;
  // The format keys of the card being typed, in a scope of their own below the page's (a
  // sibling of an edited table's, which takes the same keys for its cells).
  std::unique_ptr<engine::CommandScope> cardCommands_;
};

}  // namespace hz::mindmap
