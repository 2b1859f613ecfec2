// The study annotation cards on the page: adding, editing, removing and moving cards, the
// card menu and their commands. Every document change is one step through the page's edit
// entry (applyEdit or commit); a read-only page changes nothing.
#include "base/log.h"
#include "engine/command_registry.h"
#include "mindmap/annotations/annotation_edit.h"
#include "mindmap/chrome_ui/mind_map_ribbon.h"
#include "mindmap/annotations/annotation_table_seam.h"
#include "mindmap/canvas/annotation_text_editor.h"
#include "mindmap/editor_page/map_sub_maps_module.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/panels_ui/node_text_context_menu.h"
#include "mindmap/tables/annotation_table.h"
#include "mindmap/tables/table_measure.h"
#include "mindmap/tables_ui/qelt_table_editor.h"
#include "kit/ui/context_menu.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "seams/core/not_available.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace hz::mindmap {

namespace {
// Tag under which the notices of the table editor are logged.
const QString kCardsTag = QStringLiteral("MindMapAnnotations");
}  // namespace

// Connects the canvas's card signals to the page. The canvas reports what was clicked, dropped or
// asked for, and the page decides what changes, so the drawing code holds no document logic for
// these cards.
void RavelMindMapEditor::wireAnnotations() {
  connect(canvas_, &MindMapCanvas::ravelChipActivated, subMaps_.get(), &MapSubMapsModule::open);
  // The table editor follows its card through pans and zooms.
  connect(canvas_, &MindMapCanvas::transformChanged, this, &RavelMindMapEditor::placeTableEditor);
  // The lambda drops the two optional arguments of startEditingAnnotation, so a card opened this
  // way gets no chosen table cell. A tap inside a table goes through startEditingTableAt, which
  // works out the cell.
  connect(canvas_, &MindMapCanvas::annotationActivated, this,
          [this](const QString& nodeId, const QString& id) { startEditingAnnotation(nodeId, id); });
  connect(canvas_, &MindMapCanvas::annotationTableTapped, this, &RavelMindMapEditor::startEditingTableAt);
  connect(canvas_, &MindMapCanvas::annotationFocused, this, [this](const QString& nodeId, const QString& id) {
    // Focusing another card ends the editing of the current one, while a click on the card being
    // edited leaves its typing open. The focus fields are set afterwards, so they name the newly
    // clicked card whatever the ending did to them.
    if (!editingAnnotationId().isEmpty() && editingAnnotationId() != id) finishEditingAnnotation();
    focusedAnnotationId_ = id;
    focusedAnnotationNodeId_ = nodeId;
    refreshPropertyPanel();
  });
  connect(canvas_, &MindMapCanvas::annotationMenuRequested, this, &RavelMindMapEditor::showAnnotationMenu);
  connect(canvas_, &MindMapCanvas::annotationEditingEndRequested, this, [this] { finishEditingAnnotation(); });
  connect(canvas_, &MindMapCanvas::annotationUndoRequested, this, &RavelMindMapEditor::undo);
  connect(canvas_, &MindMapCanvas::annotationTextMenuRequested, this, &RavelMindMapEditor::showCardTextMenu);
  connect(canvas_, &MindMapCanvas::annotationRedoRequested, this, &RavelMindMapEditor::redo);
  // Typing in a card makes no document step here: the session is told that something was typed,
  // and the step follows in finishEditingAnnotation.
  connect(canvas_, &MindMapCanvas::annotationTextEdited, this, [this] {
    if (session_) session_->recordTyping();
    updateChrome();
  });
  connect(canvas_, &MindMapCanvas::annotationDropped, this, &RavelMindMapEditor::moveAnnotation);
  connect(canvas_, &MindMapCanvas::annotationBoxResetRequested, this, &RavelMindMapEditor::resetAnnotationBoxSize);
  // A card clicked once is the property panel's until another topic is selected.
  connect(&selection_, &editing::SelectionOwner::selectionChanged, this, [this] {
    // An emptied selection has an empty primary id, which also differs from the focused card's
    // topic, so the focus is dropped then too.
    if (selection_.primaryId() != focusedAnnotationNodeId_) {
      focusedAnnotationId_.clear();
      focusedAnnotationNodeId_.clear();
    }
    // Selecting another topic ends the editing of a card of another topic.
    const QString editingNode = canvas_ ? canvas_->editingAnnotationNodeId() : QString();
    // An empty selection does not end the editing; it takes another selected topic. With a card of
    // topic A being typed, selecting B ends it, while clearing the selection leaves the field
    // open.
    if (!editingNode.isEmpty() && !selection_.primaryId().isEmpty() && selection_.primaryId() != editingNode)
      finishEditingAnnotation();
  });
}

