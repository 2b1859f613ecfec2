#include "flashcards/ui/card_doc_editor_page.h"

#include "base/log.h"
#include "editing/core/document_store.h"
#include "editing/ui/session_chrome.h"
#include "engine/command_registry.h"
#include "flashcards/core/flashcard_service.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/widget_style.h"
#include "notes/ui/recovery_conflict_dialog.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace hz::flashcards {

namespace {

base::Task<std::optional<editing::LeaveChoice>> answerSave() { co_return editing::LeaveChoice::Save; }

int autoSaveSecondsOf(platform::PreferenceStore* prefs) {
  const auto& key = platform::prefs::kFlashcardAutoSaveSeconds;
  return static_cast<int>(prefs ? platform::prefValue(*prefs, key) : key.fallback);
}

}  // namespace

CardDocEditorPage::CardDocEditorPage(CardDocEditorParams params, CardDocEditorServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("CardDocEditorPage"));
  CardDocState opening;
  if (params.doc) {
    docId_ = params.doc->id;
    category_ = params.doc->category;
    createdAt_ = params.doc->createdAt;
    opening.title = params.doc->title;
    opening.content = params.doc->content;
    storedAtOpening_ = services_.cards && services_.cards->getDocById(docId_).has_value();
  } else {
    const base::Timestamp now = base::Timestamp::now();
    docId_ = newCardDocId(QDateTime::currentMSecsSinceEpoch());
    category_ = params.category;
    createdAt_ = now;
    opening.title = kUntitledDoc;
    opening.content = cardDocSampleText();
  }
  history_.reset(std::make_shared<const CardDocState>(opening), true);
  reparser_ = std::make_unique<CardDocReparser>(services_.clock ? *services_.clock : editing::EditorClock::system(),
                                                services_.lane);
  connect(reparser_.get(), &CardDocReparser::cardsChanged, this, &CardDocEditorPage::refreshCards);

  buildUi();
  showState(opening);
  reparser_->parseNow(parseInput());
  buildSession(draftTextOf(opening));
  buildCommands();
  session_->start();
  applyReadOnly();
  refreshStatus();

  typingTimer_ = new QTimer(this);
  typingTimer_->setSingleShot(true);
  typingTimer_->setInterval(kTypingStepMs);
  connect(typingTimer_, &QTimer::timeout, this, &CardDocEditorPage::commitTyping);
  connect(title_, &QLineEdit::textChanged, this, &CardDocEditorPage::onFieldEdited);
  connect(content_, &QPlainTextEdit::textChanged, this, &CardDocEditorPage::onFieldEdited);
  if (services_.prefs) {
    connect(services_.prefs, &platform::PreferenceStore::changed, this, [this](const QString& key) {
      if (key != platform::prefs::kFlashcardAutoSaveSeconds.key() || left_ || isReadOnly()) return;
      session_->saveSession().setAutoSaveInterval(autoSaveSecondsOf(services_.prefs));
    });
  }
}

CardDocEditorPage::~CardDocEditorPage() {
  if (commands_ && commands_->registryAlive()) commands_->registry().removeListener(hintListener_);
  commands_.reset();
  // Work that is not stored keeps its draft for the next opening of the document.
  if (session_) session_->dispose(!left_ && session_->hasUnsavedWork());
  session_.reset();
}

// --- the session --------------------------------------------------------------------------------

// A card document in the card store; the save of leaving also indexes its mirror note.
class CardDocStore : public editing::DocumentStore {
 public:
  CardDocStore(FlashcardService& cards, CardDocEditorPage* page, base::Timestamp createdAt, base::Lane* lane)
      : cards_(cards), page_(page), createdAt_(createdAt), lane_(lane) {}
  base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  base::Task<std::optional<QString>> save(QString json) override {
    const bool vectorize = page_ && std::exchange(page_->leavingSave_, false);
    base::Task<std::optional<QString>> saving = saveCardDocDraft(cards_, std::move(json), createdAt_, vectorize, lane_);
    co_return co_await std::move(saving);
  }

 private:
  FlashcardService& cards_;
  QPointer<CardDocEditorPage> page_;
  base::Timestamp createdAt_;
  base::Lane* lane_;
};

