/*
 * Keeps the page's two text fields and the document's history in step. Typing only marks itself
 * pending and restarts a timer; commitTyping later records the whole burst as one state. Toolbar
 * insertions, loaded text and title changes go through applyEdit, which records pending typing
 * first, then shows and records the new state. Undo and redo instead show the state the history
 * returns. While showState writes to the fields, applying_ stops those writes from being taken for
 * typing, so the shared tail afterHistoryMove tells the session and the reparser instead.
 */
#include "flashcards/ui/card_doc_text.h"

#include "editing/core/selection_owner.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "flashcards/core/card_document.h"
#include "flashcards/ui/card_doc_widgets.h"
#include "kit/ui/flat_tool_button.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::flashcards {

CardDocText::CardDocText(Context context) : c_(context) {
  // buildBody must run first, because it creates title_ and content_, which showState uses. The
  // document must already have a current state. It is shown before the signals are connected, so
  // filling the fields does not count as typing.
  c_.frame.setSlot(editing::FrameSlot::body, buildBody());
  showState(*c_.document.current());
  typingTimer_ = new QTimer(this);
  // Every edit restarts the timer, so the wait runs from the last keystroke: with 800 ms, edits at
  // 0, 500 and 1000 ms are committed once, at 1800 ms.
  typingTimer_->setSingleShot(true);
  typingTimer_->setInterval(kTypingStepMs);
  connect(typingTimer_, &QTimer::timeout, this, &CardDocText::commitTyping);
  connect(title_, &QLineEdit::textChanged, this, &CardDocText::onFieldEdited);
  connect(content_, &QPlainTextEdit::textChanged, this, &CardDocText::onFieldEdited);
  // Both signals are followed because a selection can change while the caret's position stays, for
  // example when only its anchor moves.
  connect(content_, &QPlainTextEdit::cursorPositionChanged, this, &CardDocText::trackCaret);
  connect(content_, &QPlainTextEdit::selectionChanged, this, &CardDocText::trackCaret);
  // The page's keys reach its commands from both fields, even a disabled command's.
  engine::KeyStep step;
  step.handOnDisabled = false;
  c_.frame.routeKeys(title_, step);
  c_.frame.routeKeys(content_, step);
  // Focus events reach the editor itself, while mouse presses reach its viewport, so eventFilter
  // has to watch both.
  content_->installEventFilter(this);
  content_->viewport()->installEventFilter(this);
}

QWidget* CardDocText::buildBody() {
  auto* body = new QWidget(&c_.frame);
  auto* left = new QVBoxLayout(body);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  left->addWidget(buildToolbar(body));

  auto* editorColumn = new QWidget(body);
  editorColumn->setMaximumWidth(860);
  auto* ev = new QVBoxLayout(editorColumn);
  ev->setContentsMargins(20, 12, 20, 0);
  ev->setSpacing(8);
  title_ = new QLineEdit(editorColumn);
  title_->setObjectName(QStringLiteral("CardDocTitle"));
  title_->setPlaceholderText(QStringLiteral("给闪卡笔记起个标题..."));
  title_->setFrame(false);
  QFont tf = title_->font();
  tf.setPixelSize(28);
  tf.setBold(true);
  title_->setFont(tf);
  ev->addWidget(title_);
  auto* line = new QFrame(editorColumn);
  line->setFrameShape(QFrame::HLine);
  ev->addWidget(line);
  content_ = new QPlainTextEdit(editorColumn);
  content_->setObjectName(QStringLiteral("CardDocContent"));
  content_->setFrameShape(QFrame::NoFrame);
  // The document's history holds the steps; the field's own would be a second one.
  content_->setUndoRedoEnabled(false);
  content_->setPlaceholderText(QStringLiteral("在此像 Word 一样记录笔记...\n输入 概念 == 解释 快速制卡\n"
                                              "输入 单词 <=> 释义 双向互考\n划选文字点击上方「挖空」即可生成填空卡..."));
  QFont cf = content_->font();
  cf.setPixelSize(16);
  content_->setFont(cf);
  ev->addWidget(content_, 1);

  // The column takes the width up to its maximum of 860 and the two stretches share the rest: a
  // body 1000 wide leaves 70 on each side.
  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(editorColumn, 1);
  centre->addStretch(0);
  left->addLayout(centre, 1);
  return body;
}

// Makes one button per syntax tool and appends them to toolButtons_ in tool order; showCommands
// pairs buttons and tools by index, so that order must hold. The strip scrolls sideways when the
// page is too narrow for it.
QWidget* CardDocText::buildToolbar(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFixedHeight(44);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  auto* strip = new QWidget(scroll);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(6);
  const auto& tools = cardSyntaxTools();
  for (size_t i = 0; i < tools.size(); ++i) {
    // The headings and the list start a group of their own.
    if (i == 3) {
      auto* divider = new QFrame(strip);
      divider->setFrameShape(QFrame::VLine);
      row->addWidget(divider);
    }
    QToolButton* b = kit::flatToolButton(tools[i].label, tools[i].tooltip, strip);
    b->setObjectName(tools[i].id);
    const QString id = tools[i].id;
    // A click runs the command by its id, the same one the Alt key runs, so both share one enabled
    // check and one action. The guarded pointer makes a click harmless once the frame is gone.
    QPointer<editing::EditorPageFrame> frame(&c_.frame);
    connect(b, &QToolButton::clicked, this, [frame, id] {
      if (frame) frame->commands().run(id);
    });
    row->addWidget(b);
    toolButtons_ << b;
  }
  row->addStretch(1);
  scroll->setWidget(strip);
  return scroll;
}