// An empty result means that no card is being edited, which is also the answer while there is no
// canvas. Callers test for emptiness instead of testing the canvas again.
QString RavelMindMapEditor::editingAnnotationId() const {
  return canvas_ ? canvas_->editingAnnotationId() : QString();
}

// Finds the card the property panel should stand for on this topic: the text card being typed
// comes first, then the card clicked last. An empty result means the topic has neither.
QString RavelMindMapEditor::focusedAnnotationId(const QString& nodeId) const {
  if (!canvas_ || nodeId.isEmpty()) return {};
  // A table being edited does not count here; it can still be found below as the card clicked
  // last.
  if (!canvas_->editingAnnotationId().isEmpty() && !canvas_->isEditingAnnotationTable() &&
      canvas_->editingAnnotationNodeId() == nodeId)
    return canvas_->editingAnnotationId();
  if (focusedAnnotationNodeId_ != nodeId) return {};
  const RavelNode* node = state_.document().findNode(nodeId);
  if (!node) return {};
  // The remembered id may outlive its card, for example after a removal or an undo, so it is
  // returned when the topic still holds a card with that id.
  for (const QeltAnnotation& a : node->qeltAnnotations)
    if (a.id == focusedAnnotationId_) return a.id;
  return {};
}

// Adds one card as one undo step and opens it at once: a text or table card in its editor, a ravel
// card as a sub-map. Nothing happens on a read-only page or for a topic that is not in the
// document.
void RavelMindMapEditor::addAnnotation(const QString& nodeId, QeltType type, bool asTable) {
  if (readOnly_ || !canvas_ || !document().findNode(nodeId)) return;
  // The card edited until now is kept even if it is empty. Without keepEmpty, adding a second card
  // right after a first would silently delete the first one.
  if (type != QeltType::ravel && !editingAnnotationId().isEmpty()) finishEditingAnnotation(true);
  QString added;
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    RavelNode* node = doc.findNode(nodeId);
    if (!node) return EditOutcome::none();
    const AnnotationAdd add = mindmap::addAnnotation(*node, type, asTable);
    added = add.annotationId;
    return add.changed ? EditOutcome::changedWith() : EditOutcome::none();
  });
  // The id stays empty when the topic vanished or the add was refused, and then there is nothing
  // to open.
  if (added.isEmpty()) return;
  if (type == QeltType::ravel) {
    // Emits the same signal as a click on the chip, so a new card and an existing one reach the
    // sub-map module by one path.
    Q_EMIT canvas_->ravelChipActivated(added);
    return;
  }
  startEditingAnnotation(nodeId, added);
}

// Opens the topic's table, or asks for a size and adds one. The topic id is taken by value because
// the coroutine goes on after the picker closes, when a caller's string may be gone.
base::Task<> RavelMindMapEditor::insertOrEditTable(QString nodeId) {
  if (readOnly_ || !canvas_) co_return;
  const RavelNode* node = document().findNode(nodeId);
  if (!node) {
    toast(QStringLiteral("请先选中一个主题节点"));
    co_return;
  }
  // A topic that already has a table card gets no second one from this command: the first found is
  // opened for editing and the picker is not shown.
  for (const QeltAnnotation& a : node->qeltAnnotations) {
    if (!isTableCard(a)) continue;
    startEditingAnnotation(nodeId, a.id);
    co_return;
  }
  QPointer<RavelMindMapEditor> self(this);
  // Runs from inside the picker, when the page may have been closed or left, so it checks both
  // first. If the command does not run, the user gets a notice instead of silence.
  auto ai = [self, nodeId] {
    if (!self || self->hasLeft()) return;
    if (!self->runCommandOn(QStringLiteral("qelt_ai_generate_tesk"), nodeId))
      self->toast(seams::notAvailableYet(QStringLiteral("AI 生成表格")));
  };
  base::Task<std::optional<richtext::TableGridResult>> picking = richtext::showTableGridPickerDialog(this, ai);
  const std::optional<richtext::TableGridResult> picked = co_await std::move(picking);
  // Everything checked before the wait may have changed during it: the page can be destroyed, left
  // or turned read-only. The destroyed page must be tested first, since the other fields belong to
  // it. A cancelled picker gives no value, and an AI request was already handled by the callback.
  if (!self || left_ || readOnly_ || !picked || picked->aiRequested) co_return;
  if (picked->rowCount < 1 || picked->columnCount < 1) co_return;
  if (!editingAnnotationId().isEmpty()) finishEditingAnnotation(true);
  const QString json = gridTableJson(picked->rowCount, picked->columnCount);
  QString added;
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    // The topic is looked up again by id, because the pointer found before the picker opened may
    // no longer be valid.
    RavelNode* n = doc.findNode(nodeId);
    if (!n) return EditOutcome::none();
    QeltAnnotation a = QeltAnnotation::create(QeltType::tesk);
    a.tableData = json;
    added = a.id;
    n->qeltAnnotations.push_back(std::move(a));
    return EditOutcome::changedWith();
  });
  if (!added.isEmpty()) startEditingAnnotation(nodeId, added);
}

