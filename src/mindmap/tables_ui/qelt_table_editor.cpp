/*
 * Edits a table in place: a painted grid with one text field laid over each visible cell. The live
 * table is state_, whose controllers own the text and styles; table_ is a snapshot of it that
 * measuring and painting read, so refreshTable() must follow a change before the layout is right.
 * Typing runs from a field into its controller and stays pending until writeTable() emits
 * committed() with the new JSON, on a focus change, a command or finish(). Pointer and key events
 * of the fields pass through eventFilter() first, which decides between text editing, range
 * selection, resizing and commands.
 */
#include "mindmap/tables_ui/qelt_table_editor.h"

#include "kit/ui/app_toast.h"
#include "mindmap/tables/table_paint.h"
#include "kit/ui/color_dropdown.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "kit/core/menu_geometry.h"
#include "richtext/core/text_block_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineF>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace hz::mindmap {

// One cell's text field, bound to the cell's rich-text controller: what is typed goes into
// the controller, which decides the styles; the styles come back as character formats.
class TableCellField : public QTextEdit {
 public:
  // The field shows no scroll bars or margin of its own: relayout() sizes it to its cell and
  // supplies the insets, and typing that needs a taller row leads to a new layout.
  TableCellField(QString key, QWidget* parent) : QTextEdit(parent), key_(std::move(key)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Pasted text arrives plain, so that styles come from the controller alone.
    setAcceptRichText(false);
    // Undo inside the table is the table's, over all its cells.
    setUndoRedoEnabled(false);
    setCursorWidth(2);  // 1.5 in canvas units, whole pixels here
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, the viewport would report no moves while no button is down, and the resize
    // cursor could not appear over a field.
    viewport()->setMouseTracking(true);
  }

  const QString& key() const { return key_; }

  // The controller's text, styles and selection shown again.
  // `font` and `linePx` are already at the zoom `scale`; spans scale from `basePx`.
  void load(richtext::MarkdownColorTextEditingController& c, const QFont& font, const QColor& ink, const QColor& accent,
            Qt::Alignment align, double linePx, double basePx, double scale) {
    // The controller is borrowed from the edit state and must outlive its use here. The text is
    // set first, then the formats, then the cursor: setPlainText() drops the earlier formats and
    // caret, and the cursor needs the new text to exist.
    controller_ = &c;
    font_ = font;
    basePx_ = basePx;
    scale_ = scale;
    ink_ = ink;
    align_ = align;
    linePx_ = linePx;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, accent);  // the caret
    QColor selection = accent;
    selection.setAlphaF(0.3f);
    pal.setColor(QPalette::Highlight, selection);
    pal.setBrush(QPalette::HighlightedText, QBrush(Qt::NoBrush));
    setPalette(pal);
    // Setting the text makes the document and the cursor signal their changes; with this flag up,
    // takeEdit() and takeSelection() refuse them, so the controller isn't fed its own state.
    syncing_ = true;
    document()->setPlainText(c.text());
    applyFormats();
    setTextCursor(richtext::controllerCursor(*document(), c));
    syncing_ = false;
  }

  // Fed into the controller; false while the field shows the controller's own state.
  bool takeEdit() {
    if (syncing_ || !controller_) return false;
    // The formats applied below change the document again, which would lead back here without the
    // flag.
    syncing_ = true;
    const QTextCursor cursor = textCursor();
    // The anchor is passed before the position, so a selection made backwards keeps its direction.
    // The document's text isn't set again, which leaves the user's caret where typing put it.
    controller_->setValue({toPlainText(), {cursor.anchor(), cursor.position()}});
    applyFormats();
    syncing_ = false;
    return true;
  }

  bool takeSelection() {
    // Nothing is written back to the field here, so the flag needs testing but not raising.
    if (syncing_ || !controller_) return false;
    const QTextCursor cursor = textCursor();
    controller_->setSelection({cursor.anchor(), cursor.position()});
    return true;
  }

 private:
  // Restyles the whole document in two layers: one plain format over everything, then the
  // controller's spans on top. The first layer is what removes a style whose span is gone.
  void applyFormats() {
    document()->setDefaultFont(font_);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    // A fixed height keeps lines with larger or smaller spans on the same pitch.
    block.setLineHeight(linePx_, QTextBlockFormat::FixedHeight);
    block.setAlignment(align_);
    all.mergeBlockFormat(block);
    QTextCharFormat base;
    base.setFont(font_);
    base.setForeground(ink_);
    all.setCharFormat(base);
    richtext::applyEditorSpans(*document(), *controller_, basePx_, scale_);
  }

  QString key_;
  // Not owned, and null until the first load(); the take functions return false until then.
  richtext::MarkdownColorTextEditingController* controller_ = nullptr;
  QFont font_;
  QColor ink_;
  Qt::Alignment align_ = Qt::AlignLeft;
  double linePx_ = 12;
  double basePx_ = 12;
  double scale_ = 1;
  // True while the field writes to its own document, to tell those signals from the user's edits.
  bool syncing_ = false;
};

namespace {

constexpr double kHandleReach = 12;
// A press held this long on a cell, moving less than the slop (screen pixels), is a long press.
constexpr int kCellHoldMs = 500;
constexpr double kCellHoldSlop = 8;

}  // namespace

QeltTableEditor::QeltTableEditor(const QeltAnnotation& annotation, const TableFont& font, bool dark, QWidget* parent,
                                 std::optional<int> focusRow, std::optional<int> focusCol)
    : QWidget(parent), font_(font), dark_(dark) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  longPress_.setSingleShot(true);
  longPress_.setInterval(kCellHoldMs);
  connect(&longPress_, &QTimer::timeout, this, &QeltTableEditor::longPressFired);
  const std::optional<AnnotationTable> table = AnnotationTable::parse(annotation);
  // An annotation that can't be parsed opens as the fallback table. The comparison text below is
  // taken from the loaded state rather than from the annotation, so a mere difference in how the
  // JSON was written doesn't count as an edit.
  state_.load(table ? *table : fallbackAnnotationTable(), font_, focusRow, focusCol);
  // Opening and closing without a change writes nothing.
  lastCommitted_ = state_.toJsonText();
  rebuildFields();
  if (const auto key = state_.focusedKey()) focusField(*key);
}

