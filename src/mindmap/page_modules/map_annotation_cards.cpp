// The study annotation cards on the map: adding, editing, removing and moving cards, the card
// menu and their commands. Every document change is one step through the page's edit entry
// (applyEdit or commit); a read-only page changes nothing.
#include "mindmap/page_modules/map_annotation_cards.h"

#include "base/log.h"
#include "engine/command_registry.h"
#include "kit/ui/context_menu.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_sub_maps_module.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables/table_measure.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "seams/core/not_available.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <utility>

namespace hz::mindmap {

namespace {
const QString kCardsTag = QStringLiteral("MindMapAnnotations");
}  // namespace

// wire() connects to the canvas and the selection at once, so the page context must already hold
// both when this module is built. The context is kept by reference and has to outlive the module.
// Commands are registered separately, through addCommands.
MapAnnotationCards::MapAnnotationCards(Context context) : page_(context.page), subMaps_(context.subMaps) { wire(); }

MapAnnotationCards::~MapAnnotationCards() = default;

// tableEditor_ is a QPointer, so this gives null both when no table is open and when the editor
// widget has been destroyed.
QeltTableEditor* MapAnnotationCards::tableEditor() const { return qobject_cast<QeltTableEditor*>(tableEditor_.data()); }

// Callers have already made sure the canvas exists. The text that endAnnotationEditing returns is
// thrown away, so no step is made here. finishEditingAnnotation is the counterpart that stores it.
void MapAnnotationCards::dropEditing() {
  // The table's editor goes without writing: what it holds is about to go.
  dropTableEditor(false);
  page_.canvas->endAnnotationEditing();
  Q_EMIT editingEnded();
  annotationStartText_.clear();
}

// Only a table editor can outlive the replacement, and only when the card with the same id still
// sits on the same topic. If the new document holds that card on another topic, the editing is
// dropped just as if the card were gone.
void MapAnnotationCards::documentReplaced() {
  const QString id = page_.canvas ? page_.canvas->editingAnnotationId() : QString();
  if (id.isEmpty()) return;
  const RavelNode* holder = findAnnotationHolder(page_.document(), id);
  const bool keepTable = page_.canvas->isEditingAnnotationTable() && tableEditor_ && holder &&
                         holder->id == page_.canvas->editingAnnotationNodeId();
  // What the editor shows is of the document that went.
  if (!keepTable) dropEditing();
}

void MapAnnotationCards::wire() {
  connect(page_.canvas, &MindMapCanvas::ravelChipActivated, &subMaps_, &MapSubMapsModule::open);
  // The table editor follows its card through pans and zooms.
  connect(page_.canvas, &MindMapCanvas::transformChanged, this, &MapAnnotationCards::placeTableEditor);
  // A lambda is needed here because the method takes two more optional arguments, which a direct
  // connection to the member could not fill with their defaults.
  connect(page_.canvas, &MindMapCanvas::annotationActivated, this,
          [this](const QString& nodeId, const QString& id) { startEditingAnnotation(nodeId, id); });
  connect(page_.canvas, &MindMapCanvas::annotationTableTapped, this, &MapAnnotationCards::startEditingTableAt);
  connect(page_.canvas, &MindMapCanvas::annotationFocused, this, [this](const QString& nodeId, const QString& id) {
    // The other card's editing ends before the new focus is recorded, so focusChanged reports the
    // new card only after the old one has been stored or removed.
    if (!editingAnnotationId().isEmpty() && editingAnnotationId() != id) finishEditingAnnotation();
    focusedAnnotationId_ = id;
    focusedAnnotationNodeId_ = nodeId;
    Q_EMIT focusChanged();
  });
  connect(page_.canvas, &MindMapCanvas::annotationMenuRequested, this, &MapAnnotationCards::showAnnotationMenu);
  // The default keepEmpty applies on this path, so a card whose text was wiped out is removed when
  // the canvas asks for the end.
  connect(page_.canvas, &MindMapCanvas::annotationEditingEndRequested, this, [this] { finishEditingAnnotation(); });
  connect(page_.canvas, &MindMapCanvas::annotationUndoRequested, &page_.editing, &MapDocumentEditing::undo);
  connect(page_.canvas, &MindMapCanvas::annotationRedoRequested, &page_.editing, &MapDocumentEditing::redo);
  connect(page_.canvas, &MindMapCanvas::annotationTextEdited, this, [this] {
    page_.editing.recordTyping();
    page_.editing.updateChrome();
  });
  connect(page_.canvas, &MindMapCanvas::annotationDropped, this, &MapAnnotationCards::moveAnnotation);
  connect(page_.canvas, &MindMapCanvas::annotationBoxResetRequested, this, &MapAnnotationCards::resetAnnotationBoxSize);
  // A card clicked once is the property panel's until another topic is selected.
  connect(&page_.selection, &editing::SelectionOwner::selectionChanged, this, [this] {
    // The clicked card is remembered only while its own topic is the primary selection. With a
    // card of topic A focused, selecting topic B clears both ids, and coming back to A does not
    // restore them.
    if (page_.selection.primaryId() != focusedAnnotationNodeId_) {
      focusedAnnotationId_.clear();
      focusedAnnotationNodeId_.clear();
    }
    // Selecting another topic ends the editing of a card of another topic.
    const QString editingNode = page_.canvas ? page_.canvas->editingAnnotationNodeId() : QString();
    // An empty primary id means nothing is selected, and that leaves the card open. Only a
    // different, non-empty topic ends the editing.
    if (!editingNode.isEmpty() && !page_.selection.primaryId().isEmpty() && page_.selection.primaryId() != editingNode)
      finishEditingAnnotation();
  });
}

// Null covers three cases: no canvas, no card open, or a table open. The format commands, undo
// routing and field wiring rely on this to tell a text card from a table card.
AnnotationTextEditor* MapAnnotationCards::typedCard() const {
  if (!page_.canvas || page_.canvas->editingAnnotationId().isEmpty() || page_.canvas->isEditingAnnotationTable()) return nullptr;
  return page_.canvas->annotationEditor();
}

// Each format is one step of the card's own history (the document's step comes when the
// editing ends).
bool MapAnnotationCards::applyCardTextFormat(const Format& format) {
  // A read-only page is treated like having no typed card, so the caller gets false and nothing is
  // touched.
  AnnotationTextEditor* field = page_.readOnly() ? nullptr : typedCard();
  if (!field) return false;
  richtext::MarkdownColorTextEditingController& c = field->controller();
  const int length = static_cast<int>(c.text().size());
  // An empty card counts as handled although there is nothing to format, so the caller does not
  // look for another target.
  if (length == 0) return true;
  const richtext::TextSelection before = c.selection();
  // Without a usable selection the whole text is formatted and the caret put back. For a text of 7
  // characters with the caret at 3, the range 0 to 7 is selected, formatted, and then collapsed to
  // 3. An invalid selection has no caret to restore, so the caret goes to the end.
  const bool whole = !before.isUsable();
  {
    // The whole-text range is the operation's, not a selection the toolbar stands over.
    const QScopedValueRollback<bool> quiet(formattingCard_, true);
    if (whole) c.setSelection({0, length});
    format(c);
    if (whole) {
      const int caret = before.isValid() ? std::clamp(before.extentOffset, 0, length) : length;
      c.setSelection(richtext::TextSelection::collapsed(caret));
    }
  }
  takeCardFormat();
  // Focus goes back to the field so that the next keys reach the card, whichever control started
  // the format.
  field->setFocus(Qt::OtherFocusReason);
  return true;
}

// Code that changed the controller itself can call this alone to finish the job. cardFormatted is
// emitted even when no text card is open.
void MapAnnotationCards::takeCardFormat() {
  // The field shows the controller again and the card takes its markup (a step of the
  // card's own history; the document's step comes when the editing ends).
  if (AnnotationTextEditor* field = typedCard()) field->takeFormatted();
  Q_EMIT cardFormatted();
}

QString MapAnnotationCards::editingAnnotationId() const {
  return page_.canvas ? page_.canvas->editingAnnotationId() : QString();
}

QString MapAnnotationCards::focusedAnnotationId(const QString& nodeId) const {
  if (!page_.canvas || nodeId.isEmpty()) return {};
  // A text card being typed on this topic wins over the card last clicked. A table being edited
  // does not count here and falls through to the clicked card.
  if (!page_.canvas->editingAnnotationId().isEmpty() && !page_.canvas->isEditingAnnotationTable() &&
      page_.canvas->editingAnnotationNodeId() == nodeId)
    return page_.canvas->editingAnnotationId();
  if (focusedAnnotationNodeId_ != nodeId) return {};
  const RavelNode* node = page_.document().findNode(nodeId);
  if (!node) return {};
  // The remembered id may belong to a card that has since been removed or moved away, so it is
  // returned only if the topic still holds it.
  for (const QeltAnnotation& a : node->qeltAnnotations)
    if (a.id == focusedAnnotationId_) return a.id;
  return {};
}

void MapAnnotationCards::addAnnotation(const QString& nodeId, QeltType type, bool asTable) {
  if (page_.readOnly() || !page_.canvas || !page_.document().findNode(nodeId)) return;
  // keepEmpty matters because the card being closed may be the very one the add is about to
  // return. Removing it for being empty would lose it first. A logic card opens a sub-map instead
  // of an editor, so it leaves the current editing alone.
  if (type != QeltType::ravel && !editingAnnotationId().isEmpty()) finishEditingAnnotation(true);
  QString added;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    RavelNode* node = doc.findNode(nodeId);
    if (!node) return EditOutcome::none();
    const AnnotationAdd add = mindmap::addAnnotation(*node, type, asTable);
    // The id is taken even when nothing changed. A card that was already there is then opened
    // without a new step, while an empty id means there is nothing to open.
    added = add.annotationId;
    return add.changed ? EditOutcome::changedWith() : EditOutcome::none();
  });
  if (added.isEmpty()) return;
  if (type == QeltType::ravel) {
    // Emitting the canvas's own signal sends a new logic card down the same route as a click on
    // its chip, which wire() connects to the sub-maps module.
    Q_EMIT page_.canvas->ravelChipActivated(added);
    return;
  }
  startEditingAnnotation(nodeId, added);
}