// Opens a table card with the cell under the pointer focused. The cell is computed from the
// table's measured geometry, since the cells of a drawn table are not widgets until the editor
// exists.
void RavelMindMapEditor::startEditingTableAt(const QString& nodeId, const QString& annotationId, QPointF scenePoint) {
  if (readOnly_ || !canvas_) return;
  RavelNode* node = document().findNode(nodeId);
  const QeltAnnotation* a = node ? findAnnotation(*node, annotationId) : nullptr;
  const auto rect = a ? canvas_->annotationSceneRect(nodeId, annotationId) : std::nullopt;
  if (!rect) return;
  std::optional<std::pair<int, int>> cell;
  if (const std::optional<AnnotationTable> table = AnnotationTable::parse(*a)) {
    const TableGeometry& g = tableGeometry(*table, tableFontFor(*a, *node));
    // The geometry counts from the table's own top-left corner, so the card's offset is taken off
    // first. A tap at scene point (130, 80) on a table area starting at (100, 50) is looked up at
    // (30, 30).
    cell = g.cellAt(scenePoint - tableCardArea(*rect).topLeft());
    if (cell && cell->first >= 0) {
      // A merged cell is edited in its top-left cell.
      const int owner = g.ownerOf(cell->first, cell->second);
      // For a merge that starts at row 1, column 2, a tap on its part at row 2, column 3 becomes
      // (1, 2). An owner below zero means the cell belongs to no merge and stays as found.
      if (owner >= 0) cell = std::pair{g.merges[static_cast<size_t>(owner)].startRow, g.merges[static_cast<size_t>(owner)].startCol};
    }
  }
  // The table could not be parsed or the point lies on no cell: the card still opens, without a
  // chosen cell.
  if (!cell) {
    startEditingAnnotation(nodeId, annotationId);
    return;
  }
  // A negative row is not a cell row, so it is passed on as no row while its column is kept.
  startEditingAnnotation(nodeId, annotationId, cell->first < 0 ? std::nullopt : std::optional(cell->first), cell->second);
}

