#include "document/ui/docx_editor_page.h"

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/log.h"
#include "document/core/docx_pictures.h"
#include "document/core/text_to_blocks.h"
#include "document/ui/docx_highlighter.h"
#include "document/ui/docx_picture_placeholder.h"
#include "engine/ui/navigator.h"
#include "richtext/core/formula_renderer.h"
#include "document/ui/docx_ink.h"
#include "document/core/docx_text_bridge.h"
#include "document/ui/docx_find_module.h"
#include "document/ui/docx_outline_module.h"
#include "document/ui/docx_page_editing.h"
#include "document/ui/docx_text_target.h"
#include "editing/core/document_store.h"
#include "editing/ui/session_chrome.h"
#include "engine/command_registry.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_service.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/color_dropdown.h"
#include "kit/ui/context_menu.h"
#include "kit/ui/widget_style.h"
#include "notes/core/note_document_store.h"
#include "notes/ui/recovery_conflict_dialog.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "richtext/core/markdown_color_builder.h"
#include "richtext/ui/floating_text_toolbar.h"
#include "seams/core/edit_lease_key.h"
#include "seams/core/note_store_seam.h"
#include "seams/core/recent_files_seam.h"

#include <QVBoxLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QCloseEvent>
#include <QImage>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace hz::document {

namespace {

editing::DocumentKind docxKind() {
  return {QStringLiteral("docx"), QStringLiteral("docx"), QStringLiteral("Word 笔记"), QStringLiteral("Docx")};
}

// The flashcard editor's interval; below 1 s (the setting's "off" included) the page still
// autosaves, after 15 s.
int autoSaveSecondsOf(platform::PreferenceStore* prefs) {
  const auto& key = platform::prefs::kFlashcardAutoSaveSeconds;
  const int s = static_cast<int>(prefs ? platform::prefValue(*prefs, key) : key.fallback);
  return s < 1 ? 15 : s;
}


editing::EditorFrameParams frameParams(const DocxEditorServices& s) {
  editing::EditorFrameParams p;
  p.commands = s.commands;
  p.scopeName = QStringLiteral("docx_editor");
  p.checkDraftOnShow = s.checkDraftOnShow;
  p.close = s.close;
  p.toast = s.toast;
  return p;
}

// The name space of the block ids derived from a block's place.
const QUuid kBlockIdSpace(QStringLiteral("{4d1f7a0e-3c52-4b8e-9a61-2f0c9d7e5b13}"));

}  // namespace

DocxEditorPage::DocxEditorPage(DocxEditorParams params, DocxEditorServices services, QWidget* parent)
    : editing::EditorPageFrame(frameParams(services), parent),
      services_(std::move(services)),
      document_(std::move(params.document)),
      origin_(params.origin),
      undecodable_(params.undecodable),
      openedStored_(params.storedText) {
  setObjectName(QStringLiteral("DocxEditorPage"));
  // Only a path this device opened or created is written; a path a note brought with it
  // came from another computer (or a server) and could name any file.
  std::optional<QString> path;
  if (origin_ == DocxOrigin::LocalFile && document_.filePath && !document_.filePath->isEmpty()) path = document_.filePath;
  storedParts_ = std::make_unique<DocxPageStoredParts>(*this);
  store_ = std::make_shared<DocxDocumentStore>(DocxDocumentStore::Services{services_.documents, services_.recent, services_.cards},
                                               *storedParts_, !document_.isLocal, std::move(path), params.note);
  identity_ = document_.filePath && !document_.filePath->isEmpty() ? *document_.filePath : document_.title;
  lossy_parts_ = lossyParts(document_);
  inkPart_ = &addModule(std::make_unique<DocxInkModule>(DocxInkModule::Context{*this, services_.prefs, services_.confirmInkLoss}));
  ink_ = &inkPart_->ink();

  buildUi();
  engine::KeyStep typing;
  typing.handOnDisabled = false;
  routeKeys(editor_, typing);
  routeKeys(title_, typing);
  find_ = &addModule(std::make_unique<DocxFindModule>(DocxFindContext{editing_->document(), *this}));
  // Under the ribbon and its divider.
  static_cast<QVBoxLayout*>(slotWidget(editing::FrameSlot::body)->layout())->insertWidget(1, find_->bar());
  connect(find_, &DocxFindModule::toast, this, [this](const QString& text, kit::ToastKind kind) { toast(text, kind); });
  addModule(std::make_unique<DocxFileModule>(DocxFileModule::Context{*this, *this, *text_, *inkPart_, *title_, params.promptSaveAsOnOpen}));
  inkPart_->drawOver(*editor_);
  // An ink gesture is one undo step: the state before it is recorded, then the one after.
  connect(inkPart_, &DocxInkModule::aboutToChange, this, [this] { recordSnapshot(); });
  connect(inkPart_, &DocxInkModule::changed, this, [this] {
    recordSnapshot();
    markChanged();
  });
  text_->setApplying(true);
  title_->setText(document_.title);
  editorLines_ = origin_ == DocxOrigin::CloudNote;
  text_->setPictures(keptPicturesOf(document_));
  loadMarkup(*editor_->document(), (editorLines_ ? document_.toEditorLines() : document_.toEditorText()));
  text_->showPictures(document_, editorLines_);
  text_->drawAllLines();
  editor_->moveCursor(QTextCursor::Start);
  text_->setApplying(false);
  text_->applyBaseFont();
  recordSnapshot(true);
  history_.markSaved(history_.current());
  cardsPart_->reparse();
  outline_->refresh();
  openDocumentSession();
  buildCommands();
  finish();
  refreshChrome();
  refreshLossyBanner();
  ribbon_->setCollapsed(false);

  connect(editor_->document(), &QTextDocument::contentsChange, this, &DocxEditorPage::onContentsChange);
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
    document_.title = t;
    markChanged();
  });
  text_->follow();
  connect(text_, &DocxTextModule::chromeChanged, this, &DocxEditorPage::refreshChrome);
  connect(text_, &DocxTextModule::baseFontChanged, this, [this] {
    markChanged();
    recordSnapshot();
  });
}

