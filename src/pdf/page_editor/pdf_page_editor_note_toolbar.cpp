/*
 * Keeps a floating text toolbar beside the note being typed and carries its choices back to the
 * canvas. Cursor, selection and text changes queue one placement for the next turn of the event
 * loop; place() then has sync() refill the toolbar's parameters, works out an anchor and moves the
 * widget. A size or colour picked in the toolbar is first stored as a pending value, then applied
 * by a command that reads it. The widget is made at first need and afterwards hidden rather than
 * deleted.
 */
#include "pdf/page_editor/pdf_page_editor_note_toolbar.h"

#include "engine/command_registry.h"
#include "mindmap/widgets/mind_map_floating_text_toolbar.h"
#include "pdf/core/pdf_page_editor_document.h"
#include "pdf/page_editor/pdf_page_editor_canvas.h"
#include "pdf/view/pdf_note_toolbar_link.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

namespace {
constexpr double kWidth = 420, kCollapsedWidth = 38, kHeight = 78;
}  // namespace

// With the full toolbar in a 1000 × 700 frame, anchor (300, 200) gives left 90 and top 110. An
// anchor at y 60 would give top -30, so with a line height of 20 the toolbar goes below, to 94.
QPointF placeNoteToolbar(QPointF anchor, double lineHeight, bool collapsed, QSizeF frame) {
  const double width = collapsed ? kCollapsedWidth : kWidth;
  double top = anchor.y() - kHeight - 12;
  if (top < 10) top = anchor.y() + lineHeight + 14;
  double left = anchor.x() - width / 2;
  if (left + width > frame.width() - 12) left = frame.width() - width - 12;
  // The left limit comes after the right one and so wins in a narrow frame: at a width of 400 the
  // right limit gives -32, and this line makes it 12.
  if (left < 12) left = 12;
  if (top + kHeight > frame.height() - 20) top = frame.height() - kHeight - 20;
  return {left, top};
}

PdfPageEditorNoteToolbar::PdfPageEditorNoteToolbar(PdfPageEditorCanvas& canvas, engine::CommandScope& commands,
                                                   platform::PreferenceStore* prefs)
    : QObject(&canvas), canvas_(canvas), commands_(commands), prefs_(prefs),
      link_(std::make_unique<NoteToolbarLink>(canvas.noteEditor())) {
  buildCommands();
  QPlainTextEdit* field = canvas_.noteEditor();
  // Every text or selection change of the note places the toolbar again.
  connect(field, &QPlainTextEdit::cursorPositionChanged, this, &PdfPageEditorNoteToolbar::placeLater);
  connect(field, &QPlainTextEdit::selectionChanged, this, &PdfPageEditorNoteToolbar::placeLater);
  connect(field, &QPlainTextEdit::textChanged, this, &PdfPageEditorNoteToolbar::placeLater);
  connect(&canvas_, &PdfPageEditorCanvas::noteEditingChanged, this, [this] {
    placedScale_ = 0;
    place();
  });
  // A zoom moves the toolbar with the text; a pan leaves it where it is.
  connect(&canvas_, &PdfPageEditorCanvas::viewChanged, this, [this] {
    // viewChanged comes for pans too, so the scale tells them apart. It is compared with the scale
    // of the last placement, not of the last signal, so small zoom steps add up until they pass
    // 0.005.
    if (toolbar_ && toolbar_->isVisible() && std::abs(canvas_.scale() - placedScale_) > 0.005) place();
  });
}

PdfPageEditorNoteToolbar::~PdfPageEditorNoteToolbar() = default;

mindmap::MindMapFloatingTextToolbar* PdfPageEditorNoteToolbar::toolbar() const {
  // The widget outlives the note it was made for, so its existence alone does not mean that a note
  // is being typed.
  return toolbar_ && canvas_.activeNoteId() ? toolbar_.data() : nullptr;
}

void PdfPageEditorNoteToolbar::buildCommands() {
  // A command's run takes no argument here, which is why the picked size and colour wait in
  // pendingSize_ and pendingColor_.
  const auto editing = [this] { return canvas_.activeNoteId().has_value(); };
  engine::Command size;
  size.id = commandFontSize();
  size.label = QStringLiteral("批注字号");
  size.enabled = editing;
  // The note keeps the keyboard after a control of the toolbar was used.
  size.run = [this] {
    canvas_.setNoteFontSize(pendingSize_);
    canvas_.noteEditor()->setFocus(Qt::OtherFocusReason);
    placeLater();
  };
  commands_.add(std::move(size));
  engine::Command color;
  color.id = commandTextColor();
  color.label = QStringLiteral("批注文字颜色");
  color.enabled = editing;
  color.run = [this] {
    canvas_.setNoteColor(pendingColor_);
    canvas_.noteEditor()->setFocus(Qt::OtherFocusReason);
    placeLater();
  };
  commands_.add(std::move(color));
  engine::Command collapse;
  collapse.id = commandCollapse();
  collapse.label = QStringLiteral("收起文字工具栏");
  collapse.enabled = editing;
  collapse.checked = [this] { return collapsed_; };
  collapse.run = [this] {
    collapsed_ = !collapsed_;
    canvas_.noteEditor()->setFocus(Qt::OtherFocusReason);
    placeLater();
  };
  commands_.add(std::move(collapse));
}