// Turns a card into its editable form. Whatever is being typed elsewhere is ended first, then a
// table gets its own editor widget laid over the canvas, while a text card is typed in the
// canvas's field. Ravel cards have no editor and are refused.
void RavelMindMapEditor::startEditingAnnotation(const QString& nodeId, const QString& annotationId,
                                                std::optional<int> focusRow, std::optional<int> focusCol) {
  // Asking again for the card already being edited must do nothing; otherwise its editor would be
  // rebuilt under the user's typing.
  if (readOnly_ || !canvas_ || annotationId == editingAnnotationId()) return;
  RavelNode* node = document().findNode(nodeId);
  QeltAnnotation* a = node ? findAnnotation(*node, annotationId) : nullptr;
  if (!a || a->type == QeltType::ravel) return;
  // The topic's text is closed before the other card, so that their changes become steps of their
  // own before this card's editing begins.
  if (!selection_.editingId().isEmpty()) finishEditing();
  if (!editingAnnotationId().isEmpty()) finishEditingAnnotation();
  // Ending another card may have removed it and moved this one: look it up again.
  node = document().findNode(nodeId);
  a = node ? findAnnotation(*node, annotationId) : nullptr;
  if (!a) return;
  const bool table = isTableCard(*a);
  if (table) {
    QPointer<RavelMindMapEditor> self(this);
    const QString id = annotationId;
    auto* editor =
        new QeltTableEditor(*a, tableFontFor(*a, *node), canvas_->theme().dark, canvas_, focusRow, focusCol);
    // The baseline for the next commit and the counters of steps made inside this editing. They
    // start fresh for each table, because undoInTable uses them to know how far it may step back
    // with the editor open.
    tableCommitted_ = a->tableData.value_or(QString());
    tableSteps_ = 0;
    tableRedoSteps_ = 0;
    // Turns a commit of the editor into at most one undo step. The card is found by id across the
    // document, as its topic may have changed since the editor opened.
    connect(editor, &QeltTableEditor::committed, this, [self, id](const QString& json) {
      if (!self) return;
      // Saves may have put the typing into the document already: the step is measured
      // against the table as last committed.
      const QString before = std::exchange(self->tableCommitted_, json);
      bool stepped = false;
      self->applyEdit([id, json, before, &stepped](MindMapDocument& doc, EditSelection&) {
        RavelNode* holder = findAnnotationHolder(doc, id);
        QeltAnnotation* x = holder ? findAnnotation(*holder, id) : nullptr;
        // Nothing is stepped when both the document and the last committed table equal the new
        // one. If a sync had already written table B over a committed A, the document equals B but
        // the baseline is A, so the commit of B still becomes a step and can be undone.
        if (!x || (x->tableData == json && before == json)) return EditOutcome::none();
        x->tableData = json;
        stepped = true;
        return EditOutcome::changedWith();
      });
      if (stepped) {
        // The counter grows when a step was really made. A new step also ends what could be
        // redone, so the redo counter goes back to zero.
        ++self->tableSteps_;
        self->tableRedoSteps_ = 0;
      }
      // The card may have moved with the new table's size.
      self->placeTableEditor();
    });
    connect(editor, &QeltTableEditor::finished, this, [this] { finishEditingAnnotation(); });
    // The removal waits for the event loop, so the editor's own signal handler has returned before
    // the editor is dropped.
    connect(editor, &QeltTableEditor::removeTableRequested, this, [this, nodeId, id] {
      QTimer::singleShot(0, this, [this, nodeId, id] {
        // What was typed is kept as a step first, so that undo brings the table back whole.
        if (editingAnnotationId() == id) dropTableEditor(true);
        removeAnnotation(nodeId, id);
      });
    });
    connect(editor, &QeltTableEditor::noticeShown, this, [](const QString& text) { base::logLine(kCardsTag, text); });
    connect(editor, &QeltTableEditor::undoRequested, this, [this] { undo(); });
    connect(editor, &QeltTableEditor::redoRequested, this, [this] { redo(); });
    // Attaching the page's registry and scope gives the editor access to the page's commands while
    // its cells hold the focus.
    if (commands_) editor->attachCommands(commands_->registry(), commands_->id());
    tableEditor_ = editor;
  }
  canvas_->selectSingleNode(nodeId);
  // Kept to compare at the end of the editing. It has to be taken before typing starts, since a
  // text card's content is overwritten with every edit.
  annotationStartText_ = a->content;
  canvas_->beginAnnotationEditing(nodeId, annotationId, table);
  if (table && ribbon_) ribbon_->tableEditingStarted();
  if (AnnotationTextEditor* field = typedCard()) {
    // The canvas may hand out the same field again for a later card. The unique connection keeps
    // cardSelectionChanged from running twice for one change, and the event filter lets the page
    // see the field's keys first.
    connect(&field->controller(), &richtext::MarkdownColorTextEditingController::changed, this,
            &RavelMindMapEditor::cardSelectionChanged, Qt::UniqueConnection);
    field->installEventFilter(this);
  }
  if (table) {
    placeTableEditor();
    // Shown now: the focused cell takes the keys.
    if (auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data())) {
      // Focus can be given once placeTableEditor has shown the editor. The cursor goes to the end,
      // so typing continues the cell's text.
      if (const auto key = editor->state().focusedKey()) {
        if (QTextEdit* field = editor->cellField(*key)) {
          field->setFocus(Qt::OtherFocusReason);
          field->moveCursor(QTextCursor::End);
        }
      }
    }
  }
  updateChrome();
  refreshPropertyPanel();
}

// Ends the editing of the current card and settles its undo step: a changed text becomes one step,
// and a table has already made its steps through its commits. keepEmpty spares an empty card from
// removal. Without a card being edited this does nothing.
void RavelMindMapEditor::finishEditingAnnotation(bool keepEmpty) {
  if (!canvas_) return;
  const QString id = canvas_->editingAnnotationId();
  if (id.isEmpty()) return;
  const bool table = canvas_->isEditingAnnotationTable();
  if (!textToolbarCardId_.isEmpty()) hideTextToolbar();
  // What was typed in the cell last becomes its step before the editor goes.
  dropTableEditor(true);
  const QString text = canvas_->endAnnotationEditing();
  if (ribbon_) ribbon_->editingEnded();
  bool changed = false;
  if (!table) {
    // Typing is already in the card, so storing the final text may find nothing to change. The
    // comparison with the starting text is what notices the edit: a card opened as "ab" and left
    // as "abc" gives a step.
    changed = text != annotationStartText_;
    if (storeAnnotationText(document(), id, text)) changed = true;
  }
  annotationStartText_.clear();
  // The removal of an emptied card makes no step of its own.
  const bool removed = !keepEmpty && removeEmptyAnnotation(document(), id, plainAnnotationText_);
  if (changed || removed) canvas_->documentChanged();
  // A changed card is committed together with its removal if it was emptied. A card added and left
  // empty has unchanged text, so it disappears without a step, and the session is told so that it
  // still learns of the difference.
  if (changed) commit();
  else if (removed && session_) session_->recordTyping();
  updateChrome();
}