DocxEditorPage::~DocxEditorPage() {
  // The text's signals reach no page on its way out.
  editor_->document()->disconnect(this);
  text_->disconnect(this);
  if (hasSession()) session().disconnect(this);
  // Work that is not stored keeps its draft for the next opening, read from the text while
  // it still exists.
  closeFrame();
  historyTimer_.reset();
}

// --- the session --------------------------------------------------------------------------

QString DocxPageStoredParts::fileTextOf(const QString& json) {
  return page_.liveJson_ == json ? page_.liveMarkup_ : page_.markup();
}

QString DocxPageStoredParts::noteTitle() const { return page_.document_.title; }

QString DocxPageStoredParts::cardDocId() const { return page_.cardsPart_->cardDocId(); }

const std::vector<review::RecallItem>& DocxPageStoredParts::currentCards() {
  return page_.cardsPart_->currentCards();
}

// 新建, 打开 and 另存为 put another document in the page: its lease and draft follow it. The old
// document is stored by then, so its lease is returned and its draft dropped.
void DocxEditorPage::openDocumentSession() {
  identity_ = document_.filePath && !document_.filePath->isEmpty() ? *document_.filePath : document_.title;
  if (hasSession() && session().editorSession().leaseKey() == store_->leaseKey()) return;
  editing::DocumentSessionParams p;
  p.kind = docxKind();
  p.title = identity_;
  p.isLocalFile = document_.isLocal;
  p.documentKey = store_->leaseKey();
  p.openedWithContent = true;
  p.openedText = jsonOfCurrent();
  p.openedContent = openedStored_.isEmpty() ? p.openedText : openedStored_;
  p.store = store_;
  editing::DocumentSessionServices s;
  s.accountScope = services_.accountScope;
  platform::PreferenceStore* prefs = services_.prefs;
  s.autoSaveSeconds = [prefs] { return autoSaveSecondsOf(prefs); };
  s.toast = [this](const QString& text, kit::ToastKind kind) { toast(text, kind); };
  s.recovery = services_.recovery;
  s.lease = services_.lease;
  s.clock = services_.clock;
  editing::addLeaveDialog(s, this);
  notes::addDraftQuestion(s, this, docxKind().noun);
  openSession(std::move(p), *this, std::move(s));
  connect(&session(), &editing::DocumentSession::statusChanged, this, &DocxEditorPage::refreshChrome);
  refreshChrome();
}

QString DocxEditorPage::markup() const { return markupOf(*editor_->document()); }

std::optional<notes::NoteAddress> DocxEditorPage::storedNote() const { return store_->storedNote(); }

QString DocxEditorPage::plainText() const { return editor_->document()->toPlainText(); }

QString DocxEditorPage::jsonOfCurrent() {
  liveMarkup_ = markup();
  DocxDocument copy = document_;
  syncTextToBlocks(copy, liveMarkup_);
  // The pictures inserted travel with the note: their bytes go into their lines' blocks.
  keepPictures(copy, text_->pictures());
  // Blocks keep their ids from one save to the next (by place): the same text gives the
  // same stored form, so an unchanged document is never stored again.
  // Ids the opened document had are kept; further ones are derived from the place, so the
  // same text always gives the same stored form (also in a later opening, whose draft is
  // then known to be based on what it opened).
  for (size_t i = 0; i < copy.blocks.size(); ++i) {
    while (i >= blockIds_.size()) {
      const size_t n = blockIds_.size();
      blockIds_.push_back(n < document_.blocks.size()
                              ? document_.blocks[n].id
                              : QUuid::createUuidV5(kBlockIdSpace, QString::number(n)).toString(QUuid::WithoutBraces));
    }
    copy.blocks[i].id = blockIds_[i];
  }
  return QString::fromUtf8(copy.toJsonText());
}