QeltTableEditor::~QeltTableEditor() {
  // The toolbar is a child of the window, not of the editor, so Qt would not delete it along with
  // the editor.
  if (toolbar_) toolbar_->deleteLater();
}

MindMapFloatingTextToolbar* QeltTableEditor::floatingToolbar() const { return toolbar_; }

// Measures table_, not state_: after a change to the state this still describes the old table
// until refreshTable() has run.
const TableGeometry& QeltTableEditor::gridGeometry() const { return tableGeometry(table_, font_); }

QSize QeltTableEditor::sizeHint() const {
  const QRectF frame = frameRect();
  // Rounded up so that a fractional edge isn't cut off: with an origin of 0.6 and a frame 100 wide
  // at scale 1.5, the right edge is 150.6 and the widget 151 wide.
  return {static_cast<int>(std::ceil(frame.right())), static_cast<int>(std::ceil(frame.bottom()))};
}

QRectF QeltTableEditor::frameRect() const { return toWidget(QRectF(QPointF(0, 0), gridGeometry().frameSize())); }

QRectF QeltTableEditor::toWidget(const QRectF& table) const {
  return {origin_ + table.topLeft() * scale_, table.size() * scale_};
}

void QeltTableEditor::placeOver(QPointF frameTopLeft, double scale) {
  // A widget sits on whole pixels, so the fraction goes into origin_, from 0 up to 1. A corner at
  // (10.7, -3.2) gives the widget position (10, -4) and the origin (0.7, 0.8); truncating -3.2 to
  // -3 would make the origin negative and cut the frame's edge.
  const QPoint corner(static_cast<int>(std::floor(frameTopLeft.x())), static_cast<int>(std::floor(frameTopLeft.y())));
  // Compared before scale_ is overwritten, and the fields are reloaded after it, since
  // reloadField() reads the new scale for its fonts.
  const bool rescaled = std::abs(scale - scale_) > 1e-9;
  const QPointF origin = frameTopLeft - QPointF(corner);
  scale_ = scale > 0 ? scale : 1;
  if (rescaled) {
    for (auto& [key, field] : fields_) reloadField(key);
  }
  // A pan by whole pixels only moves the widget.
  if (rescaled || origin != origin_) {
    origin_ = origin;
    relayout();
  }
  move(corner);
  // The toolbar lives in window coordinates and does not move with the editor.
  placeToolbar();
}

QTextEdit* QeltTableEditor::cellField(const QString& key) const {
  const auto it = fields_.find(key);
  // Null for a cell without a field, such as one whose rectangle is empty; callers have to test
  // it.
  return it == fields_.end() ? nullptr : it->second;
}

QRectF QeltTableEditor::unitCellRect(int row, int col) const {
  // Row -1 stands for the header throughout, matching the keys that parseTableCellKey() reads. The
  // result is in table units; cellRect() gives widget pixels.
  return row < 0 ? gridGeometry().headerCellRect(col) : gridGeometry().bodyCellRect(row, col);
}

QRectF QeltTableEditor::cellRect(int row, int col) const { return toWidget(unitCellRect(row, col)); }

// --- building

void QeltTableEditor::refreshTable() {
  table_ = state_.toTable();
  tableGeometry(table_, font_);
}

// Replaces the whole set of fields, for changes that may add, remove or merge cells. Focus is lost
// with the old fields, so callers set it again afterwards.
void QeltTableEditor::rebuildFields() {
  // The toolbar refers to a field and a controller that may be about to go.
  hideToolbar();
  refreshTable();
  for (auto& [key, field] : fields_) {
    // Old fields live on until the event loop runs again, because this can be reached from a key
    // press inside one of them. Filters and connections are cut first so that they can't report
    // focus or edits in the meantime.
    field->removeEventFilter(this);
    field->viewport()->removeEventFilter(this);
    field->disconnect(this);
    field->document()->disconnect(this);
    field->deleteLater();
    field->hide();
  }
  fields_.clear();
  const TableGeometry& g = gridGeometry();
  auto make = [&](int row, int col) {
    const QString key = row < 0 ? tableHeaderKey(col) : tableCellKey(row, col);
    if (!state_.controller(key)) return;
    auto* field = new TableCellField(key, this);
    // The field has to be in the map before reloadField(), which looks it up by key.
    fields_[key] = field;
    reloadField(key);
    field->setReadOnly(readOnly_);
    // The table's menu, not the text field's standard one.
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
    connect(field->document(), &QTextDocument::contentsChanged, this, [this, key] { cellTextChanged(key); });
    // Both signals are needed: a caret that moves without a selection still has to reach the
    // controller. The handler may therefore run twice for one change.
    connect(field, &QTextEdit::selectionChanged, this, [this, key] { cellSelectionChanged(key); });
    connect(field, &QTextEdit::cursorPositionChanged, this, [this, key] { cellSelectionChanged(key); });
    // A child made after its parent is already visible stays hidden until shown.
    field->show();
  };
  for (int c = 0; c < g.columnCount(); ++c) make(-1, c);
  // A body cell with an empty rectangle gets no field. moveFocus(), handleAt() and hitCell() skip
  // such cells by the same test.
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < g.columnCount(); ++c)
      if (!g.bodyCellRect(r, c).isEmpty()) make(r, c);
  relayout();
}

