/*
 * Provides the text field laid over a card while it is typed. The widget shows plain text, while a
 * controller holds the same text with its markup; edits and cursor moves flow from the widget to
 * the controller, and formatting and history steps flow back through rebuild. The syncing_ flag is
 * set while the code itself changes the widget, so that such changes are not taken for typing.
 * begin has to be called for each card before the field is used, and place sets its position and
 * zoom. Each change is announced by textEdited, after which markup gives the text to store.
 */
#include "mindmap/canvas/annotation_text_editor.h"

#include "mindmap/canvas/node_text_editor.h"

#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/core/text_block_layout.h"

#include <QDateTime>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>

namespace hz::mindmap {

namespace {
// Keystrokes closer together than this are one step of the card's history.
constexpr qint64 kBurstMs = 1000;
}  // namespace

AnnotationTextEditor::AnnotationTextEditor(QWidget* parent)
    : QTextEdit(parent), controller_(std::make_unique<richtext::MarkdownColorTextEditingController>()) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptRichText(false);
  setUndoRedoEnabled(false);  // the card keeps its own history
  setCursorWidth(2);
  // Without a margin the text starts at the widget's corner, where place puts the card's text.
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // The field has no background of its own, so the outline painted on the canvas beneath shows
  // through.
  setAttribute(Qt::WA_TranslucentBackground);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Highlight, QColor::fromRgba(0x40007AFF));
  // With no brush for selected text, the letters keep their own colours inside a selection.
  pal.setBrush(QPalette::HighlightedText, QBrush(Qt::NoBrush));
  setPalette(pal);
  setPlaceholderText(kAnnotationPlaceholder);
  connect(document(), &QTextDocument::contentsChanged, this, &AnnotationTextEditor::onContentsChanged);
  connect(this, &QTextEdit::cursorPositionChanged, this, &AnnotationTextEditor::onCursorMoved);
  connect(this, &QTextEdit::selectionChanged, this, &AnnotationTextEditor::onCursorMoved);
}

AnnotationTextEditor::~AnnotationTextEditor() = default;

// Loads a card and forgets the previous card's history. The caret goes to the end of the text.
void AnnotationTextEditor::begin(const QString& markup, const AnnotationCardStyle& style, QColor color) {
  style_ = style;
  color_ = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Text, color);
  setPalette(pal);
  // A painter armed in the card typed before does not carry over to this one.
  if (controller_->isFormatPainterActive()) controller_->cancelFormatPainter();
  controller_->setMarkdownText(markup);
  const int length = static_cast<int>(controller_->text().size());
  controller_->setSelection(richtext::TextSelection::collapsed(length));
  // The opening text is the first entry, so undo_ always ends with the current state.
  undo_ = {{controller_->markdownText(), length}};
  redo_.clear();
  lastStepMs_ = -1;
  rebuild();
}

QString AnnotationTextEditor::markup() const { return controller_->markdownText(); }

