#pragma once

// The study annotation cards on the map: adding, editing, removing and moving cards, the table
// editor over a table card, undo and redo inside a card's text and a table, the card menu and
// the cards' commands. Every document change is one step through the page's edit entry; a
// read-only page changes nothing. The module owns the card being edited and its table editor.
#include "base/task.h"
#include "mindmap/annotations/annotation_kinds.h"
#include "mindmap/annotations/annotation_resize.h"
#include "editing/ui/editor_module.h"
#include "mindmap/page_modules/map_page_context.h"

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

class MapAnnotationCards : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  struct Context {
    const MapPageContext& page;
    // A logic card opens its sub-map; the note store's copies of removed ones go.
    MapSubMapsModule& subMaps;
  };
  explicit MapAnnotationCards(Context context);
  ~MapAnnotationCards() override;

  // The cards' commands into the page's scope, and the card typing's format keys in a scope of
  // their own below it.
  void addCommands(engine::CommandScope& scope) override;

  // --- the card being typed (not a table): null when none
  AnnotationTextEditor* typedCard() const;
  using Format = std::function<void(richtext::MarkdownColorTextEditingController&)>;
  // Formats the selection of the card being typed (its whole text when nothing is selected,
  // the caret kept) and keeps the result in the card; false when no card is typed.
  bool applyCardTextFormat(const Format& format);
  // The field shows the formatted text and the card takes its markup.
  void takeCardFormat();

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

 Q_SIGNALS:
  // The card the property panel formats may be another one now.
  void focusChanged();
  // A table's editing started; a card's editing ended (the ribbon's table tab follows).
  void tableEditingStarted();
  void editingEnded();
  // A card's editing is about to end (its text toolbar goes).
  void editingFinishing();
  // The field of a card being typed opened (its keys are the page's first), its selection
  // changed, and a format was applied to it.
  void typedCardOpened(AnnotationTextEditor* field);
  void textSelectionChanged();
  void cardFormatted();

 private:
  // The canvas's card signals, and the selection's.
  void wire();
  // Ends the table's editor: with `write`, what it holds becomes a step.
  void dropTableEditor(bool write);
  // Ends a card's editing without writing what it shows.
  void dropEditing();

  const MapPageContext& page_;
  MapSubMapsModule& subMaps_;
  // A format of the card being typed is applied: its selection's moves are the format's.
  bool formattingCard_ = false;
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
