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
  ink_ = std::make_unique<ink::InkController>(services_.prefs);
  ink_->loadSettings();

  buildUi();
  engine::KeyStep typing;
  typing.handOnDisabled = false;
  routeKeys(editor_, typing);
  routeKeys(title_, typing);
  find_ = &addModule(std::make_unique<DocxFindModule>(DocxFindContext{editing_->document(), *this}));
  // Under the ribbon and its divider.
  static_cast<QVBoxLayout*>(slotWidget(editing::FrameSlot::body)->layout())->insertWidget(1, find_->bar());
  connect(find_, &DocxFindModule::toast, this, [this](const QString& text, kit::ToastKind kind) { toast(text, kind); });
  addModule(std::make_unique<DocxFileModule>(DocxFileModule::Context{*this, *this, params.promptSaveAsOnOpen}));
  inkOverlay_ = new DocxInkOverlay(*ink_, *editor_);
  inkOverlay_->readOnly = [this] { return isReadOnly(); };
  // An ink gesture is one undo step: the state before it is recorded, then the one after.
  inkOverlay_->beforeChange = [this] { recordSnapshot(); };
  inkOverlay_->afterChange = [this] {
    recordSnapshot();
    markChanged();
  };
  applying_ = true;
  title_->setText(document_.title);
  editorLines_ = origin_ == DocxOrigin::CloudNote;
  pictures_ = keptPicturesOf(document_);
  loadMarkup(*editor_->document(), shownTextOf(document_));
  showPictures();
  drawPictureLines();
  drawFormulaLines();
  drawTableLines();
  editor_->moveCursor(QTextCursor::Start);
  applying_ = false;
  applyBaseFont();
  recordSnapshot(true);
  history_.markSaved(history_.current());
  reparseCards();
  outline_->refresh();
  openDocumentSession();
  buildCommands();
  finish();
  refreshChrome();
  refreshLossyBanner();
  setRibbonCollapsed(false);

  connect(editor_->document(), &QTextDocument::contentsChange, this, &DocxEditorPage::onContentsChange);
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
    document_.title = t;
    markChanged();
  });
  textTarget_ = new DocxTextTarget(*this);
  textOwner_ = std::make_unique<DocxTextOwner>(*this);
  floating_ = new richtext::FloatingTextToolbar(floatingParams(), editor_->viewport());
  floating_->setObjectName(QStringLiteral("FloatingTextToolbar"));
  floating_->hide();
  connect(editor_, &QTextEdit::selectionChanged, this, [this] {
    commandsChanged();
    placeFloatingToolbar(false);
  });
  connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFloatingToolbar(false); });
  // The caret's line shows its heading marks; drawing them again changes no text.
  connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] {
    if (!highlighter_) return;
    const bool was = applying_;
    applying_ = true;
    highlighter_->setActiveBlock(editor_->textCursor().blockNumber());
    applying_ = was;
    // A table the caret enters shows its rows; one it leaves is drawn as a table again.
    if (drawingTables_) return;
    expandTableAtCaret();
    const int block = editor_->textCursor().blockNumber();
    if (block != caretBlock_) {
      caretBlock_ = block;
      drawTableLines();
    }
  });
  applyReadOnly();
}

DocxEditorPage::~DocxEditorPage() {
  // The text's signals reach no page on its way out.
  editor_->disconnect(this);
  editor_->document()->disconnect(this);
  editor_->verticalScrollBar()->disconnect(this);
  if (hasSession()) session().disconnect(this);
  if (hintListener_ && commands().registryAlive()) commands().registry().removeListener(hintListener_);
  // Work that is not stored keeps its draft for the next opening, read from the text while
  // it still exists.
  closeFrame();
  historyTimer_.reset();
  cardTimer_.reset();
}

// --- the session --------------------------------------------------------------------------

QString DocxPageStoredParts::fileTextOf(const QString& json) {
  return page_.liveJson_ == json ? page_.liveMarkup_ : page_.markup();
}

QString DocxPageStoredParts::noteTitle() const { return page_.document_.title; }

QString DocxPageStoredParts::cardDocId() const { return page_.cardDocId(); }

