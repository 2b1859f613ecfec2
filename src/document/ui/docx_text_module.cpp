/*
 * Builds the paper and its text field, then turns keys, toolbar actions and commands into edits of
 * that field. The constructor makes the widgets; follow() later adds the floating toolbar and the
 * caret and selection handlers, so the toolbar pointer is null until then. Text marks, colours,
 * headings, line prefixes, alignment and cloze go to the document model with the current
 * selection, while the painter, clearing, font size and font family change character styles in the
 * field after beforeEdit(). Base font and line height live in members that applyBaseFont() lays
 * over the whole text. The applying_ flag marks changes the module makes itself.
 */
#include "document/ui/docx_text_module.h"

#include "base/log.h"
#include "document/core/docx_pictures.h"
#include "document/core/docx_text_bridge.h"
#include "document/ui/docx_highlighter.h"
#include "document/ui/docx_picture_placeholder.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "ink/core/ink_controller.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/widget_style.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/core/markdown_color_builder.h"
#include "richtext/ui/floating_text_toolbar.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace hz::document {

DocxTextModule::DocxTextModule(Context context) : c_(context) {
  QWidget* page = &c_.frame;
  paperBack_ = new QWidget(page);
  paperBack_->setAutoFillBackground(true);
  auto* paperRow = new QHBoxLayout(paperBack_);
  paperRow->setContentsMargins(16, 16, 16, 0);
  editor_ = new QTextEdit(paperBack_);
  editor_->setObjectName(QStringLiteral("DocxPaper"));
  // Pasted or dropped text arrives plain, so foreign formatting does not enter the text.
  editor_->setAcceptRichText(false);
  // The page's history holds the steps (ink and typography with the text).
  editor_->setUndoRedoEnabled(false);
  editor_->setMaximumWidth(kPaperWidth);
  editor_->setMinimumWidth(360);
  editor_->setFrameShape(QFrame::NoFrame);
  // The margin is on each side: at the full paper width of 850 the text column is at most 850 - 2
  // * 64 = 722 wide.
  editor_->document()->setDocumentMargin(64);
  editor_->setPlaceholderText(QStringLiteral("在此开始书写 Word 笔记…  输入 # 标题、- 列表、1. 编号；问题 == 答案 即成闪卡"));
  // Before the page routes the field's keys: its commands see a key first, then the lists.
  editor_->installEventFilter(this);
  // Mouse events over the text go to the viewport, not to the text field itself; the format
  // painter needs the button release from here.
  editor_->viewport()->installEventFilter(this);
  highlighter_ = new DocxHighlighter(editor_->document());
  // The field's stretch of 100 against 1 on each side gives it nearly all the width until it
  // reaches its maximum; beyond that the two side stretches share the rest and keep the paper
  // centred.
  paperRow->addStretch(1);
  paperRow->addWidget(editor_, 100);
  paperRow->addStretch(1);

  // Registered after the field and the highlighter exist, because applyTheme() uses both without a
  // check.
  kit::onThemeChange(paperBack_, [this] { applyTheme(); });
}

void DocxTextModule::follow() {
  // The target and the owner come before the toolbar: floatingParams() hands both pointers to it,
  // and they would still be null if the order were turned round.
  textTarget_ = new DocxTextTarget(*this, &c_.frame);
  textOwner_ = std::make_unique<DocxTextOwner>(*this);
  floating_ = new richtext::FloatingTextToolbar(floatingParams(), editor_->viewport());
  floating_->setObjectName(QStringLiteral("FloatingTextToolbar"));
  floating_->hide();
  connect(editor_, &QTextEdit::selectionChanged, this, [this] {
    // The selection changed, so command states are asked for again before the toolbar is placed
    // over it, moved or hidden.
    c_.frame.commandsChanged();
    placeFloatingToolbar(false);
  });
  connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFloatingToolbar(false); });
  // The caret's line shows its heading marks; drawing them again changes no text.
  connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] {
    // The old value is put back rather than false: when the caret moves inside a larger change of
    // the page's own, the flag must stay raised until that change ends.
    const bool was = applying_;
    applying_ = true;
    highlighter_->setActiveBlock(editor_->textCursor().blockNumber());
    applying_ = was;
    // A table the caret enters shows its rows; one it leaves is drawn as a table again.
    if (drawingTables_) return;
    expandTableAtCaret();
    // Read only after the expansion, so the number compared and kept is that of the text as it now
    // stands. Moving within one line redraws no table, and since caretBlock_ starts at -1 the
    // first move passes the test. It is stored before drawing, so a caret signal from the same
    // line during the drawing does not start another.
    const int block = editor_->textCursor().blockNumber();
    if (block != caretBlock_) {
      caretBlock_ = block;
      drawTableLines();
    }
  });
}