void CardDocEditorPage::buildSession(const QString& openedText) {
  editing::DocumentSessionParams p;
  p.kind = cardDocKind();
  // The draft and the lease follow the document's id, whatever its title becomes.
  p.title = docId_;
  p.documentKey = QStringLiteral("flashcard_doc/") + docId_;
  p.openedWithContent = true;
  p.openedText = openedText;
  p.openedContent = openedText;
  if (services_.cards) p.store = std::make_shared<CardDocStore>(*services_.cards, this, createdAt_, services_.lane);
  editing::DocumentSessionServices s;
  s.accountScope = services_.accountScope;
  platform::PreferenceStore* prefs = services_.prefs;
  s.autoSaveSeconds = [prefs] { return autoSaveSecondsOf(prefs); };
  s.toast = [this](const QString& text, kit::ToastKind kind) { toast(text, kind); };
  s.recovery = services_.recovery;
  s.lease = services_.lease;
  s.clock = services_.clock;
  editing::addLeaveDialog(s, this);
  notes::addDraftQuestion(s, this, cardDocKind().noun);
  // Leaving never asks: unsaved work is stored (as the leave flow's "save" answer), and the
  // store indexes the mirror note for search on that save.
  s.askSave = [self = QPointer<CardDocEditorPage>(this)](QString) {
    if (self) self->leavingSave_ = true;
    return answerSave();
  };
  session_ = std::make_unique<editing::DocumentSession>(std::move(p), *this, std::move(s));
  connect(session_.get(), &editing::DocumentSession::statusChanged, this, &CardDocEditorPage::refreshStatus);
  connect(session_.get(), &editing::DocumentSession::readOnlyChanged, this, [this] {
    applyReadOnly();
    refreshStatus();
  });
  connect(session_.get(), &editing::DocumentSession::closeRequested, this, &CardDocEditorPage::leave);
}

bool CardDocEditorPage::isReadOnly() const { return session_ && session_->isReadOnly(); }

CardDocStatus CardDocEditorPage::status() const {
  editing::SaveStatusInputs in = session_->statusInputs();
  return cardDocStatus(in);
}

const std::vector<RecallItem>& CardDocEditorPage::cards() const { return reparser_->cards(); }

base::Task<editing::SaveOutcome> CardDocEditorPage::save(bool showToast) {
  QPointer<CardDocEditorPage> self(this);
  const editing::SaveOutcome outcome = co_await session_->save(false, false);
  if (self && outcome == editing::SaveOutcome::Saved && showToast) toast(QStringLiteral("闪卡笔记已保存至本地与云端"));
  co_return outcome;
}

base::Task<editing::LeaveOutcome> CardDocEditorPage::handleExit() {
  if (left_) co_return editing::LeaveOutcome::Stayed;
  commitTyping();
  co_return co_await session_->handleExitAttempt();
}

void CardDocEditorPage::leave() {
  if (left_) return;
  left_ = true;
  typingTimer_->stop();
  session_->leave();
  Q_EMIT left();
  if (services_.close) services_.close(this);
}

base::Task<> CardDocEditorPage::startReview() {
  if (left_) co_return;
  QPointer<CardDocEditorPage> self(this);
  commitTyping();
  // The review reads the stored cards: what is on screen is stored first.
  const bool neverStored = !storedAtOpening_ && !session_->saveSession().hasSavedThisSession();
  if (!isReadOnly() && (neverStored || session_->hasUnsavedWork())) {
    const editing::SaveOutcome outcome = co_await save(false);
    if (!self || self->left_ || outcome != editing::SaveOutcome::Saved) co_return;
  }
  if (reparser_->isStale()) reparser_->parseNow(parseInput());
  if (reparser_->cards().empty()) {
    toast(QStringLiteral("当前文档尚未生成任何闪卡，输入 ==、<=> 或 {{挖空}} 即可自动生成！"));
    co_return;
  }
  if (!services_.openReview) {
    toast(QStringLiteral("闪卡复习暂不可用"));
    co_return;
  }
  const QString title = effectiveCardDocTitle(title_->text());
  QWidget* review = services_.openReview(CardDocReviewRequest{category_, title, title, docId_});
  if (review) {
    // Parsed again once the review has gone, beside the UI thread like any change.
    connect(review, &QObject::destroyed, this, [this] {
      if (!left_) scheduleReparse();
    });
  }
}

// --- EditedDocument ------------------------------------------------------------------------------

QString CardDocEditorPage::draftTextOf(const CardDocState& state) const {
  return cardDocDraftText({docId_, state.title, category_, state.content});
}

CardDocState CardDocEditorPage::stateOfFields() const {
  return CardDocState{title_->text(), content_->toPlainText(), content_->textCursor().position()};
}

QString CardDocEditorPage::recordedText() { return draftTextOf(*history_.current()); }

QString CardDocEditorPage::liveText() {
  if (typingPending_) {
    liveState_.reset();
    return draftTextOf(stateOfFields());
  }
  liveState_ = history_.current();
  liveStateText_ = draftTextOf(*liveState_);
  return liveStateText_;
}

bool CardDocEditorPage::isModified() const { return typingPending_ || !history_.isSaved(history_.current()); }

