/*
 * Shows a table as a grid of text editors that can be zoomed and panned. A rebuild creates one box
 * per header and cell from the model; edits and focus then leave as signals carrying row and
 * column, and the grid never writes to the model itself. Zooming recomputes each box from the
 * style's base sizes, and each editor sets its own height from its wrapped text, from which the
 * layouts size the sheet. Wheel events zoom, while presses on the background drag the view.
 */
#include "richtext/ui/table_cell_grid.h"

#include "kit/ui/kit_paint.h"
#include "richtext/core/markdown_table.h"
#include "richtext/ui/richtext_ui_style.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::richtext {

namespace {

QFont scaledFont(const kit::FontSpec& spec, double scale) {
  QFont f = kit::kitFont(spec);
  // Qt accepts only pixel sizes above zero. A 12-pixel font at scale 0.1 gives 1.2 and rounds to
  // 1; smaller results are raised to 1.
  f.setPixelSize(qMax(1, qRound(spec.pixelSize * scale)));
  return f;
}

}  // namespace

// ---- CellEdit ----

CellEdit::CellEdit(const QString& text, QString hint, QWidget* parent) : QTextEdit(parent), hint_(std::move(hint)) {
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // Tab moves the focus on to another widget instead of typing a tab into the cell.
  setTabChangesFocus(true);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  // Without a margin the document's height is that of its text, which fitHeight() relies on.
  document()->setDocumentMargin(0);
  QTextOption option = document()->defaultTextOption();
  option.setAlignment(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document()->setDefaultTextOption(option);
  setPlainText(text);
  applyColours();
  // Connected after the text is set, so the first fit waits until setScaledFont() or a resize.
  connect(this, &QTextEdit::textChanged, this, &CellEdit::fitHeight);
}

QColor CellEdit::ink() const {
  const kit::KitStyle s = kit::styleFor(this);
  // A mostly opaque fill decides by its own lightness; a faint one lets the theme's show.
  if (!backdrop_.isValid() || backdrop_.alpha() < 128) return s.colors.text;
  // A dark fill gets white text, a light one black at 87 percent (alpha 222).
  return backdrop_.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(0, 0, 0, qRound(0.87 * 255));
}

void CellEdit::setBackdrop(const QColor& fill) {
  backdrop_ = fill;
  applyColours();
}

void CellEdit::applyColours() {
  // The theme is known once the cell sits in its window: called again on polish and on
  // every palette or parent change; unchanged colours set nothing, so no change loops.
  const kit::KitStyle s = kit::styleFor(this);
  const QColor text = ink();
  if (palette().color(QPalette::Text) == text && palette().color(QPalette::Highlight) == s.colors.field.selection)
    return;
  QPalette pal = palette();
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Highlight, s.colors.field.selection);
  pal.setColor(QPalette::HighlightedText, text);
  setPalette(pal);
}

void CellEdit::changeEvent(QEvent* e) {
  QTextEdit::changeEvent(e);
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange) applyColours();
}

bool CellEdit::event(QEvent* e) {
  if (e->type() == QEvent::Polish) applyColours();
  return QTextEdit::event(e);
}

void CellEdit::setScaledFont(const QFont& font) {
  setFont(font);
  // The document measures and draws with its default font, while the line height and the hint use
  // the widget's, so both must match before fitting.
  document()->setDefaultFont(font);
  fitHeight();
}

// Makes the editor as tall as its wrapped text, and at least one line for an empty cell. Setting
// the height causes a resize, which calls this again; the comparison with the current height ends
// that cycle.
void CellEdit::fitHeight() {
  document()->setTextWidth(qMax(1, viewport()->width()));
  const int lineHeight = QFontMetrics(font()).lineSpacing();
  const int h = qMax(lineHeight, int(std::ceil(document()->size().height())));
  if (h != height()) setFixedHeight(h);
}

void CellEdit::resizeEvent(QResizeEvent* e) {
  QTextEdit::resizeEvent(e);
  fitHeight();
}

void CellEdit::wheelEvent(QWheelEvent* e) { e->ignore(); }  // the grid zooms

void CellEdit::focusInEvent(QFocusEvent* e) {
  QTextEdit::focusInEvent(e);
  Q_EMIT focused();
}

void CellEdit::paintEvent(QPaintEvent* e) {
  QTextEdit::paintEvent(e);
  if (!document()->isEmpty() || hint_.isEmpty()) return;
  // A scroll area shows its contents on the viewport, so the hint is painted there, over the empty
  // document.
  QPainter p(viewport());
  p.setFont(font());
  p.setPen(kit::styleFor(this).colors.hint);
  p.drawText(viewport()->rect(), Qt::AlignHCenter | Qt::AlignTop, hint_);
}

// ---- Cell box ----

