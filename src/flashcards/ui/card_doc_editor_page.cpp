/*
 * Assembles the card-document editor on the shared page frame: the page owns the document and the
 * reparser, and the frame's modules work on references to both. The constructor goes from document
 * to reparser to modules, parses the text once, and then opens the session that saves it. A
 * changed autosave preference reaches the running session, and the destructor closes the frame
 * first so the session ends before what it works on.
 */
#include "flashcards/ui/card_doc_editor_page.h"

#include "editing/core/document_store.h"
#include "engine/command_registry.h"
#include "flashcards/core/card_document.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/ui/recovery_conflict_dialog.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

#include <QDateTime>

#include <utility>

namespace hz::flashcards {

namespace {

base::Task<std::optional<editing::LeaveChoice>> answerSave() { co_return editing::LeaveChoice::Save; }

// Without a preference store the key's own fallback applies, so callers may pass null.
int autoSaveSecondsOf(platform::PreferenceStore* prefs) {
  const auto& key = platform::prefs::kFlashcardAutoSaveSeconds;
  return static_cast<int>(prefs ? platform::prefValue(*prefs, key) : key.fallback);
}

editing::EditorFrameParams frameParams(const CardDocEditorServices& s) {
  editing::EditorFrameParams p;
  p.commands = s.commands;
  p.scopeName = QStringLiteral("flashcard_doc_editor");
  p.checkDraftOnShow = s.checkDraftOnShow;
  p.close = s.close;
  p.toast = s.toast;
  return p;
}

}  // namespace

// The base is initialised before services_ takes the struct over, so frameParams still reads
// filled callbacks from the parameter.
CardDocEditorPage::CardDocEditorPage(CardDocEditorParams params, CardDocEditorServices services, QWidget* parent)
    : editing::EditorPageFrame(frameParams(services), parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("CardDocEditorPage"));
  // A document handed in counts as stored only if the store finds its id; with an unknown id or no
  // store it opens as one not stored yet.
  const bool stored = params.doc && services_.cards && services_.cards->getDocById(params.doc->id).has_value();
  document_ = std::make_unique<CardDocument>(params.doc, params.category, stored, base::Timestamp::now(),
                                             QDateTime::currentMSecsSinceEpoch());
  reparser_ = std::make_unique<CardDocReparser>(services_.clock ? *services_.clock : editing::EditorClock::system(),
                                                services_.lane);
  // The frame takes ownership and the page keeps plain pointers. The text comes first because the
  // bar and the cards are both given *text_.
  text_ = &addModule(std::make_unique<CardDocText>(CardDocText::Context{*document_, *reparser_, selection(), *this}));
  bar_ = &addModule(std::make_unique<CardDocBar>(CardDocBar::Context{*document_, *reparser_, *text_, *this}));
  cards_ = &addModule(
      std::make_unique<CardDocCards>(CardDocCards::Context{*document_, *reparser_, *text_, *this, services_.openReview}));
  reparser_->parseNow(text_->parseInput());
  openDocumentSession();
  finish();
  if (services_.prefs) {
    connect(services_.prefs, &platform::PreferenceStore::changed, this, [this](const QString& key) {
      // Other keys are ignored, and a page that was left or is read-only keeps its interval as it
      // is.
      if (key != platform::prefs::kFlashcardAutoSaveSeconds.key() || hasLeft() || isReadOnly()) return;
      session().saveSession().setAutoSaveInterval(autoSaveSecondsOf(services_.prefs));
    });
  }
}

// Members are destroyed before the base destructor runs, so closing the frame only there would
// come after document_ and reparser_ are gone.
CardDocEditorPage::~CardDocEditorPage() {
  // The session is disposed while the document and its cards still exist.
  closeFrame();
}

void CardDocEditorPage::openDocumentSession() {
  const QString openedText = document_->recordedText();
  editing::DocumentSessionParams p;
  p.kind = cardDocKind();
  // The draft and the lease follow the document's id, whatever its title becomes.
  p.title = document_->id();
  p.documentKey = QStringLiteral("flashcard_doc/") + document_->id();
  p.openedWithContent = true;
  p.openedText = openedText;
  p.openedContent = openedText;
  // Stays null without a card service. The askSave lambda below shares ownership, so the store
  // lives as long as that callback does.
  std::shared_ptr<CardDocStore> store;
  if (services_.cards) store = std::make_shared<CardDocStore>(*services_.cards, document_->createdAt(), services_.lane);
  p.store = store;
  editing::DocumentSessionServices s;
  s.accountScope = services_.accountScope;
  platform::PreferenceStore* prefs = services_.prefs;
  s.autoSaveSeconds = [prefs] { return autoSaveSecondsOf(prefs); };
  s.recovery = services_.recovery;
  s.lease = services_.lease;
  s.clock = services_.clock;
  notes::addDraftQuestion(s, this, cardDocKind().noun);
  // Leaving never asks: unsaved work is stored (as the leave flow's "save" answer), and the
  // store indexes the mirror note for search on that save.
  s.askSave = [store](QString) {
    // Must come before the answer, since the save it marks for indexing follows from that answer.
    if (store) store->indexNextSave();
    return answerSave();
  };
  openSession(std::move(p), *text_, std::move(s));
}

const QString& CardDocEditorPage::docId() const { return document_->id(); }

const QString& CardDocEditorPage::category() const { return document_->category(); }

base::Task<editing::SaveOutcome> CardDocEditorPage::save(bool showToast) { return text_->save(showToast); }

}  // namespace hz::flashcards