// Shows one cell's controller in its existing field, with the font, colours and alignment of the
// moment. It does nothing if the field, the cell or the controller is absent, and it doesn't lay
// the table out.
void QeltTableEditor::reloadField(const QString& key) {
  const auto it = fields_.find(key);
  const auto pos = parseTableCellKey(key);
  auto* controller = state_.controller(key);
  if (it == fields_.end() || !pos || !controller) return;
  const bool header = pos->first < 0;
  const TableColors colors = TableColors::forTable(state_.customColor, dark_);
  const TableMetrics m = TableMetrics::forFontSize(font_.size);
  const double px = header ? m.headerTextPx : m.bodyTextPx;
  QFont font = tableCellFont(font_, header);
  const int basePx = font.pixelSize();
  // Font sizes are whole pixels of at least 1: a base of 12 at scale 1.5 gives 18, while at scale
  // 0.04 the 0.48 rounds to 0 and is raised to 1. The line height below stays fractional, for
  // instance 12 * 1.35 * 1.5 = 24.3.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(basePx * scale_))));
  it->second->load(*controller, font, header ? colors.headerText : colors.bodyText, colors.accent,
                   tableCellAlignment(state_.cellAlignments.value(key)), px * 1.35 * scale_, basePx, scale_);
}

// For changes of style: the fields are kept, so focus survives, but a style can alter the size of
// the text and the table is measured and laid out again. rebuildFields() is for changes to the
// cells themselves.
void QeltTableEditor::reloadFields() {
  for (auto& [key, field] : fields_) reloadField(key);
  refreshTable();
  relayout();
  placeToolbar();
}

void QeltTableEditor::relayout() {
  for (auto& [key, field] : fields_) {
    const auto pos = parseTableCellKey(key);
    if (!pos) continue;
    const QRectF box = unitCellRect(pos->first, pos->second);
    // The insets are in table units and the result is widened to whole pixels. A cell of 100 by 30
    // at the origin, at scale 1, leaves 4 to 98.5 across and 2.5 to 27.5 down, which becomes a
    // field of 95 by 26 at (4, 2).
    field->setGeometry(toWidget(box.adjusted(4, 2.5, -1.5, -2.5)).toAlignedRect());
  }
  const QSize size = sizeHint();
  if (this->size() != size) resize(size);
  updateGeometry();
  update();
}

// --- saving

QString QeltTableEditor::currentJson() const { return state_.toJsonText(); }

void QeltTableEditor::writeTable() {
  // Comparing the whole text makes it harmless to call this when nothing changed, which callers
  // rely on. lastCommitted_ is updated before the signal, so a receiver that calls back in finds
  // nothing pending.
  const QString json = state_.toJsonText();
  if (json == lastCommitted_) return;
  lastCommitted_ = json;
  revertedTyping_.reset();
  Q_EMIT committed(json);
}

// Takes back text that was typed but not yet committed, and keeps it for redoTyping(). With A
// committed and B typed, the table shows A again and B waits in revertedTyping_. False means there
// was nothing pending.
bool QeltTableEditor::revertTyping() {
  if (!hasPendingTyping()) return false;
  const QString typed = currentJson();
  // A copy, because reload() assigns lastCommitted_ while it still holds a reference to its
  // argument.
  const QString committed = lastCommitted_;
  reload(committed);
  revertedTyping_ = typed;
  if (const auto key = state_.focusedKey()) focusField(*key);
  return true;
}

bool QeltTableEditor::redoTyping() {
  // Refused while newer typing is pending, since loading the kept text would overwrite it.
  if (!revertedTyping_ || hasPendingTyping()) return false;
  // The kept text can be used once. As reload() records what it loads as committed, the old value
  // is put back afterwards: with A committed and B typed again, the next writeTable() still sees a
  // difference and emits B.
  const QString typed = *std::exchange(revertedTyping_, std::nullopt);
  const QString committed = lastCommitted_;
  reload(typed);
  // Typed again, not written yet.
  lastCommitted_ = committed;
  if (const auto key = state_.focusedKey()) {
    focusField(*key);
    if (QTextEdit* field = cellField(*key)) field->moveCursor(QTextCursor::End);
  }
  return true;
}

void QeltTableEditor::moveFocus(int step) {
  // The order is the header from left to right, then the body row by row.
  QStringList order;
  const TableGeometry& g = gridGeometry();
  for (int c = 0; c < g.columnCount(); ++c) order << tableHeaderKey(c);
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < g.columnCount(); ++c)
      if (!g.bodyCellRect(r, c).isEmpty()) order << tableCellKey(r, c);
  const std::optional<QString> current = state_.focusedKey();
  const int at = current ? static_cast<int>(order.indexOf(*current)) : -1;
  // Without a focused cell either direction goes to the first one; at the ends the focus stays
  // put. In a table of 3 columns and 2 body rows without merges, a step on from index 2, the last
  // header cell, reaches index 3, the first body cell, and one from index 8 is clamped back to 8.
  const int next = std::clamp(at < 0 ? 0 : at + step, 0, static_cast<int>(order.size()) - 1);
  if (order.isEmpty() || next == at) return;
  const QString key = order.at(next);
  hideToolbar();
  if (!state_.selectedCells.isEmpty()) {
    state_.selectedCells.clear();
    update();
  }
  focusField(key);
  // Called directly as well, because a field in an inactive window may get no focus event for the
  // filter to see. If the event did come, this second call finds the key already noted.
  noteFocus(key);
  if (QTextEdit* field = cellField(key)) field->selectAll();
}

void QeltTableEditor::notice(const QString& text) {
  if (text.isEmpty()) return;
  kit::AppToast::show(this, text);
  Q_EMIT noticeShown(text);
}