// Takes the table editor away; with write, what is still being typed is committed first. Safe to
// call for a text card, where there is no editor to drop.
void RavelMindMapEditor::dropTableEditor(bool write) {
  QPointer<QeltTableEditor> editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  // Cleared before the last commit, so the handlers that run during it no longer find an editor to
  // place or reload.
  tableEditor_.clear();
  tableSteps_ = 0;
  tableRedoSteps_ = 0;
  if (!editor) return;
  // Writing can make the editor announce its end, which would lead back into
  // finishEditingAnnotation while this is still running. The committed signal stays connected,
  // since the last step is made through it.
  disconnect(editor, &QeltTableEditor::finished, this, nullptr);
  if (write) editor->finish();
  // The guarded pointer is tested again because the handlers run by finish could have destroyed
  // the editor. Deletion is deferred, as this call may come from one of the editor's own signals.
  if (editor) {
    editor->hide();
    editor->deleteLater();
  }
}

// Undo while a table is edited, from the nearest layer outwards: typing not yet committed, then
// the steps committed in this editing, then the document. False means no table is being edited and
// the caller should look elsewhere.
bool RavelMindMapEditor::undoInTable() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!canvas_ || !editor || !canvas_->isEditingAnnotationTable()) return false;
  if (editor->revertTyping()) {
    // The reverted typing may have been synced into the document earlier, so the document is
    // brought in line with the cells.
    syncEditingAnnotation();
    updateChrome();
    return true;
  }
  // With two commits made here, the first two undos take the counter from 2 to 1 to 0 and keep the
  // editor open; the third ends the editing and undoes what came before it.
  if (tableSteps_ > 0 && state_.canUndo()) {
    --tableSteps_;
    ++tableRedoSteps_;
    state_.undo();
    reloadTableEditor();
    return true;
  }
  // Past the table's own steps: the editing ends and the document steps back.
  finishEditingAnnotation();
  if (state_.canUndo()) state_.undo();
  return true;
}

// The counterpart of undoInTable, but it does not end the editing: with nothing left to redo in
// the table it returns false.
bool RavelMindMapEditor::redoInTable() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!canvas_ || !editor || !canvas_->isEditingAnnotationTable()) return false;
  if (editor->redoTyping()) {
    syncEditingAnnotation();
    updateChrome();
    return true;
  }
  // New typing stands over what was undone.
  if (editor->hasPendingTyping()) return true;
  if (tableRedoSteps_ > 0 && state_.canRedo()) {
    --tableRedoSteps_;
    ++tableSteps_;
    state_.redo();
    reloadTableEditor();
    return true;
  }
  return false;
}

// Copies the cells into the document without an undo step. This is why a commit is measured
// against tableCommitted_ and not against the document alone.
void RavelMindMapEditor::syncEditingAnnotation() {
  // A text card's field writes into its card at every edit; a table's cells live in their
  // editor until it commits.
  if (!canvas_ || readOnly_ || !canvas_->isEditingAnnotationTable()) return;
  const QString id = canvas_->editingAnnotationId();
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  RavelNode* holder = editor ? findAnnotationHolder(document(), id) : nullptr;
  if (QeltAnnotation* x = holder ? findAnnotation(*holder, id) : nullptr) x->tableData = editor->currentJson();
}

// Lays the editor over the drawn card, following both position and zoom. It is called again after
// every change that may move the card; a card without a place on the canvas hides the editor.
void RavelMindMapEditor::placeTableEditor() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!editor || !canvas_) return;
  const auto rect = canvas_->annotationSceneRect(canvas_->editingAnnotationNodeId(), canvas_->editingAnnotationId());
  if (!rect) {
    editor->hide();
    return;
  }
  // Over the drawn table at the canvas's zoom.
  const scene::ViewTransform& view = canvas_->viewTransform();
  editor->placeOver(view.map(tableCardArea(*rect).topLeft()), view.s);
  editor->show();
  editor->raise();
}

// Brings the open editor in line after the document stepped back or forward under it. The card is
// looked up again, since the step may have replaced or removed it.
void RavelMindMapEditor::reloadTableEditor() {
  auto* editor = qobject_cast<QeltTableEditor*>(tableEditor_.data());
  if (!editor || !canvas_) return;
  const QString id = canvas_->editingAnnotationId();
  RavelNode* holder = findAnnotationHolder(document(), id);
  const QeltAnnotation* a = holder ? findAnnotation(*holder, id) : nullptr;
  if (!a || !a->tableData) {
    finishEditingAnnotation(true);
    return;
  }
  // The restored table becomes the baseline; otherwise the next commit would be compared with the
  // state that was just undone.
  tableCommitted_ = *a->tableData;
  // Read before the reload, which may take the focus from the cell. If the focus was elsewhere it
  // is left there.
  const bool hadFocus = editor->isAncestorOf(QApplication::focusWidget());
  editor->reload(*a->tableData);
  placeTableEditor();
  // The keys stay in the table: its focused cell takes them again.
  if (const auto key = hadFocus ? editor->state().focusedKey() : std::nullopt) {
    if (QTextEdit* field = editor->cellField(*key)) field->setFocus(Qt::OtherFocusReason);
  }
}