// --- the module -------------------------------------------------------------------------------

void CardDocText::addCommands(engine::CommandScope&) {
  editing::EditorPageFrame& f = c_.frame;
  f.addCommand(commandIdUndo(), QStringLiteral("撤销"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { undo(); },
               [this] { return canUndo(); });
  f.addCommand(commandIdRedo(), QStringLiteral("重做"),
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] { redo(); },
               [this] { return canRedo(); });
  int digit = 0;
  for (const CardSyntaxTool& tool : cardSyntaxTools()) {
    // The first tool gets Alt+1, the second Alt+2 and so on. Only nine tools fit this scheme,
    // since the key code after Key_9 is the colon.
    const QKeySequence key(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + digit++));
    f.addCommand(tool.id, tool.label, {key}, [this, tool] { insertSyntax(tool); }, [this] { return writable(); });
  }
}

void CardDocText::showCommands(const engine::CommandScope& scope) {
  // The buttons' tooltips name the keys their commands are bound to now.
  const auto& tools = cardSyntaxTools();
  for (qsizetype i = 0; i < toolButtons_.size() && i < static_cast<qsizetype>(tools.size()); ++i) {
    const CardSyntaxTool& tool = tools[static_cast<size_t>(i)];
    const QString hint = scope.withShortcut(tool.tooltip, tool.id);
    if (toolButtons_[i]->toolTip() != hint) toolButtons_[i]->setToolTip(hint);
  }
}

void CardDocText::readOnlyChanged(bool readOnly) {
  title_->setReadOnly(readOnly);
  content_->setReadOnly(readOnly);
  for (QToolButton* b : toolButtons_) b->setEnabled(!readOnly);
}

// Stops the timer without recording: typingPending_ keeps its value, so pending typing still
// counts as modified and flushPendingText can still record it.
void CardDocText::leaving() { typingTimer_->stop(); }

bool CardDocText::writable() const { return !c_.frame.hasLeft() && !c_.frame.isReadOnly(); }

// --- saving -------------------------------------------------------------------------------------

base::Task<editing::SaveOutcome> CardDocText::save(bool showToast) {
  // The page may be destroyed while the save is awaited, so after the wait only this guarded
  // pointer is used and no member is touched.
  QPointer<editing::EditorPageFrame> frame(&c_.frame);
  base::Task<editing::SaveOutcome> saving = c_.frame.session().save(false, false);
  const editing::SaveOutcome outcome = co_await std::move(saving);
  if (frame && outcome == editing::SaveOutcome::Saved && showToast)
    frame->toast(QStringLiteral("闪卡笔记已保存至本地与云端"));
  co_return outcome;
}

// Reads the live fields instead of the history, so the cards also reflect typing that is not yet
// committed.
CardDocParseInput CardDocText::parseInput() const {
  return {content_->toPlainText(), c_.document.category(), c_.document.id(), effectiveCardDocTitle(title_->text())};
}

// --- EditedDocument ---------------------------------------------------------------------------------

CardDocState CardDocText::stateOfFields() const {
  // Only the caret's position is kept, not the selection's anchor, so undo brings back a caret but
  // no selected range.
  return CardDocState{title_->text(), content_->toPlainText(), content_->textCursor().position()};
}

QString CardDocText::recordedText() { return c_.document.recordedText(); }

// With typing pending, the text comes from the fields and matches no recorded state, so liveState_
// is cleared. Otherwise the current state and its text are remembered, and markSaved passes them
// on to tell the document which state was saved.
QString CardDocText::liveText() {
  if (typingPending_) {
    liveState_.reset();
    return c_.document.draftTextOf(stateOfFields());
  }
  liveState_ = c_.document.current();
  liveStateText_ = c_.document.draftTextOf(*liveState_);
  return liveStateText_;
}

bool CardDocText::isModified() const { return typingPending_ || !c_.document.isSaved(); }

void CardDocText::markSaved(const QString& savedText) { c_.document.markSaved(savedText, liveState_, liveStateText_); }

void CardDocText::flushPendingText(bool) { commitTyping(); }

void CardDocText::loadText(const QString& text, editing::LoadedAs as) {
  CardDocState next = c_.document.withDraft(text);
  commitTyping();
  applyEdit(next);
  if (as == editing::LoadedAs::StoredVersion) c_.document.adoptCurrent();
}

QString CardDocText::title() const { return title_ ? title_->text() : QString(); }