// Makes the widget show what the controller holds. Without syncing_, replacing the text would
// report an edit and overwrite the controller's selection before it is read below.
void AnnotationTextEditor::rebuild() {
  syncing_ = true;
  document()->setPlainText(controller_->text());
  applyFormats();
  QTextCursor cursor(document());
  const richtext::TextSelection sel = controller_->selection();
  const int length = static_cast<int>(controller_->text().size());
  // Anchor first, then the moving end, so a selection made backwards keeps its direction; offsets
  // beyond the text are clamped.
  cursor.setPosition(std::clamp(sel.isValid() ? sel.baseOffset : length, 0, length));
  cursor.setPosition(std::clamp(sel.isValid() ? sel.extentOffset : length, 0, length), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  syncing_ = false;
}

// Callers set syncing_ first, because changing formats also reports changed contents. The font
// follows the zoom: size 14 at 1.5 becomes 21 pixels, never less than 1.
void AnnotationTextEditor::applyFormats() {
  const NodeFontSpec spec = style_.font();
  QFont font = spec.font;
  font.setPixelSize(std::max(1, qRound(spec.fontSize * scale_)));
  applyEditorFormats(*document(), *controller_, font, spec, color_, style_.highlight, style_.alignment, scale_);
}

void AnnotationTextEditor::place(const QRectF& viewRect, double scale) {
  // The fonts hold zoomed sizes, so they are redone only when the zoom has changed and not on
  // every move.
  const bool rescaled = std::abs(scale - scale_) > 1e-6;
  scale_ = scale;
  setLineWrapMode(QTextEdit::FixedPixelWidth);
  // The widget is made slightly wider than the wrapping width: 200 at scale 2 wraps at 206 in a
  // field of about 208.
  setLineWrapColumnOrWidth(qRound(viewRect.width() + 3 * scale));
  QRect r = viewRect.toAlignedRect();
  r.setWidth(r.width() + qRound(4 * scale));
  r.setHeight(r.height() + qRound(2 * scale));
  setGeometry(r);
  if (rescaled) {
    syncing_ = true;
    applyFormats();
    syncing_ = false;
  }
}

// Takes over what was typed: the controller gets the new text first, because the formats applied
// next are read from it, and the history is updated last from the resulting markup.
void AnnotationTextEditor::onContentsChanged() {
  if (syncing_) return;
  syncing_ = true;
  const QTextCursor cursor = textCursor();
  richtext::TextEditingValue value;
  value.text = toPlainText();
  value.selection = {cursor.anchor(), cursor.position()};
  controller_->setValue(value);
  applyFormats();
  syncing_ = false;
  const QString now = controller_->markdownText();
  if (undo_.empty() || undo_.back().markup != now) {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const Step step{now, cursor.position()};
    // Each keystroke is compared with the one before: at 0, 600 and 1200 ms they form one step,
    // while a pause of 1000 ms or more starts another. The size test keeps the opening text from
    // being overwritten.
    if (undo_.size() > 1 && lastStepMs_ >= 0 && ms - lastStepMs_ < kBurstMs) undo_.back() = step;
    else undo_.push_back(step);
    lastStepMs_ = ms;
    redo_.clear();
  }
  Q_EMIT textEdited();
}

// For changes made in the controller itself, such as formatting. If the markup is the same as
// before, neither a step nor a signal follows.
void AnnotationTextEditor::takeFormatted() {
  rebuild();
  const QString now = controller_->markdownText();
  if (!undo_.empty() && undo_.back().markup == now) return;
  undo_.push_back({now, textCursor().position()});
  redo_.clear();
  lastStepMs_ = -1;  // the next keystroke starts a step of its own
  Q_EMIT textEdited();
}

void AnnotationTextEditor::restyle(const AnnotationCardStyle& style, QColor color) {
  // The canvas calls this at each placement, so an unchanged style has to cost nothing.
  if (style == style_ && color == color_) return;
  style_ = style;
  color_ = color;
  QPalette pal = palette();
  pal.setColor(QPalette::Text, color);
  setPalette(pal);
  syncing_ = true;
  applyFormats();
  syncing_ = false;
}

void AnnotationTextEditor::onCursorMoved() {
  if (syncing_) return;
  const QTextCursor cursor = textCursor();
  controller_->setSelection({cursor.anchor(), cursor.position()});
}

// Shows a step without touching either history list; the signal lets the canvas store the restored
// text.
void AnnotationTextEditor::load(const Step& step) {
  controller_->setMarkdownText(step.markup);
  const int length = static_cast<int>(controller_->text().size());
  controller_->setSelection(richtext::TextSelection::collapsed(std::clamp(step.caret, 0, length)));
  rebuild();
  lastStepMs_ = -1;
  Q_EMIT textEdited();
}

bool AnnotationTextEditor::undoStep() {
  // A single entry is the opening text, with nothing before it. With A and B in the list, B moves
  // to redo_ and A is loaded.
  if (undo_.size() <= 1) return false;
  redo_.push_back(undo_.back());
  undo_.pop_back();
  load(undo_.back());
  return true;
}

bool AnnotationTextEditor::redoStep() {
  if (redo_.empty()) return false;
  undo_.push_back(redo_.back());
  redo_.pop_back();
  load(undo_.back());
  return true;
}

// Escape, undo and redo are passed on as signals and change nothing here; the receiver decides
// whether to call undoStep or redoStep.
void AnnotationTextEditor::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Q_EMIT finishRequested();
    return;
  }
  if (e->matches(QKeySequence::Undo)) {
    Q_EMIT undoRequested();
    return;
  }
  if (e->matches(QKeySequence::Redo) ||
      e->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
    Q_EMIT redoRequested();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

void AnnotationTextEditor::mouseReleaseEvent(QMouseEvent* e) {
  QTextEdit::mouseReleaseEvent(e);
  // An armed painter gives the range just selected the copied style: one step of the card.
  if (e->button() != Qt::LeftButton || !controller_->isFormatPainterActive()) return;
  // The controller needs the final selection before the painter is applied to it.
  onCursorMoved();
  // Without a usable selection the painter stays armed for the next one.
  if (!controller_->selection().isUsable()) return;
  controller_->applyFormatPainter();
  takeFormatted();
}

// Only the plain text is pasted, so foreign formatting does not get in; content without text is
// ignored.
void AnnotationTextEditor::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText()) textCursor().insertText(source->text());
}

void AnnotationTextEditor::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  Q_EMIT textMenuRequested(e->globalPos());
}

}  // namespace hz::mindmap