// The topic id is taken by value because the coroutine goes on using it after the dialog closes,
// when a reference to the caller's string might dangle.
base::Task<> MapAnnotationCards::insertOrEditTable(QString nodeId) {
  if (page_.readOnly() || !page_.canvas) co_return;
  const RavelNode* node = page_.document().findNode(nodeId);
  if (!node) {
    page_.say(QStringLiteral("请先选中一个主题节点"));
    co_return;
  }
  // The first table card of the topic is opened and the picker is skipped, so this command does
  // not put a second table on a topic that already has one.
  for (const QeltAnnotation& a : node->qeltAnnotations) {
    if (!isTableCard(a)) continue;
    startEditingAnnotation(nodeId, a.id);
    co_return;
  }
  QPointer<MapAnnotationCards> self(this);
  // This callback can run while the picker is still open, so it checks the module and the page for
  // itself. When the AI command does not run, the user is told that the feature is not available
  // yet.
  auto ai = [self, nodeId] {
    if (!self || self->page_.left()) return;
    if (!self->page_.runOn(QStringLiteral("qelt_ai_generate_tesk"), nodeId))
      self->page_.say(seams::notAvailableYet(QStringLiteral("AI 生成表格")));
  };
  base::Task<std::optional<richtext::TableGridResult>> picking = richtext::showTableGridPickerDialog(&page_.page(), ai);
  const std::optional<richtext::TableGridResult> picked = co_await std::move(picking);
  // The page may have been left, destroyed or made read-only while the dialog was open, so
  // everything is checked again. An empty result means no size was picked, and an AI request has
  // its own callback.
  if (!self || self->page_.left() || self->page_.readOnly() || !picked || picked->aiRequested) co_return;
  // A grid needs at least one row and one column. A result of 0 by 3 adds nothing.
  if (picked->rowCount < 1 || picked->columnCount < 1) co_return;
  if (!editingAnnotationId().isEmpty()) finishEditingAnnotation(true);
  const QString json = gridTableJson(picked->rowCount, picked->columnCount);
  QString added;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    // The topic is looked up again by id, because the pointer found before the dialog may no
    // longer be valid.
    RavelNode* n = doc.findNode(nodeId);
    if (!n) return EditOutcome::none();
    QeltAnnotation a = QeltAnnotation::create(QeltType::tesk);
    a.tableData = json;
    // The id has to be copied before the card is moved into the list on the next line.
    added = a.id;
    n->qeltAnnotations.push_back(std::move(a));
    return EditOutcome::changedWith();
  });
  if (!added.isEmpty()) startEditingAnnotation(nodeId, added);
}

