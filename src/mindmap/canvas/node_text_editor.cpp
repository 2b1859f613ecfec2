/*
 * Edits one topic's text in a transparent text field placed over its card. The host's text
 * controller holds the text, selection and styles, and the Qt document is rebuilt or restyled from
 * it. A user edit travels from the Qt document to the controller, gets its formats back, and is
 * then written to the node as markdown. A non-empty nodeId_ means an edit is running, while
 * syncing_ marks changes the field makes itself, so that the signal handlers don't send them back
 * to the controller. begin() has to come before input is stored, and end() turns the handlers into
 * no-ops.
 */
#include "mindmap/canvas/node_text_editor.h"


#include "mindmap/layout/card_style.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/core/text_block_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTimer>

namespace hz::mindmap {

NodeTextEditor::NodeTextEditor(NodeTextHost& canvas, QWidget* parent) : QTextEdit(parent), c_(canvas) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptRichText(false);
  setCursorWidth(2);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, QColor::fromRgba(0xFF007AFF));  // the caret
  pal.setColor(QPalette::Highlight, QColor::fromRgba(0x40007AFF));
  // Selected characters keep their own colours under the translucent highlight (a clear
  // colour here would paint them invisible).
  pal.setBrush(QPalette::HighlightedText, QBrush(Qt::NoBrush));
  setPalette(pal);
  setPlaceholderText(kNodePlaceholder);
  // This signal also fires for text and format changes made in code, so such changes are made with
  // syncing_ set.
  connect(document(), &QTextDocument::contentsChanged, this, &NodeTextEditor::onContentsChanged);
  connect(this, &QTextEdit::cursorPositionChanged, this, &NodeTextEditor::onCursorMoved);
  connect(this, &QTextEdit::selectionChanged, this, &NodeTextEditor::onCursorMoved);
}

void NodeTextEditor::begin(const QString& nodeId) {
  // Set before the rebuild, which looks the node up by this id. Forgetting earlier clicks keeps a
  // press on the previous topic from pairing with the first one here.
  nodeId_ = nodeId;
  clicks_.clear();
  rebuildDocument();
}

void NodeTextEditor::end() { nodeId_.clear(); }

void NodeTextEditor::reloadFromController() { rebuildDocument(); }

void NodeTextEditor::rebuildDocument() {
  if (nodeId_.isEmpty() || !c_.document()) return;
  const RavelNode* node = c_.lookupNode(nodeId_);
  if (!node) return;
  const auto& controller = c_.textController();
  // setPlainText moves the caret to the start. Unguarded, onCursorMoved would overwrite the
  // controller's selection before it is read back below. The flag is a plain bool, so guarded
  // sections must not nest: the inner one would clear it too early.
  syncing_ = true;
  document()->setPlainText(controller.text());
  applyFormats();
  setTextCursor(richtext::controllerCursor(*document(), controller));
  syncing_ = false;
}

void applyEditorFormats(QTextDocument& document, const richtext::MarkdownColorTextEditingController& controller,
                        const QFont& font, const NodeFontSpec& spec, QColor textColor, std::optional<Argb> highlight,
                        Qt::Alignment alignment, double scale) {
  document.setDefaultFont(font);
  QTextCursor all(&document);
  all.select(QTextCursor::Document);
  QTextBlockFormat block;
  // Line height is in unscaled pixels times the zoom: 20 px at scale 1.5 gives fixed 30 px lines.
  block.setLineHeight(spec.linePx() * scale, QTextBlockFormat::FixedHeight);
  block.setAlignment(alignment);
  all.mergeBlockFormat(block);
  QTextCharFormat base;
  base.setFont(font);
  base.setForeground(textColor);
  if (highlight) base.setBackground(QColor::fromRgba(*highlight));
  // Replaces the character format instead of merging, so old span styles, or a highlight since
  // removed, don't linger. The spans must follow, or this would wipe them.
  all.setCharFormat(base);
  richtext::applyEditorSpans(document, controller, spec.fontSize, scale);
}