void CardDocEditorPage::markSaved(const QString& savedText) {
  // The saved state by identity: the one the save read (typing during the save made newer ones).
  if (liveState_ && liveStateText_ == savedText) history_.markSaved(liveState_);
  else if (history_.current() && draftTextOf(*history_.current()) == savedText) history_.markSaved(history_.current());
  else history_.markSaved(nullptr);
  refreshStatus();
}

void CardDocEditorPage::flushPendingText(bool) { commitTyping(); }

void CardDocEditorPage::loadText(const QString& text, editing::LoadedAs as) {
  const CardDocDraft draft = readCardDocDraft(text);
  commitTyping();
  CardDocState next = *history_.current();
  next.content = draft.content;
  if (!draft.title.isEmpty()) next.title = draft.title;
  next.caret = static_cast<int>(next.content.size());
  applyEdit(next);
  if (as == editing::LoadedAs::StoredVersion) history_.markSaved(history_.current());
}

QString CardDocEditorPage::title() const { return title_ ? title_->text() : QString(); }

void CardDocEditorPage::setTitle(const QString& title) {
  CardDocState next = stateOfFields();
  next.title = title;
  commitTyping();
  applyEdit(next);
}

QString CardDocEditorPage::displayName() const { return effectiveCardDocTitle(title()); }

// --- editing --------------------------------------------------------------------------------------

void CardDocEditorPage::onFieldEdited() {
  if (applying_) return;
  typingPending_ = true;
  typingTimer_->start();
  session_->recordTyping();
  scheduleReparse();
  refreshStatus();
}

void CardDocEditorPage::commitTyping() {
  if (!typingPending_) return;
  typingPending_ = false;
  typingTimer_->stop();
  history_.record(std::make_shared<const CardDocState>(stateOfFields()));
  if (commands_) commands_->notifyChanged();
}

void CardDocEditorPage::applyEdit(const CardDocState& next) {
  if (isReadOnly() || left_) return;
  commitTyping();
  showState(next);
  history_.record(std::make_shared<const CardDocState>(next));
  afterHistoryMove();
}

void CardDocEditorPage::showState(const CardDocState& state) {
  applying_ = true;
  if (title_->text() != state.title) title_->setText(state.title);
  if (content_->toPlainText() != state.content) content_->setPlainText(state.content);
  QTextCursor c = content_->textCursor();
  c.setPosition(std::clamp(state.caret, 0, static_cast<int>(content_->document()->characterCount()) - 1));
  content_->setTextCursor(c);
  applying_ = false;
}

void CardDocEditorPage::afterHistoryMove() {
  session_->recordHistoryStep();
  session_->markDraftDirty();
  scheduleReparse();
  refreshStatus();
  if (commands_) commands_->notifyChanged();
}

void CardDocEditorPage::insertSyntax(const CardSyntaxTool& tool) {
  if (isReadOnly() || left_) return;
  commitTyping();
  CardDocState now = stateOfFields();
  const QTextCursor c = content_->textCursor();
  // Before the user has placed the caret, insertions go to the end of the text.
  const int start = caretPlaced_ ? c.selectionStart() : -1;
  const int end = caretPlaced_ ? c.selectionEnd() : -1;
  const SyntaxInsertion insertion = cardSyntaxInsertion(now.content, start, end, tool.text, tool.cursorOffset);
  now.content = applySyntaxInsertion(now.content, insertion);
  now.caret = insertion.caret;
  applyEdit(now);
  caretPlaced_ = true;
  content_->setFocus(Qt::OtherFocusReason);
}

bool CardDocEditorPage::canUndo() const { return !isReadOnly() && (typingPending_ || history_.canUndo()); }

bool CardDocEditorPage::canRedo() const { return !isReadOnly() && !typingPending_ && history_.canRedo(); }

void CardDocEditorPage::undo() {
  if (isReadOnly() || left_) return;
  commitTyping();
  if (const State s = history_.undo()) {
    showState(*s);
    afterHistoryMove();
  }
}

void CardDocEditorPage::redo() {
  if (isReadOnly() || left_) return;
  commitTyping();
  if (const State s = history_.redo()) {
    showState(*s);
    afterHistoryMove();
  }
}

CardDocParseInput CardDocEditorPage::parseInput() const {
  return {content_->toPlainText(), category_, docId_, effectiveCardDocTitle(title_->text())};
}

void CardDocEditorPage::scheduleReparse() {
  reparser_->schedule([this] { return parseInput(); });
}

void CardDocEditorPage::applyReadOnly() {
  const bool ro = isReadOnly();
  title_->setReadOnly(ro);
  content_->setReadOnly(ro);
  for (QToolButton* b : toolButtons_) b->setEnabled(!ro);
  if (commands_) commands_->notifyChanged();
}

void CardDocEditorPage::toast(const QString& text, kit::ToastKind kind) {
  if (services_.toast) services_.toast(text, kind);
  else kit::AppToast::show(this, text, kind);
}