void MapAnnotationCards::startEditingTableAt(const QString& nodeId, const QString& annotationId, QPointF scenePoint) {
  if (page_.readOnly() || !page_.canvas) return;
  RavelNode* node = page_.document().findNode(nodeId);
  const QeltAnnotation* a = node ? findAnnotation(*node, annotationId) : nullptr;
  // No rectangle means either that the card is gone or that the canvas has no place for it. In
  // both cases the click is ignored.
  const auto rect = a ? page_.canvas->annotationSceneRect(nodeId, annotationId) : std::nullopt;
  if (!rect) return;
  std::optional<std::pair<int, int>> cell;
  if (const std::optional<AnnotationTable> table = AnnotationTable::parse(*a)) {
    const TableGeometry& g = tableGeometry(*table, tableFontFor(*a, *node));
    // cellAt expects a point measured from the table's own top-left corner. With the table area
    // starting at (100, 50), a click at scene point (130, 70) is looked up at (30, 20).
    cell = g.cellAt(scenePoint - tableCardArea(*rect).topLeft());
    if (cell && cell->first >= 0) {
      // A merged cell is edited in its top-left cell.
      const int owner = g.ownerOf(cell->first, cell->second);
      // If a merge starts at row 1, column 2 and the click lands on row 2, column 3 inside it, the
      // cell becomes (1, 2). The header row has a negative row number and skips this lookup.
      if (owner >= 0) cell = std::pair{g.merges[static_cast<size_t>(owner)].startRow, g.merges[static_cast<size_t>(owner)].startCol};
    }
  }
  // A table that cannot be parsed, or a click outside its cells, still opens the card, with the
  // editor choosing the cell.
  if (!cell) {
    startEditingAnnotation(nodeId, annotationId);
    return;
  }
  // The geometry marks the header with a negative row, while the editor expects no row for it. A
  // hit of (-1, 2) is therefore passed on as no row and column 2.
  startEditingAnnotation(nodeId, annotationId, cell->first < 0 ? std::nullopt : std::optional(cell->first), cell->second);
}