// Callers set syncing_ around this, because restyling emits contentsChanged as well.
void NodeTextEditor::applyFormats() {
  const RavelNode* node = c_.document() ? c_.lookupNode(nodeId_) : nullptr;
  if (!node) return;
  const int card = c_.scene().cardIndex(nodeId_);
  // A negative index means the scene has no card for the node. The root test then falls back to
  // comparing ids, and the branch to -1.
  const SceneCard* placed = card >= 0 ? &c_.scene().cards()[static_cast<size_t>(card)] : nullptr;
  const bool rootOrFloating = placed ? placed->block->rootOrFloating : node->id == c_.document()->rootNode.id;
  const NodeFontSpec spec = nodeFont(*node, rootOrFloating);
  const MapTheme theme = c_.theme();
  const Argb rootTheme = rootThemeColor(c_.document()->rootNode, theme);
  const CardColors colors = cardColors(*node, rootOrFloating, c_.selectedIds().contains(nodeId_), theme, rootTheme,
                                       placed ? placed->branch : -1);
  const QColor textColor = QColor::fromRgba(node->textColor.value_or(colors.derivedText));
  QFont font = spec.font;
  // QFont rejects pixel sizes of zero or less: 14 px at scale 0.02 is 0.28, which rounds to 0 and
  // is raised to 1.
  font.setPixelSize(std::max(1, qRound(spec.fontSize * scale_)));
  if (node->letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *node->letterSpacing * scale_);
  applyEditorFormats(*document(), c_.textController(), font, spec, textColor,
                     node->highlightColor, cardAlignment(*node, rootOrFloating), scale_);
}

void NodeTextEditor::place(const QRectF& viewRect, double scale) {
  const bool rescaled = std::abs(scale - scale_) > 1e-6;
  // Stored before applyFormats, which reads it. Formats are redone only when the zoom changes, as
  // a mere move leaves the pixel sizes alone.
  scale_ = scale;
  const RavelNode* node = c_.document() ? c_.lookupNode(nodeId_) : nullptr;
  const bool fixed = node && node->customWidth;
  setLineWrapMode(fixed ? QTextEdit::FixedPixelWidth : QTextEdit::NoWrap);
  // A fixed-width card's field is laid out 3 px wider than its box.
  if (fixed) setLineWrapColumnOrWidth(qRound(viewRect.width() + 3 * scale));
  // Grows to whole pixels before widening: x 10.4 and width 100.2 span 10 to 111, so 101, and a
  // card without a custom width at scale 1 gets 105.
  QRect r = viewRect.toAlignedRect();
  r.setWidth(r.width() + qRound((fixed ? 3 : 4) * scale));
  setGeometry(r);
  if (rescaled) {
    syncing_ = true;
    applyFormats();
    syncing_ = false;
  }
}

void NodeTextEditor::onContentsChanged() {
  if (syncing_ || nodeId_.isEmpty()) return;
  syncing_ = true;
  const QTextCursor cursor = textCursor();
  richtext::TextEditingValue value;
  value.text = toPlainText();
  // Anchor comes first, so a selection dragged backwards from 5 to 2 stays {5, 2}. Offsets match
  // the plain text, where a paragraph break counts as one character.
  value.selection = {cursor.anchor(), cursor.position()};
  c_.textController().setValue(value);
  // The controller decides the styles of what was typed or pasted.
  applyFormats();
  syncing_ = false;
  storeIntoNode();
}

void NodeTextEditor::onCursorMoved() {
  if (syncing_ || nodeId_.isEmpty()) return;
  const QTextCursor cursor = textCursor();
  c_.textController().setSelection({cursor.anchor(), cursor.position()});
}

void NodeTextEditor::storeIntoNode() {
  if (!c_.document()) return;
  RavelNode* node = c_.lookupNode(nodeId_);
  if (!node) return;
  node->text = c_.textController().markdownText();
  // Passes a copy, since end() clears nodeId_ and a reference to it would go empty if the call
  // ended the edit.
  const QString id = nodeId_;
  c_.nodeTextChanged(id);
}

void NodeTextEditor::topicAction(void (*run)(NodeTextHost&, const QString&)) {
  // Taken before editing finishes, for the same reason: the action still needs the id after the
  // field has let go of it.
  const QString id = nodeId_;
  c_.finishEditing();
  run(c_, id);
}