// Finishes a command that changed the table's structure. The toast appears even when nothing is to
// be saved, so a refused command can explain itself. The layout is updated before the signal goes
// out, and focus comes last because a rebuild has destroyed the focused field.
void QeltTableEditor::afterCommand(const TableCommandResult& result, bool rebuild) {
  notice(result.toast);
  if (!result.save) return;
  if (rebuild) rebuildFields();
  else {
    refreshTable();
    relayout();
  }
  writeTable();
  if (const auto key = state_.focusedKey()) focusField(*key);
}

// The counterpart for styles: the fields are kept, so there is no focus to put back.
void QeltTableEditor::afterFormat(const TableCommandResult& result) {
  notice(result.toast);
  if (!result.save) return;
  reloadFields();
  writeTable();
}

void QeltTableEditor::reload(const QString& tableJson) {
  // The focus is carried over to the new table and then dropped where it no longer fits: row 3 of
  // a table that now has 3 rows, numbered 0 to 2, is reset. The loaded text counts as committed,
  // so nothing is emitted, and giving a field the focus is left to the caller.
  const std::optional<int> row = state_.focusedRow, col = state_.focusedCol;
  state_.load(readAnnotationTable(tableJson).table, font_, row, col);
  if (state_.focusedCol && *state_.focusedCol >= state_.colCount) state_.focusedCol.reset();
  if (state_.focusedRow && *state_.focusedRow >= state_.rowCount) state_.focusedRow.reset();
  lastCommitted_ = state_.toJsonText();
  rebuildFields();
}

void QeltTableEditor::finish() {
  // Pending typing is written before the commands are switched off, and finished() comes last so
  // that its receiver has already had the final table.
  hideToolbar();
  writeTable();
  if (scope_) scope_->deactivate();
  Q_EMIT finished();
}

void QeltTableEditor::setReadOnly(bool readOnly) {
  // Kept as well as applied, because fields made later by rebuildFields() take their state from
  // it.
  readOnly_ = readOnly;
  for (auto& [key, field] : fields_) field->setReadOnly(readOnly);
}

void QeltTableEditor::noteFocus(const QString& key) {
  // What was typed in a cell is a step of its own once another cell takes the focus.
  if (state_.focusedKey() != key) writeTable();
  // A header cell is recorded as a column without a row. A key that names no cell leaves the focus
  // as it was.
  if (const auto pos = parseTableCellKey(key)) {
    state_.focusedRow = pos->first < 0 ? std::nullopt : std::optional(pos->first);
    state_.focusedCol = pos->second;
  }
}

void QeltTableEditor::focusField(const QString& key) {
  if (QTextEdit* field = cellField(key)) field->setFocus(Qt::OtherFocusReason);
}

// --- cells

void QeltTableEditor::cellTextChanged(const QString& key) {
  const auto it = fields_.find(key);
  // takeEdit() refuses changes the field made itself, so what follows runs for the user's edits
  // alone. Nothing is committed here: the typing stays pending, while text kept for redoTyping()
  // is dropped, since it no longer follows on from the table.
  if (it == fields_.end() || !it->second->takeEdit()) return;
  revertedTyping_.reset();
  // The text may need another row height: lay the table out again (the typed field keeps
  // its document).
  const std::vector<double> before = gridGeometry().rowHeights;
  refreshTable();
  // Most keystrokes leave the row heights alone, and then the fields need not be moved.
  if (gridGeometry().rowHeights != before) relayout();
}

void QeltTableEditor::cellSelectionChanged(const QString& key) {
  const auto it = fields_.find(key);
  if (it == fields_.end() || !it->second->takeSelection()) return;
  TableCellField* field = it->second;
  // The selection has already gone to the controller; what remains is whether the toolbar shows. A
  // drag across cells selects cells rather than text, so the toolbar stays away.
  if (!field->textCursor().hasSelection() || readOnly_ || dragStarted_) {
    hideToolbar();
    return;
  }
  // Names the cell the toolbar belongs to; placeToolbar() does nothing without it.
  state_.toolbarCellKey = key;
  FloatingTextToolbarParams p;
  p.controller = state_.controller(key);
  p.focusWidget = field;
  p.isExternalText = true;
  p.hideFontFamily = true;
  // The toolbar styles the cell's controller itself: the fields show it again.
  p.onChanged = [this] {
    // By now the toolbar has changed the controller, so text typed beforehand goes into the same
    // commit as the style. The callbacks below write pending text first and so make two steps.
    reloadFields();
    writeTable();
  };
  p.onTextAlign = [this](const QString& word) { applyTextAlign(word); };
  p.onFontSize = [this](double size) { applyFontSize(size); };
  p.onTextColor = [this](Argb color) { applyTextColor(color); };
  p.textAlign = state_.cellAlignments.value(key);
  QWidget* host = window();
  // One toolbar is made on first use and given new parameters after that. It is a child of the
  // window so that the editor's own rectangle doesn't clip it.
  if (!toolbar_) toolbar_ = new MindMapFloatingTextToolbar(p, host);
  else toolbar_->setParams(p);
  placeToolbar();
  toolbar_->show();
  toolbar_->raise();
}

void QeltTableEditor::placeToolbar() {
  if (!toolbar_ || !state_.toolbarCellKey) return;
  auto* field = qobject_cast<QTextEdit*>(cellField(*state_.toolbarCellKey));
  QWidget* host = toolbar_->parentWidget();
  if (!field || !host) return;
  // Half-way across the selection, one line above its first line.
  const QTextCursor c = field->textCursor();
  // The anchor is asked for in the host's coordinates, as the toolbar is positioned there.
  const richtext::SelectionToolbarAnchor a = richtext::selectionToolbarAnchor(*field, c.selectionStart(), c.selectionEnd(), host);
  const QSize size = toolbar_->sizeHint();
  toolbar_->setGeometry(QRect(kit::placeFloatingTextToolbar(a.point, a.lineHeight, size, host->size()).toPoint(), size));
}