// Applies a character format to the selection of the card being typed, or to its whole text when
// nothing is selected. True means a card took the request, even an empty one with nothing to
// format.
bool RavelMindMapEditor::applyCardTextFormat(
    const std::function<void(richtext::MarkdownColorTextEditingController&)>& format) {
  AnnotationTextEditor* field = readOnly_ ? nullptr : typedCard();
  if (!field) return false;
  richtext::MarkdownColorTextEditingController& c = field->controller();
  const int length = static_cast<int>(c.text().size());
  if (length == 0) return true;
  const richtext::TextSelection before = c.selection();
  const bool whole = !before.isUsable();
  {
    // The whole-text range is the operation's, not a selection the toolbar stands over.
    const QScopedValueRollback<bool> quiet(formattingCard_, true);
    if (whole) c.setSelection({0, length});
    format(c);
    if (whole) {
      // Puts the caret back after the whole text was selected for the format. In a text of length
      // 5 with the caret at 2, the range 0 to 5 is formatted and the caret returns to 2; without a
      // valid selection before, it goes to 5.
      const int caret = before.isValid() ? std::clamp(before.extentOffset, 0, length) : length;
      c.setSelection(richtext::TextSelection::collapsed(caret));
    }
  }
  cardTextFormatted();
  field->setFocus(Qt::OtherFocusReason);
  return true;
}

void RavelMindMapEditor::showCardTextMenu(QPoint global) {
  AnnotationTextEditor* field = readOnly_ ? nullptr : typedCard();
  if (!field) return;
  const QString id = editingAnnotationId();
  NodeTextMenuRequest request;
  request.controller = &field->controller();
  request.focus = field;
  // The menu stays open while the page goes on, so the edit counts for the card it was opened on:
  // if another card is being typed by then, nothing is refreshed.
  request.afterEdit = [this, id] {
    if (!id.isEmpty() && editingAnnotationId() == id && typedCard()) cardTextFormatted();
  };
  scope_.spawn(showNodeTextContextMenu(this, global, std::move(request)));
}

void RavelMindMapEditor::cardTextFormatted() {
  // The field shows the controller again and the card takes its markup (a step of the
  // card's own history; the document's step comes when the editing ends).
  if (AnnotationTextEditor* field = typedCard()) field->takeFormatted();
  placeTextToolbar();
}

// Alignment belongs to the card and not to its markup, so unlike the character formats it is a
// document step at once. Choosing the alignment already set makes no step.
void RavelMindMapEditor::setCardTextAlign(const QString& word) {
  const QString id = typedCard() ? editingAnnotationId() : QString();
  if (id.isEmpty()) return;
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    RavelNode* holder = findAnnotationHolder(doc, id);
    QeltAnnotation* a = holder ? findAnnotation(*holder, id) : nullptr;
    if (!a || a->textAlign == word) return EditOutcome::none();
    a->textAlign = word;
    return EditOutcome::changedWith();
  });
  syncTextToolbar();
}

// Undo while a text card is typed: first the field's own history, then the document's with the
// editing ended. It returns true even if the document had nothing to undo, since the key was meant
// for the card.
bool RavelMindMapEditor::undoInAnnotationText() {
  if (!canvas_ || editingAnnotationId().isEmpty() || canvas_->isEditingAnnotationTable()) return false;
  if (AnnotationTextEditor* editor = canvas_->annotationEditor(); editor && editor->undoStep()) return true;
  // Ending the editing may commit the typed text as a step; the undo that follows then takes back
  // that one.
  finishEditingAnnotation();
  if (state_.canUndo()) state_.undo();
  return true;
}

bool RavelMindMapEditor::redoInAnnotationText() {
  if (!canvas_ || editingAnnotationId().isEmpty() || canvas_->isEditingAnnotationTable()) return false;
  if (AnnotationTextEditor* editor = canvas_->annotationEditor(); editor && editor->redoStep()) return true;
  finishEditingAnnotation();
  if (state_.canRedo()) state_.redo();
  return true;
}

// Deletes one card as one undo step. A card being edited is closed here without
// finishEditingAnnotation, which could commit its text as a separate step or remove the card
// before the edit below finds it.
void RavelMindMapEditor::removeAnnotation(const QString& nodeId, const QString& annotationId) {
  if (readOnly_ || !canvas_) return;
  if (editingAnnotationId() == annotationId) {
    // The table's editor goes with it (what it holds is about to be removed).
    dropTableEditor(false);
    canvas_->endAnnotationEditing();
    if (ribbon_) ribbon_->editingEnded();
    annotationStartText_.clear();
  }
  QStringList subMaps;
  QString label;
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    RavelNode* node = doc.findNode(nodeId);
    const QeltAnnotation* a = node ? findAnnotation(*node, annotationId) : nullptr;
    if (!a) return EditOutcome::none();
    // Taken before the removal, because the pointer leads into the topic's card list, which the
    // removal changes.
    label = annotationKindLabel(a->type);
    mindmap::removeAnnotation(doc, *node, annotationId, &subMaps);
    return EditOutcome::changedWith(QStringLiteral("已删除") + label + QStringLiteral("内容"));
  });
  // Sub-maps that went with the card are collected during the edit and forgotten by their module
  // afterwards; the list is empty when no card was found.
  subMaps_->forgetStored(subMaps);
}