const std::vector<review::RecallItem>& DocxPageStoredParts::currentCards() {
  if (page_.cardsPending_) page_.reparseCards();
  return page_.cards_;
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
  connect(&session(), &editing::DocumentSession::readOnlyChanged, this, &DocxEditorPage::applyReadOnly);
  applyReadOnly();
  refreshChrome();
}

void DocxEditorPage::applyReadOnly() {
  const bool readOnly = isReadOnly();
  // Read-only text can still be selected and copied.
  editor_->setReadOnly(readOnly);
  title_->setReadOnly(readOnly);
  if (readOnly && floating_) floating_->hide();
  if (readOnly && painterStyle_) disarmFormatPainter();
  readOnlyChip_->setVisible(readOnly);
  readOnlyChip_->setToolTip(session().readOnlyTooltip());
  commandsChanged();
}

QString DocxEditorPage::markup() const { return markupOf(*editor_->document()); }

std::optional<notes::NoteAddress> DocxEditorPage::storedNote() const { return store_->storedNote(); }

QString DocxEditorPage::plainText() const { return editor_->document()->toPlainText(); }

QString DocxEditorPage::jsonOfCurrent() {
  liveMarkup_ = markup();
  DocxDocument copy = document_;
  syncTextToBlocks(copy, liveMarkup_);
  // The pictures inserted travel with the note: their bytes go into their lines' blocks.
  keepPictures(copy, pictures_);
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
  reparseCards();
  if (as == editing::LoadedAs::Draft) toast(QStringLiteral("已为您自动恢复上次意外退出未保存的 Word 笔记"), kit::ToastKind::Success);
  refreshChrome();
}

QString DocxEditorPage::title() const { return title_ ? title_->text() : QString(); }

void DocxEditorPage::setTitle(const QString& title) {
  applying_ = true;
  title_->setText(title);
  applying_ = false;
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
  const bool inkGoes = co_await inkMayGo();
  if (!self || !inkGoes) co_return editing::LeaveOutcome::Stayed;
  base::Task<editing::LeaveOutcome> flow = EditorPageFrame::handleExit();
  const editing::LeaveOutcome outcome = co_await std::move(flow);
  // Stayed after all: the ink is asked about again at the next closing.
  if (self && outcome == editing::LeaveOutcome::Stayed) inkLossConfirmed_ = false;
  co_return outcome;
}

base::Task<bool> DocxEditorPage::inkMayGo() {
  QPointer<DocxEditorPage> self(this);
  if (inkLossConfirmed_ || strokeCount() == 0 || !services_.confirmInkLoss) co_return true;
  if (askingInk_) co_return false;
  askingInk_ = true;
  const auto ask = services_.confirmInkLoss;
  base::Task<bool> asking = ask(this, strokeCount());
  const bool go = co_await std::move(asking);
  if (!self) co_return false;
  askingInk_ = false;
  inkLossConfirmed_ = go;
  co_return go;
}

// Popped by its navigator or closed with its window: with ink on it the page asks first and
// stays open until the answer lets the ink go.
void DocxEditorPage::closeEvent(QCloseEvent* event) {
  if (hasLeft() || inkLossConfirmed_ || strokeCount() == 0 || !services_.confirmInkLoss) return EditorPageFrame::closeEvent(event);
  event->ignore();
  if (askingInk_) return;
  work().spawn([](DocxEditorPage* page) -> base::Task<> {
    QPointer<DocxEditorPage> self(page);
    const bool go = co_await page->inkMayGo();
    if (!self || !go) co_return;
    // The road that asked is taken again; now it passes.
    if (page->isWindow()) page->close();
    else if (!engine::ui::Navigator::popIfTop(page) && page->window()) page->window()->close();
  }(this));
}

// --- changes and history --------------------------------------------------------------------

void DocxEditorPage::onContentsChange(int, int removed, int added) {
  if (applying_ || restoring_) return;
  // Typing replaces a selection, so a shown bar means a format of the selection changed.
  if (floating_ && floating_->isVisible()) Q_EMIT textTarget_->changed();
  // A caret move changes nothing; a format change of no characters neither.
  if (removed == 0 && added == 0) return;
  markChanged();
  historyPending_ = true;
  cardsPending_ = true;
  editing::EditorClock& clock = services_.clock ? *services_.clock : editing::EditorClock::system();
  historyTimer_ = clock.start(kHistoryPauseMs, false, [this] { historyPause(); });
  cardTimer_ = clock.start(kCardParsePauseMs, false, [this] {
    cardTimer_.reset();  // the clock lets a timer go inside its own run
    reparseCards();
  });
}