void QeltTableEditor::hideToolbar() {
  // Dropping the key keeps later layout changes from placing the toolbar until another selection
  // sets it.
  state_.toolbarCellKey.reset();
  if (toolbar_) toolbar_->hide();
}

// --- commands

std::vector<QeltTableEditor::CommandEntry> QeltTableEditor::commandEntries() {
  // What was typed before a command is a step of its own, so that undo takes back one or
  // the other.
  auto structural = [this](TableCommandResult (TableEditState::*cmd)()) {
    return [this, cmd] {
      writeTable();
      // The true asks for a rebuild, because these commands may change which cells exist.
      afterCommand((state_.*cmd)(), true);
    };
  };
  auto format = [this](TableCommandResult (TableEditState::*cmd)()) {
    return [this, cmd] {
      writeTable();
      afterFormat((state_.*cmd)());
    };
  };
  // The order here is the order of the context menu. The actions hold a bare pointer to the editor
  // and must not be kept beyond its life.
  return {
      {"table_insert_row_above", QStringLiteral("向上插入行"), {}, structural(&TableEditState::insertRowAbove)},
      {"table_insert_row_below", QStringLiteral("向下插入行"), {}, structural(&TableEditState::insertRowBelow)},
      {"table_delete_row", QStringLiteral("删除所在行"), {}, structural(&TableEditState::removeFocusedRow)},
      {"table_insert_col_left", QStringLiteral("向左插入列"), {}, structural(&TableEditState::insertColLeft)},
      {"table_insert_col_right", QStringLiteral("向右插入列"), {}, structural(&TableEditState::insertColRight)},
      {"table_delete_col", QStringLiteral("删除所在列"), {}, structural(&TableEditState::removeFocusedCol)},
      {"table_merge_cells", QStringLiteral("合并单元格"), {}, structural(&TableEditState::mergeSelected)},
      {"table_split_cells", QStringLiteral("拆分单元格"), {}, structural(&TableEditState::splitSelected)},
      {"table_bold", QStringLiteral("加粗"), {QKeySequence(Qt::CTRL | Qt::Key_B)}, format(&TableEditState::applyBold)},
      {"table_italic", QStringLiteral("斜体"), {QKeySequence(Qt::CTRL | Qt::Key_I)}, format(&TableEditState::applyItalic)},
      {"table_underline", QStringLiteral("下划线"), {QKeySequence(Qt::CTRL | Qt::Key_U)},
       format(&TableEditState::applyUnderline)},
      {"table_text_color", QStringLiteral("文字颜色"), {}, [this] { openColorPicker(Picker::textColor); }},
      {"table_highlight", QStringLiteral("背景高亮"), {}, [this] { openColorPicker(Picker::highlight); }},
      {"table_distribute_cols", QStringLiteral("平分列宽"), {}, structural(&TableEditState::distributeColsEqually)},
      {"table_color", QStringLiteral("表格颜色"), {}, [this] { openColorPicker(Picker::tableColor); }},
      {"table_copy_markdown", QStringLiteral("复制Markdown"), {}, [this] { copyMarkdown(); }},
      {"table_delete", QStringLiteral("删除表格"), {}, [this] { Q_EMIT removeTableRequested(); }},
      {"table_finish", QStringLiteral("完成编辑"), {}, [this] { finish(); }},
  };
}

QStringList QeltTableEditor::commandIds() {
  // Lists the same ids in the same order as commandEntries(); a change to one has to be made in
  // the other.
  return {QStringLiteral("table_insert_row_above"), QStringLiteral("table_insert_row_below"),
          QStringLiteral("table_delete_row"),       QStringLiteral("table_insert_col_left"),
          QStringLiteral("table_insert_col_right"), QStringLiteral("table_delete_col"),
          QStringLiteral("table_merge_cells"),      QStringLiteral("table_split_cells"),
          QStringLiteral("table_bold"),             QStringLiteral("table_italic"),
          QStringLiteral("table_underline"),        QStringLiteral("table_text_color"),
          QStringLiteral("table_highlight"),        QStringLiteral("table_distribute_cols"),
          QStringLiteral("table_color"),            QStringLiteral("table_copy_markdown"),
          QStringLiteral("table_delete"),           QStringLiteral("table_finish")};
}

void QeltTableEditor::attachCommands(engine::CommandRegistry& registry, engine::CommandRegistry::ScopeId parent) {
  scope_ = std::make_unique<engine::CommandScope>(registry, QStringLiteral("qelt_table_editing"), parent);
  for (CommandEntry& entry : commandEntries()) {
    engine::Command c;
    c.id = QString::fromLatin1(entry.id);
    c.label = entry.label;
    c.shortcuts = entry.keys;
    // Evaluated when asked, so setReadOnly() takes effect without registering the commands again.
    c.enabled = [this] { return !readOnly_; };
    // Moving out of the entry is fine, since commandEntries() builds a new list on each call.
    c.run = std::move(entry.run);
    scope_->add(std::move(c));
  }
  scope_->activate();
}

QList<QKeySequence> QeltTableEditor::shortcuts(const QString& id) const {
  // Empty before attachCommands() and once the registry is gone.
  if (!scope_ || !scope_->registryAlive()) return {};
  return scope_->registry().shortcuts(scope_->id(), id);
}

bool QeltTableEditor::runCommand(const QString& id) {
  // With a scope the registry runs the command. Without one the list is searched directly, and the
  // read-only test that the registry would get from the command is made here.
  if (scope_) return scope_->run(id);
  if (readOnly_) return false;
  for (CommandEntry& entry : commandEntries()) {
    if (id == QLatin1String(entry.id)) {
      entry.run();
      return true;
    }
  }
  return false;
}