// --- events ----------------------------------------------------------------------------------------

void CardDocEditorPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (commands_) commands_->activate();
  if (draftChecked_ || !services_.checkDraftOnShow) return;
  draftChecked_ = true;
  // A draft left by a run that ended without saving, once the page is up.
  QPointer<CardDocEditorPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || self->left_) return;
    self->scope_.spawn([](QPointer<CardDocEditorPage> page) -> base::Task<> {
      if (!page) co_return;
      base::Task<editing::RecoveryOutcome> check = page->session_->checkDraft();
      co_await std::move(check);
    }(self));
  });
}

void CardDocEditorPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (commands_) commands_->deactivate();
}

bool CardDocEditorPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ || watched == title_ || watched == content_->viewport()) {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The page's keys go to its commands, not to the field (nor to the menu's shortcuts).
        engine::KeyStep step;
        step.handOnDisabled = false;
        if (commands_ && commands_->takeKey(key, step)) return true;
        break;
      }
      case QEvent::InputMethod: {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        session_->inputMethodEvent(!im->preeditString().isEmpty(), !im->commitString().isEmpty());
        break;
      }
      case QEvent::FocusIn:
      case QEvent::MouseButtonPress:
        if (watched != title_) caretPlaced_ = true;
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- commands ----------------------------------------------------------------------------------------

void CardDocEditorPage::addCommand(QString id, QString label, QList<QKeySequence> keys, std::function<void()> run,
                                   std::function<bool()> enabled, std::function<bool()> checked) {
  engine::Command c;
  c.id = std::move(id);
  c.label = std::move(label);
  c.shortcuts = std::move(keys);
  c.run = std::move(run);
  c.enabled = std::move(enabled);
  c.checked = std::move(checked);
  commands_->add(std::move(c));
}

void CardDocEditorPage::buildCommands() {
  engine::CommandRegistry& registry = *services_.commands;
  commands_ = std::make_unique<engine::CommandScope>(registry, QStringLiteral("flashcard_doc_editor"));
  const auto writable = [this] { return !left_ && !isReadOnly(); };
  const auto open = [this] { return !left_; };
  const auto spawn = [this](auto make) {
    return [this, make] { scope_.spawn(make(this)); };
  };
  addCommand(commandIdSave(), QStringLiteral("保存"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
             spawn([](CardDocEditorPage* p) -> base::Task<> { co_await p->save(true); }), writable);
  addCommand(commandIdUndo(), QStringLiteral("撤销"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { undo(); },
             [this] { return canUndo(); });
  addCommand(commandIdRedo(), QStringLiteral("重做"),
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] { redo(); },
             [this] { return canRedo(); });
  addCommand(commandIdBack(), QStringLiteral("返回"), {QKeySequence(Qt::ALT | Qt::Key_Left)},
             spawn([](CardDocEditorPage* p) -> base::Task<> { co_await p->handleExit(); }), open);
  addCommand(commandIdHelp(), QStringLiteral("查看闪卡快捷语法"), {QKeySequence(Qt::Key_F1)}, [this] { showSyntaxHelp(); },
             open);
  addCommand(commandIdPreview(), QStringLiteral("实时闪卡预览"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
             [this] { setPreviewShown(!previewShown_); }, open, [this] { return previewShown_; });
  addCommand(commandIdReview(), QStringLiteral("开始复习"), {QKeySequence(Qt::CTRL | Qt::Key_Return)},
             spawn([](CardDocEditorPage* p) -> base::Task<> { co_await p->startReview(); }), open);
  int digit = 0;
  for (const CardSyntaxTool& tool : cardSyntaxTools()) {
    const QKeySequence key(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + digit++));
    addCommand(tool.id, tool.label, {key}, [this, tool] { insertSyntax(tool); }, writable);
  }
  showKeyHints();
  hintListener_ = registry.onChanged([this] { showKeyHints(); });
}

void CardDocEditorPage::showKeyHints() {
  if (!commands_) return;
  auto tip = [this](QToolButton* b, const QString& text, const QString& id) {
    const QString hint = commands_->withShortcut(text, id);
    if (b && b->toolTip() != hint) b->setToolTip(hint);
  };
  tip(saveButton_, QStringLiteral("保存"), commandIdSave());
  tip(reviewButton_, QStringLiteral("开始复习"), commandIdReview());
  const auto& tools = cardSyntaxTools();
  for (qsizetype i = 0; i < toolButtons_.size() && i < static_cast<qsizetype>(tools.size()); ++i)
    tip(toolButtons_[i], tools[static_cast<size_t>(i)].tooltip, tools[static_cast<size_t>(i)].id);
}

}  // namespace hz::flashcards