void DocxEditorPage::markChanged() {
  if (applying_) return;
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

void DocxEditorPage::flushPauses() {
  if (historyTimer_) {
    historyTimer_.reset();
    historyPause();
  }
  if (cardTimer_) {
    cardTimer_.reset();
    reparseCards();
  }
}

DocxSnapshot DocxEditorPage::snapshotNow() const {
  return DocxSnapshot{title(), markup(), ink_->strokes().strokes(), fontFamily_, fontSize_, lineHeight_};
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
  drawPictureLines();
  drawFormulaLines();
  drawTableLines();
  QTextCursor c(editor_->document());
  c.setPosition(std::clamp(caret, 0, editor_->document()->characterCount() - 1));
  editor_->setTextCursor(c);
  ink_->strokes().assign(s.strokes);
  Q_EMIT ink_->inkChanged();
  fontFamily_ = s.fontFamily;
  fontSize_ = s.fontSize;
  lineHeight_ = s.lineHeight;
  applyBaseFont();
  restoring_ = false;
  ++revision_;
  session().recordHistoryStep();
  session().markDraftDirty();
  outline_->refresh();
  // The cards of the text put back, not of the one undone: a save stores these.
  cardTimer_.reset();
  reparseCards();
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
  applying_ = true;
  document_ = std::move(doc);
  title_->setText(document_.title);
  // What the editor wrote comes back line for line; a file read by the Word reader (or as
  // plain text) in its Markdown form.
  editorLines_ = asMarkup;
  pictures_ = keptPicturesOf(document_);
  drawnPictures_.clear();
  if (asMarkup) loadMarkup(*editor_->document(), shownTextOf(document_));
  else loadPlain(*editor_->document(), shownTextOf(document_));
  drawPictureLines();
  drawFormulaLines();
  drawTableLines();
  ink_->clearAll();
  applying_ = false;
  // New text comes with plain blocks: the base font and the line spacing go on them again.
  applyBaseFont();
  lossy_parts_ = lossyParts(document_);
  refreshLossyBanner();
  outline_->refresh();
}

// Pictures of the opened file are shown at the start of their label's line. They are not
// part of the text (a save keeps the label only, which the page says beforehand). Each
// picture part is decoded once, at the size it is drawn, within the document's budget; one
// withheld is stood in for by a placeholder that says why.
void DocxEditorPage::showPictures() {
  const qreal ratio = editor_->devicePixelRatioF();
  // Inserted pictures are drawn in place of their lines (drawPictureLines), not at a label.
  std::vector<DocxBlock> blocks = document_.blocks;
  for (DocxBlock& b : blocks)
    if (isPictureLineBlock(b)) b.imageBytes.reset();
  const DocxPictureSet set(blocks, kPaperWidth - 160, ratio);
  struct Place {
    int offset;
    int picture;
  };
  std::vector<Place> places;
  int offset = 0;
  int number = 0;
  const std::vector<QString> lines = editorLines_ ? document_.editorLinesOfBlocks() : std::vector<QString>();
  for (size_t i = 0; i < document_.blocks.size(); ++i) {
    const DocxBlock& b = document_.blocks[i];
    if (const int picture = set.pictureOf(i); picture >= 0) places.push_back({offset, picture});
    // The same lines as the text shown (numbered items counted as there).
    number = b.type == DocxBlockType::numberedList ? number + 1 : 0;
    if (editorLines_) offset += static_cast<int>(richtext::parseMarkup(lines[i]).text.size()) + 1;
    else offset += static_cast<int>(richtext::parseMarkup(b.toMarkdown(number)).text.size());
  }
  QTextDocument* d = editor_->document();
  const kit::KitColors colors = kit::styleFor(this).colors;
  placeholders_.clear();
  for (size_t i = 0; i < set.pictures().size(); ++i) {
    const DocxPicture& picture = set.pictures()[i];
    const QString name = QStringLiteral("docx-picture-%1").arg(i);
    if (picture.image.isNull()) {
      placeholders_.push_back({name, picture.withheld});
      d->addResource(QTextDocument::ImageResource, QUrl(name), docxPicturePlaceholder(picture.withheld, colors, ratio));
    } else {
      d->addResource(QTextDocument::ImageResource, QUrl(name), picture.image);
    }
  }
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    const DocxPicture& picture = set.pictures()[static_cast<size_t>(it->picture)];
    QTextImageFormat f;
    f.setName(QStringLiteral("docx-picture-%1").arg(it->picture));
    const QSize drawn = picture.image.isNull() ? kDocxPlaceholderSize : picture.drawn;
    f.setWidth(drawn.width());
    f.setHeight(drawn.height());
    if (!picture.withheld.isEmpty()) f.setToolTip(picture.withheld);
    QTextCursor c(d);
    c.setPosition(std::clamp(it->offset, 0, d->characterCount() - 1));
    c.insertImage(f);
    hasPictures_ = true;
  }
  singleSpacePictures();
}