QList<kit::ContextMenuItem> QeltTableEditor::menuItems() {
  QList<kit::ContextMenuItem> items;
  for (const CommandEntry& entry : commandEntries()) {
    kit::ContextMenuItem item;
    item.label = entry.label;
    if (!entry.keys.isEmpty()) item.shortcut = entry.keys.first().toString(QKeySequence::NativeText);
    const QString id = QString::fromLatin1(entry.id);
    // A menu can outlast the editor, so the item holds a guarded pointer and an id instead of the
    // entry's own action.
    item.onTap = [self = QPointer<QeltTableEditor>(this), id] {
      if (self) self->runCommand(id);
    };
    item.enabled = !readOnly_;
    items << item;
  }
  return items;
}

void QeltTableEditor::copyMarkdown() {
  // Taken from the live state, so typing that isn't committed yet is included. An empty result
  // leaves the clipboard untouched.
  const QString md = state_.toMarkdown();
  if (md.isEmpty()) return;
  QGuiApplication::clipboard()->setText(md);
  kit::AppToast::show(this, QStringLiteral("已复制 Markdown 表格到剪贴板"), kit::ToastKind::Normal, 2000);
  Q_EMIT noticeShown(QStringLiteral("已复制 Markdown 表格到剪贴板"));
}

void QeltTableEditor::applyTextColor(QRgb color) {
  writeTable();
  afterFormat(state_.applyTextColor(color));
}
// No colour removes the highlight.
void QeltTableEditor::applyHighlight(std::optional<QRgb> color) {
  writeTable();
  afterFormat(state_.applyBgColor(color));
}
void QeltTableEditor::applyFontSize(double size) {
  writeTable();
  afterFormat(state_.applyFontSize(size));
}
void QeltTableEditor::applyTextAlign(const QString& word) {
  writeTable();
  afterFormat(state_.setTextAlign(word));
}
void QeltTableEditor::setTableColor(std::optional<QRgb> color) {
  writeTable();
  // The fields take their text colours from the table's colour, so they have to be loaded anew. No
  // colour returns to the default accent for the page.
  afterCommand(state_.setCustomColor(color), true);
}

// The colour the dropdown starts from. Text without a colour of its own counts as opaque white on
// a dark page and black on a light one; for a highlight, no value means there is none.
std::optional<QRgb> QeltTableEditor::pickerCurrent(Picker which) const {
  const TableEditState::Controller* c = state_.focusedController();
  switch (which) {
    case Picker::textColor: {
      const std::optional<QRgb> own = c ? c->selectionColor() : std::nullopt;
      return own.value_or(dark_ ? 0xFFFFFFFFu : 0xFF000000u);
    }
    case Picker::highlight: return c ? c->selectionBgColor() : std::nullopt;
    case Picker::tableColor: return state_.customColor.value_or(defaultTableAccent(dark_));
  }
  return std::nullopt;
}

kit::ColorDropdown* QeltTableEditor::openColorPicker(Picker which, QWidget* control) {
  if (readOnly_) return nullptr;
  QPoint anchor;
  if (control && control->isVisible() && !control->size().isEmpty()) {
    // Just below the control that opened it. Without a usable control the dropdown goes to the
    // middle of the screen, 100 below its top: (600, 100) for an area of 1200 by 800 at the
    // origin.
    anchor = control->mapToGlobal(QPoint(0, control->height() + 4));
  } else {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1200, 800);
    anchor = QPoint(area.left() + area.width() / 2, area.top() + 100);
  }
  // The dropdown takes the focus: the focused cell's selection is what the colour is for.
  TableEditState::Controller* focused = state_.focusedController();
  const std::optional<richtext::TextSelection> saved =
      focused ? std::optional(focused->selection()) : std::nullopt;
  QPointer<QeltTableEditor> self(this);
  // The callbacks may run after the editor is gone, hence the guarded pointer. The selection is
  // put back before a colour is applied, as the controller's selection decides which text gets it.
  auto restore = [self, saved] {
    if (!self || !saved) return;
    if (TableEditState::Controller* c = self->state_.focusedController()) c->setSelection(*saved);
  };
  kit::ColorDropdownRequest request;
  request.current = pickerCurrent(which);
  switch (which) {
    case Picker::textColor:
      request.onColor = [self, restore](std::optional<Argb> color) {
        if (!self || !color) return;
        restore();
        self->applyTextColor(*color);
      };
      request.onClearFormatting = [self, restore] {
        if (!self) return;
        restore();
        self->afterFormat(self->state_.clearFocusedTextColor());
      };
      break;
    case Picker::highlight:
      request.onColor = [self, restore](std::optional<Argb> color) {
        // Unlike for text, no colour is a valid choice here and clears the highlight.
        if (!self) return;
        restore();
        self->applyHighlight(color);
      };
      request.onClearFormatting = [self, restore] {
        if (!self) return;
        restore();
        self->applyHighlight(std::nullopt);
      };
      break;
    case Picker::tableColor:
      // The colour belongs to the whole table, so no selection is restored.
      request.onColor = [self](std::optional<Argb> color) {
        if (self && color) self->setTableColor(*color);
      };
      request.onClearFormatting = [self] {
        if (self) self->setTableColor(std::nullopt);
      };
      break;
  }
  return kit::showColorDropdown(anchor, this, std::move(request));
}

// --- painting and pointers

void QeltTableEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TablePaintStyle style;
  style.dark = dark_;
  style.font = font_;
  style.selectedCells = state_.selectedCells;
  // The fields lying over the grid show the texts; drawing them here too would show them twice.
  style.drawTexts = false;
  // Translating before scaling gives the same mapping as toWidget(): a point at 10 with origin 0.7
  // and scale 2 lands at 20.7. The other order would scale the origin too and give 21.4, off from
  // the fields.
  p.translate(origin_);
  p.scale(scale_, scale_);
  paintAnnotationTable(p, QRectF(QPointF(0, 0), gridGeometry().frameSize()), table_, style);
}