void MapAnnotationCards::startEditingAnnotation(const QString& nodeId, const QString& annotationId,
                                                std::optional<int> focusRow, std::optional<int> focusCol) {
  // A card that is already open is left as it is, so a new focus cell given for it has no effect.
  if (page_.readOnly() || !page_.canvas || annotationId == editingAnnotationId()) return;
  RavelNode* node = page_.document().findNode(nodeId);
  QeltAnnotation* a = node ? findAnnotation(*node, annotationId) : nullptr;
  if (!a || a->type == QeltType::ravel) return;
  // Only one editing runs at a time. The topic's own text is finished first, then any other card,
  // and both can change the document the pointers above refer to.
  if (!page_.selection.editingId().isEmpty()) page_.editing.finishEditing();
  if (!editingAnnotationId().isEmpty()) finishEditingAnnotation();
  // Ending another card may have removed it and moved this one: look it up again.
  node = page_.document().findNode(nodeId);
  a = node ? findAnnotation(*node, annotationId) : nullptr;
  if (!a) return;
  const bool table = isTableCard(*a);
  if (table) {
    QPointer<MapAnnotationCards> self(this);
    const QString id = annotationId;
    // The editor is a child of the canvas, so its position is in canvas coordinates and
    // placeTableEditor has to map the card's place through the view.
    auto* editor =
        new QeltTableEditor(*a, tableFontFor(*a, *node), page_.canvas->theme().dark, page_.canvas, focusRow, focusCol);
    // The table as it stands now is the baseline for the first commit, and the step counters start
    // from zero because they cover this editing session only.
    tableCommitted_ = a->tableData.value_or(QString());
    tableSteps_ = 0;
    tableRedoSteps_ = 0;
    connect(editor, &QeltTableEditor::committed, this, [self, id](const QString& json) {
      if (!self) return;
      // Saves may have put the typing into the document already: the step is measured
      // against the table as last committed.
      const QString before = std::exchange(self->tableCommitted_, json);
      bool stepped = false;
      self->page_.applyEdit([id, json, before, &stepped](MindMapDocument& doc, editing::SelectionOwner&) {
        RavelNode* holder = findAnnotationHolder(doc, id);
        QeltAnnotation* x = holder ? findAnnotation(*holder, id) : nullptr;
        // Suppose A was last committed and a save has already written B into the card. Committing
        // B finds the card equal to B, but the baseline was A, so it still counts as a step.
        // Committing B again finds both equal and makes none.
        if (!x || (x->tableData == json && before == json)) return EditOutcome::none();
        x->tableData = json;
        stepped = true;
        return EditOutcome::changedWith();
      });
      // A new step leaves nothing of the table's to redo, so the redo count goes back to zero.
      // Only steps that really changed the document are counted.
      if (stepped) {
        ++self->tableSteps_;
        self->tableRedoSteps_ = 0;
      }
      // The card may have moved with the new table's size.
      self->placeTableEditor();
    });
    connect(editor, &QeltTableEditor::finished, this, [this] { finishEditingAnnotation(); });
    connect(editor, &QeltTableEditor::removeTableRequested, this, [this, nodeId, id] {
      // The removal waits for the next turn of the event loop, since it takes down the editor
      // whose signal is being handled here. With this module as the timer's context, nothing runs
      // if the module is gone by then.
      QTimer::singleShot(0, this, [this, nodeId, id] {
        // What was typed is kept as a step first, so that undo brings the table back whole.
        if (editingAnnotationId() == id) dropTableEditor(true);
        // The canvas still counts the card as edited at this point, so removeAnnotation goes
        // through dropEditing and ends that state too.
        removeAnnotation(nodeId, id);
      });
    });
    connect(editor, &QeltTableEditor::noticeShown, this, [](const QString& text) { base::logLine(kCardsTag, text); });
    connect(editor, &QeltTableEditor::undoRequested, &page_.editing, &MapDocumentEditing::undo);
    connect(editor, &QeltTableEditor::redoRequested, &page_.editing, &MapDocumentEditing::redo);
    if (page_.commands()) editor->attachCommands(page_.commands()->registry(), page_.commands()->id());
    tableEditor_ = editor;
  }
  // Selecting comes before beginAnnotationEditing. The selection handler in wire() then sees no
  // card being edited and has no reason to end the session that is just starting.
  page_.canvas->selectSingleNode(nodeId);
  // finishEditingAnnotation compares against this text to decide whether the editing deserves a
  // step.
  annotationStartText_ = a->content;
  page_.canvas->beginAnnotationEditing(nodeId, annotationId, table);
  if (table) Q_EMIT tableEditingStarted();
  if (AnnotationTextEditor* field = typedCard()) {
    // Once per field: the same field may serve card after card.
    if (!field->property("hzCardWired").toBool()) {
      field->setProperty("hzCardWired", true);
      connect(&field->controller(), &richtext::MarkdownColorTextEditingController::changed, this,
              [this] {
                if (!formattingCard_) Q_EMIT textSelectionChanged();
              });
    }
    Q_EMIT typedCardOpened(field);
  }
  if (table) {
    placeTableEditor();
    // Shown now: the focused cell takes the keys.
    if (auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data())) {
      if (const auto key = editor->state().focusedKey()) {
        if (QTextEdit* field = editor->cellField(*key)) {
          field->setFocus(Qt::OtherFocusReason);
          field->moveCursor(QTextCursor::End);
        }
      }
    }
  }
  page_.editing.updateChrome();
  Q_EMIT focusChanged();
}