void PdfPageEditorNoteToolbar::placeLater() {
  // After the control's own handler (whose parameters a rebuild replaces) and the field's
  // new layout; several changes in one turn place it once.
  if (placeQueued_) return;
  placeQueued_ = true;
  // With this object as the timer's context, Qt drops the call if the object is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before place(), so that a change raised during the placement can queue another one.
    placeQueued_ = false;
    place();
  });
}

void PdfPageEditorNoteToolbar::sync() {
  const std::optional<QString> id = canvas_.activeNoteId();
  if (!id) return;
  PdfStickyNote note;
  bool found = false;
  for (const PdfStickyNote& n : canvas_.document().currentNotes())
    if (n.id == *id) {
      note = n;
      found = true;
    }
  QPlainTextEdit* field = canvas_.noteEditor();
  // The text comes from the field, since the stored note may be behind what was typed. The node is
  // assigned in place, so its address stays the same for findNode.
  link_->node = mindmap::RavelNode(*id, field->toPlainText());
  // A note without an entry among the current page's notes takes the canvas's present font size
  // and ink colour.
  link_->node.fontSize = found ? note.fontSize : canvas_.noteFontSize;
  link_->node.textColor = found ? note.color : canvas_.inkColor;
  mindmap::FloatingTextToolbarParams p;
  p.nodeId = *id;
  p.findNode = [this](const QString&) -> mindmap::RavelNode* { return &link_->node; };
  p.plain = link_.get();
  p.focusWidget = field;
  p.isCollapsed = collapsed_;
  p.fontSize = link_->node.fontSize;
  p.prefs = prefs_;
  p.onChanged = [this] { canvas_.takeNoteText(); };
  p.onCollapsedChanged = [this](bool collapsed) {
    // The command toggles, so it may run only when the toolbar's state differs; a report of the
    // state already held would otherwise flip it back.
    if (collapsed != collapsed_) commands_.run(commandCollapse());
  };
  p.onFontSize = [this](double size) {
    // The value must be stored before the command runs, because the command reads it from there.
    pendingSize_ = size;
    commands_.run(commandFontSize());
  };
  p.onTextColor = [this](mindmap::Argb color) {
    pendingColor_ = color;
    commands_.run(commandTextColor());
  };
  if (!toolbar_) {
    toolbar_ = new mindmap::MindMapFloatingTextToolbar(std::move(p), &canvas_);
    toolbar_->setObjectName(QStringLiteral("pdfEditorNoteToolbar"));
  } else {
    toolbar_->setParams(std::move(p));
  }
}

void PdfPageEditorNoteToolbar::place() {
  QPlainTextEdit* field = canvas_.noteEditor();
  if (!canvas_.activeNoteId() || !field->isVisible()) {
    if (toolbar_) toolbar_->hide();
    return;
  }
  // Must come before the toolbar is used below: it creates the widget on the first call, and the
  // size hint depends on the parameters it sets.
  sync();
  // The anchor: over the middle of the selection's first line, or of the note's top edge.
  const QTextCursor c = field->textCursor();
  QPointF anchor(field->width() / 2.0, 0);
  // Without a selection the whole note counts as the line, so a toolbar that finds no room above
  // goes below the note.
  double lineHeight = field->height();
  if (c.hasSelection()) {
    QTextCursor first(field->document()), last(field->document());
    first.setPosition(c.selectionStart());
    last.setPosition(c.selectionEnd());
    const QRect a = field->cursorRect(first), b = field->cursorRect(last);
    // cursorRect() answers in viewport coordinates, hence the mapping to the field here and to the
    // canvas after it. Selection ends at x 40 and 120 give an anchor at 80, at the top of the
    // first line.
    anchor = field->viewport()->mapTo(field, QPointF((a.left() + b.left()) / 2.0, a.top()));
    lineHeight = a.height();
  }
  anchor = field->mapTo(&canvas_, anchor);
  const QPointF at = placeNoteToolbar(anchor, lineHeight, collapsed_, QSizeF(canvas_.size()));
  const QSize size = toolbar_->sizeHint();
  const bool shown = toolbar_->isVisible();
  // Recorded even when the toolbar need not move, so that the next zoom is measured from here.
  placedScale_ = canvas_.scale();
  // A shift of at most one pixel at the same size is left alone, so typing does not make the
  // toolbar jitter. A hidden toolbar goes on to be placed and shown.
  if (shown && std::abs(toolbar_->x() - at.x()) <= 1 && std::abs(toolbar_->y() - at.y()) <= 1 && toolbar_->size() == size) return;
  toolbar_->setGeometry(QRect(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), size));
  toolbar_->show();
  toolbar_->raise();
}

}  // namespace hz::pdf