QString DocxEditorPage::recordedText() { return liveText(); }

QString DocxEditorPage::liveText() {
  if (liveRevision_ == revision_ && !liveJson_.isEmpty()) return liveJson_;
  liveJson_ = jsonOfCurrent();
  liveRevision_ = revision_;
  return liveJson_;
}

bool DocxEditorPage::isModified() const { return revision_ != savedRevision_; }

void DocxEditorPage::markSaved(const QString& savedText) {
  // Saved is the revision the save read: edits typed while it ran stay unsaved.
  if (savedText == liveJson_) savedRevision_ = liveRevision_;
  else savedRevision_ = -1;
  if (isModified()) session().markDraftDirty();
  refreshChrome();
}

void DocxEditorPage::flushPendingText(bool) {}

void DocxEditorPage::loadText(const QString& text, editing::LoadedAs as) {
  const std::optional<base::Json> j = base::parseJsonObject(text);
  if (!j) throw std::runtime_error("草稿不是 Word 笔记");
  DocxDocument doc = DocxDocument::fromJson(*j);
  doc.filePath = document_.filePath;
  doc.isLocal = document_.isLocal;
  recordSnapshot();
  // Another version of the text comes in; the ink on the page stays while the page is open.
  const std::vector<ink::DrawingStroke> strokes = ink_->strokes().strokes();
  replaceDocument(std::move(doc), true);
  if (!strokes.empty()) {
    ink_->strokes().assign(strokes);
    Q_EMIT ink_->inkChanged();
  }
  ++revision_;
  if (as == editing::LoadedAs::StoredVersion) savedRevision_ = revision_;
  recordSnapshot();
  cardsPart_->reparse();
  if (as == editing::LoadedAs::Draft) toast(QStringLiteral("已为您自动恢复上次意外退出未保存的 Word 笔记"), kit::ToastKind::Success);
  refreshChrome();
}

QString DocxEditorPage::title() const { return title_ ? title_->text() : QString(); }

void DocxEditorPage::setTitle(const QString& title) {
  text_->setApplying(true);
  title_->setText(title);
  text_->setApplying(false);
  document_.title = title;
  markChanged();
}

QString DocxEditorPage::displayName() const { return nodeTitleOf(title()); }

base::Task<editing::SaveOutcome> DocxEditorPage::save(bool showToast) {
  QPointer<DocxEditorPage> self(this);
  const bool toCloud = store_->toCloud();
  const editing::SaveOutcome outcome = co_await session().save(false, false);
  if (self && outcome == editing::SaveOutcome::Saved && showToast)
    toast(toCloud ? QStringLiteral("已成功保存并同步至云端") : QStringLiteral("已成功保存至本地"), kit::ToastKind::Success);
  co_return outcome;
}

base::Task<editing::LeaveOutcome> DocxEditorPage::handleExit() {
  QPointer<DocxEditorPage> self(this);
  if (hasLeft()) co_return editing::LeaveOutcome::Stayed;
  const bool inkGoes = co_await inkPart_->mayGo();
  if (!self || !inkGoes) co_return editing::LeaveOutcome::Stayed;
  base::Task<editing::LeaveOutcome> flow = EditorPageFrame::handleExit();
  const editing::LeaveOutcome outcome = co_await std::move(flow);
  // Stayed after all: the ink is asked about again at the next closing.
  if (self && outcome == editing::LeaveOutcome::Stayed) inkPart_->askAgain();
  co_return outcome;
}

// Popped by its navigator or closed with its window: with ink on it the page asks first and
// stays open until the answer lets the ink go.
void DocxEditorPage::closeEvent(QCloseEvent* event) {
  if (hasLeft() || inkPart_->mayGoNow()) return EditorPageFrame::closeEvent(event);
  event->ignore();
  if (inkPart_->asking()) return;
  work().spawn([](DocxEditorPage* page) -> base::Task<> {
    QPointer<DocxEditorPage> self(page);
    const bool go = co_await page->inkPart_->mayGo();
    if (!self || !go) co_return;
    // The road that asked is taken again; now it passes.
    if (page->isWindow()) page->close();
    else if (!engine::ui::Navigator::popIfTop(page) && page->window()) page->window()->close();
  }(this));
}

// --- changes and history --------------------------------------------------------------------

void DocxEditorPage::onContentsChange(int, int removed, int added) {
  if (text_->applying() || restoring_) return;
  text_->selectionStylesChanged();
  // A caret move changes nothing; a format change of no characters neither.
  if (removed == 0 && added == 0) return;
  markChanged();
  historyPending_ = true;
  editing::EditorClock& clock = services_.clock ? *services_.clock : editing::EditorClock::system();
  historyTimer_ = clock.start(kHistoryPauseMs, false, [this] { historyPause(); });
  cardsPart_->textChanged();
}