// Ends whichever card is open. A table makes its step through the editor's last commit, while a
// text card is compared and committed here. The id and the table flag are read first because they
// describe a session that endAnnotationEditing closes.
void MapAnnotationCards::finishEditingAnnotation(bool keepEmpty) {
  if (!page_.canvas) return;
  const QString id = page_.canvas->editingAnnotationId();
  if (id.isEmpty()) return;
  const bool table = page_.canvas->isEditingAnnotationTable();
  Q_EMIT editingFinishing();
  // What was typed in the cell last becomes its step before the editor goes.
  dropTableEditor(true);
  const QString text = page_.canvas->endAnnotationEditing();
  Q_EMIT editingEnded();
  bool changed = false;
  if (!table) {
    // The field writes into the card while typing, so storing the text may find no difference.
    // With "ab" at the start and "abc" now, this comparison still reports the change.
    changed = text != annotationStartText_;
    if (storeAnnotationText(page_.document(), id, text)) changed = true;
  }
  annotationStartText_.clear();
  // The removal of an emptied card makes no step of its own.
  const bool removed = !keepEmpty && removeEmptyAnnotation(page_.document(), id, plainAnnotationText_);
  if (changed || removed) page_.canvas->documentChanged();
  // When the text changed and the card was also removed, the one commit covers both. A removal
  // alone is only recorded as typing. For a table, changed stays false because its step has
  // already been made.
  if (changed) page_.editing.commit();
  else if (removed) page_.editing.recordTyping();
  page_.editing.updateChrome();
}

void MapAnnotationCards::dropTableEditor(bool write) {
  QPointer<QeltTableEditor> editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  // The member is cleared before finish() runs. A commit made during finish() still reaches the
  // document, but the placeTableEditor call that follows it finds no editor and does not show the
  // closing one again.
  tableEditor_.clear();
  tableSteps_ = 0;
  tableRedoSteps_ = 0;
  if (!editor) return;
  // finish() could otherwise signal finished and lead straight back into finishEditingAnnotation
  // while it is still running. The committed connection stays, since it carries the last step.
  disconnect(editor, &QeltTableEditor::finished, this, nullptr);
  if (write) editor->finish();
  // The pointer is checked again because handlers run during finish() may have destroyed the
  // editor. deleteLater lets a signal of the editor that is still on the stack return first.
  if (editor) {
    editor->hide();
    editor->deleteLater();
  }
}

bool MapAnnotationCards::undoInTable() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!page_.canvas || !editor || !page_.canvas->isEditingAnnotationTable()) return false;
  // Uncommitted typing is taken back first, without a document step. The card is then synced so
  // that the document matches what the cells show.
  if (editor->revertTyping()) {
    syncEditingAnnotation();
    page_.editing.updateChrome();
    return true;
  }
  // The counter separates the table's own steps from older ones. After two commits, the first undo
  // leaves 1 to undo and 1 to redo, the second leaves 0 and 2, and the third ends the editing and
  // steps the document back.
  if (tableSteps_ > 0 && page_.state.canUndo()) {
    --tableSteps_;
    ++tableRedoSteps_;
    page_.state.undo();
    reloadTableEditor();
    return true;
  }
  // Past the table's own steps: the editing ends and the document steps back.
  finishEditingAnnotation();
  if (page_.state.canUndo()) page_.state.undo();
  return true;
}

bool MapAnnotationCards::redoInTable() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!page_.canvas || !editor || !page_.canvas->isEditingAnnotationTable()) return false;
  if (editor->redoTyping()) {
    syncEditingAnnotation();
    page_.editing.updateChrome();
    return true;
  }
  // New typing stands over what was undone.
  if (editor->hasPendingTyping()) return true;
  // This mirrors the undo side: one step moves from the redo count to the undo count. With nothing
  // left to redo the result is false and the table stays open, unlike an undo past the first step.
  if (tableRedoSteps_ > 0 && page_.state.canRedo()) {
    --tableRedoSteps_;
    ++tableSteps_;
    page_.state.redo();
    reloadTableEditor();
    return true;
  }
  return false;
}

void MapAnnotationCards::syncEditingAnnotation() {
  // A text card's field writes into its card at every edit; a table's cells live in their
  // editor until it commits.
  if (!page_.canvas || page_.readOnly() || !page_.canvas->isEditingAnnotationTable()) return;
  const QString id = page_.canvas->editingAnnotationId();
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  RavelNode* holder = editor ? findAnnotationHolder(page_.document(), id) : nullptr;
  // tableCommitted_ is deliberately not updated here, so the next commit still sees the difference
  // and turns the typing into a step.
  if (QeltAnnotation* x = holder ? findAnnotation(*holder, id) : nullptr) x->tableData = editor->currentJson();
}