// Finds the border to drag, with the position in table units. Header cells offer their right edge
// alone, body cells the right and the bottom edge, and at a corner the right edge is tested first.
// Where the reaches of two borders overlap the earlier column wins: with header borders at 20 and
// 40, a pointer at 30 takes column 0.
std::optional<QeltTableEditor::Handle> QeltTableEditor::handleAt(QPointF pos) const {
  const TableGeometry& g = gridGeometry();
  auto near = [](double a, double b) { return std::abs(a - b) <= kHandleReach; };
  for (int c = 0; c < g.columnCount(); ++c) {
    const QRectF box = g.headerCellRect(c);
    if (pos.y() >= box.top() && pos.y() <= box.bottom() && near(pos.x(), box.right())) return Handle{true, c};
  }
  for (int r = 0; r < g.rowCount(); ++r) {
    for (int c = 0; c < g.columnCount(); ++c) {
      const QRectF box = g.bodyCellRect(r, c);
      if (box.isEmpty()) continue;
      const int owner = g.ownerOf(r, c);
      // The edge of a merged cell belongs to the last column or row it covers, limited to the
      // grid. Dragging the right edge of a merge over columns 1 and 2 therefore resizes column 2.
      const int lastCol = owner >= 0 ? std::min(g.merges[static_cast<size_t>(owner)].endCol, g.columnCount() - 1) : c;
      const int lastRow = owner >= 0 ? std::min(g.merges[static_cast<size_t>(owner)].endRow, g.rowCount() - 1) : r;
      if (pos.y() >= box.top() && pos.y() <= box.bottom() && near(pos.x(), box.right())) return Handle{true, lastCol};
      if (pos.x() >= box.left() && pos.x() <= box.right() && near(pos.y(), box.bottom())) return Handle{false, lastRow};
    }
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> QeltTableEditor::hitCell(QPointF pos) const {
  const TableGeometry& g = gridGeometry();
  // The exact pass comes first, so that a neighbour's widened box can't win over the cell under
  // the pointer. The second pass accepts positions up to 15 units outside a cell, which keeps a
  // drag just past the frame on the nearest cells.
  for (const double t : {0.0, 15.0}) {
    for (int c = 0; c < g.columnCount(); ++c) {
      if (g.headerCellRect(c).adjusted(-t, -t, t, t).contains(pos)) return std::pair{-1, c};
      for (int r = 0; r < g.rowCount(); ++r) {
        const QRectF box = g.bodyCellRect(r, c);
        if (!box.isEmpty() && box.adjusted(-t, -t, t, t).contains(pos)) return std::pair{r, c};
      }
    }
  }
  return std::nullopt;
}

// True means the press is used up, which is the case for a resize handle alone. A press on a cell
// is noted but returns false, so that the text field still places its caret.
bool QeltTableEditor::pointerPress(QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons, const QString& key) {
  if (readOnly_ || button != Qt::LeftButton || buttons != Qt::LeftButton) return false;
  if (const auto handle = handleAt(pos)) {
    resizing_ = handle;
    resizeFrom_ = pos;
    return true;
  }
  // A press in a field brings its key; one on the editor itself, such as in a cell's inset, has to
  // be located. anchorOf() then settles which cell the selection starts from.
  const auto cell = key.isEmpty() ? hitCell(pos) : parseTableCellKey(key);
  if (!cell) return false;
  const auto [row, col] = state_.anchorOf(cell->first, cell->second);
  state_.anchorRow = row;
  state_.anchorCol = col;
  pressedCell_ = unitCellRect(row, col);
  dragStarted_ = false;
  // In table units; pointerMove() multiplies the distance by the scale before testing the slop. At
  // scale 2 a move of 5 units is 10 pixels and ends the hold.
  pressedAt_ = pos;
  longPressing_ = false;
  longPress_.start();
  return false;
}

// Ends a waiting hold at once as though its time had passed; false if none is waiting.
bool QeltTableEditor::runOutHold() {
  if (!longPress_.isActive()) return false;
  longPress_.stop();
  longPressFired();
  return true;
}

void QeltTableEditor::longPressFired() {
  // The table may have become read-only since the press.
  if (readOnly_ || !pressedCell_ || !state_.anchorRow || !state_.anchorCol) return;
  longPressing_ = true;
  hideToolbar();
  state_.selectCell(*state_.anchorRow, *state_.anchorCol);
  update();
}

bool QeltTableEditor::pointerMove(QPointF pos, Qt::MouseButtons buttons) {
  if (resizing_ && (buttons & Qt::LeftButton)) {
    const QPointF delta = pos - resizeFrom_;
    // The start moves along with the pointer, so each call passes on the distance since the last
    // one: 100, 104, 107 gives 4 and then 3. Nothing is written until the release, which makes the
    // whole drag one commit.
    resizeFrom_ = pos;
    if (resizing_->column) state_.resizeColumn(resizing_->index, delta.x());
    else state_.resizeRow(resizing_->index, delta.y());
    refreshTable();
    relayout();
    return true;
  }
  if (!pressedCell_ || !(buttons & Qt::LeftButton)) return false;
  // A press that moved before its time is no long press (the slop is on screen).
  if (longPress_.isActive() && QLineF(pos, pressedAt_).length() * scale_ > kCellHoldSlop)
    longPress_.stop();
  if (longPressing_) {
    if (const auto hit = hitCell(pos)) {
      if (state_.selectTo(hit->first, hit->second)) update();
    }
    // Used up even when no cell is hit, so that the field below doesn't select text during the
    // hold.
    return true;
  }
  if (!dragStarted_) {
    // Inside the pressed cell the move is left to the field, which selects text as usual. Once the
    // pointer has left the cell the drag is about cells, and it remains so if the pointer comes
    // back.
    if (pressedCell_->contains(pos)) return false;
    dragStarted_ = true;
    hideToolbar();
  }
  if (const auto hit = hitCell(pos)) {
    if (state_.selectTo(hit->first, hit->second)) update();
  }
  return true;
}

bool QeltTableEditor::pointerRelease(QPointF pos) {
  Q_UNUSED(pos);
  if (resizing_) {
    resizing_.reset();
    writeTable();
    return true;
  }
  // A release before the time is up must not turn into a long press afterwards.
  longPress_.stop();
  if (!pressedCell_) return false;
  if (longPressing_) {
    // The held range stays selected; the focus stays where it was.
    longPressing_ = false;
    pressedCell_.reset();
    dragStarted_ = false;
    state_.anchorRow.reset();
    state_.anchorCol.reset();
    return true;
  }
  const bool dragged = dragStarted_;
  if (!dragged && state_.anchorRow && state_.anchorCol) {
    // A tap: the cell is focused and the range selection ends.
    const bool hadSelection = !state_.selectedCells.isEmpty();
    state_.focusCell(*state_.anchorRow, *state_.anchorCol);
    if (hadSelection) update();
  }
  pressedCell_.reset();
  dragStarted_ = false;
  state_.anchorRow.reset();
  state_.anchorCol.reset();
  // A tap returns false so that the field finishes its own click; a drag over cells is used up.
  return dragged;
}

void QeltTableEditor::updateCursor(QPointF pos, QWidget* on) {
  if (readOnly_) return;
  const auto handle = handleAt(pos);
  if (handle) on->setCursor(handle->column ? Qt::SplitHCursor : Qt::SplitVCursor);
  else if (on == this) on->unsetCursor();
  else on->setCursor(Qt::IBeamCursor);
}

// True means the key is used up, false lets the field type it. Escape is tested first and finishes
// the edit even in a read-only table.
bool QeltTableEditor::cellKey(QKeyEvent* e) {
  const QKeyCombination combo = e->keyCombination();
  if (e->key() == Qt::Key_Escape) {
    finish();
    return true;
  }
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
  // Tab moves between cells rather than typing a tab (X11 gives Shift+Tab as Backtab).
  if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && !ctrl && !(mods & Qt::AltModifier))) {
    moveFocus(e->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? -1 : 1);
    return true;
  }
  // Undo and redo inside the table: the host holds the table's steps.
  if (ctrl && !(mods & Qt::AltModifier)) {
    if (e->key() == Qt::Key_Z && !(mods & Qt::ShiftModifier)) {
      Q_EMIT undoRequested();
      return true;
    }
    if ((e->key() == Qt::Key_Z && (mods & Qt::ShiftModifier)) || e->key() == Qt::Key_Y) {
      Q_EMIT redoRequested();
      return true;
    }
  }
  if (scope_) {
    // A disabled command's key is still the table's.
    engine::KeyStep step;
    step.handOnDisabled = false;
    return scope_->takeKey(e, step);
  }
  QString id;
  // Used when no commands were attached. A read-only table still uses up the keys of its commands,
  // although runCommand() then does nothing.
  for (const CommandEntry& entry : commandEntries())
    if (entry.keys.contains(QKeySequence(combo))) id = QString::fromLatin1(entry.id);
  if (id.isEmpty()) return false;
  runCommand(id);
  return true;
}