class TableCellGrid::CellBox : public QWidget {
 public:
  // Without a colour, or when the parser returns none, fill_ stays empty and fill() gives an
  // invalid QColor, for which the editor uses the theme's text colour.
  CellBox(const QString& text, bool header, std::optional<QString> color)
      : header_(header), fill_(color ? parseTableCellColor(*color) : std::nullopt) {
    auto* col = new QVBoxLayout(this);
    col->setSpacing(0);
    edit_ = new CellEdit(text, header ? QStringLiteral("标题") : QString());
    edit_->setBackdrop(fill());
    // Stretch above and below centres a header's text vertically; a body cell has it only below,
    // so its text stays at the top.
    if (header) col->addStretch(1);
    col->addWidget(edit_);
    col->addStretch(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  CellEdit* edit() const { return edit_; }
  QColor fill() const { return fill_ ? QColor::fromRgba(*fill_) : QColor(); }
  // Sizes are computed from the style's base values, not from the current ones, so repeated
  // zooming piles up no rounding errors. At scale 0.1 the width 150 becomes 15 and the padding 8
  // becomes 1.
  void setScale(double scale) {
    const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
    const int pad = qMax(1, qRound(r.table.cellPadding * scale));
    layout()->setContentsMargins(pad, pad, pad, pad);
    setFixedWidth(qMax(8, qRound(r.table.cellWidth * scale)));
    scale_ = scale;
    edit_->setScaledFont(scaledFont(header_ ? r.table.header : r.table.cell, scale));
  }

 protected:
  // A press on the cell's margin edits its text.
  void mousePressEvent(QMouseEvent* e) override {
    edit_->setFocus(Qt::MouseFocusReason);
    // An ignored press would go on to the holder, where the grid's event filter would start a pan.
    e->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
    if (header_) p.fillRect(rect(), r.headerCell);
    else if (fill_) p.fillRect(rect(), QColor::fromRgba(*fill_));
    // The stroke is centred on its path, so the rectangle is inset by half the line width to keep
    // the border inside the box.
    const double w = r.table.cellBorder * scale_;
    p.setPen(QPen(r.cellBorder, w));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2));
  }

 private:
  bool header_;
  std::optional<QRgb> fill_;
  CellEdit* edit_ = nullptr;
  double scale_ = 1;
};

// ---- Grid ----

TableCellGrid::TableCellGrid(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(this);
  sheet_ = new QWidget;
  const int margin = RichTextUiStyle().table.gridMargin;
  auto* outer = new QVBoxLayout(sheet_);
  outer->setContentsMargins(margin, margin, margin, margin);
  // Both this layout and the inner grid fix their widget to the size its contents need. With the
  // scroll area not resizing the sheet, a cell that grows enlarges the sheet and its scroll range.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  auto* holder = new QWidget;
  grid_ = new QGridLayout(holder);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(0);
  grid_->setSizeConstraint(QLayout::SetFixedSize);
  outer->addWidget(holder, 0, Qt::AlignLeft | Qt::AlignTop);
  setWidget(sheet_);
  // setWidget() turns filling on; the page's background shows through instead.
  sheet_->setAutoFillBackground(false);
  // Presses on the background pan the view.
  viewport()->installEventFilter(this);
  sheet_->installEventFilter(this);
  holder->installEventFilter(this);
}

// The box has no parent here; adding it to the grid layout in rebuild() makes it a child of the
// holder, which owns it from then on.
TableCellGrid::CellBox* TableCellGrid::makeCell(const QString& text, bool header, std::optional<QString> color) {
  auto* box = new CellBox(text, header, std::move(color));
  return box;
}

// Replaces every box with new ones from the model. The signal handlers capture fixed row and
// column numbers, so a change in the number or order of rows or columns needs another rebuild, or
// edits would be reported for the wrong cell.
void TableCellGrid::rebuild(const TableInputModel& model) {
  // Which cell had the keyboard focus: it gets it back.
  std::optional<std::pair<int, int>> focusAt;
  // The place is kept as row and column, with row -1 for a header, because the widget itself is
  // about to go.
  QWidget* focus = QApplication::focusWidget();
  for (int c = 0; c < headers_.size(); ++c)
    if (headers_[c]->edit() == focus) focusAt = {-1, c};
  for (int r = 0; r < rows_.size(); ++r)
    for (int c = 0; c < rows_[r].size(); ++c)
      if (rows_[r][c]->edit() == focus) focusAt = {r, c};

  QWidget* holder = grid_->parentWidget();
  // Deletion is deferred because a rebuild may be started from a signal of one of these editors.
  // Until the event loop deletes them, the old boxes are taken out of the layout and hidden.
  for (CellBox* b : holder->findChildren<CellBox*>(Qt::FindDirectChildrenOnly)) {
    grid_->removeWidget(b);
    b->hide();
    b->deleteLater();
  }
  headers_.clear();
  rows_.clear();

  for (int c = 0; c < model.columnCount(); ++c) {
    CellBox* box = makeCell(model.headers()[c], true, std::nullopt);
    grid_->addWidget(box, 0, c);
    // Connected once the box holds its text, so filling the grid emits no edits.
    connect(box->edit(), &QTextEdit::textChanged, this,
            [this, c, e = box->edit()] { Q_EMIT headerEdited(c, e->toPlainText()); });
    headers_ << box;
  }
  for (int r = 0; r < model.rowCount(); ++r) {
    QList<CellBox*> line;
    for (int c = 0; c < model.rows()[r].size(); ++c) {
      const TableInputCell& cell = model.rows()[r][c];
      CellBox* box = makeCell(cell.value, false, cell.color);
      // Grid row 0 holds the headers, so model row 0 sits in grid row 1.
      grid_->addWidget(box, r + 1, c);
      connect(box->edit(), &QTextEdit::textChanged, this,
              [this, r, c, e = box->edit()] { Q_EMIT cellEdited(r, c, e->toPlainText()); });
      connect(box->edit(), &CellEdit::focused, this, [this, r, c] { Q_EMIT cellFocused(r, c); });
      line << box;
    }
    rows_ << line;
  }
  applyScale();
  if (focusAt) {
    // The place may be gone after a removal; the lookups then return null and no cell gets the
    // focus.
    CellEdit* again = focusAt->first < 0 ? headerEditor(focusAt->second) : cellEditor(focusAt->first, focusAt->second);
    if (again) again->setFocus(Qt::OtherFocusReason);
  }
}