void MapAnnotationCards::placeTableEditor() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!editor || !page_.canvas) return;
  const auto rect = page_.canvas->annotationSceneRect(page_.canvas->editingAnnotationNodeId(), page_.canvas->editingAnnotationId());
  // A card without a rectangle only hides the editor. It stays alive with what was typed and comes
  // back once the canvas can place the card again.
  if (!rect) {
    editor->hide();
    return;
  }
  // Over the drawn table at the canvas's zoom.
  const scene::ViewTransform& view = page_.canvas->viewTransform();
  editor->placeOver(view.map(tableCardArea(*rect).topLeft()), view.s);
  editor->show();
  editor->raise();
}

void MapAnnotationCards::reloadTableEditor() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!editor || !page_.canvas) return;
  const QString id = page_.canvas->editingAnnotationId();
  RavelNode* holder = findAnnotationHolder(page_.document(), id);
  const QeltAnnotation* a = holder ? findAnnotation(*holder, id) : nullptr;
  // The undo or redo may have brought back a state where the card does not exist or is no table.
  // The editing then ends, keeping an empty card so that the restored state is not trimmed.
  if (!a || !a->tableData) {
    finishEditingAnnotation(true);
    return;
  }
  // The baseline follows the restored table, so the next commit is measured against what is now
  // shown and not against the step just undone.
  tableCommitted_ = *a->tableData;
  // Focus is read before the reload, which may replace the cell fields, so that it returns to the
  // table only if it was there.
  const bool hadFocus = editor->isAncestorOf(QApplication::focusWidget());
  editor->reload(*a->tableData);
  placeTableEditor();
  // The keys stay in the table: its focused cell takes them again.
  if (const auto key = hadFocus ? editor->state().focusedKey() : std::nullopt) {
    if (QTextEdit* field = editor->cellField(*key)) field->setFocus(Qt::OtherFocusReason);
  }
}





// The field's own history goes first. Once it is used up, ending the editing makes a step only if
// the text still differs from its start, and the document then steps back once. True is returned
// even when nothing could be undone, so the request counts as handled.
bool MapAnnotationCards::undoInAnnotationText() {
  if (!page_.canvas || editingAnnotationId().isEmpty() || page_.canvas->isEditingAnnotationTable()) return false;
  if (AnnotationTextEditor* editor = page_.canvas->annotationEditor(); editor && editor->undoStep()) return true;
  finishEditingAnnotation();
  if (page_.state.canUndo()) page_.state.undo();
  return true;
}

// Past the field's own history the editing ends and the document redoes one step, whereas
// redoInTable keeps its table open.
bool MapAnnotationCards::redoInAnnotationText() {
  if (!page_.canvas || editingAnnotationId().isEmpty() || page_.canvas->isEditingAnnotationTable()) return false;
  if (AnnotationTextEditor* editor = page_.canvas->annotationEditor(); editor && editor->redoStep()) return true;
  finishEditingAnnotation();
  if (page_.state.canRedo()) page_.state.redo();
  return true;
}

void MapAnnotationCards::removeAnnotation(const QString& nodeId, const QString& annotationId) {
  if (page_.readOnly() || !page_.canvas) return;
  // The table's editor goes with it (what it holds is about to be removed).
  if (editingAnnotationId() == annotationId) dropEditing();
  QStringList subMaps;
  QString label;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    RavelNode* node = doc.findNode(nodeId);
    const QeltAnnotation* a = node ? findAnnotation(*node, annotationId) : nullptr;
    if (!a) return EditOutcome::none();
    // The label is read before the removal, after which the pointer to the card no longer refers
    // to it.
    label = annotationKindLabel(a->type);
    // The namespace is spelled out because the member function of the same name would hide the
    // free one. The ids of sub-maps that went with the card are collected for forgetStored below.
    mindmap::removeAnnotation(doc, *node, annotationId, &subMaps);
    return EditOutcome::changedWith(QStringLiteral("已删除") + label + QStringLiteral("内容"));
  });
  subMaps_.forgetStored(subMaps);
}

void MapAnnotationCards::clearAnnotations(const QString& nodeId) {
  clearAnnotations(QStringList{nodeId}, QStringLiteral("已清空该主题的所有澜岳数联内容"));
}

void MapAnnotationCards::clearAnnotations(const QStringList& nodeIds, const QString& toast) {
  if (page_.readOnly() || !page_.canvas) return;
  if (!editingAnnotationId().isEmpty()) dropEditing();
  QStringList subMaps;
  // All topics are cleared inside one edit, so a single undo brings them all back. Ids that no
  // longer exist are skipped, and when no topic had anything to clear there is neither a step nor
  // a toast.
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    bool changed = false;
    for (const QString& id : nodeIds) {
      RavelNode* node = doc.findNode(id);
      if (node && mindmap::clearAnnotations(doc, *node, &subMaps)) changed = true;
    }
    return changed ? EditOutcome::changedWith(toast) : EditOutcome::none();
  });
  subMaps_.forgetStored(subMaps);
}