bool QeltTableEditor::eventFilter(QObject* watched, QEvent* e) {
  for (auto& [key, field] : fields_) {
    // The field that takes keys or the focus is the focused cell.
    if (watched == field && e->type() == QEvent::KeyPress) {
      // Noted before the key is handled, so that a command acts on the cell it was pressed in.
      noteFocus(key);
      // The loop must not go on after this: a command may have rebuilt the fields and emptied the
      // map being walked.
      return cellKey(static_cast<QKeyEvent*>(e));
    }
    if (watched == field && e->type() == QEvent::FocusIn) {
      noteFocus(key);
      // The field still has to handle the event itself to show its caret.
      return false;
    }
    if (watched != field->viewport()) continue;
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        // Mouse events arrive at the viewport in its own coordinates; they are taken to the editor
        // and then to table units. While a button is held, the pressed viewport goes on receiving
        // moves outside itself, so the mapped position can lie in another cell.
        return pointerPress(toTable(field->viewport()->mapTo(this, me->position())), me->button(), me->buttons(), key);
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPointF pos = toTable(field->viewport()->mapTo(this, me->position()));
        if (me->buttons() == Qt::NoButton) {
          updateCursor(pos, field->viewport());
          return false;
        }
        return pointerMove(pos, me->buttons());
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        return pointerRelease(toTable(field->viewport()->mapTo(this, me->position())));
      }
      default: return false;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void QeltTableEditor::mousePressEvent(QMouseEvent* e) {
  // A secondary press on the table being edited is the table's own (its menu follows); the
  // canvas behind must not open the card's menu on top of it.
  if (e->button() == Qt::RightButton) {
    e->accept();
    return;
  }
  // Reached for presses beside the fields, such as on borders and insets, hence the empty key.
  // What isn't used up is passed to the base class, which leaves it to the parent.
  if (!pointerPress(toTable(e->position()), e->button(), e->buttons(), {})) QWidget::mousePressEvent(e);
}

void QeltTableEditor::contextMenuEvent(QContextMenuEvent* e) {
  if (readOnly_) return;
  // The fields have no context menu of their own, so Qt passes their requests up to the editor.
  kit::showContextMenu(this, menuItems(), e->globalPos());
}

void QeltTableEditor::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() == Qt::NoButton) updateCursor(toTable(e->position()), this);
  else pointerMove(toTable(e->position()), e->buttons());
}

void QeltTableEditor::mouseReleaseEvent(QMouseEvent* e) {
  if (!pointerRelease(toTable(e->position()))) QWidget::mouseReleaseEvent(e);
}

}  // namespace hz::mindmap