void DocxEditorPage::drawPictureLines() {
  if (pictures_.empty()) return;
  QTextDocument* d = editor_->document();
  struct Found {
    int position;
    int length;
    QString line;
    PictureLine picture;
  };
  std::vector<Found> found;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    if (text.contains(QChar::ObjectReplacementCharacter)) continue;
    const std::optional<PictureLine> line = pictureLineOf(text);
    if (line && pictures_.count(line->ref)) found.push_back({b.position(), static_cast<int>(text.size()), text, *line});
  }
  if (found.empty()) return;
  const qreal ratio = editor_->devicePixelRatioF();
  for (const Found& f : found) {
    if (drawnPictures_.count(f.picture.ref)) continue;
    // Decoded once, at the size it is drawn, as a Word file's pictures are.
    std::vector<DocxBlock> one;
    one.emplace_back(QString(), DocxBlockType::image, std::nullopt, std::nullopt, std::nullopt, pictures_[f.picture.ref]);
    const DocxPictureSet set(one, kPaperWidth - 160, ratio);
    const DocxPicture& picture = set.pictures().front();
    const QImage image = picture.image.isNull()
                             ? docxPicturePlaceholder(picture.withheld, kit::styleFor(this).colors, ratio)
                             : picture.image;
    d->addResource(QTextDocument::ImageResource, QUrl(f.picture.ref), image);
    drawnPictures_[f.picture.ref] = picture.image.isNull() ? kDocxPlaceholderSize : picture.drawn;
  }
  // Drawing a line is no edit: the markup holds the same line.
  const bool was = applying_;
  applying_ = true;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    QTextCursor c(d);
    c.setPosition(it->position);
    c.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
    QTextImageFormat f;
    f.setName(it->picture.ref);
    const QSize drawn = drawnPictures_[it->picture.ref];
    f.setWidth(drawn.width());
    f.setHeight(drawn.height());
    f.setToolTip(it->picture.name);
    f.setProperty(kSourceProperty, it->line);
    c.insertImage(f);
  }
  applying_ = was;
  hasPictures_ = true;
  singleSpacePictures();
}

namespace {

// The TeX of a formula line as the insert command writes it: "$" formula "$" alone on its line.
std::optional<QString> formulaOfLine(const QString& line) {
  const QString t = line.trimmed();
  if (t.size() < 3 || !t.startsWith(QLatin1Char('$')) || !t.endsWith(QLatin1Char('$'))) return std::nullopt;
  const QString tex = t.mid(1, t.size() - 2);
  if (tex.trimmed().isEmpty() || tex.contains(QLatin1Char('$'))) return std::nullopt;
  return tex;
}

QString formulaResource(const QString& tex) { return QStringLiteral("hz-formula:") + pictureRefOf(tex.toUtf8()).mid(11); }

}  // namespace