void NodeTextEditor::keyPressEvent(QKeyEvent* e) {
  // The page decides its keys through its commands before the field sees them; what reaches
  // the field is text, and the topic keys of a canvas used on its own go to its hooks (which
  // a page points at its commands). Copy, cut, paste and select-all are the text edit's own.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  // With Ctrl, Meta or Alt held, every key goes straight to QTextEdit.
  const bool ctrlOrAlt = mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
  const bool shift = mods & Qt::ShiftModifier;
  const int key = e->key();
  if (!ctrlOrAlt) {
    if (key == Qt::Key_Tab && !shift) {
      topicAction([](NodeTextHost& c, const QString& id) {
        if (c.hooks().addChild) c.hooks().addChild(id);
        else c.logUnavailable(QStringLiteral("adding a child topic"));
      });
      return;
    }
    // Shift+Tab usually arrives as Key_Backtab, but both forms are accepted.
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift)) {
      topicAction([](NodeTextHost& c, const QString& id) {
        if (c.hooks().addSiblingOfParent) c.hooks().addSiblingOfParent(id);
        else c.logUnavailable(QStringLiteral("adding a topic beside the parent"));
      });
      return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && shift) {
      topicAction([](NodeTextHost& c, const QString& id) {
        if (c.hooks().deleteParentTheme) c.hooks().deleteParentTheme(id);
        else c.logUnavailable(QStringLiteral("removing a topic and keeping its children"));
      });
      return;
    }
    if (key == Qt::Key_Escape && !shift) {
      c_.finishEditing();
      return;
    }
  }
  QTextEdit::keyPressEvent(e);
}

QMimeData* NodeTextEditor::createMimeDataFromSelection() const {
  // Copy and cut give plain text only, as paste and drop take it.
  auto* data = new QMimeData;
  // Going through the fragment turns paragraph separators into newlines, which selectedText()
  // would leave as U+2029. The caller owns the returned object.
  data->setText(textCursor().selection().toPlainText());
  return data;
}

void NodeTextEditor::insertFromMimeData(const QMimeData* source) {
  // Paste and drop insert plain text only.
  if (source && source->hasText()) textCursor().insertText(source->text());
}

void NodeTextEditor::selectAllRepeatedly() {
  // The field may still move the selection while it settles: again after the next frame,
  // at 50 ms and at 150 ms.
  QPointer<NodeTextEditor> self(this);
  auto again = [self] {
    // Checked on each run, so a late timer does nothing once end() has cleared the id.
    if (self && !self->nodeId_.isEmpty() && !self->toPlainText().isEmpty()) self->selectAll();
  };
  again();
  QTimer::singleShot(0, this, again);
  QTimer::singleShot(50, this, again);
  QTimer::singleShot(150, this, again);
}

void NodeTextEditor::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) contextPosition_ = e->globalPosition().toPoint();
  // Qt places the caret first. Run after the double-click check, it would collapse the selection
  // just made.
  QTextEdit::mousePressEvent(e);
  if (e->button() != Qt::LeftButton) return;
  const auto press = clicks_.press(c_.nowMicros(), e->position(), c_.editingStarted());
  if (press == scene::gestures::EditorClickMemory::Press::doubleClick) selectAllRepeatedly();
}

void NodeTextEditor::mouseDoubleClickEvent(QMouseEvent* e) {
  // Double clicks are recognised by the field's own memory; Qt's word selection is not used.
  mousePressEvent(e);
}

void NodeTextEditor::mouseReleaseEvent(QMouseEvent* e) {
  QTextEdit::mouseReleaseEvent(e);
  auto& controller = c_.textController();
  if (e->button() == Qt::LeftButton && controller.isFormatPainterActive()) {
    // Hands the final selection to the controller before the painter uses it. The painter changes
    // styles in the controller and not in the Qt document, so restyling and storing are done here
    // by hand, and the commit comes after the node has its new text.
    onCursorMoved();
    controller.applyFormatPainter();
    syncing_ = true;
    applyFormats();
    syncing_ = false;
    storeIntoNode();
    c_.commit();
  }
}

void NodeTextEditor::contextMenuEvent(QContextMenuEvent* e) {
  // With no right-click position recorded, the menu opens just below the caret.
  const QPoint at = contextPosition_.isNull() ? mapToGlobal(cursorRect().bottomLeft()) : contextPosition_;
  if (e) e->accept();
  const QString id = nodeId_;
  QPointer<NodeTextEditor> self(this);
  // Opens on a later event loop turn, and is dropped if the field is gone or has ended or switched
  // its topic by then.
  QTimer::singleShot(0, this, [self, at, id] {
    if (!self || self->nodeId_ != id) return;
    if (self->c_.hooks().showNodeTextMenu) self->c_.hooks().showNodeTextMenu(at, id);
    else self->c_.logUnavailable(QStringLiteral("the topic text menu"));
  });
}

}  // namespace hz::mindmap