// The widgets hang on the page through Qt's parent links and are not deleted here; just the links
// back to this module are cut. This cannot be left to QObject's own destructor, which runs after
// the members here are already gone.
DocxTextModule::~DocxTextModule() {
  // The text's signals reach no module on its way out.
  if (editor_) {
    editor_->disconnect(this);
    editor_->verticalScrollBar()->disconnect(this);
    editor_->removeEventFilter(this);
    editor_->viewport()->removeEventFilter(this);
  }
}

// Anchor first, caret second, so the direction of the selection is kept: dragging back from 9 to 4
// gives 9 and then 4. Code that needs the lower end first must order the two itself.
TextRange DocxTextModule::selection() const {
  const QTextCursor c = editor_->textCursor();
  return {c.anchor(), c.position()};
}

bool DocxTextModule::writable() const { return !c_.frame.hasLeft() && !c_.frame.isReadOnly(); }

// Does nothing until attach() has given the module its document. Call it before the text or a base
// style changes, since it records the state as it is at that moment.
void DocxTextModule::beforeEdit() {
  if (document_) document_->host().beforeEdit();
}

void DocxTextModule::runCommand(const QString& id) { c_.frame.commands().run(id); }

void DocxTextModule::setPictures(KeptPictures pictures) {
  pictures_ = std::move(pictures);
  // The record of what was drawn belongs to the old set of pictures, so it is emptied together
  // with it.
  drawnPictures_.clear();
}

void DocxTextModule::drawAllLines() {
  drawPictureLines();
  drawFormulaLines();
  drawTableLines();
}

void DocxTextModule::paperResized() {
  // The tables are drawn at the paper's width once the paper has its new size.
  QTimer::singleShot(0, this, [this] {
    // A hidden field counts as width 0, so showing it again at its former width still redraws the
    // tables. Several resizes in a row queue several calls: the first to run stores the width and
    // the others find it unchanged and return.
    const int width = editor_ && editor_->isVisible() ? editor_->viewport()->width() : 0;
    if (width == tableWidth_) return;
    tableWidth_ = width;
    recolorTables();
  });
}

// Sets the three values at once and applies them a single time. Unlike the setters for one value
// below, it neither calls beforeEdit() nor emits baseFontChanged(), so it suits values that are no
// edit of the user's.
void DocxTextModule::setTypography(const QString& family, double size, double lineHeight) {
  fontFamily_ = family;
  fontSize_ = size;
  lineHeight_ = lineHeight;
  applyBaseFont();
}

void DocxTextModule::selectionStylesChanged() {
  // Typing replaces a selection, so a shown bar means a format of the selection changed.
  if (floating_ && floating_->isVisible()) Q_EMIT textTarget_->changed();
}

void DocxTextModule::applyTheme() {
  const kit::KitColors c = kit::styleFor(&c_.frame).colors;
  QPalette back = paperBack_->palette();
  back.setColor(QPalette::Window, c.subtle);
  paperBack_->setPalette(back);
  QPalette paper = editor_->palette();
  paper.setColor(QPalette::Base, c.dark ? c.card : QColor(Qt::white));
  paper.setColor(QPalette::Text, c.text);
  paper.setColor(QPalette::PlaceholderText, c.hint);
  editor_->setPalette(paper);
  // What is already drawn into the text does not follow the palette, so placeholders, formulas and
  // tables are each redone in the new colours.
  repaintPlaceholders();
  recolorFormulas();
  recolorTables();
  highlighter_->setColors(c.primary, c.textCaption, fontSize_);
}