void DocxEditorPage::drawFormulaLines() {
  richtext::FormulaRenderer* renderer = services_.formulas;
  if (!renderer) return;
  if (!formulaListener_) {
    formulaListener_ = true;
    connect(renderer, &richtext::FormulaRenderer::formulaReady, this, [this] { drawFormulaLines(); });
  }
  QTextDocument* d = editor_->document();
  const QColor ink = editor_->palette().color(QPalette::Text);
  const qreal px = fontSize_ * 1.25;
  const qreal ratio = editor_->devicePixelRatioF();
  struct Found {
    int position;
    int length;
    QString line;
    QString tex;
    richtext::FormulaImage image;
  };
  std::vector<Found> found;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    const QString text = b.text();
    if (text.contains(QChar::ObjectReplacementCharacter)) continue;
    const std::optional<QString> tex = formulaOfLine(text);
    if (!tex) continue;
    // Not typeset yet: asked for, and drawn once it is ready. One that does not parse stays TeX.
    const std::optional<richtext::FormulaImage> image = renderer->image(*tex, true, ink, px, ratio);
    if (!image || image->isNull()) continue;
    found.push_back({b.position(), static_cast<int>(text.size()), text, *tex, *image});
  }
  if (found.empty()) return;
  const bool was = applying_;
  applying_ = true;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    const QString name = formulaResource(it->tex);
    d->addResource(QTextDocument::ImageResource, QUrl(name), it->image.image);
    QTextCursor c(d);
    c.setPosition(it->position);
    c.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(it->image.width);
    f.setHeight(it->image.ascent + it->image.descent);
    f.setToolTip(it->tex);
    f.setProperty(kSourceProperty, it->line);
    f.setProperty(kSourceProperty + 1, it->tex);
    c.insertImage(f);
  }
  applying_ = was;
  hasPictures_ = true;
  singleSpacePictures();
}

QImage DocxEditorPage::tableImage(const QString& source) const {
  const kit::KitColors colors = kit::styleFor(this).colors;
  QTextDocument table;
  table.setDefaultFont(editor_->document()->defaultFont());
  table.setDocumentMargin(0);
  // As wide as the paper's text; before the page is laid out, the paper's width.
  const int shown =
      editor_->isVisible() ? editor_->viewport()->width() - static_cast<int>(std::ceil(2 * editor_->document()->documentMargin())) - 4 : 0;
  const int width = shown > 300 ? std::min(shown, kPaperWidth - 128) : kPaperWidth - 128;
  table.setTextWidth(width);
  QTextCursor c(&table);
  insertTableOfRows(c, source.split(QLatin1Char('\n')), colors.textCaption);
  const qreal ratio = editor_->devicePixelRatioF();
  const QSizeF size = table.size();
  QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, editor_->palette().color(QPalette::Text));
  table.documentLayout()->draw(&p, context);
  return image;
}

void DocxEditorPage::drawTableLines() {
  if (drawingTables_) return;
  QTextDocument* d = editor_->document();
  QStringList lines;
  std::vector<QTextBlock> blocks;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    lines << b.text();
    blocks.push_back(b);
  }
  const int caret = editor_->textCursor().blockNumber();
  std::vector<std::pair<int, int>> runs;
  for (const auto& run : tableRunsOf(lines)) {
    // The table the caret is in shows its rows; one with an object in it is left as it is.
    if (caret >= run.first && caret <= run.second) continue;
    bool plain = true;
    for (int i = run.first; i <= run.second; ++i) plain = plain && !lines[i].contains(QChar::ObjectReplacementCharacter);
    if (plain) runs.push_back(run);
  }
  if (runs.empty()) return;
  drawingTables_ = true;
  const bool was = applying_;
  applying_ = true;
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const QString source = lines.mid(it->first, it->second - it->first + 1).join(QLatin1Char('\n'));
    const QImage image = tableImage(source);
    const QString name = QStringLiteral("hz-table:") + pictureRefOf(source.toUtf8()).mid(11) + (kit::styleFor(this).colors.dark ? QStringLiteral("-d") : QString());
    d->addResource(QTextDocument::ImageResource, QUrl(name), image);
    const QTextBlock first = blocks[static_cast<size_t>(it->first)];
    const QTextBlock last = blocks[static_cast<size_t>(it->second)];
    QTextCursor c(d);
    c.setPosition(first.position());
    c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(image.width() / image.devicePixelRatio());
    f.setHeight(image.height() / image.devicePixelRatio());
    f.setToolTip(QStringLiteral("点击表格以编辑其文字行"));
    f.setProperty(kSourceProperty, source);
    f.setProperty(kSourceProperty + 2, true);
    c.insertImage(f);
  }
  applying_ = was;
  drawingTables_ = false;
  hasPictures_ = true;
  singleSpacePictures();
}