void RavelMindMapEditor::clearAnnotations(const QString& nodeId) {
  clearAnnotations(QStringList{nodeId}, QStringLiteral("已清空该主题的所有澜岳数联内容"));
}

void RavelMindMapEditor::clearAnnotations(const QStringList& nodeIds, const QString& toast) {
  if (readOnly_ || !canvas_) return;
  if (!editingAnnotationId().isEmpty()) {
    dropTableEditor(false);
    canvas_->endAnnotationEditing();
    if (ribbon_) ribbon_->editingEnded();
    annotationStartText_.clear();
  }
  QStringList subMaps;
  // One edit covers every given topic, so a single undo brings all their cards back. Topics that
  // are missing or have no cards are passed over, and if none changed there is neither a step nor
  // a toast.
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    bool changed = false;
    for (const QString& id : nodeIds) {
      RavelNode* node = doc.findNode(id);
      if (node && mindmap::clearAnnotations(doc, *node, &subMaps)) changed = true;
    }
    return changed ? EditOutcome::changedWith(toast) : EditOutcome::none();
  });
  subMaps_->forgetStored(subMaps);
}

// Returns the card box to its automatic size in the directions the handle stands for. If no custom
// size was set there, the message is still shown but no undo step is made.
void RavelMindMapEditor::resetAnnotationBoxSize(const QString& nodeId, boxresize::Handle handle) {
  if (readOnly_ || !canvas_) return;
  const boxresize::Reset reset = boxresize::resetFor(handle);
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    RavelNode* node = doc.findNode(nodeId);
    if (!node) return EditOutcome::none();
    bool changed = false;
    if (reset.width && node->qeltCustomWidth) {
      node->qeltCustomWidth.reset();
      changed = true;
    }
    if (reset.height && node->qeltCustomHeight) {
      node->qeltCustomHeight.reset();
      changed = true;
    }
    return changed ? EditOutcome::changedWith(reset.toast) : EditOutcome::message(reset.toast);
  });
}

void RavelMindMapEditor::moveAnnotation(const QString& fromNodeId, const QString& toNodeId,
                                        const QString& annotationId) {
  if (readOnly_ || !canvas_) return;
  QString label;
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    RavelNode* from = doc.findNode(fromNodeId);
    const QeltAnnotation* a = from ? findAnnotation(*from, annotationId) : nullptr;
    if (!a) return EditOutcome::none();
    // The label is made while the card is still in its old topic; after the move the pointer is no
    // longer valid.
    label = annotationDragLabel(*a, isTableCard(*a));
    if (!mindmap::moveAnnotation(doc, fromNodeId, toNodeId, annotationId)) return EditOutcome::none();
    return EditOutcome::changedWith(QStringLiteral("已把") + label + QStringLiteral("移到新节点"), kit::ToastKind::Success);
  });
}