void MapAnnotationCards::resetAnnotationBoxSize(const QString& nodeId, boxresize::Handle handle) {
  if (page_.readOnly() || !page_.canvas) return;
  const boxresize::Reset reset = boxresize::resetFor(handle);
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    RavelNode* node = doc.findNode(nodeId);
    if (!node) return EditOutcome::none();
    bool changed = false;
    // Only a size that was set by hand is cleared. A handle that resets the width leaves a custom
    // height as it is.
    if (reset.width && node->qeltCustomWidth) {
      node->qeltCustomWidth.reset();
      changed = true;
    }
    if (reset.height && node->qeltCustomHeight) {
      node->qeltCustomHeight.reset();
      changed = true;
    }
    // When the box already follows the cards, the toast is still shown but no step is made, so
    // repeated double clicks do not fill the undo history.
    return changed ? EditOutcome::changedWith(reset.toast) : EditOutcome::message(reset.toast);
  });
}

void MapAnnotationCards::moveAnnotation(const QString& fromNodeId, const QString& toNodeId,
                                        const QString& annotationId) {
  if (page_.readOnly() || !page_.canvas) return;
  QString label;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    RavelNode* from = doc.findNode(fromNodeId);
    const QeltAnnotation* a = from ? findAnnotation(*from, annotationId) : nullptr;
    if (!a) return EditOutcome::none();
    // The label is built while the card still sits on its old topic, because the move can
    // invalidate the pointer.
    label = annotationDragLabel(*a, isTableCard(*a));
    if (!mindmap::moveAnnotation(doc, fromNodeId, toNodeId, annotationId)) return EditOutcome::none();
    return EditOutcome::changedWith(QStringLiteral("已把") + label + QStringLiteral("移到新节点"), kit::ToastKind::Success);
  });
}

void MapAnnotationCards::showAnnotationMenu(QPoint global, const QString& nodeId, const QString& annotationId) {
  if (page_.readOnly() || !page_.canvas) return;
  const RavelNode* node = page_.document().findNode(nodeId);
  const QeltAnnotation* a = nullptr;
  if (node) {
    for (const QeltAnnotation& x : node->qeltAnnotations)
      if (x.id == annotationId) a = &x;
  }
  if (!a) return;
  const bool table = isTableCard(*a);
  // The card is the entries' context besides the topic.
  auto onCard = [this, nodeId, annotationId](const char* command, const QString& label) {
    const QString before = std::exchange(menuAnnotation_, annotationId);
    kit::ContextMenuItem m = page_.commandsModule.entry(QString::fromLatin1(command), nodeId, label);
    menuAnnotation_ = before;
    QPointer<MapAnnotationCards> self(this);
    m.onTap = [self, nodeId, annotationId, id = m.command] {
      if (!self || self->page_.left()) return;
      const QString was = std::exchange(self->menuAnnotation_, annotationId);
      self->page_.runOn(id, nodeId);
      self->menuAnnotation_ = was;
    };
    return m;
  };
  QList<kit::ContextMenuItem> items;
  if (a->type == QeltType::ravel) items << onCard("qelt_open_sub_map", QStringLiteral("进入/查看逻辑导图"));
  else if (table) items << onCard("qelt_edit_card", QStringLiteral("编辑要点表格"));
  else items << onCard("qelt_edit_card", QStringLiteral("编辑标注文本"));
  items << kit::ContextMenuItem::divider();
  kit::ContextMenuItem remove = onCard("qelt_remove_card", QStringLiteral("删除") + annotationDeleteLabel(*a, table));
  remove.isDestructive = true;
  items << remove;
  page_.commandsModule.menuSlot() = kit::showContextMenu(&page_.page(), items, global);
}