// Content and caret are taken from the fields and only the title is replaced, so a rename is one
// step of the history.
void CardDocText::setTitle(const QString& title) {
  CardDocState next = stateOfFields();
  next.title = title;
  commitTyping();
  applyEdit(next);
}

QString CardDocText::displayName() const { return effectiveCardDocTitle(title()); }

QString CardDocText::identity() const { return c_.document.id(); }

// --- editing ----------------------------------------------------------------------------------------

void CardDocText::onFieldEdited() {
  // Ignores the writes made by showState, and edits that come before the frame has a session to
  // record them in.
  if (applying_ || !c_.frame.hasSession()) return;
  typingPending_ = true;
  typingTimer_->start();
  c_.frame.session().recordTyping();
  // The reparser is given a callable, not the text, so the fields are read when it is called.
  c_.reparser.schedule([this] { return parseInput(); });
}

// Does nothing without pending typing, so callers may call it freely. The timer is stopped because
// a flush, an undo or an insertion can get here before it fires.
void CardDocText::commitTyping() {
  if (!typingPending_) return;
  typingPending_ = false;
  typingTimer_->stop();
  c_.document.record(stateOfFields());
  c_.frame.commandsChanged();
}

// Pending typing has to be recorded before showState overwrites the fields; afterwards the typed
// text could no longer be read from them. A page that is read-only or has been left ignores the
// edit.
void CardDocText::applyEdit(const CardDocState& next) {
  if (!writable()) return;
  commitTyping();
  showState(next);
  c_.document.record(next);
  afterHistoryMove();
}

void CardDocText::showState(const CardDocState& state) {
  applying_ = true;
  // Text that already matches is not set again, because setting it would reset the field's caret.
  if (title_->text() != state.title) title_->setText(state.title);
  if (content_->toPlainText() != state.content) content_->setPlainText(state.content);
  QTextCursor c = content_->textCursor();
  // characterCount includes the closing paragraph separator: text of 5 characters counts 6, so the
  // caret may be 0 to 5, and empty text allows only 0.
  c.setPosition(std::clamp(state.caret, 0, static_cast<int>(content_->document()->characterCount()) - 1));
  content_->setTextCursor(c);
  applying_ = false;
}

void CardDocText::afterHistoryMove() {
  editing::DocumentSession& session = c_.frame.session();
  session.recordHistoryStep();
  session.markDraftDirty();
  c_.reparser.schedule([this] { return parseInput(); });
  c_.frame.commandsChanged();
}

void CardDocText::trackCaret() {
  // Without this check, the cursor signals from filling the field would publish a range, and
  // insertSyntax would insert there instead of at the end.
  if (!caretPlaced_) return;
  const QTextCursor c = content_->textCursor();
  c_.selection.setTextRange(contentRange(), c.anchor(), c.position());
}

void CardDocText::insertSyntax(const CardSyntaxTool& tool) {
  if (!writable()) return;
  commitTyping();
  CardDocState now = stateOfFields();
  // Before the user has placed the caret, insertions go to the end of the text.
  const std::optional<editing::SelectionOwner::TextRange> range = c_.selection.textRangeIn(contentRange());
  // No range is passed on as -1 for both ends.
  const int start = range ? range->start : -1;
  const int end = range ? range->end : -1;
  const SyntaxInsertion insertion = cardSyntaxInsertion(now.content, start, end, tool.text, tool.cursorOffset);
  now.content = applySyntaxInsertion(now.content, insertion);
  now.caret = insertion.caret;
  applyEdit(now);
  // Set only after the edit, so the first insertion could still go to the end. The caret it leaves
  // is then published, and a second click on the toolbar continues from there.
  caretPlaced_ = true;
  trackCaret();
  content_->setFocus(Qt::OtherFocusReason);
}

// Pending typing can be undone even with an empty history, because undo() records it first and
// then steps back over it.
bool CardDocText::canUndo() const { return !c_.frame.isReadOnly() && (typingPending_ || c_.document.canUndo()); }

bool CardDocText::canRedo() const { return !c_.frame.isReadOnly() && !typingPending_ && c_.document.canRedo(); }

void CardDocText::undo() {
  if (!writable()) return;
  commitTyping();
  // An empty result means there is no step to go back to; the fields and the session are then left
  // alone.
  if (const CardDocument::State s = c_.document.undo()) {
    showState(*s);
    afterHistoryMove();
  }
}

void CardDocText::redo() {
  if (!writable()) return;
  commitTyping();
  if (const CardDocument::State s = c_.document.redo()) {
    showState(*s);
    afterHistoryMove();
  }
}

bool CardDocText::eventFilter(QObject* watched, QEvent* event) {
  // A press in the text or its focus places the caret: insertions go there from now on.
  if ((watched == content_ || watched == content_->viewport()) &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
    caretPlaced_ = true;
    trackCaret();
  }
  // The event is only observed; the base returns false, so the editor still handles it.
  return QObject::eventFilter(watched, event);
}

}  // namespace hz::flashcards