void DocxEditorPage::expandTableAtCaret() {
  if (drawingTables_) return;
  const QTextCursor caret = editor_->textCursor();
  const QTextBlock block = caret.block();
  if (block.begin().atEnd()) return;
  const QTextFragment f = block.begin().fragment();
  const QTextCharFormat cf = f.charFormat();
  if (!cf.isImageFormat() || !cf.hasProperty(kSourceProperty + 2)) return;
  drawingTables_ = true;
  const bool was = applying_;
  applying_ = true;
  QTextCursor c(block);
  c.setPosition(f.position());
  c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
  c.insertText(cf.stringProperty(kSourceProperty), QTextCharFormat());
  QTextCursor at(editor_->document());
  at.setPosition(block.position());
  editor_->setTextCursor(at);
  applying_ = was;
  drawingTables_ = false;
}

void DocxEditorPage::expandAllTables() {
  QTextDocument* d = editor_->document();
  std::vector<std::pair<int, QString>> objects;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (cf.isImageFormat() && cf.hasProperty(kSourceProperty + 2))
        objects.emplace_back(f.fragment().position(), cf.stringProperty(kSourceProperty));
    }
  if (objects.empty()) return;
  drawingTables_ = true;
  const bool was = applying_;
  applying_ = true;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    QTextCursor c(d);
    c.setPosition(it->first);
    c.setPosition(it->first + 1, QTextCursor::KeepAnchor);
    c.insertText(it->second, QTextCharFormat());
  }
  applying_ = was;
  drawingTables_ = false;
}

QString DocxEditorPage::textWithTableRows() const {
  QString out;
  const QTextDocument* d = editor_->document();
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    if (b != d->begin()) out += QLatin1Char('\n');
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (cf.isImageFormat() && cf.hasProperty(kSourceProperty + 2)) out += cf.stringProperty(kSourceProperty);
      else out += f.fragment().text();
    }
  }
  return out;
}

void DocxEditorPage::recolorTables() {
  QTextDocument* d = editor_->document();
  struct Drawn {
    int position;
    QTextImageFormat format;
  };
  std::vector<Drawn> tables;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (cf.isImageFormat() && cf.hasProperty(kSourceProperty + 2)) tables.push_back({f.fragment().position(), cf.toImageFormat()});
    }
  if (tables.empty()) return;
  const bool was = applying_;
  applying_ = true;
  for (Drawn& t : tables) {
    const QImage image = tableImage(t.format.stringProperty(kSourceProperty));
    d->addResource(QTextDocument::ImageResource, QUrl(t.format.name()), image);
    const QSizeF size(image.width() / image.devicePixelRatio(), image.height() / image.devicePixelRatio());
    if (size == QSizeF(t.format.width(), t.format.height())) continue;
    // Drawn again at the paper's width: the object takes the new size.
    t.format.setWidth(size.width());
    t.format.setHeight(size.height());
    QTextCursor c(d);
    c.setPosition(t.position);
    c.setPosition(t.position + 1, QTextCursor::KeepAnchor);
    c.setCharFormat(t.format);
  }
  applying_ = was;
  d->markContentsDirty(0, d->characterCount());
}

void DocxEditorPage::recolorFormulas() {
  richtext::FormulaRenderer* renderer = services_.formulas;
  if (!renderer) return;
  QTextDocument* d = editor_->document();
  const QColor ink = editor_->palette().color(QPalette::Text);
  bool any = false;
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat cf = f.fragment().charFormat();
      if (!cf.isImageFormat() || !cf.hasProperty(kSourceProperty + 1)) continue;
      const QString tex = cf.stringProperty(kSourceProperty + 1);
      if (auto image = renderer->image(tex, true, ink, fontSize_ * 1.25, editor_->devicePixelRatioF()); image && !image->isNull()) {
        d->addResource(QTextDocument::ImageResource, QUrl(formulaResource(tex)), image->image);
        any = true;
      }
    }
  if (any) d->markContentsDirty(0, d->characterCount());
}

// The placeholders follow the paper's colours.
void DocxEditorPage::repaintPlaceholders() {
  if (placeholders_.empty()) return;
  QTextDocument* d = editor_->document();
  const kit::KitColors colors = kit::styleFor(this).colors;
  for (const auto& [name, reason] : placeholders_)
    d->addResource(QTextDocument::ImageResource, QUrl(name), docxPicturePlaceholder(reason, colors, editor_->devicePixelRatioF()));
  d->markContentsDirty(0, d->characterCount());
}