void DocxTextModule::readOnlyChanged(bool readOnly) {
  // Read-only text can still be selected and copied.
  editor_->setReadOnly(readOnly);
  if (readOnly && floating_) floating_->hide();
  // A painter left armed would paint the first selection made after writing is allowed again.
  if (readOnly && painterStyle_) disarmFormatPainter();
}

// Returning true keeps an event from the text field; the other events go on to it. The order
// matters for Enter: a list edit gets the first chance, and the plain new line is made if there is
// none.
bool DocxTextModule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::FocusOut && floating_ && floating_->isVisible()) {
    // The focus may be on its way to one of the toolbar's own controls. The wait lets it settle
    // before floatingFocusLost() decides whether the toolbar goes.
    QTimer::singleShot(150, this, [this] { floatingFocusLost(); });
  }
  // An armed painter paints what a drag (or a Shift selection by keys) selected when it ends.
  if (painterStyle_) {
    if (watched == editor_->viewport() && event->type() == QEvent::MouseButtonRelease) {
      // The filter sees the release before the field does, so the selection is read on the next
      // turn of the event loop, once the field has finished the drag.
      QTimer::singleShot(0, this, [this] { paintSelection(); });
    } else if (watched == editor_ && event->type() == QEvent::KeyRelease &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift) {
      // No delay is needed here: the key presses before this release have already made the
      // selection.
      paintSelection();
    } else if (watched == editor_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      disarmFormatPainter();
      c_.frame.toast(QStringLiteral("格式刷已关闭"));
      return true;
    }
  }
  // Enter and Backspace edit the text's lists (the page's commands saw the key first).
  if (watched == editor_ && event->type() == QEvent::KeyPress && !c_.frame.isReadOnly()) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, which is masked out so that both keys
    // count as plain. Shift+Enter is not plain and is left to the field.
    const bool plainEnter = enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A held key skips the list edits: repeated Backspace goes on as ordinary deleting, and
    // repeated Enter still adds lines below.
    if (!key->isAutoRepeat()) {
      if (plainEnter && handleListKey(true)) return true;
      if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier && handleListKey(false)) return true;
    }
    if (plainEnter) {
      newLineAtCaret();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// Made afresh for each placement, so the toolbar gets the current collapsed state. The callback
// for that state just stores it and asks for a forced placement, which reads it back through this
// method.
richtext::FloatingTextToolbarParams DocxTextModule::floatingParams() {
  richtext::FloatingTextToolbarParams p;
  p.owner = textOwner_.get();
  p.target = textTarget_;
  p.focusWidget = editor_;
  p.isCollapsed = floatingCollapsed_;
  p.onCollapsedChanged = [this](bool collapsed) {
    floatingCollapsed_ = collapsed;
    // After the button's own handler: the bar is given its new form and place.
    QTimer::singleShot(0, this, [this] { placeFloatingToolbar(true); });
  };
  // The style becomes part of a command id, so "circle" runs docx_numbering_circle; addCommands()
  // must register an id for each style the toolbar offers.
  p.onNumbering = [this](const QString& style) { c_.frame.commands().run(QStringLiteral("docx_numbering_") + style); };
  p.colors = textOwner_.get();
  p.prefs = c_.prefs;
  return p;
}

// With force the toolbar is set up again even if its place is the same, which collapsing needs
// because its form changes. Otherwise a visible toolbar whose place has not moved is left alone,
// so frequent selection and scroll signals stay cheap.
void DocxTextModule::placeFloatingToolbar(bool force) {
  if (!floating_ || !c_.frame.isVisible()) return;
  const QTextCursor c = editor_->textCursor();
  // Kept before the tests that hide the toolbar, so the last real selection is remembered when the
  // selection collapses, and also while drawing or read-only.
  if (c.hasSelection()) lastSelection_ = richtext::TextSelection{c.anchor(), c.position()};
  // The bar over a selection, not while drawing nor without the right to write.
  if (!c.hasSelection() || c_.ink.tool() != ink::DrawingTool::none || c_.frame.isReadOnly()) {
    floating_->hide();
    return;
  }
  QWidget* area = editor_->viewport();
  const richtext::SelectionToolbarAnchor a = richtext::selectionToolbarAnchor(*editor_, c.selectionStart(), c.selectionEnd(), area);
  const QPointF at = placeSelectionToolbar(a.point, a.lineHeight, floatingCollapsed_, QSizeF(area->size()));
  if (!force && floating_->isVisible() && !selectionToolbarMoved(floatingAt_, at)) return;
  floatingAt_ = at;
  floating_->setParams(floatingParams());
  floating_->move(at.toPoint());
  floating_->show();
  floating_->raise();
}

void DocxTextModule::floatingFocusLost() {
  // Tested again because time has passed since the focus left: the toolbar or the page may be
  // hidden by now, or the text may have the focus back.
  if (!floating_ || !floating_->isVisible() || !c_.frame.isVisible() || editor_->hasFocus()) return;
  // The bar's own controls and panels (its colours, its numbering menu) keep it.
  const QWidget* focus = QApplication::focusWidget();
  if (focus && floating_->isAncestorOf(focus)) return;
  // With no route open the pointer is null, both casts give null, and the toolbar is hidden.
  kit::GlassRoute* route = kit::GlassRoute::topRoute(&c_.frame);
  if (qobject_cast<kit::ColorDropdown*>(route) || qobject_cast<kit::ContextMenu*>(route)) return;
  floating_->hide();
}

// Qt's own Enter on an empty line only clears that line's paragraph format and adds no line:
// the first press was lost and the lines after it lost the document's line spacing.
void DocxTextModule::newLineAtCaret() {
  QTextCursor c = editor_->textCursor();
  // The new line takes over the paragraph format, so the line height from applyBaseFont() carries
  // on, and the character format, so typing keeps its style.
  c.insertBlock(c.blockFormat(), c.charFormat());
  editor_->setTextCursor(c);
  editor_->ensureCursorVisible();
}

// Enter and Backspace in a list item: only the caret's line is read.
bool DocxTextModule::handleListKey(bool enter) {
  QTextCursor c = editor_->textCursor();
  if (c.hasSelection()) return false;
  const QTextBlock block = c.block();
  const QString line = block.text();
  // The list functions count within the line, so the block's start is taken off here and added
  // again to their result. With the block at 120 and the caret at 126 the column is 6, and an edit
  // from 0 to 6 replaces 120 to 126.
  const int column = c.position() - block.position();
  const std::optional<ListKeyEdit> edit = enter ? listEnterEdit(line, column) : listBackspaceEdit(line, column);
  // With no list edit to make, the caller goes on: Enter becomes a plain new line and Backspace
  // reaches the field.
  if (!edit) return false;
  // No snapshot here: that reads the whole text, and this is the keystroke path. The
  // change starts the typing pause like any other, whose step undo goes back from.
  QTextCursor e(editor_->document());
  e.setPosition(block.position() + edit->from);
  e.setPosition(block.position() + edit->to, QTextCursor::KeepAnchor);
  e.insertText(edit->text);
  QTextCursor caret(editor_->document());
  // The replaced piece lies within the line, so the block's start has not moved; the caret's
  // offset counts in the line as it reads after the edit.
  caret.setPosition(block.position() + edit->caret);
  editor_->setTextCursor(caret);
  editor_->ensureCursorVisible();
  return true;
}

void DocxTextModule::applyBaseFont() {
  if (highlighter_) {
    const kit::KitColors c = kit::styleFor(&c_.frame).colors;
    highlighter_->setColors(c.primary, c.textCaption, fontSize_);
  }
  QFont f(fontFamily_);
  // Qt wants points, and the size is kept in units of 0.75 point: the default 15 becomes 11.25 pt.
  f.setPointSizeF(fontSize_ * 0.75);
  // The field's own font too: a text field hands its font to its text on every font change,
  // and without one of its own it takes the window's.
  editor_->setFont(f);
  editor_->document()->setDefaultFont(f);
  // The line height over the whole text: a block format, not a character style.
  const bool was = applying_;
  applying_ = true;
  QTextCursor c(editor_->document());
  c.select(QTextCursor::Document);
  QTextBlockFormat bf;
  // Proportional height is a percentage, so a line height of 1.6 is passed as 160. Merging sets
  // this one property and leaves others, such as the alignment, as they are.
  bf.setLineHeight(lineHeight_ * 100, QTextBlockFormat::ProportionalHeight);
  c.mergeBlockFormat(bf);
  // Has to follow the merge, which has just given the picture lines the same height as the rest.
  singleSpacePictures();
  applying_ = was;
}

void DocxTextModule::applyTextFormat(const QString& mark) {
  if (c_.frame.isReadOnly()) return;
  const TextRange range = selection();
  (*document_).applyTextFormat(range, mark);
  if (range.isEmpty()) {
    // Without a selection the style applies to what is typed next.
    QTextCharFormat f = editor_->currentCharFormat();
    richtext::CharStyle s = styleOf(f);
    if (mark == QLatin1String("**")) s.isBold = !s.isBold;
    else if (mark == QLatin1String("*")) s.isItalic = !s.isItalic;
    else if (mark == QLatin1String("<u>")) s.isUnderline = !s.isUnderline;
    else if (mark == QLatin1String("~~")) s.isStrikethrough = !s.isStrikethrough;
    // This replaces the whole typing format, which is why the style is first read from the current
    // one and just the one mark is flipped.
    editor_->setCurrentCharFormat(charFormatOf(s));
  }
  editor_->setFocus(Qt::OtherFocusReason);
  c_.frame.commandsChanged();
}

void DocxTextModule::applyTextColor(std::optional<QRgb> color) {
  if (c_.frame.isReadOnly()) return;
  // The choice is remembered for the next use of the colour command. Clearing passes no colour and
  // leaves the remembered one in place.
  if (color) textColor_ = *color;
  (*document_).applyTextColor(selection(), color);
  Q_EMIT chromeChanged();
  editor_->setFocus(Qt::OtherFocusReason);
}

void DocxTextModule::applyHighlightColor(std::optional<QRgb> color) {
  if (c_.frame.isReadOnly()) return;
  if (color) highlightColor_ = *color;
  (*document_).applyHighlightColor(selection(), color);
  Q_EMIT chromeChanged();
  editor_->setFocus(Qt::OtherFocusReason);
}

// A double click arrives as two calls: the first, not continuous, arms the painter, and the
// second, continuous, upgrades it. A further call in either form turns it off. That branch returns
// early because disarmFormatPainter() has already announced the change.
void DocxTextModule::toggleFormatPainter(bool continuous) {
  if (c_.frame.isReadOnly()) return;
  if (painterStyle_ && continuous && !painterContinuous_) {
    // The second click of a double click: the painter its first click armed goes on.
    painterContinuous_ = true;
    c_.frame.toast(QStringLiteral("格式刷已开启 (双击连续模式)"));
  } else if (painterStyle_) {
    disarmFormatPainter();
    c_.frame.toast(QStringLiteral("格式刷已关闭"));
    return;
  } else {
    const QTextCursor c = editor_->textCursor();
    QTextCharFormat source = editor_->currentCharFormat();
    if (c.hasSelection()) {
      // The selection's first character (a cursor's format is the one before it).
      QTextCursor first(editor_->document());
      first.setPosition(c.selectionStart() + 1);
      // If the selection starts with a line break, one position further is already the next block.
      // With a line ending at 10, the block at 11 fails the test 11 <= 10, and the caret's format
      // stays the source.
      if (first.block().position() <= c.selectionStart()) source = first.charFormat();
    }
    painterStyle_ = styleOf(source);
    painterContinuous_ = continuous;
    c_.frame.toast(continuous ? QStringLiteral("格式刷已开启 (双击连续模式)") : QStringLiteral("格式刷已就绪，请划选目标文字"));
  }
  c_.frame.commandsChanged();
  Q_EMIT chromeChanged();
}

void DocxTextModule::disarmFormatPainter() {
  painterStyle_.reset();
  painterContinuous_ = false;
  c_.frame.commandsChanged();
  Q_EMIT chromeChanged();
}

void DocxTextModule::paintSelection() {
  if (!painterStyle_ || c_.frame.isReadOnly()) return;
  const QTextCursor c = editor_->textCursor();
  // A click that selects nothing leaves the painter armed for the next try.
  if (!c.hasSelection()) return;
  beforeEdit();
  const richtext::CharStyle style = *painterStyle_;
  // The whole style is replaced, not merged: an attribute the source did not have is taken off the
  // target too.
  changeStyles(*editor_->document(), c.selectionStart(), c.selectionEnd(), [&style](richtext::CharStyle& s) { s = style; });
  if (!painterContinuous_) disarmFormatPainter();
}

void DocxTextModule::clearSelectionFormat() {
  if (c_.frame.isReadOnly()) return;
  beforeEdit();
  QTextCursor c = editor_->textCursor();
  if (!c.hasSelection()) return;
  // Kept as a number because the cursor moves when the text is replaced. The start stays put, so
  // the shorter text can be selected again from here.
  const int a = c.selectionStart();
  changeStyles(*editor_->document(), a, c.selectionEnd(), [](richtext::CharStyle& s) {
    s.color.reset();
    s.bgColor.reset();
  });
  // Literal mark characters typed into the selection go too; styles stay.
  c = editor_->textCursor();
  QString text = c.selectedText();
  const QString before = text;
  // Marks go whether paired or not: "2*3" becomes "23", while a single ~ stays because only the
  // double one is listed.
  for (const char* m : {"**", "*", "~~", "<u>", "</u>", "<sup>", "</sup>", "<sub>", "</sub>"}) text.remove(QLatin1String(m));
  if (text != before) {
    c.insertText(text);
    QTextCursor sel(editor_->document());
    sel.setPosition(a);
    sel.setPosition(a + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
    editor_->setTextCursor(sel);
  }
  editor_->setFocus(Qt::OtherFocusReason);
}

void DocxTextModule::setBaseFontSize(double size) {
  beforeEdit();
  const QTextCursor c = editor_->textCursor();
  // A selection gets the size on its own characters and the base size stays as it was; without one
  // the base size changes for the whole note.
  if (c.hasSelection()) {
    changeStyles(*editor_->document(), c.selectionStart(), c.selectionEnd(), [size](richtext::CharStyle& s) { s.fontSize = size; });
    return;
  }
  fontSize_ = size;
  applyBaseFont();
  // A step of its own at once: no text changed, so no typing pause records it.
  Q_EMIT baseFontChanged();
}

void DocxTextModule::stepFontSize(int direction) {
  beforeEdit();
  const QTextCursor c = editor_->textCursor();
  if (c.hasSelection()) {
    changeStyles(*editor_->document(), c.selectionStart(), c.selectionEnd(), [direction](richtext::CharStyle& s) {
      // Each character steps from its own size by 2, and one without a size counts from 15, so it
      // grows to 17. The limits hold at the ends: 95 plus 2 gives 96. The base size below moves by
      // 1, between 10 and 64.
      s.fontSize = std::clamp(s.fontSize.value_or(15) + 2 * direction, 9.0, 96.0);
    });
    return;
  }
  fontSize_ = std::clamp(fontSize_ + direction, 10.0, 64.0);
  applyBaseFont();
  // A step of its own at once: no text changed, so no typing pause records it.
  Q_EMIT baseFontChanged();
}

void DocxTextModule::setFontFamily(const QString& family) {
  const QString name = family.trimmed();
  // An empty or unwritable name is refused before beforeEdit(), so no undo state is recorded for a
  // change that does not happen.
  if (name.isEmpty() || !richtext::isWritableFontFamily(name)) return;
  beforeEdit();
  const QTextCursor c = editor_->textCursor();
  if (c.hasSelection()) {
    changeStyles(*editor_->document(), c.selectionStart(), c.selectionEnd(), [name](richtext::CharStyle& s) { s.fontFamily = name; });
    return;
  }
  fontFamily_ = name;
  applyBaseFont();
  // A step of its own at once: no text changed, so no typing pause records it.
  Q_EMIT baseFontChanged();
}

void DocxTextModule::setLineHeight(double lineHeight) {
  lineHeight_ = lineHeight;
  applyBaseFont();
}

void DocxTextModule::applyHeading(int level) {
  if (c_.frame.isReadOnly()) return;
  (*document_).applyHeading(selection(), level);
  editor_->setFocus(Qt::OtherFocusReason);
}

void DocxTextModule::insertLinePrefix(const QString& prefix) {
  if (c_.frame.isReadOnly()) return;
  (*document_).insertLinePrefix(selection(), prefix);
  editor_->setFocus(Qt::OtherFocusReason);
}

// The prefix has three outcomes: none means an unknown style, which is logged and changes nothing;
// an empty one leaves the work to the document model; any other is put before the lines by
// insertLinePrefix(), which makes its own read-only test.
void DocxTextModule::applyNumberingStyle(const QString& styleId) {
  const std::optional<QString> prefix = numberingStylePrefix(styleId);
  if (!prefix) {
    base::logLine(QStringLiteral("[DocxEditor] 未知的编号样式: ") + styleId);
    return;
  }
  if (prefix->isEmpty()) {
    if (c_.frame.isReadOnly()) return;
    (*document_).applyNumberingStyle(selection(), styleId);
    return;
  }
  insertLinePrefix(*prefix);
}

void DocxTextModule::applyParagraphAlignment(LineAlign align) {
  if (c_.frame.isReadOnly()) return;
  if (!(*document_).applyParagraphAlignment(selection(), align).applied) return;
  editor_->setFocus(Qt::OtherFocusReason);
  Q_EMIT chromeChanged();
}

LineAlign DocxTextModule::currentAlignment() const {
  // A selection over several paragraphs reports the alignment at its start, whichever way it was
  // dragged.
  return (*document_).alignmentAt(editor_->textCursor().selectionStart());
}

void DocxTextModule::toggleCloze() {
  if (c_.frame.isReadOnly()) return;
  if ((*document_).toggleCloze(selection()).applied) editor_->setFocus(Qt::OtherFocusReason);
}

// --- the formatting commands -----------------------------------------------------------------------

void DocxTextModule::addCommands(engine::CommandScope& scope) {
  // Asked anew whenever a command's state is read, so the commands follow the page's read-only
  // state without being registered again.
  const auto writable = [this] { return this->writable(); };
  const auto add = [&scope](QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                            std::function<bool()> enabled, std::function<bool()> checked = {}) {
    scope.add(engine::Command{.id = std::move(id), .label = std::move(label), .shortcuts = std::move(keys),
                              .enabled = std::move(enabled), .checked = std::move(checked), .run = std::move(run)});
  };
  add(QStringLiteral("docx_format_painter"), QStringLiteral("格式刷"), {}, [this] { toggleFormatPainter(false); },
      writable, [this] { return formatPainterActive(); });
  add(QStringLiteral("docx_format_painter_continuous"), QStringLiteral("格式刷 (连续)"), {},
      [this] { toggleFormatPainter(true); }, writable, [this] { return formatPainterContinuous(); });
  struct Mark {
    const char* id;
    const char* label;
    const char* mark;
    Qt::Key key;
  };
  static const Mark marks[] = {{"docx_bold", "加粗", "**", Qt::Key_B},        {"docx_italic", "斜体", "*", Qt::Key_I},
                               {"docx_underline", "下划线", "<u>", Qt::Key_U}, {"docx_strike", "删除线", "~~", Qt::Key_unknown},
                               {"docx_sup", "上标", "<sup>", Qt::Key_unknown}, {"docx_sub", "下标", "<sub>", Qt::Key_unknown}};
  for (const Mark& m : marks) {
    QList<QKeySequence> keys;
    // Key_unknown in the table means the command has no shortcut; bold, for example, gets Ctrl+B.
    if (m.key != Qt::Key_unknown) keys << QKeySequence(Qt::CTRL | m.key);
    const QString mark = QString::fromUtf8(m.mark);
    add(QString::fromUtf8(m.id), QString::fromUtf8(m.label), keys, [this, mark] { applyTextFormat(mark); }, writable);
  }
  // The colour is read when the command runs, not when it is added, so it is the one chosen last.
  add(QStringLiteral("docx_text_color"), QStringLiteral("文字颜色"), {}, [this] { applyTextColor(textColor_); }, writable);
  add(QStringLiteral("docx_highlight"), QStringLiteral("文本高亮"), {}, [this] { applyHighlightColor(highlightColor_); }, writable);
  add(QStringLiteral("docx_text_color_clear"), QStringLiteral("清除文字颜色"), {}, [this] { applyTextColor(std::nullopt); },
      writable);
  add(QStringLiteral("docx_highlight_clear"), QStringLiteral("清除文本高亮"), {},
      [this] { applyHighlightColor(std::nullopt); }, writable);
  add(QStringLiteral("docx_clear_format"), QStringLiteral("清除格式"), {}, [this] { clearSelectionFormat(); }, writable);
  add(QStringLiteral("docx_cloze"), QStringLiteral("闪卡挖空"), {}, [this] { toggleCloze(); }, writable);
  add(QStringLiteral("docx_font_bigger"), QStringLiteral("增大字号"), {}, [this] { stepFontSize(1); }, writable);
  add(QStringLiteral("docx_font_smaller"), QStringLiteral("减小字号"), {}, [this] { stepFontSize(-1); }, writable);
  struct Align {
    const char* id;
    const char* label;
    LineAlign align;
  };
  static const Align aligns[] = {{"docx_align_left", "左对齐", LineAlign::left},
                                 {"docx_align_center", "居中对齐", LineAlign::center},
                                 {"docx_align_right", "右对齐", LineAlign::right},
                                 {"docx_align_justify", "两端对齐", LineAlign::justify}};
  for (const Align& a : aligns) {
    const LineAlign align = a.align;
    add(QString::fromUtf8(a.id), QString::fromUtf8(a.label), {}, [this, align] { applyParagraphAlignment(align); },
        writable, [this, align] { return align != LineAlign::justify && currentAlignment() == align; });
  }
  struct Prefix {
    const char* id;
    const char* label;
    const char* prefix;
  };
  static const Prefix prefixes[] = {{"docx_bullets", "项目符号", "- "}, {"docx_numbers", "编号列表", "1. "},
                                    {"docx_tasks", "待办项", "- [ ] "},  {"docx_quote", "引用", "> "}};
  for (const Prefix& p : prefixes) {
    const QString prefix = QString::fromUtf8(p.prefix);
    add(QString::fromUtf8(p.id), QString::fromUtf8(p.label), {}, [this, prefix] { insertLinePrefix(prefix); }, writable);
  }
  // Level 0 is body text and has its own label. Levels 1 to 3 pick their numeral from the list by
  // index, whose first entry is an empty filler so that level 1 finds the first numeral.
  for (int level = 0; level <= 3; ++level) {
    add(QStringLiteral("docx_heading_%1").arg(level),
        level == 0 ? QStringLiteral("正文普通段落") : QStringLiteral("%1级标题 (H%2)").arg(QStringList{QString(), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}[level]).arg(level),
        {}, [this, level] { applyHeading(level); }, writable);
  }
  // These ids are passed unchanged to applyNumberingStyle() and also serve as labels. The prefix
  // must match the one floatingParams() uses, or the toolbar's numbering choices would find no
  // command.
  for (const char* style : {"arabic_dot", "arabic_dun", "arabic_paren", "chinese_dun", "chinese_paren", "alpha_dot", "circle", "clear"}) {
    const QString id = QString::fromUtf8(style);
    add(QStringLiteral("docx_numbering_") + id, id, {}, [this, id] { applyNumberingStyle(id); }, writable);
  }
}

}  // namespace hz::document