void MapAnnotationCards::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  // This check and the ones below are copied into commands that outlive this call. They refer to
  // the page's context itself, which stays alive with the page, and not to a local copy.
  auto onTopic = [&p] { return p.writable() && !p.target().isEmpty(); };
  // menuAnnotation_ is set only while a card's menu is built or one of its entries runs, so these
  // commands are disabled everywhere else.
  auto onCard = [this, onTopic] { return onTopic() && !menuAnnotation_.isEmpty(); };
  auto add = [&p](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    p.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  auto adder = [this](QeltType type, bool table) {
    return [this, type, table] {
      // The target is read before the topic's editing is finished, in case ending it changes what
      // the page points at.
      const QString target = page_.target();
      if (page_.typing()) page_.editing.finishEditing();
      // The chips act on every selected topic when the target is one of them.
      QStringList targets{target};
      // With topics A, B and C selected and B as the target, all three get a card. With D as the
      // target, or with a subject set by a menu, only that topic does.
      if (page_.commandsModule.subject().isEmpty() && page_.selection.ids().contains(target)) targets = page_.selection.ids();
      // A logic card opens its sub-map: only the first selected topic gets one.
      if (type == QeltType::ravel) targets = targets.mid(0, 1);
      // The list is a copy, so it holds while each opened card changes the selection. Each pass
      // ends the previous card with keepEmpty, so the new empty cards stay and the last one is
      // left open. Each topic that changes makes its own step.
      for (const QString& id : targets) addAnnotation(id, type, table);
    };
  };
  add("qelt_add_vok", QStringLiteral("手写衍生关联 (衍)"), onTopic, adder(QeltType::vok, false));
  add("qelt_add_tesk", QStringLiteral("手写要点汇整 (要/文字)"), onTopic, adder(QeltType::tesk, false));
  add("qelt_add_tesk_table", QStringLiteral("新建要点汇整表 (要/表格)"), onTopic, adder(QeltType::tesk, true));
  add("insert_table", QStringLiteral("插入表格..."), onTopic, [this] {
    const QString target = page_.target();
    if (page_.typing()) page_.editing.finishEditing();
    // The coroutine is handed to the page's scope because it has to go on running after this
    // command returns, until the picker is answered.
    page_.scope().spawn(insertOrEditTable(target));
  });
  add("qelt_add_kivrel", QStringLiteral("手写发散构想 (散)"), onTopic, adder(QeltType::kivrel, false));
  add("qelt_add_ravel", QStringLiteral("手动画推理链条 (推)"), onTopic, adder(QeltType::ravel, false));
  add("qelt_clear_all", QStringLiteral("清空此主题全部标注"),
      [this, onTopic] {
        // The command is offered only when the target topic really holds cards, so an empty topic
        // shows it disabled.
        const RavelNode* n = onTopic() ? page_.document().findNode(page_.target()) : nullptr;
        return n && !n->qeltAnnotations.empty();
      },
      [this] { clearAnnotations(page_.target()); });
  // Entries of a card's menu: they act on the card the menu was opened on.
  add("qelt_edit_card", QStringLiteral("编辑标注文本"), onCard,
      [this] { startEditingAnnotation(page_.target(), menuAnnotation_); });
  add("qelt_remove_card", QStringLiteral("删除"), onCard, [this] { removeAnnotation(page_.target(), menuAnnotation_); });
  add("qelt_open_sub_map", QStringLiteral("进入/查看逻辑导图"), [this] { return page_.canvas && !menuAnnotation_.isEmpty(); },
      [this] { Q_EMIT page_.canvas->ravelChipActivated(menuAnnotation_); });

  // The character formats of the card being typed, each one step of the card's own history.
  cardCommands_ = std::make_unique<engine::CommandScope>(page_.commands()->registry(), QStringLiteral("qelt_card_typing"),
                                                         page_.commands()->id());
  // typedCard is null for a table, so these keys stay free for the table's cells while a table is
  // being edited.
  auto typing = [this] { return page_.writable() && typedCard() != nullptr; };
  auto format = [this](void (richtext::MarkdownColorTextEditingController::*toggle)()) {
    // Each format runs through applyCardTextFormat, so a shortcut follows the same whole-text and
    // caret rules as other callers.
    return [this, toggle] {
      applyCardTextFormat([toggle](richtext::MarkdownColorTextEditingController& c) { (c.*toggle)(); });
    };
  };
  const std::tuple<const char*, QString, QKeyCombination, void (richtext::MarkdownColorTextEditingController::*)()>
      formats[] = {
          {"qelt_text_bold", QStringLiteral("加粗"), Qt::CTRL | Qt::Key_B,
           &richtext::MarkdownColorTextEditingController::toggleBold},
          {"qelt_text_italic", QStringLiteral("斜体"), Qt::CTRL | Qt::Key_I,
           &richtext::MarkdownColorTextEditingController::toggleItalic},
          {"qelt_text_underline", QStringLiteral("下划线"), Qt::CTRL | Qt::Key_U,
           &richtext::MarkdownColorTextEditingController::toggleUnderline},
      };
  for (const auto& [id, label, key, toggle] : formats) {
    engine::Command c;
    c.id = QString::fromLatin1(id);
    c.label = label;
    c.shortcuts = {QKeySequence(key)};
    c.enabled = typing;
    c.run = format(toggle);
    cardCommands_->add(std::move(c));
  }
}

bool MapAnnotationCards::typingKey(QObject* watched, QEvent* event) {
  // The scope does not exist until addCommands has run. Events of other widgets are left alone, so
  // the format keys act only in the card's own field.
  if (!cardCommands_ || !page_.canvas || watched != page_.canvas->annotationEditor()) return false;
  // Qt sends ShortcutOverride ahead of the key press, and taking it there keeps a window shortcut
  // from claiming the key. Both kinds are key events, which the cast below depends on.
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  // The card's keys win over window shortcuts with the same keys.
  return cardCommands_->takeKey(static_cast<QKeyEvent*>(event));
}

}  // namespace hz::mindmap