QString DocxEditorPage::shownTextOf(const DocxDocument& doc) const {
  return editorLines_ ? doc.toEditorLines() : doc.toEditorText();
}

// --- ink ---------------------------------------------------------------------------------------

int DocxEditorPage::strokeCount() const { return static_cast<int>(ink_->strokes().size()); }

bool DocxEditorPage::inkDarkTheme() const { return kit::styleFor(this).colors.dark; }

ink::Argb DocxEditorPage::inkAccent() const { return kit::styleFor(this).colors.primary.rgba(); }

void DocxEditorPage::undoLastStroke() {
  if (isReadOnly() || ink_->strokes().empty()) return;
  recordSnapshot();
  ink_->undoLastStroke();
  recordSnapshot();
  markChanged();
}

void DocxEditorPage::clearAllStrokes() {
  if (isReadOnly() || ink_->strokes().empty()) return;
  recordSnapshot();
  ink_->clearAll();
  recordSnapshot();
  markChanged();
}

// --- cards and outline --------------------------------------------------------------------

QString DocxEditorPage::cardDocId() const {
  return cardDocumentId(document_.filePath, document_.isLocal, document_.title);
}

void DocxEditorPage::reparseCards() {
  cardsPending_ = false;
  if (hasLeft()) return;
  const QString t = title().trimmed().isEmpty() ? document_.title : title().trimmed();
  cards_ = flashcards::parseDocument(markup(), kDocCardsBook, cardDocId(), t);
  refreshCardList();
  refreshChrome();
  Q_EMIT cardsChanged();
}

void DocxEditorPage::jumpToCard(const review::RecallItem& card) {
  const QString text = plainText();
  if (text.isEmpty()) return;
  const QString sought = card.cardType == flashcards::kCardCloze ? QStringLiteral("{{") + card.answer + QStringLiteral("}}")
                                                                  : card.question;
  qsizetype at = text.indexOf(sought);
  qsizetype len = sought.size();
  if (at < 0 && !card.answer.isEmpty()) {
    at = text.indexOf(card.answer);
    len = card.answer.size();
  }
  if (at < 0) return;
  QTextCursor c(editor_->document());
  c.setPosition(static_cast<int>(at));
  c.setPosition(static_cast<int>(at + len), QTextCursor::KeepAnchor);
  editor_->setTextCursor(c);
  editor_->setFocus(Qt::OtherFocusReason);
  toast(QStringLiteral("已高亮定位到正文对应闪卡"));
}

base::Task<> DocxEditorPage::startCardReview() {
  QPointer<DocxEditorPage> self(this);
  if (cardsPending_) reparseCards();
  if (cards_.empty()) {
    toast(QStringLiteral("当前文档暂未检测到闪卡，请使用 ==、<=> 或 {{挖空}} 制作闪卡"));
    co_return;
  }
  if (services_.cards) {
    try {
      services_.cards->syncDocCards(cardDocId(), cards_);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[DocxEditor] 同步闪卡至数据库失败: ") + QString::fromUtf8(e.what()));
    }
  }
  if (!self) co_return;
  const QString t = title().trimmed().isEmpty() ? document_.title : title().trimmed();
  if (services_.openCardReview) services_.openCardReview(t, cardDocId());
  else toast(QStringLiteral("闪卡复习暂不可用"));
}

void DocxEditorPage::generateQuiz() {
  if (plainText().trimmed().isEmpty()) {
    toast(QStringLiteral("文档内容为空，无法生成测验"), kit::ToastKind::Warning);
    return;
  }
  if (!services_.generateQuiz) {
    toast(QStringLiteral("智能测验暂不可用"), kit::ToastKind::Warning);
    return;
  }
  // The text as the editor keeps it (marks included) is what the questions are written from.
  services_.generateQuiz(this, nodeTitleOf(title()), markup());
}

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

richtext::FloatingTextToolbarParams DocxEditorPage::floatingParams() {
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
  p.onNumbering = [this](const QString& style) { commands().run(QStringLiteral("docx_numbering_") + style); };
  p.colors = textOwner_.get();
  p.prefs = services_.prefs;
  return p;
}