// Builds the card's menu from page commands, so labels and enabled states come from one place. A
// ravel card offers its sub-map, a table or a text card its editor, and each offers the removal.
void RavelMindMapEditor::showAnnotationMenu(QPoint global, const QString& nodeId, const QString& annotationId) {
  if (readOnly_ || !canvas_) return;
  const RavelNode* node = document().findNode(nodeId);
  const QeltAnnotation* a = nullptr;
  if (node) {
    for (const QeltAnnotation& x : node->qeltAnnotations)
      if (x.id == annotationId) a = &x;
  }
  if (!a) return;
  const bool table = isTableCard(*a);
  // The card is the entries' context besides the topic.
  auto onCard = [this, nodeId, annotationId](const char* command, const QString& label) {
    // The enabled checks of these commands read menuAnnotation_, so it names this card while the
    // entry is built and is put back right after.
    const QString before = std::exchange(menuAnnotation_, annotationId);
    kit::ContextMenuItem m = menuCommand(QString::fromLatin1(command), nodeId, label);
    menuAnnotation_ = before;
    QPointer<RavelMindMapEditor> self(this);
    // By the time the entry is tapped the field has been put back, so the card is set again around
    // the run. The ids are captured by value because the menu outlives this call.
    m.onTap = [self, nodeId, annotationId, id = m.command] {
      if (!self || self->hasLeft()) return;
      const QString was = std::exchange(self->menuAnnotation_, annotationId);
      self->runCommandOn(id, nodeId);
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
  menu_ = kit::showContextMenu(this, items, global);
}

// Registers the card commands of the page. The conditions are evaluated when asked, so they follow
// the page's state, and the actions go through the same methods as the canvas signals.
void RavelMindMapEditor::buildAnnotationCommands() {
  auto onTopic = [this] { return canvas_ && !awaitingPassword_ && !readOnly_ && !commandTarget().isEmpty(); };
  auto onCard = [this, onTopic] { return onTopic() && !menuAnnotation_.isEmpty(); };
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  auto adder = [this](QeltType type, bool table) {
    return [this, type, table] {
      const QString target = commandTarget();
      if (commandTyping()) finishEditing();
      // The chips act on every selected topic when the target is one of them.
      QStringList targets{target};
      // With A, B and C selected and B as target, all three get a card; with D as target, D alone
      // does. A menu opened on a subject acts on that subject whatever is selected.
      if (menuSubject_.isEmpty() && selection_.ids().contains(target)) targets = selection_.ids();
      // A logic card opens its sub-map: only the first selected topic gets one.
      if (type == QeltType::ravel) targets = targets.mid(0, 1);
      // Each added card opens for editing and the next one closes it with keepEmpty. Three topics
      // thus end with two empty cards kept and the third open.
      for (const QString& id : targets) addAnnotation(id, type, table);
    };
  };
  add("qelt_add_vok", QStringLiteral("手写衍生关联 (衍)"), onTopic, adder(QeltType::vok, false));
  add("qelt_add_tesk", QStringLiteral("手写要点汇整 (要/文字)"), onTopic, adder(QeltType::tesk, false));
  add("qelt_add_tesk_table", QStringLiteral("新建要点汇整表 (要/表格)"), onTopic, adder(QeltType::tesk, true));
  add("insert_table", QStringLiteral("插入表格..."), onTopic, [this] {
    const QString target = commandTarget();
    if (commandTyping()) finishEditing();
    scope_.spawn(insertOrEditTable(target));
  });
  add("qelt_add_kivrel", QStringLiteral("手写发散构想 (散)"), onTopic, adder(QeltType::kivrel, false));
  add("qelt_add_ravel", QStringLiteral("手动画推理链条 (推)"), onTopic, adder(QeltType::ravel, false));
  add("qelt_clear_all", QStringLiteral("清空此主题全部标注"),
      [this, onTopic] {
        const RavelNode* n = onTopic() ? document().findNode(commandTarget()) : nullptr;
        return n && !n->qeltAnnotations.empty();
      },
      [this] { clearAnnotations(commandTarget()); });
  // Entries of a card's menu: they act on the card the menu was opened on.
  add("qelt_edit_card", QStringLiteral("编辑标注文本"), onCard,
      [this] { startEditingAnnotation(commandTarget(), menuAnnotation_); });
  add("qelt_remove_card", QStringLiteral("删除"), onCard, [this] { removeAnnotation(commandTarget(), menuAnnotation_); });
  // Needs a card and a canvas but no writable page, as the command itself changes nothing in the
  // document.
  add("qelt_open_sub_map", QStringLiteral("进入/查看逻辑导图"), [this] { return canvas_ && !menuAnnotation_.isEmpty(); },
      [this] { Q_EMIT canvas_->ravelChipActivated(menuAnnotation_); });

  // The character formats of the card being typed, each one step of the card's own history.
  cardCommands_ = std::make_unique<engine::CommandScope>(commands_->registry(), QStringLiteral("qelt_card_typing"),
                                                         commands_->id());
  auto typing = [this] { return !readOnly_ && !awaitingPassword_ && typedCard() != nullptr; };
  auto format = [this](void (richtext::MarkdownColorTextEditingController::*toggle)()) {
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

// Offers a key from the card's field to the card's commands; the result tells whether it was
// consumed. An unknown key or a disabled command returns false, and the field handles it as usual
// typing.
bool RavelMindMapEditor::cardTypingKey(QObject* watched, QEvent* event) {
  if (!cardCommands_ || !canvas_ || watched != canvas_->annotationEditor()) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* e = static_cast<QKeyEvent*>(event);
  const QString id = cardCommands_->commandForKey(e->keyCombination());
  if (id.isEmpty() || !cardCommands_->isEnabled(id)) return false;
  // The card's keys win over window shortcuts with the same keys.
  if (e->type() == QEvent::ShortcutOverride) {
    // Qt asks with ShortcutOverride before it triggers a shortcut. Accepting makes it deliver the
    // key as a normal KeyPress, and that second event runs the command, so it runs once per press.
    e->accept();
    return true;
  }
  return cardCommands_->run(id);
}

}  // namespace hz::mindmap