void DocxEditorPage::markChanged() {
  if (text_->applying()) return;
  ++revision_;
  if (hasSession()) {
    session().recordTyping();
    session().markDraftDirty();
  }
  refreshChrome();
}

void DocxEditorPage::historyPause() {
  historyTimer_.reset();
  if (hasLeft() || restoring_) return;
  historyPending_ = false;
  const Snapshot cur = history_.current();
  const QString m = markup();
  if (!cur || cur->markup != m) recordSnapshot();
  outline_->refresh();
}

DocxSnapshot DocxEditorPage::snapshotNow() const {
  return DocxSnapshot{title(), markup(), ink_->strokes().strokes(), text_->baseFontFamily(), text_->baseFontSize(), text_->lineHeight()};
}

void DocxEditorPage::recordSnapshot(bool initial) {
  auto s = std::make_shared<const DocxSnapshot>(snapshotNow());
  if (initial) {
    if (!history_.current()) history_.reset(s, false);
    else history_.record(s);
    return;
  }
  if (const Snapshot cur = history_.current(); cur && cur->sameAs(*s)) return;
  history_.record(std::move(s));
  commandsChanged();
}

void DocxEditorPage::restoreSnapshot(const DocxSnapshot& s) {
  restoring_ = true;
  const int caret = editor_->textCursor().position();
  title_->setText(s.title);
  document_.title = s.title;
  loadMarkup(*editor_->document(), s.markup);
  text_->drawAllLines();
  QTextCursor c(editor_->document());
  c.setPosition(std::clamp(caret, 0, editor_->document()->characterCount() - 1));
  editor_->setTextCursor(c);
  ink_->strokes().assign(s.strokes);
  Q_EMIT ink_->inkChanged();
  text_->setTypography(s.fontFamily, s.fontSize, s.lineHeight);
  restoring_ = false;
  ++revision_;
  session().recordHistoryStep();
  session().markDraftDirty();
  outline_->refresh();
  // The cards of the text put back, not of the one undone: a save stores these.
  cardsPart_->parseNow();
  refreshChrome();
  editor_->setFocus(Qt::OtherFocusReason);
}

void DocxEditorPage::undo() {
  if (isReadOnly() || hasLeft()) return;
  historyTimer_.reset();
  // The state on screen joins the history first when it is not in it (the same test as a
  // recorded step: ink and typography count, not only the text).
  if (const Snapshot cur = history_.current(); cur && !cur->sameAs(snapshotNow())) recordSnapshot();
  if (history_.undoCount() <= 1) return;
  if (const Snapshot s = history_.undo()) restoreSnapshot(*s);
}

void DocxEditorPage::redo() {
  if (isReadOnly() || hasLeft()) return;
  historyTimer_.reset();
  if (const Snapshot s = history_.redo()) restoreSnapshot(*s);
}

void DocxEditorPage::replaceDocument(DocxDocument doc, bool asMarkup) {
  text_->setApplying(true);
  document_ = std::move(doc);
  title_->setText(document_.title);
  // What the editor wrote comes back line for line; a file read by the Word reader (or as
  // plain text) in its Markdown form.
  editorLines_ = asMarkup;
  text_->setPictures(keptPicturesOf(document_));
  if (asMarkup) loadMarkup(*editor_->document(), (editorLines_ ? document_.toEditorLines() : document_.toEditorText()));
  else loadPlain(*editor_->document(), (editorLines_ ? document_.toEditorLines() : document_.toEditorText()));
  text_->drawAllLines();
  ink_->clearAll();
  text_->setApplying(false);
  // New text comes with plain blocks: the base font and the line spacing go on them again.
  text_->applyBaseFont();
  lossy_parts_ = lossyParts(document_);
  refreshLossyBanner();
  outline_->refresh();
}













// --- ink ---------------------------------------------------------------------------------------

// --- cards and outline --------------------------------------------------------------------






// --- events ------------------------------------------------------------------------------------

void DocxEditorPage::showEvent(QShowEvent* event) {
  EditorPageFrame::showEvent(event);
  if (focusedOnce_) return;
  focusedOnce_ = true;
  QPointer<DocxEditorPage> self(this);
  // Typing goes into the text, never into the title (a letter there would rename the note).
  editor_->setFocus(Qt::OtherFocusReason);
  QTimer::singleShot(0, this, [self] {
    if (!self || self->hasLeft()) return;
    if (self->isVisible() && !self->title_->hasFocus()) self->editor_->setFocus(Qt::OtherFocusReason);
  });
}

// --- the floating toolbar ------------------------------------------------------------------







}  // namespace hz::document