void TableCellGrid::applyScale() {
  for (CellBox* b : headers_) b->setScale(scale_);
  for (const auto& line : rows_)
    for (CellBox* b : line) b->setScale(scale_);
  // Activates the inner layout first, then the one around it, so the sheet has its new size at
  // once. setScale() needs this: the scroll bars would otherwise clamp its new values to the old
  // range.
  grid_->activate();
  sheet_->layout()->activate();
}

void TableCellGrid::setScale(double scale, std::optional<QPointF> anchor) {
  const RichTextUiStyle r;
  scale = std::clamp(scale, r.table.minScale, r.table.maxScale);
  // An unchanged scale, as when zooming further at a limit, skips the relayout.
  if (qFuzzyCompare(scale, scale_)) return;
  const QPointF at = anchor.value_or(QPointF(0, 0));
  // The sheet point under the anchor stays under it.
  const QPointF sheetPoint(horizontalScrollBar()->value() + at.x(), verticalScrollBar()->value() + at.y());
  // With a scroll value of 100 and the anchor at 50, the sheet point is 150. Going from scale 1 to
  // 1.1 moves it to 165, so the new scroll value is 165 - 50 = 115.
  const double factor = scale / scale_;
  scale_ = scale;
  applyScale();
  horizontalScrollBar()->setValue(qRound(sheetPoint.x() * factor - at.x()));
  verticalScrollBar()->setValue(qRound(sheetPoint.y() * factor - at.y()));
}

void TableCellGrid::wheelEvent(QWheelEvent* e) {
  // Scrolling zooms, with the mouse wheel as on a trackpad.
  const QPoint pixels = e->pixelDelta();
  // One wheel notch is 120 units, so one step, and a step zooms by 10 percent. The power makes
  // equal steps up and down cancel out, and lets small pixel deltas zoom smoothly.
  const double steps = !pixels.isNull() ? pixels.y() / 120.0 : e->angleDelta().y() / 120.0;
  // Purely sideways scrolling is accepted too, so it neither zooms nor scrolls.
  if (steps == 0) return e->accept();
  setScale(scale_ * std::pow(1.1, steps), e->position());
  e->accept();
}

// Watches the viewport, the sheet and the holder, and handles a pan the same way on each. Events
// that belong to no pan go on to the base class.
bool TableCellGrid::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) break;
      // Global positions are used because the sheet moves under the pointer as it scrolls, which
      // would distort positions local to it.
      panFrom_ = m->globalPosition().toPoint();
      viewport()->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      if (!panFrom_) break;
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint now = m->globalPosition().toPoint();
      const QPoint d = now - *panFrom_;
      panFrom_ = now;
      // Content follows the pointer: dragging 10 pixels to the right lowers the scroll value by
      // 10.
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
      verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!panFrom_) break;
      panFrom_.reset();
      viewport()->unsetCursor();
      return true;
    default: break;
  }
  return QScrollArea::eventFilter(watched, e);
}

CellEdit* TableCellGrid::headerEditor(int column) const {
  return column >= 0 && column < headers_.size() ? headers_[column]->edit() : nullptr;
}

// Rows count without the header. A place outside the grid gives null, which callers have to check.
CellEdit* TableCellGrid::cellEditor(int row, int column) const {
  if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size()) return nullptr;
  return rows_[row][column]->edit();
}

// An invalid colour means either a cell without a fill or a place outside the grid.
QColor TableCellGrid::cellFill(int row, int column) const {
  if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size()) return {};
  return rows_[row][column]->fill();
}

}  // namespace hz::richtext

#include "moc_table_cell_grid.cpp"