void DocxEditorPage::placeFloatingToolbar(bool force) {
  if (!floating_ || !isVisible()) return;
  const QTextCursor c = editor_->textCursor();
  if (c.hasSelection()) lastSelection_ = richtext::TextSelection{c.anchor(), c.position()};
  // The bar over a selection, not while drawing nor without the right to write.
  if (!c.hasSelection() || ink_->tool() != ink::DrawingTool::none || isReadOnly()) {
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

void DocxEditorPage::floatingFocusLost() {
  if (!floating_ || !floating_->isVisible() || !isVisible() || editor_->hasFocus()) return;
  // The bar's own controls and panels (its colours, its numbering menu) keep it.
  const QWidget* focus = QApplication::focusWidget();
  if (focus && floating_->isAncestorOf(focus)) return;
  kit::GlassRoute* route = kit::GlassRoute::topRoute(this);
  if (qobject_cast<kit::ColorDropdown*>(route) || qobject_cast<kit::ContextMenu*>(route)) return;
  floating_->hide();
}

bool DocxEditorPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::FocusOut && floating_ && floating_->isVisible()) {
    QTimer::singleShot(150, this, [this] { floatingFocusLost(); });
  }
  // A disabled button gets no click: the press on it says why its command cannot run.
  if (event->type() == QEvent::MouseButtonRelease) {
    if (auto* b = qobject_cast<QToolButton*>(watched); b && !b->isEnabled() && buttons_.contains(b)) {
      toast(whyNotNow(b->property("commandId").toString()), kit::ToastKind::Warning);
      return true;
    }
  }
  if (watched == painterButton_ && event->type() == QEvent::MouseButtonDblClick) {
    commands().run(QStringLiteral("docx_format_painter_continuous"));
    return true;
  }
  // An armed painter paints what a drag (or a Shift selection by keys) selected when it ends.
  if (painterStyle_ && editor_) {
    if (watched == editor_->viewport() && event->type() == QEvent::MouseButtonRelease) {
      QTimer::singleShot(0, this, [this] { paintSelection(); });
    } else if (watched == editor_ && event->type() == QEvent::KeyRelease &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift) {
      paintSelection();
    } else if (watched == editor_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      disarmFormatPainter();
      toast(QStringLiteral("格式刷已关闭"));
      return true;
    }
  }
  // The keys of the text and the title go to the page's commands (routeKeys) first; then
  // Enter and Backspace edit the text's lists.
  if ((watched == editor_ || watched == title_) &&
      (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    if (EditorPageFrame::eventFilter(watched, event)) return true;
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!isReadOnly()) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plainEnter = enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!key->isAutoRepeat()) {
          if (plainEnter && handleListKey(true)) return true;
          if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier && handleListKey(false)) return true;
        }
        if (plainEnter) {
          newLineAtCaret();
          return true;
        }
      }
    }
    return false;
  }
  return EditorPageFrame::eventFilter(watched, event);
}

// Qt's own Enter on an empty line only clears that line's paragraph format and adds no line:
// the first press was lost and the lines after it lost the document's line spacing.
void DocxEditorPage::newLineAtCaret() {
  QTextCursor c = editor_->textCursor();
  c.insertBlock(c.blockFormat(), c.charFormat());
  editor_->setTextCursor(c);
  editor_->ensureCursorVisible();
}

// Enter and Backspace in a list item: only the caret's line is read.
bool DocxEditorPage::handleListKey(bool enter) {
  QTextCursor c = editor_->textCursor();
  if (c.hasSelection()) return false;
  const QTextBlock block = c.block();
  const QString line = block.text();
  const int column = c.position() - block.position();
  const std::optional<ListKeyEdit> edit = enter ? listEnterEdit(line, column) : listBackspaceEdit(line, column);
  if (!edit) return false;
  // No snapshot here: that reads the whole text, and this is the keystroke path. The
  // change starts the typing pause like any other, whose step undo goes back from.
  QTextCursor e(editor_->document());
  e.setPosition(block.position() + edit->from);
  e.setPosition(block.position() + edit->to, QTextCursor::KeepAnchor);
  e.insertText(edit->text);
  QTextCursor caret(editor_->document());
  caret.setPosition(block.position() + edit->caret);
  editor_->setTextCursor(caret);
  editor_->ensureCursorVisible();
  return true;
}

}  // namespace hz::document
